// SPDX-License-Identifier: GPL-3.0-or-later
// Many small files erased together must keep every promise one file at a
// time keeps: each pass on the medium before the next pass is written and
// before the file goes; an interrupted run finished by the next start; one
// item's failure reported for that item alone; nothing of the contents or
// the names left in the raw image.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../support/sys_call_guard.h"
#include "common/texts.h"
#include "exec/exit_codes.h"
#include "free_image.h"
#include "lang/target_list.h"
#include "common/byte_search.h"
#include "silent_run.h"
#include "silent_runner.h"
#include "wipe/method.h"
#include "wipe/wipe_texts.h"
#include "wipe/target_expand.h"

namespace vp {
namespace {

namespace fsys = std::filesystem;
using freetest::FsType;
using freetest::Image;

std::string hex_marker(std::mt19937_64& rng, const std::string& kind) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(rng()));
  return "VP" + kind + hex;
}

eitem folder_entry(const std::string& path) {
  eitem e;
  e.type = kTargetFolder;
  e.args = {path};
  return e;
}

class AnswerIgnore : public PurgoMsg {
 public:
  std::vector<std::string> errors;
  void ReportError() override {
    errors.push_back(operation_text);
    decision = kDecisionIgnore;
  }
};

// The item and error lines of a run, in the order written.
class LinesSeen : public EraseLogLines {
 public:
  std::vector<std::string> lines;
  void item(const std::string& line) override { lines.push_back("I " + line); }
  void error(const std::string& line) override { lines.push_back("E " + line); }
};

// 4096 bytes of the block at `offset` as the medium holds it: read past
// every cache above the loop device, so that what a file system still holds
// in memory is not seen.
std::string medium_block(const std::string& device, uint64_t offset) {
  std::string out;
  int fd = ::open(device.c_str(), O_RDONLY | O_DIRECT);
  if (fd < 0) return out;
  void* buf = nullptr;
  if (::posix_memalign(&buf, 4096, 4096) == 0) {
    if (::pread(fd, buf, 4096, static_cast<off_t>(offset)) == 4096) out.assign(static_cast<char*>(buf), 4096);
    std::free(buf);
  }
  ::close(fd);
  return out;
}

// ------------------------------------------------------------ passes

struct PassCase {
  FsType type;
  int files;
  int folders;
};

class PassesOnTheMedium : public ::testing::TestWithParam<PassCase> {};

// Three passes of three patterns over many files of one cluster: whenever
// the engine says a pass of a file is done, the file's block on the medium
// holds exactly that pass (not the one before, not the one after), and the
// file is still there.
TEST_P(PassesOnTheMedium, EveryPassOfEverySmallFileIsOnTheMediumBeforeTheNextPassAndBeforeRemoval) {
  const PassCase c = GetParam();
  Image img(c.type);
  const std::string why = img.create(32);
  if (!why.empty()) GTEST_SKIP() << fstest::fs_name(c.type) << ": " << why;
  std::mt19937_64 rng{std::random_device{}() ^ (static_cast<uint64_t>(::getpid()) << 32)};
  std::map<std::string, std::string> marker_of;  // path -> its content marker
  for (int i = 0; i < c.files; ++i) {
    const std::string path = img / ("tree/d" + std::to_string(i % c.folders) + "/f" + std::to_string(i) + ".bin");
    const std::string m = hex_marker(rng, "PASSFILE") + "|";
    marker_of[path] = m;
    freetest::write_bytes(path, freetest::repeated(m, 4096));
  }
  // Where each file's block lies: found by its marker, once, on the image.
  img.unmount();
  std::map<std::string, uint64_t> block_of;
  {
    const std::string raw = img.raw();
    std::vector<std::string> needles;
    std::vector<std::string> paths;
    for (const auto& [path, m] : marker_of) {
      needles.push_back(m);
      paths.push_back(path);
    }
    for (const ByteMatch& hit : find_all(raw, needles))
      if (hit.offset % 4096 == 0) block_of[paths[hit.needle]] = hit.offset;
    ASSERT_EQ(block_of.size(), marker_of.size()) << "not every file found on the image";
  }
  ASSERT_EQ(img.mount(), "");

  const std::vector<std::string> patterns = {"PASS1-", "PASS2-", std::string(1, '\0')};
  method m;
  ASSERT_FALSE(parse_method_text("HEXA=$50$41$53$53$31$2D\nHEXA=$50$41$53$53$32$2D\nHEXA=$00\n", "three.met", m));
  AnswerIgnore sink;
  EraseRun run;
  run.sink = &sink;
  std::map<std::string, std::vector<int32_t>> passes_seen;
  int wrong = 0;
  run.pass_on_medium = [&](const std::string& path, int32_t pass) {
    passes_seen[path].push_back(pass);
    EXPECT_TRUE(fsys::exists(path)) << path << ": pass " << pass << " told after the file went";
    auto at = block_of.find(path);
    ASSERT_NE(at, block_of.end()) << path;
    ASSERT_GE(pass, 1);
    ASSERT_LE(pass, 3);
    const std::string want = freetest::repeated(patterns[static_cast<size_t>(pass - 1)], 4096);
    if (medium_block(img.device(), at->second) != want && ++wrong <= 5)
      ADD_FAILURE() << path << ": pass " << pass << " is not what the medium holds: " << medium_block(img.device(), at->second).substr(0, 12);
  };
  TargetExpander ex(run, [&](const std::string&) -> method& { return m; });
  const eitemlist list = {folder_entry(img / "tree")};
  ex.count(list);
  ex.erase(list);
  EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
  EXPECT_EQ(run.erased_files, static_cast<uint64_t>(c.files));
  EXPECT_FALSE(fsys::exists(img / "tree"));
  EXPECT_EQ(wrong, 0);
  for (const auto& [path, m] : marker_of) {
    (void)m;
    EXPECT_EQ(passes_seen[path], (std::vector<int32_t>{1, 2, 3})) << path;
  }
  img.unmount();
  const std::string raw = img.raw();
  std::vector<std::string> needles;
  for (const auto& [path, mk] : marker_of) needles.push_back(mk);
  EXPECT_TRUE(find_all(raw, needles).empty()) << "contents left on the image";
}

