// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A D-Bus bus of our own (dbus-daemon on a socket in a scratch folder, with
// the open policy of a session bus) that this process takes for the system
// or the session bus while the object lives: every D-Bus client finds it
// through the variable named. Tests neither need nor touch the machine's bus.
#include <systemd/sd-bus.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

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

// A stand-in of a service on such a bus: connects from a thread of its own,
// lets `publish` add its objects and own its name (an empty answer, or why
// it could not), and answers calls until it goes.
class BusService {
 public:
  using Publish = std::function<std::string(sd_bus* bus)>;
  BusService(const std::string& address, Publish publish) {
    std::promise<std::string> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, address, &ready, &publish] { serve(address, publish, ready); });
    error_ = started.get();
  }
  ~BusService() {
    stop_ = true;
    thread_.join();
  }
  BusService(const BusService&) = delete;
  BusService& operator=(const BusService&) = delete;
  const std::string& error() const { return error_; }

 private:
  void serve(const std::string& address, const Publish& publish, std::promise<std::string>& ready) {
    sd_bus* bus = nullptr;
    std::string failed;
    if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
        sd_bus_start(bus) < 0)
      failed = "cannot connect to the private bus";
    if (failed.empty()) failed = publish(bus);
    ready.set_value(failed);
    while (failed.empty() && !stop_) {
      int r = sd_bus_process(bus, nullptr);
      if (r < 0) break;
      if (r == 0) sd_bus_wait(bus, 50'000);
    }
    sd_bus_flush_close_unref(bus);
  }

  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::string error_;
};

}  // namespace vp::test_support
