// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Block devices that come, go or change (a disk plugged in or pulled, a loop
// device attached or detached, a medium changed), as the kernel announces
// them. A list of disks shown to a person goes stale with them: what was
// confirmed must still be the device that is written.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs_handle.h"

namespace vp::fs {

struct DeviceEvent {
  std::string action;  // "add", "remove", "change", ...
  std::string name;    // kernel name: "sdb", "sdb1", "loop3"
};

// One announcement as the kernel sends it: "ACTION@DEVPATH", then
// KEY=VALUE fields, each ended by a zero byte. The event of a block device
// with a device name, or nothing (another subsystem, udev's own format,
// anything malformed).
std::optional<DeviceEvent> parse_device_event(std::string_view message);

class DeviceEvents {
 public:
  // Listens from now on; without the kernel's announcements (no netlink in
  // this system) available() is false and take() never has any.
  DeviceEvents();
  bool available() const { return sock_.valid(); }
  // Readable while announcements wait, for a window's event loop to watch;
  // -1 when nothing is listened to.
  int wait_handle() const { return sock_.valid() ? sock_.get() : -1; }
  // The block device events since the last call, without waiting.
  std::vector<DeviceEvent> take();
  // True once when announcements were lost since the last call (the
  // kernel's queue for this listener ran over): a list kept from them must
  // be read anew.
  bool take_lost();

 private:
  Fd sock_;
  bool lost_ = false;
};

}  // namespace vp::fs
