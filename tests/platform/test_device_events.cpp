// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel's device announcements: a table of messages as they come off
// the socket (block devices kept, everything else dropped), and a real loop
// device attached and detached while a listener waits for it.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "../fs/fs_volume_fixture.h"
#include "../support/temp_dir.h"
#include "platform/device_events.h"

namespace vp::fs {
namespace {

using namespace std::string_literals;

// Each message is raw kernel text: "action@devpath", then KEY=VALUE fields each ended by a zero
// byte. The s suffix keeps the embedded zero bytes in the std::string.
TEST(DeviceEvents, MessagesOfBlockDevicesAreReadAndTheRestDropped) {
  const struct {
    const char* what;
    std::string message;
    const char* action;  // nullptr: no event
    const char* name;
  } cases[] = {
      {"a disk plugged in",
       "add@/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb\0ACTION=add\0"
       "DEVPATH=/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb\0"
       "SUBSYSTEM=block\0MAJOR=8\0MINOR=16\0DEVNAME=sdb\0DEVTYPE=disk\0SEQNUM=4711\0"s,
       "add", "sdb"},
      {"its partition pulled",
       "remove@/devices/virtual/block/sdb/sdb1\0ACTION=remove\0SUBSYSTEM=block\0DEVNAME=sdb1\0DEVTYPE=partition\0"s,
       "remove", "sdb1"},
      {"a loop device attached", "change@/devices/virtual/block/loop3\0ACTION=change\0SUBSYSTEM=block\0DEVNAME=loop3\0"s,
       "change", "loop3"},
      {"a device name with its folder", "add@/devices/virtual/block/loop4\0SUBSYSTEM=block\0DEVNAME=/dev/loop4\0"s, "add",
       "loop4"},
      {"the last field without its zero byte", "add@/devices/virtual/block/nvme0n1\0SUBSYSTEM=block\0DEVNAME=nvme0n1"s, "add",
       "nvme0n1"},
      {"a USB device, not a block device",
       "add@/devices/pci0000:00/0000:00:14.0/usb1/1-1\0ACTION=add\0SUBSYSTEM=usb\0DEVNAME=bus/usb/001/005\0"s, nullptr, ""},
      {"a block device without a device name", "change@/devices/virtual/block/md0\0SUBSYSTEM=block\0"s, nullptr, ""},
      {"an empty device name", "add@/devices/virtual/block/x\0SUBSYSTEM=block\0DEVNAME=\0"s, nullptr, ""},
      {"a subsystem that only begins like block", "add@/devices/x\0SUBSYSTEM=blockish\0DEVNAME=x\0"s, nullptr, ""},
      {"udev's own format", "libudev\0\xfe\xed\xca\xfe\0\0\0SUBSYSTEM=block\0DEVNAME=sdc\0"s, nullptr, ""},
      {"no @ in the first field", "add\0SUBSYSTEM=block\0DEVNAME=sdd\0"s, nullptr, ""},
      {"no action", "@/devices/virtual/block/sde\0SUBSYSTEM=block\0DEVNAME=sde\0"s, nullptr, ""},
      {"no device path", "add@\0SUBSYSTEM=block\0DEVNAME=sdf\0"s, nullptr, ""},
      {"nothing at all", ""s, nullptr, ""},
  };
  // A row with action nullptr expects no event; any other row expects exactly its action and name.
  for (const auto& c : cases) {
    const std::optional<DeviceEvent> e = parse_device_event(c.message);
    if (c.action == nullptr) {
      // The streamed text is evaluated only when the check fails, that is when e has a value, so
      // e-> is not used on an empty optional.
      EXPECT_FALSE(e.has_value()) << c.what << ": read as " << e->action << " " << e->name;
      continue;
    }
    // ASSERT ends the test here, so the lines below never dereference an empty optional.
    ASSERT_TRUE(e.has_value()) << c.what;
    EXPECT_EQ(e->action, c.action) << c.what;
    EXPECT_EQ(e->name, c.name) << c.what;
  }
}

// Waits until the listener has an event for `name` (any action); its action,
// or empty after the time-out.
std::string wait_for(DeviceEvents& events, const std::string& name) {
  // Gives up after 20 s. Each poll returns within 200 ms, so take() runs whether or not anything
  // arrived.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{events.wait_handle(), POLLIN, 0};
    ::poll(&p, 1, 200);
    // Events for other devices in the same batch are consumed and lost to later calls.
    for (const DeviceEvent& e : events.take())
      if (e.name == name) return e.action;
  }
  return {};
}

TEST(DeviceEvents, ALoopDeviceAttachedAndDetachedIsAnnounced) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to attach a loop device";
  if (!fstest::have_tool("losetup") || ::access("/dev/loop-control", F_OK) != 0)
    GTEST_SKIP() << "no losetup or no loop device support on this machine";
  DeviceEvents events;
  if (!events.available()) GTEST_SKIP() << "no kernel device announcements (netlink) here";
  ASSERT_GE(events.wait_handle(), 0);
  test_support::TempDir dir("vp-devev");
  const std::string image = (dir.path / "disk.img").string();
  // An empty image grown to 4u << 20 = 4194304 bytes.
  std::ofstream(image).close();
  std::filesystem::resize_file(image, 4u << 20);
  std::string dev;
  // losetup prints the device path it chose, so the trailing newline and spaces are stripped
  // below.
  ASSERT_EQ(fstest::run_tool({"losetup", "-f", "--show", image}, &dev), 0);
  while (!dev.empty() && (dev.back() == '\n' || dev.back() == ' ')) dev.pop_back();
  // Events carry bare names, so "/dev/loop3" is cut to "loop3".
  const std::string name = std::filesystem::path(dev).filename().string();
  const std::string attached = wait_for(events, name);
  // The device is detached before the EXPECT lines, which do not stop the test, so it is detached
  // whatever they find.
  fstest::run_tool({"losetup", "-d", dev});
  // Attaching may be announced as "change" instead of "add", so both are accepted.
  EXPECT_TRUE(attached == "add" || attached == "change") << name << " attached, announced as '" << attached << "'";
  const std::string detached = wait_for(events, name);
  EXPECT_TRUE(detached == "remove" || detached == "change") << name << " detached, announced as '" << detached << "'";
  EXPECT_FALSE(events.take_lost());
}

}  // namespace
}  // namespace vp::fs