INSTANTIATE_TEST_SUITE_P(FileSystems, PassesOnTheMedium,
                         ::testing::Values(PassCase{FsType::kExt4, 300, 3}, PassCase{FsType::kExfat, 40, 2}, PassCase{FsType::kNtfs, 40, 2}),
                         [](const auto& info) { return std::string(fstest::fs_name(info.param.type)); });

// ------------------------------------------------------------ flush order

// What the calls of a run did to each file, in order: written, flushed
// (its own flush, or a flush of its whole volume), renamed.
struct IoEvent {
  enum Kind { write, flush, flush_volume, rename } kind;
  uint64_t device = 0, inode = 0;
};
std::mutex io_mu;
std::vector<IoEvent> io_events;
struct RealCalls {
  ssize_t (*pwrite)(int, const void*, size_t, off_t) = nullptr;
  int (*fsync)(int) = nullptr;
  int (*fdatasync)(int) = nullptr;
  int (*syncfs)(int) = nullptr;
  int (*renameat2)(int, const char*, int, const char*, unsigned) = nullptr;
} real;
void note(IoEvent::Kind k, int fd, const char* name = nullptr) {
  struct stat st {};
  const int rc = name == nullptr ? ::fstat(fd, &st) : ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW);
  if (rc != 0) return;
  if (k != IoEvent::flush_volume && !S_ISREG(st.st_mode)) return;
  std::lock_guard<std::mutex> lock(io_mu);
  io_events.push_back({k, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
}
ssize_t noted_pwrite(int fd, const void* b, size_t n, off_t off) {
  const ssize_t r = real.pwrite(fd, b, n, off);
  if (r > 0) note(IoEvent::write, fd);
  return r;
}
int noted_fsync(int fd) {
  const int r = real.fsync(fd);
  if (r == 0) note(IoEvent::flush, fd);
  return r;
}
int noted_fdatasync(int fd) {
  const int r = real.fdatasync(fd);
  if (r == 0) note(IoEvent::flush, fd);
  return r;
}
int noted_syncfs(int fd) {
  const int r = real.syncfs(fd);
  if (r == 0) note(IoEvent::flush_volume, fd);
  return r;
}
int noted_renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  note(IoEvent::rename, from_dir, from);
  return real.renameat2(from_dir, from, to_dir, to, flags);
}

