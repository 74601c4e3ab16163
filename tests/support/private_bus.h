// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A D-Bus bus of our own (dbus-daemon on a socket in a scratch folder, with
// the open policy of a session bus) that this process takes for the system
// or the session bus while the object lives: every D-Bus client finds it
// through the variable named. Tests neither need nor touch the machine's bus.
#include <chrono>
#include <filesystem>
#include <string>

#include "platform/process.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace vp::test_support {

class PrivateBus {
 public:
  // `variable`: DBUS_SYSTEM_BUS_ADDRESS or DBUS_SESSION_BUS_ADDRESS.
  explicit PrivateBus(std::string variable) : variable_(std::move(variable)) {
    socket_ = (dir_.path / "bus_socket").string();
    const std::string daemon = "/usr/bin/dbus-daemon";
    if (!std::filesystem::exists(daemon)) {
      why_not_ = daemon + " is not installed";
      return;
    }
    daemon_.set_output_file((dir_.path / "daemon.log").string());
    std::string error;
    if (!daemon_.start(daemon, {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket_},
                       &error)) {
      why_not_ = "dbus-daemon does not start: " + error;
      return;
    }
    for (int i = 0; i < 500 && !std::filesystem::exists(socket_); ++i) {
      if (daemon_.wait_for(std::chrono::milliseconds(10))) break;
    }
    if (!std::filesystem::exists(socket_)) {
      why_not_ = "dbus-daemon gave no socket";
      return;
    }
    env_.set(variable_.c_str(), address());
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const std::string& why_not() const { return why_not_; }
  std::string address() const { return "unix:path=" + socket_; }

 private:
  std::string variable_;
  TempDir dir_{"vp-bus"};
  std::string socket_;
  ChildProcess daemon_;
  std::string why_not_;
  ScopedEnv env_;
};

}  // namespace vp::test_support
