#include "platform/power.h"

#include <unistd.h>

#include <vector>

#include "platform/process.h"

namespace vp {

bool request_power_action(PowerAction action, std::string* error) {
  std::string program;
  for (const char* candidate : {"/usr/bin/systemctl", "/bin/systemctl"}) {
    if (::access(candidate, X_OK) == 0) {
      program = candidate;
      break;
    }
  }
  if (program.empty()) {
    if (error) *error = "systemctl not found";
    return false;
  }
  ChildProcess child;
  const std::vector<std::string> args = {"systemctl", action == PowerAction::reboot ? "reboot" : "poweroff",
                                         "--no-ask-password", "--no-wall"};
  if (!child.start(program, args, error)) return false;
  const int code = child.wait();
  if (code != 0 && error) *error = "systemctl exit code " + std::to_string(code);
  return code == 0;
}

}  // namespace vp