// The same guarantee seen from the calls themselves, where no image can
// tell a written block from a flushed one (a file system that writes
// through to the device): every write of a file is followed by a flush of
// that file or of its volume before the file is written again (the next
// pass) and before its first rename.
TEST(PassesFlushed, EveryPassOfEverySmallFileIsFlushedBeforeTheNextPassAndBeforeItsFirstRename) {
  Image img(FsType::kExt4);
  const std::string why = img.create(32);
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;
  for (int i = 0; i < 200; ++i)
    freetest::write_bytes(img / ("tree/d" + std::to_string(i % 2) + "/f" + std::to_string(i) + ".bin"),
                          std::string(4096, 'F'));
  method m;
  ASSERT_FALSE(parse_method_text("HEXA=$50$41$53$53$31$2D\nHEXA=$50$41$53$53$32$2D\nHEXA=$00\n", "three.met", m));
  AnswerIgnore sink;
  EraseRun run;
  run.sink = &sink;
  TargetExpander ex(run, [&](const std::string&) -> method& { return m; });
  const eitemlist list = {folder_entry(img / "tree")};
  io_events.clear();
  {
    test_support::ScopedCall<&sys::CallTable::pwrite> w(noted_pwrite);
    test_support::ScopedCall<&sys::CallTable::fsync> f(noted_fsync);
    test_support::ScopedCall<&sys::CallTable::fdatasync> d(noted_fdatasync);
    test_support::ScopedCall<&sys::CallTable::syncfs> v(noted_syncfs);
    test_support::ScopedCall<&sys::CallTable::renameat2> r(noted_renameat2);
    real = {w.saved(), f.saved(), d.saved(), v.saved(), r.saved()};
    ex.count(list);
    ex.erase(list);
  }
  EXPECT_EQ(run.erased_files, 200u);
  // Per file: written and not yet flushed; passes counted.
  std::map<std::pair<uint64_t, uint64_t>, bool> dirty;
  std::map<std::pair<uint64_t, uint64_t>, int> writes, renamed;
  int faults = 0;
  for (const IoEvent& e : io_events) {
    const auto key = std::make_pair(e.device, e.inode);
    switch (e.kind) {
      case IoEvent::write:
        if (dirty[key] && ++faults <= 5) ADD_FAILURE() << "inode " << e.inode << " written again before a flush";
        dirty[key] = true;
        ++writes[key];
        break;
      case IoEvent::flush: dirty[key] = false; break;
      case IoEvent::flush_volume:
        for (auto& [k, d] : dirty)
          if (k.first == e.device) d = false;
        break;
      case IoEvent::rename:
        if (renamed[key]++ == 0 && dirty[key] && ++faults <= 5)
          ADD_FAILURE() << "inode " << e.inode << " renamed before its last pass was flushed";
        break;
    }
  }
  int files = 0;
  for (const auto& [key, n] : renamed)
    if (writes[key] == 3) ++files;
  EXPECT_EQ(files, 200) << "files seen written three times and renamed";
  EXPECT_EQ(faults, 0);
}

// ------------------------------------------------------------ one failure

// Names the descriptor leads to, for the stand-ins below.
std::string name_of_fd(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  std::error_code ec;
  return fsys::read_symlink(link, ec).filename().string();
}

ssize_t (*real_pwrite)(int, const void*, size_t, off_t) = nullptr;
ssize_t pwrite_fails_for_victim(int fd, const void* buf, size_t n, off_t off) {
  if (name_of_fd(fd) == "v-write.bin") {
    errno = EIO;
    return -1;
  }
  return real_pwrite(fd, buf, n, off);
}

int (*real_renameat2)(int, const char*, int, const char*, unsigned) = nullptr;
int rename_fails_for_victim(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  if (std::string(from) == "v-rename.bin") {
    errno = EPERM;
    return -1;
  }
  return real_renameat2(from_dir, from, to_dir, to, flags);
}

