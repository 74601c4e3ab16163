// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/device_events.h"

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace vp::fs {

DeviceEvents::DeviceEvents() {
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
  if (fd < 0) return;
  sock_.reset(fd);
  sockaddr_nl addr{};
  addr.nl_family = AF_NETLINK;
  addr.nl_groups = 1;  // the kernel's own announcements (not udev's rebroadcast)
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) sock_.reset();
}

std::vector<DeviceEvent> DeviceEvents::take() {
  std::vector<DeviceEvent> out;
  if (!sock_.valid()) return out;
  char buf[8192];
  for (;;) {
    sockaddr_nl from{};
    socklen_t from_len = sizeof from;
    const ssize_t n = ::recvfrom(sock_.get(), buf, sizeof buf - 1, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
    if (n <= 0) break;
    if (from.nl_pid != 0) continue;  // only the kernel speaks here
    buf[n] = '\0';
    // "ACTION@DEVPATH", then KEY=VALUE fields, each ended by a zero byte.
    DeviceEvent e;
    bool block = false;
    for (const char* p = buf; p < buf + n; p += std::strlen(p) + 1) {
      const std::string field(p);
      if (p == buf) {
        e.action = field.substr(0, field.find('@'));
      } else if (field == "SUBSYSTEM=block") {
        block = true;
      } else if (field.rfind("DEVNAME=", 0) == 0) {
        e.name = field.substr(8);
        if (e.name.rfind("/dev/", 0) == 0) e.name = e.name.substr(5);
      }
    }
    if (block && !e.name.empty()) out.push_back(std::move(e));
  }
  return out;
}

}  // namespace vp::fs
