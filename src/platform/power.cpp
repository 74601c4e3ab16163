// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/power.h"

#include <systemd/sd-bus.h>
#include <systemd/sd-login.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/process.h"
#include "platform/sd_bus_ptr.h"

namespace vp {

bool request_power_action(PowerAction action, std::string* error) {
  const std::string program = systemctl_program();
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

namespace {

// A session name is letters and digits; anything else in the environment is
// not passed on.
bool plain_session_name(const char* name) {
  if (name == nullptr || *name == '\0') return false;
  for (const char* c = name; *c != '\0'; ++c)
    if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z'))) return false;
  return true;
}

// The session of this process; else the one the desktop named; else logind's
// choice for this user ("auto": the caller's session or the user's display
// session).
std::string own_session() {
  char* raw = nullptr;
  if (sd_pid_get_session(0, &raw) >= 0 && raw != nullptr) {
    std::string name(raw);
    std::free(raw);
    return name;
  }
  if (const char* env = std::getenv("XDG_SESSION_ID"); plain_session_name(env)) return env;
  return "auto";
}

}  // namespace

bool request_log_off(std::string* error) {
  sd_bus* raw = nullptr;
  if (const int r = sd_bus_open_system(&raw); r < 0) {
    if (error) *error = std::string("system bus: ") + std::strerror(-r);
    return false;
  }
  SdBus bus(raw);
  // Never a password prompt: a refusal is reported like any other failure.
  sd_bus_set_allow_interactive_authorization(bus.get(), 0);
  sd_bus_set_method_call_timeout(bus.get(), 10'000'000);
  const std::string session = own_session();
  sd_bus_error bus_error = SD_BUS_ERROR_NULL;
  const int r = sd_bus_call_method(bus.get(), "org.freedesktop.login1", "/org/freedesktop/login1",
                                   "org.freedesktop.login1.Manager", "TerminateSession", &bus_error, nullptr, "s",
                                   session.c_str());
  if (r < 0 && error)
    *error = "TerminateSession " + session + ": " +
             (bus_error.message != nullptr ? std::string(bus_error.message) : std::string(std::strerror(-r)));
  sd_bus_error_free(&bus_error);
  return r >= 0;
}

}  // namespace vp
