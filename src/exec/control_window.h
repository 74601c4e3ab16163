// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window-handle mapping and the control messages of a run: a
// controller reads the 4-byte mapping "<pid>:silent.exe" to learn the
// handle of silent's message window and posts pause, resume or abort to it.
// Only messages of the user who runs silent steer it; what another user
// sends is refused and named.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "exec/instance.h"
#include "exec/status_record.h"
#include "platform/message_bus.h"
#include "platform/named_mutex.h"
#include "platform/shared_memory.h"

namespace vp {

inline constexpr uint32_t kMessageAbort = 0x465;   // WM_USER + 101
inline constexpr uint32_t kMessagePause = 0x466;   // WM_USER + 102
inline constexpr uint32_t kMessageResume = 0x467;  // WM_USER + 103
inline constexpr std::size_t kWindowMappingSize = 4;

// "<pid>:silent.exe"
std::string window_mapping_name(long pid);

// What a controller may ask of a run.
enum class ControlRequest { none, abort, pause, resume };

class ControlWindow {
 public:
  explicit ControlWindow(std::function<void(const std::string&)> error_line = {});

  // The message window and the mapping of this process. A failure is
  // named and the run goes on without them.
  void create(long pid);
  bool created() const { return window_.is_open(); }
  uint32_t handle() const { return window_.handle(); }

  // The next control request, waiting up to `wait` for one. Messages from
  // other users, malformed and unknown ones are refused with a line and
  // passed over.
  ControlRequest next(std::chrono::milliseconds wait);
  uint64_t refused() const { return refused_; }

 private:
  std::function<void(const std::string&)> error_line_;
  MessageWindow window_;
  NamedMutex writer_;  // held while the mapping is this live process's
  SharedMemory mapping_;
  uint64_t refused_ = 0;
};

// The effects of the control messages on a running job, polled between
// items. Pause holds the run here, as the progress window's message loop
// would, until resume, abort or a stop signal.
class ExternalControl {
 public:
  enum class Outcome { carry_on, abort, stop_signal };

  ExternalControl(ControlWindow& window, StatusPoster& status, std::function<void(const std::string&)> notice,
                  std::chrono::milliseconds pause_tick = std::chrono::milliseconds(100));

  // `stop_signal` is asked during a pause: true ends the pause (the caller
  // then takes the signal itself).
  Outcome poll(const std::function<bool()>& stop_signal);
  bool paused() const { return paused_; }

 private:
  ControlWindow& window_;
  StatusPoster& status_;
  std::function<void(const std::string&)> notice_;
  std::chrono::milliseconds tick_;
  bool paused_ = false;
};

// The controller side: the handle of a running silent of this user, and
// posting a request to it. False with the reason when it cannot be reached.
bool read_window_handle(long pid, uint32_t& handle, std::string* error = nullptr);
bool send_control_request(long pid, ControlRequest request, std::string* error = nullptr);

}  // namespace vp
