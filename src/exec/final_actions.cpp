// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/final_actions.h"

#include "platform/append_file.h"
#include "platform/power.h"

namespace vp {

// Restart and shut down go through the same power request and differ only in the action asked for.
bool SystemFinalActions::restart(std::string* error) { return request_power_action(PowerAction::reboot, error); }

bool SystemFinalActions::shut_down(std::string* error) {
  return request_power_action(PowerAction::power_off, error);
}

bool SystemFinalActions::log_off(std::string* error) { return request_log_off(error); }

// The action is remembered before the file is touched, so it stays in the list even when the
// append fails; with an empty path the call never fails.
bool RecordingFinalActions::record(const char* what, std::string* error) {
  actions_.emplace_back(what);
  if (path_.empty()) return true;
  if (append_to_file(path_, std::string(what) + "\n") != 0) {
    if (error) *error = "cannot write " + path_;
    return false;
  }
  return true;
}

}  // namespace vp
