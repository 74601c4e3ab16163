// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/record_wipe.h"

#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "test_expand_util.h"
#include "wipe/free_space_holder.h"

namespace vp {
namespace {

using namespace testing_support;

// At the first progress report (the tree holds its first folders) the top
// folder of the tree is moved away and its name made to lead into another
// folder: through a link, or as a folder with another volume mounted on it.
class SwapTop : public ScriptedSink {
 public:
  std::string moved, victim;
  bool use_mount = false;
  bool swapped = false;
  int err = 0;
  void ReportProgress() override {
    ScriptedSink::ReportProgress();
    if (swapped) return;
    swapped = true;
    const std::string top = current_object;
    if (::rename(top.c_str(), moved.c_str()) != 0) {
      err = errno;
    } else if (!use_mount) {
      if (::symlink(victim.c_str(), top.c_str()) != 0) err = errno;
      else no_flags = set_immutable(moved, true);
    } else if (::mkdir(top.c_str(), 0700) != 0 || ::mount(victim.c_str(), top.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      err = errno;
    } else {
      mounted = top;
    }
  }
  std::string mounted;
  int no_flags = 0;
  ~SwapTop() override {
    if (!mounted.empty()) ::umount2(mounted.c_str(), MNT_DETACH);
    if (swapped && !use_mount) set_immutable(moved, false);
  }
  // The moved top takes no further folder, so the tree grows a level
  // deeper, below the swapped name.
  static int set_immutable(const std::string& path, bool on) {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return errno;
    unsigned flags = 0;
    int err = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) err = errno;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    if (err == 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) err = errno;
    ::close(fd);
    return err;
  }
};

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.insert(e.path().filename());
  return out;
}

// Unmounts what a case mounted, also when the case stops early.
struct Unmount {
  std::string path;
  ~Unmount() {
    if (!path.empty()) ::umount2(path.c_str(), MNT_DETACH);
  }
};

// Runs a small record wipe whose top folder is swapped, and checks that the
// folder the swap leads to keeps exactly its own (empty, digit-named) folders.
void expect_nothing_elsewhere(bool use_mount) {
  ScratchDir d;
  const std::string victim = d / "victim";
  std::filesystem::create_directory(victim);
  Unmount victim_mount;
  if (use_mount) {
    // Another volume, told apart only by its device.
    if (::mount("vp-test", victim.c_str(), "tmpfs", 0, "size=1m") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    victim_mount.path = victim;
  }
  for (const char* n : {"0", "1", "2", "5"}) std::filesystem::create_directory(victim + "/" + n);
  std::filesystem::create_directory(d / "p");
  SwapTop sink;
  sink.moved = d / "moved";
  sink.victim = victim;
  sink.use_mount = use_mount;
  MemoryLog log;
  EraseRun run;
  run.sink = &sink;
  run.log = &log;
  SpaceHolder holder(run, nullptr);
  wipe_file_records(run, d / "p", holder, nullptr, 300);
  ASSERT_TRUE(sink.swapped);
  ASSERT_EQ(sink.err, 0) << std::strerror(sink.err);
  if (sink.no_flags != 0)
    GTEST_SKIP() << "the file system of " << d.path() << " cannot make a folder immutable: " << std::strerror(sink.no_flags);
  EXPECT_EQ(names_in(victim), (std::set<std::string>{"0", "1", "2", "5"}));
  EXPECT_TRUE(names_in(victim + "/0").empty());
}

TEST(RecordWipe, ATopFolderSwappedForALinkLeadsNothingElsewhere) { expect_nothing_elsewhere(false); }

TEST(RecordWipe, ATopFolderSwappedForAnotherVolumeLeadsNothingElsewhere) { expect_nothing_elsewhere(true); }

}  // namespace
}  // namespace vp
