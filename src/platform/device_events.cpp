// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/device_events.h"

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace vp::fs {

std::optional<DeviceEvent> parse_device_event(std::string_view message) {
  // The first field names the action and the device's place in sysfs.
  const std::size_t head_end = message.find('\0');
  // Without a zero byte the whole message is the head. For example, "add@/devices/.../sdb" splits
  // at the '@' into the action "add".
  const std::string_view head = message.substr(0, head_end);
  const std::size_t at = head.find('@');
  // An '@' at the start or at the end would leave the action or the path empty, so the message is
  // refused.
  if (at == std::string_view::npos || at == 0 || at + 1 == head.size()) return std::nullopt;
  DeviceEvent e;
  e.action = std::string(head.substr(0, at));
  bool block = false;
  // Fields begin after the head's zero byte. Their order does not matter, and a later DEVNAME
  // replaces an earlier one.
  std::size_t pos = head_end == std::string_view::npos ? message.size() : head_end + 1;
  while (pos < message.size()) {
    std::size_t end = message.find('\0', pos);
    if (end == std::string_view::npos) end = message.size();
    const std::string_view field = message.substr(pos, end - pos);
    if (field == "SUBSYSTEM=block") {
      block = true;
    } else if (field.substr(0, 8) == "DEVNAME=") {
      std::string_view name = field.substr(8);
      // Both "DEVNAME=/dev/sdb1" and "DEVNAME=sdb1" give the name "sdb1".
      if (name.substr(0, 5) == "/dev/") name.remove_prefix(5);
      e.name = std::string(name);
    }
    pos = end + 1;
  }
  if (!block || e.name.empty()) return std::nullopt;
  return e;
}

DeviceEvents::DeviceEvents() {
  // The socket is non-blocking, so take() reads what is queued and returns once nothing is left;
  // if this call fails, sock_ stays invalid.
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
  if (fd < 0) return;
  sock_.reset(fd);
  sockaddr_nl addr{};
  addr.nl_family = AF_NETLINK;
  addr.nl_groups = 1;  // the kernel's own announcements (not udev's rebroadcast)
  // A failed bind drops the socket, so available() reports false instead of keeping a socket that
  // never receives anything.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) sock_.reset();
}

std::vector<DeviceEvent> DeviceEvents::take() {
  std::vector<DeviceEvent> out;
  if (!sock_.valid()) return out;
  char buf[8192];
  for (;;) {
    sockaddr_nl from{};
    socklen_t from_len = sizeof from;
    const ssize_t n = ::recvfrom(sock_.get(), buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == ENOBUFS) {
      // The queue ran over: some announcements are gone, the rest follow.
      lost_ = true;
      continue;
    }
    // An empty read or any other error ends the loop, including EAGAIN once the queue is empty;
    // the events read before it are still returned.
    if (n <= 0) break;
    if (from.nl_pid != 0) continue;  // only the kernel speaks here
    if (std::optional<DeviceEvent> e = parse_device_event(std::string_view(buf, static_cast<std::size_t>(n))))
      out.push_back(std::move(*e));
  }
  return out;
}

// Reading clears the flag, so each overflow is reported to one call only.
bool DeviceEvents::take_lost() {
  const bool was = lost_;
  lost_ = false;
  return was;
}

}  // namespace vp::fs
