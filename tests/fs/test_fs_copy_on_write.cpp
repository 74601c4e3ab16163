// SPDX-License-Identifier: GPL-3.0-or-later
// Copy-on-write honesty, through silent on a btrfs loop volume. A file the
// file system writes to new places keeps its old contents on the disk after
// every pass: its item line must say so instead of "Erased OK", standard
// error must say what helps, and silent must end with "erased, but copies of
// old data may remain" (7) when nothing worse happened. A file marked
// nodatacow (chattr +C, or made on a nodatacow mount) is overwritten in
// place and stays a plain success. After the unmount the raw image is
// searched for every file's markers: what survives is printed, and no file
// reported "Erased OK" may have left one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "common/texts.h"
#include "exec/exit_codes.h"
#include "fs_volume_fixture.h"
#include "silent_run.h"
#include "wipe/wipe_texts.h"

namespace vp {
namespace {

namespace stdfs = std::filesystem;
using fstest::JobTarget;
using fstest::SilentJob;
using fstest::SilentResult;

// Markers that do not compress (btrfs may compress what repeats), each
// 64-byte stretch unique to its file.
std::string markers(const std::string& tag, size_t size) {
  std::string out;
  uint64_t x = std::hash<std::string>{}(tag) | 1;
  while (out.size() < size) {
    std::string line = "VPCOW-" + tag + "-" + std::to_string(out.size()) + "-";
    while (line.size() < 64) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      line.push_back(static_cast<char>('a' + x % 26));
    }
    out += line;
  }
  out.resize(size);
  return out;
}

bool set_nocow(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  unsigned flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags |= FS_NOCOW_FL;
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

// One file of a case: made plain or nodatacow, of some size.
struct FileSpec {
  const char* name;
  bool nocow;   // chattr +C on the empty file before writing
  size_t size;  // small ones are kept inline, inside btrfs's own records
  bool copies;  // expected: "copies may remain" instead of "Erased OK"
  bool stream = false;  // also a named stream (a user.* attribute), kept in btrfs's own records
};

struct Case {
  const char* name;
  // Always "nodiscard": blocks freed by the file system are then not
  // trimmed out of the image (a disk without trim keeps them too).
  const char* mount_options;
  std::vector<FileSpec> files;
  int exit_code;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CopyOnWrite : public ::testing::TestWithParam<Case> {};

TEST_P(CopyOnWrite, ItemLinesStandardErrorExitCodeAndTheRawImageAgree) {
  const Case& c = GetParam();
  if (!stdfs::exists(fstest::silent_program())) GTEST_SKIP() << "silent is not built";
  fstest::LoopVolume vol(fstest::FsType::kBtrfs);
  vol.set_mount_options(c.mount_options);
  const std::string why = vol.create(160);
  if (!why.empty()) GTEST_SKIP() << "btrfs: " << why;

  std::vector<JobTarget> targets;
  std::vector<std::string> contents, streams;
  for (const FileSpec& f : c.files) {
    const std::string path = vol / f.name;
    std::ofstream(path, std::ios::binary).close();
    if (f.nocow && !set_nocow(path)) GTEST_SKIP() << "chattr +C refused on btrfs here";
    contents.push_back(markers(std::string(c.name) + "-" + f.name, f.size));
    std::ofstream(path, std::ios::binary) << contents.back();
    if (f.stream) {
      const std::string value = markers(std::string(c.name) + "-stream-" + f.name, 640);
      if (::setxattr(path.c_str(), "user.note", value.data(), value.size(), 0) != 0)
        GTEST_SKIP() << "user attributes refused on btrfs here";
      streams.push_back(value);
    } else {
      streams.emplace_back();
    }
    targets.push_back({"SINGLEFILE", {path}});
  }
  ::sync();

  SilentJob job;
  const SilentResult r = job.run(targets);
  EXPECT_EQ(r.exit_code, c.exit_code) << r.log << r.err;
  const std::string help = wipe_text("WIPE_COPIESHELP") + vol.mount_point();
  bool any_copies = false;
  for (const FileSpec& f : c.files) {
    SCOPED_TRACE(f.name);
    EXPECT_FALSE(stdfs::exists(vol / f.name));
    // The line after the notes of this item is its outcome.
    const std::string item = silent_text("ERASE_LOGFILE") + (vol / f.name) + "\n";
    const size_t at = r.log.find(item);
    ASSERT_NE(at, std::string::npos) << r.log;
    const size_t next_item = r.log.find(silent_text("ERASE_LOGFILE"), at + item.size());
    const std::string block = r.log.substr(at, next_item == std::string::npos ? std::string::npos : next_item - at);
    const std::string outcome = f.copies ? wipe_text("WIPE_ERASEDCOPIES") : silent_text("ERASE_LOGOK");
    EXPECT_NE(block.find("\n" + outcome + "\n"), std::string::npos) << block;
    if (!f.copies) {
      EXPECT_EQ(block.find(wipe_text("WIPE_ERASEDCOPIES")), std::string::npos) << block;
      EXPECT_EQ(block.find(silent_text("ERASE_EXTENTSCOW")), std::string::npos) << block;
    }
    any_copies = any_copies || f.copies;
  }
  // What helps is said once for the volume, on standard error and in the log.
  EXPECT_EQ(r.err.find(help) != std::string::npos, any_copies) << r.err;
  EXPECT_EQ(r.count(help), any_copies ? 1 : 0) << r.log;

  vol.unmount();
  const std::string raw = vol.raw();
  for (size_t i = 0; i < c.files.size(); ++i) {
    const FileSpec& f = c.files[i];
    int survived = 0, probes = 0, stream_survived = 0;
    for (size_t off = 0; off + 64 <= contents[i].size(); off += std::max<size_t>(64, contents[i].size() / 32 / 64 * 64)) {
      ++probes;
      if (fstest::raw_contains(raw, contents[i].substr(off, 64))) ++survived;
    }
    for (size_t off = 0; off + 64 <= streams[i].size(); off += 64)
      if (fstest::raw_contains(raw, streams[i].substr(off, 64))) ++stream_survived;
    std::cout << "[ NOTE ] " << c.name << " / " << f.name << ": " << survived << " of " << probes
              << " marker stretches still in the raw image";
    if (f.stream) std::cout << ", of its stream " << stream_survived << " of " << streams[i].size() / 64;
    std::cout << "\n";
    // Never "Erased OK" while the old data is still on the disk.
    if (!f.copies) {
      EXPECT_EQ(survived + stream_survived, 0) << f.name;
    }
  }
}

// A nodatacow file is overwritten in place ("Erased OK" for its item), but
// btrfs keeps the removed names in its folder items: every run that removes
// a name there says so for the folder and ends with "copies may remain".
INSTANTIATE_TEST_SUITE_P(
    Btrfs, CopyOnWrite,
    ::testing::Values(
        Case{"PlainFile", "nodiscard", {{"plain.bin", false, 300000, true}}, exit_code::data_may_remain},
        Case{"SmallPlainFileKeptInline", "nodiscard", {{"small.txt", false, 1000, true}}, exit_code::data_may_remain},
        Case{"NodatacowFile", "nodiscard", {{"nocow.bin", true, 300000, false}}, exit_code::data_may_remain},
        Case{"SmallNodatacowFile", "nodiscard", {{"small.txt", true, 1000, false}}, exit_code::data_may_remain},
        Case{"NodatacowFileWithAStream", "nodiscard", {{"nocow.bin", true, 300000, true, true}},
             exit_code::data_may_remain},
        Case{"NodatacowMount", "nodatacow,nodiscard", {{"made-on-nocow-mount.bin", false, 300000, false}},
             exit_code::data_may_remain},
        Case{"BothInOneJob", "nodiscard", {{"nocow.bin", true, 300000, false}, {"plain.bin", false, 300000, true}},
             exit_code::data_may_remain}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vp
