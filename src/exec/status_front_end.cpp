// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/status_front_end.h"

namespace vp {

// Copies every RunFrontEnd field of this object into the inner front end by a sliced assignment.
// The inner front end then works from exactly the values set on this wrapper.
void StatusFrontEnd::hand_down() { static_cast<RunFrontEnd&>(inner_) = static_cast<const RunFrontEnd&>(*this); }

// Only the three answer fields come back to this object. Anything else the inner front end changed
// stays with it.
void StatusFrontEnd::take_back() {
  decision = inner_.decision;
  decision_flag = inner_.decision_flag;
  dont_show_again = inner_.dont_show_again;
}

// The record is written before the inner front end is called. A controller reading the record
// therefore has each report no later than the inner front end shows it.
void StatusFrontEnd::ReportProgress() {
  channel_.report_progress(
      StatusProgress{current_object, stage_text, operation_code, byte_count, item_fraction, overall_fraction});
  hand_down();
  inner_.ReportProgress();
}

// The answer is copied back afterwards, because the caller reads the decision fields from this
// wrapper, not from the inner front end.
void StatusFrontEnd::ReportError() {
  hand_down();
  inner_.ReportError();
  take_back();
}

int32_t StatusFrontEnd::ConfirmErase(const std::string& path, bool is_folder, bool special) {
  hand_down();
  const int32_t answer = inner_.ConfirmErase(path, is_folder, special);
  take_back();
  return answer;
}

int StatusFrontEnd::Confirm(const ConfirmQuestion& question) {
  hand_down();
  return inner_.Confirm(question);
}

bool StatusFrontEnd::AskYesNo(const std::string& text) {
  hand_down();
  return inner_.AskYesNo(text);
}

RestartAnswer StatusFrontEnd::AskRestart(const std::vector<RestartItem>& items) {
  hand_down();
  return inner_.AskRestart(items);
}

void StatusFrontEnd::Message(const std::string& text, MessageKind kind) {
  hand_down();
  inner_.Message(text, kind);
}

void StatusFrontEnd::Finished(const std::string& caption) {
  hand_down();
  inner_.Finished(caption);
}

}  // namespace vp
