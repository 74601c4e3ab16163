// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Block devices that come, go or change (a disk plugged in or pulled, a loop
// device attached or detached, a medium changed), as the kernel announces
// them. A list of disks shown to a person goes stale with them: what was
// confirmed must still be the device that is written.
#include <string>
#include <vector>

#include "platform/fs_handle.h"

namespace vp::fs {

struct DeviceEvent {
  std::string action;  // "add", "remove", "change", ...
  std::string name;    // kernel name: "sdb", "sdb1", "loop3"
};

class DeviceEvents {
 public:
  // Listens from now on; without the kernel's announcements (no netlink in
  // this system) available() is false and take() never has any.
  DeviceEvents();
  bool available() const { return sock_.valid(); }
  // The block device events since the last call, without waiting.
  std::vector<DeviceEvent> take();

 private:
  Fd sock_;
};

}  // namespace vp::fs
