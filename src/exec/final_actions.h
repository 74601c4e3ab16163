// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What happens to the machine after a run: restart, shut down or end the
// session. Behind an interface so that tests (and runs told to record
// instead) never switch anything off.
#include <string>
#include <vector>

namespace vp {

class FinalActions {
 public:
  virtual ~FinalActions() = default;
  // True when the request was accepted; a refusal is reported by the caller.
  virtual bool restart(std::string* error) = 0;
  virtual bool shut_down(std::string* error) = 0;
  // Ends the person's session: items left to the next log-on go then.
  virtual bool log_off(std::string* error) = 0;
};

// Asks the system's session manager.
class SystemFinalActions : public FinalActions {
 public:
  bool restart(std::string* error) override;
  bool shut_down(std::string* error) override;
  bool log_off(std::string* error) override;
};

// Writes "restart" / "shutdown" / "logoff" lines to a file (or only remembers them when
// the path is empty) instead of acting.
class RecordingFinalActions : public FinalActions {
 public:
  explicit RecordingFinalActions(std::string path = {}) : path_(std::move(path)) {}
  bool restart(std::string* error) override { return record("restart", error); }
  bool shut_down(std::string* error) override { return record("shutdown", error); }
  bool log_off(std::string* error) override { return record("logoff", error); }
  const std::vector<std::string>& actions() const { return actions_; }

 private:
  bool record(const char* what, std::string* error);
  std::string path_;
  std::vector<std::string> actions_;
};

}  // namespace vp
