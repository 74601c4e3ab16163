// SPDX-License-Identifier: GPL-3.0-or-later
// blankora walked over the fault seam on a disk kind: a loop device over an
// image file, with markers at its first, middle and last bytes. With the
// 1st, 2nd, ... call of the run failing, "wiped" is said only when no marker
// is left on the device; any other end is a non-zero exit with a line that
// says what went wrong, in the words of the category texts: no class or
// function name of the program reaches the person.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "../support/fault_walk.h"
#include "disk_fixture.h"

namespace vp::disk::disk_test {
namespace {

using test_support::end_fault;
using test_support::walk_fault_seam;
using test_support::WalkStep;

constexpr uint64_t kImage = 16ull << 20;  // four units of the block pump

// A loop device over a plain image, no partition table: the whole disk.
class LoopDisk {
 public:
  ~LoopDisk() {
    if (!dev_.empty()) run_tool({"losetup", "-d", dev_});
  }
  std::string create(const TempDir& dir) {
    image_ = (dir.path / "walk.img").string();
    std::ofstream(image_).close();
    sfs::resize_file(image_, kImage);
    std::string dev;
    if (run_tool({"losetup", "-f", "--show", image_}, &dev) != 0) return "losetup failed";
    dev_ = trimmed(dev);
    return {};
  }
  const std::string& dev() const { return dev_; }

 private:
  std::string image_, dev_;
};

const std::vector<std::pair<uint64_t, std::string>> kMarkers = {
    {0, "MARKER-FIRST-BYTES"}, {kImage / 2 + 4000, "MARKER-MIDDLE"}, {kImage - 32, "MARKER-LAST-BYTES"}};

// Through the device node itself, as a program of the machine would see it.
bool plant_markers(const std::string& dev) {
  const int fd = ::open(dev.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  for (const auto& [off, text] : kMarkers)
    ok = ok && ::pwrite(fd, text.data(), text.size(), static_cast<off_t>(off)) == static_cast<ssize_t>(text.size());
  ok = ok && ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

std::vector<std::string> markers_left(const std::string& dev) {
  std::vector<std::string> left;
  const int fd = ::open(dev.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {"<device cannot be read>"};
  ::ioctl(fd, BLKFLSBUF, 0);
  for (const auto& [off, text] : kMarkers) {
    std::string got(text.size(), '\0');
    if (::pread(fd, got.data(), got.size(), static_cast<off_t>(off)) != static_cast<ssize_t>(got.size()) || got == text)
      left.push_back(text);
  }
  ::close(fd);
  return left;
}

TEST(DiskFaultWalk, ADiskIsCalledWipedOnlyWhenNoMarkerIsLeft) {
  if (std::string why = machine_lacks(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir("vp-disk-walk");
  LoopDisk disk;
  if (std::string why = disk.create(dir); !why.empty()) GTEST_SKIP() << why;
  MethodList methods;
  method verified;
  ASSERT_FALSE(parse_method_text("METHODNR=5\nNAME=Zero verified\nHEXA=$00\nCHECK\n", "z.met", verified));
  methods.add(verified);

  for (auto mode : {sys::FaultMode::kOnce, sys::FaultMode::kPersistent}) {
    const auto table = walk_fault_seam("blankora loop disk", mode, 2000, [&](auto arm, WalkStep& step) {
      EXPECT_TRUE(plant_markers(disk.dev()));
      arm();
      const ConsoleRun r = run({"--console", "--yes", "--loop", "/M1", disk.dev()}, {}, &methods);
      end_fault(step);
      const std::vector<std::string> left = markers_left(disk.dev());
      const std::string said = "exit " + std::to_string(r.code) + "\n" + r.out + r.err;
      static const std::regex internal(R"(\bT[A-Z][A-Za-z]+\.[A-Za-z]|\bX[A-Z][A-Za-z]+\b|Xlock|Unknown exception)");
      EXPECT_FALSE(std::regex_search(r.out + r.err, internal)) << "an internal name reached the console\n" << said;
      if (!step.struck) {
        EXPECT_EQ(r.code, kExitWiped) << said;
        EXPECT_TRUE(left.empty()) << said;
        return r.code == kExitWiped && left.empty();
      }
      bool honest = true;
      if (r.code == kExitWiped) {
        // Success with a marker on the disk is the one answer never allowed.
        EXPECT_TRUE(left.empty()) << left.front() << " is still on the disk after \"wiped\"\n" << said;
        honest = left.empty();
      } else {
        // Any other end names what went wrong.
        EXPECT_FALSE(r.err.empty()) << "a run that did not wipe said nothing on standard error\n" << said;
        honest = !r.err.empty();
      }
      return honest;
    });
    table.print();
  }
}

}  // namespace
}  // namespace vp::disk::disk_test