// Three items in the middle of two hundred fail, each in its own way (its
// open, its pass, its first rename): each is reported for itself with its
// reason, and every neighbour is erased. Each item's lines stay together:
// "-> File" and then its own outcome.
TEST(BatchFailures, AnItemThatFailsIsReportedAloneAndItsNeighboursAreErased) {
  Image img(FsType::kExt4);
  const std::string why = img.create(32);
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;
  const std::vector<std::string> victims = {"v-open.bin", "v-write.bin", "v-rename.bin"};
  std::set<std::string> names;
  for (int i = 0; i < 200; ++i) {
    std::string name = "n" + std::to_string(i) + ".bin";
    if (i == 40) name = victims[0];
    if (i == 100) name = victims[1];
    if (i == 150) name = victims[2];
    names.insert(name);
    freetest::write_bytes(img / ("box/" + name), std::string(3000, 'S'));
  }
  {
    const std::string p = img / "box/v-open.bin";
    int fd = ::open(p.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    ASSERT_EQ(::ioctl(fd, FS_IOC_GETFLAGS, &flags), 0);
    flags |= FS_IMMUTABLE_FL;
    ASSERT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0);
    ::close(fd);
  }
  AnswerIgnore sink;
  LinesSeen log;
  EraseRun run;
  run.sink = &sink;
  run.log = &log;
  method m = method::make_default();
  TargetExpander ex(run, [&](const std::string&) -> method& { return m; });
  const eitemlist list = {folder_entry(img / "box")};
  {
    test_support::ScopedCall<&sys::CallTable::pwrite> w(pwrite_fails_for_victim);
    real_pwrite = w.saved();
    test_support::ScopedCall<&sys::CallTable::renameat2> r(rename_fails_for_victim);
    real_renameat2 = r.saved();
    ex.count(list);
    ex.erase(list);
  }
  {
    const std::string p = img / "box/v-open.bin";
    int fd = ::open(p.c_str(), O_RDONLY);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0) ::close(fd);
  }
  EXPECT_EQ(run.erased_files, 197u);
  std::set<std::string> not_erased;
  for (const NotErasedItem& n : run.not_erased) not_erased.insert(n.path);
  EXPECT_EQ(not_erased, (std::set<std::string>{img / "box/v-open.bin", img / "box/v-write.bin",
                                                img / "box/v-rename.bin", img / "box"}));
  for (const NotErasedItem& n : run.not_erased) EXPECT_FALSE(n.why.empty()) << n.path;
  // What stays: the three, under their own names; the rename victim cut to nothing.
  std::set<std::string> left;
  for (const auto& e : fsys::directory_iterator(img / "box")) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>(victims.begin(), victims.end())));
  EXPECT_EQ(fsys::file_size(img / "box/v-open.bin"), 3000u);
  EXPECT_EQ(fsys::file_size(img / "box/v-rename.bin"), 0u);
  // Every file's lines: its "-> File" line, then its outcome before the next item.
  const std::string file_line = "I " + silent_text("ERASE_LOGFILE");
  const std::string ok_line = "I " + silent_text("ERASE_LOGOK");
  const std::string not_line = "I " + silent_text("ERASE_NOTCOMPLETED");
  std::map<std::string, std::string> outcome;
  std::string current;
  for (const std::string& l : log.lines) {
    if (l.rfind(file_line, 0) == 0) {
      EXPECT_TRUE(current.empty()) << "no outcome for " << current;
      current = fsys::path(l.substr(file_line.size())).filename().string();
      continue;
    }
    if (l == ok_line || l == not_line) {
      if (current.empty()) continue;  // the folder's own outcome
      EXPECT_EQ(outcome.count(current), 0u) << current;
      outcome[current] = l == ok_line ? "ok" : "not";
      current.clear();
    }
  }
  EXPECT_EQ(outcome.size(), names.size());
  for (const std::string& n : names) {
    const bool victim = std::find(victims.begin(), victims.end(), n) != victims.end();
    EXPECT_EQ(outcome[n], victim ? "not" : "ok") << n;
  }
}

// ------------------------------------------------------------ kills

class InterruptedBatches : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fsys::exists(silenttest::kSilent)) GTEST_SKIP() << silenttest::kSilent << " is not built";
  }
  silenttest::SilentUser user_;
};

