// SPDX-License-Identifier: GPL-3.0-or-later
#include "job/purgo_msg.h"

namespace vp {

namespace {
// Keeps at most the first 255 bytes, the limit the header sets for short strings on the wire.
std::string short_string(const std::string& s) { return s.size() > 255 ? s.substr(0, 255) : s; }
}  // namespace

uint32_t report_error(PurgoMsg* sink, int32_t kind, const std::string& text, uint32_t allowed,
                      const std::string& object, uint32_t win_error, const std::string& detail) {
  // With no sink there is no one to ask, so the report counts as an abort.
  if (sink == nullptr) return kDecisionAbort;
  sink->win_error = win_error;
  sink->error_code = kind;
  sink->operation_text = short_string(text);
  sink->report_kind = 1;
  sink->allowed = allowed;
  sink->current_object = short_string(object);
  sink->error_detail = detail;
  sink->ReportError();
  // A sink that does not answer leaves `decision` as it was, so the value returned and mirrored
  // here is whatever an earlier report left there (0 at first).
  sink->decision_flag = (sink->decision & 0x80000000u) ? 1 : 0;
  return sink->decision;
}

}  // namespace vp
