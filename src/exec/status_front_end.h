// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A front end that puts every progress report into the status record
// before the front end behind it shows it; questions and messages pass
// straight through.
#include "exec/run_front_end.h"
#include "exec/status_channel.h"

namespace vp {

class StatusFrontEnd : public RunFrontEnd {
 public:
  StatusFrontEnd(RunFrontEnd& inner, StatusChannel& channel) : inner_(inner), channel_(channel) {}

  void ReportProgress() override;
  void ReportError() override;
  int32_t ConfirmErase(const std::string& path, bool is_folder, bool special) override;
  int Confirm(const ConfirmQuestion& question) override;
  bool AskYesNo(const std::string& text) override;
  RestartAnswer AskRestart(const std::vector<RestartItem>& items) override;
  bool CanAsk() const override { return inner_.CanAsk(); }
  void Message(const std::string& text, MessageKind kind) override;
  void Finished(const std::string& caption) override;
  void JobStarted(const JobOptions& options) override {
    hand_down();
    inner_.JobStarted(options);
  }
  void ApplyAutomation(JobOptions& options) override { inner_.ApplyAutomation(options); }

 private:
  void hand_down();  // the fields, as the sink filled them, to the inner front end
  void take_back();  // the answer fields, as the inner front end left them

  RunFrontEnd& inner_;
  StatusChannel& channel_;
};

}  // namespace vp