// silent killed at many points inside the erase of many small files
// (during the passes, right after the scramble journal's record, during the
// renames, during the removals), then a plain start and /R, or /R alone:
// nothing of ours is left, no other file is touched, every item of the job
// is gone, and no original name or content is left in the raw image.
TEST_F(InterruptedBatches, KilledAnywhereInABatchThenResumedLeavesNothingAndNoName) {
  Image img(FsType::kExt4);
  const std::string why = img.create(32);
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;
  // 150 files in 3 folders; each file 25 renames.
  const std::vector<std::string> points = {
      "pass-on-medium:1",    "pass-on-medium:70",   "pass-on-medium:150",  "scramble-recorded:1",
      "scramble-recorded:64", "scramble-recorded:100", "scramble-rename:1", "scramble-rename:40",
      "scramble-rename:1700", "scramble-rename:3600", "scramble-removed:1", "scramble-removed:63",
      "scramble-removed:64",  "scramble-removed:149"};
  std::mt19937_64 rng{std::random_device{}() ^ (static_cast<uint64_t>(::getpid()) << 32)};
  for (const std::string& point : points) {
    for (const bool plain_start_first : {false, true}) {
      SCOPED_TRACE(point + (plain_start_first ? " plain start first" : ""));
      user_.fresh();
      std::error_code ec;
      fsys::remove_all(img / "data", ec);
      std::ofstream(img / "keep.txt") << "VPKEEP";
      const std::set<std::string> after = silenttest::listing(img.mount_point());
      std::vector<std::string> needles;
      for (int i = 0; i < 150; ++i) {
        const std::string name = hex_marker(rng, "KILLNAME") + ".dat";
        const std::string content = hex_marker(rng, "KILLDATA") + "|";
        needles.push_back(name);
        needles.push_back(content);
        freetest::write_bytes(img / ("data/f" + std::to_string(i % 3) + "/" + name),
                              freetest::repeated(content, 4096));
      }
      const std::set<std::string> original = silenttest::listing(img.mount_point());
      const fsys::path job =
          user_.job_file(silenttest::job_text({"FOLDER  \"" + (img / "data") + "\""}));
      std::string out;
      ASSERT_EQ(user_.run({job.string()}, point, &out), 128 + 9) << "the kill point was not reached: " << out;
      std::string said;
      if (plain_start_first) {
        EXPECT_EQ(user_.run({}, "", &out), exit_code::ok) << out;
        said += out;
        // The plain start finished what was ours: only the job's own items remain.
        for (const std::string& n : silenttest::listing(img.mount_point()))
          EXPECT_TRUE(original.count(n)) << "left by the killed run: " << n;
      }
      const int resumed = user_.run({"/R"}, "", &out);
      said += out;
      EXPECT_EQ(resumed, exit_code::ok) << said;
      EXPECT_FALSE(fsys::exists(img / "data")) << silenttest::describe(silenttest::listing(img / "data"));
      EXPECT_EQ(silenttest::listing(img.mount_point()), after)
          << silenttest::describe(silenttest::listing(img.mount_point()));
      EXPECT_EQ(silenttest::slurp(img / "keep.txt"), "VPKEEP");
      img.unmount();
      const std::string raw = img.raw();
      const std::vector<ByteMatch> hits = find_all(raw, needles);
      EXPECT_TRUE(hits.empty()) << "left in the image: " << (hits.empty() ? "" : needles[hits.front().needle]);
      ASSERT_EQ(img.mount(), "");
    }
  }
}

// ------------------------------------------------------------ forensic

// ext4 with its journal and room for many small files.
class ManyFilesVolume : public fstest::LoopVolume {
 public:
  ManyFilesVolume() : LoopVolume(FsType::kExt4Journal, "vp-many") {}

 protected:
  std::vector<std::string> mkfs_command(const std::string& image) const override {
    return {"mkfs.ext4", "-q", "-F", "-b", "4096", "-N", "12000", image};
  }
};

// 4,000 files of 4 KiB in 40 folders, as in a browser cache, erased by
// silent: no content marker and no name is left in the raw image, the
// ext4 journal included, unless the log names the folder whose blocks keep
// names. Every marker and name begins with a stem of its kind, so that one
// search per kind finds every copy of any of them.
TEST(BatchForensic, FourThousandFilesLeaveNoContentAndNoNameInTheImage) {
  ManyFilesVolume vol;
  const std::string why = vol.create(96);
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;
  std::mt19937_64 rng{std::random_device{}() ^ (static_cast<uint64_t>(::getpid()) << 32)};
  const std::string content_stem = hex_marker(rng, "CONTENT");
  const std::string name_stem = hex_marker(rng, "NAME");
  for (int i = 0; i < 4000; ++i) {
    char idx[16];
    std::snprintf(idx, sizeof idx, "%05d", i);
    const std::string content = content_stem + idx + "|";
    freetest::write_bytes(vol / ("cache/c" + std::to_string(i % 40) + "/" + name_stem + idx),
                          freetest::repeated(content, 4096));
  }
  vol.unmount();
  {
    const std::string raw = vol.raw();
    ASSERT_GE(find_all(raw, {content_stem}).size(), 4000u * (4096 / (content_stem.size() + 6))) << "not planted";
    ASSERT_GE(find_all(raw, {name_stem}).size(), 4000u) << "names not planted";
  }
  ASSERT_EQ(vol.mount(), "");
  fstest::SilentJob job;
  const fstest::SilentResult r = job.run({{"FOLDER", {vol / "cache"}}});
  EXPECT_FALSE(fsys::exists(vol / "cache"));
  const bool names_told = r.count(wipe_text("WIPE_NAMESREMAIN")) > 0;
  EXPECT_EQ(r.exit_code, names_told ? 7 : 0) << r.err;
  vol.unmount();
  const std::string raw = vol.raw();
  const size_t contents_left = find_all(raw, {content_stem}).size();
  const size_t names_left = find_all(raw, {name_stem}).size();
  std::printf("4000 files: %zu content markers and %zu names left in the image; names told: %s\n", contents_left,
              names_left, names_told ? "yes" : "no");
  EXPECT_EQ(contents_left, 0u);
  if (!names_told) {
    EXPECT_EQ(names_left, 0u);
  }
}

}  // namespace
}  // namespace vp
