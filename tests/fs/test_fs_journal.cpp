// SPDX-License-Identifier: GPL-3.0-or-later
// The metadata journal after an erase: an ext4 journal keeps copies of the
// directory blocks, attribute blocks and inode blocks the erase changed.
// Markers in a name, in attribute values (kept in the inode and in an
// attribute block) and in a small file kept inside its inode are erased;
// the raw image is searched, inside the journal and outside it, once before
// the journal is turned over and once after.
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <map>
#include <random>

#include "free_image.h"
#include "fs_volume_fixture.h"
#include "silent_run.h"
#include "common/texts.h"
#include "lang/model.h"
#include "platform/fs_journal.h"
#include "wipe/journal_turnover.h"
#include "wipe/method.h"
#include "wipe/streams.h"
#include "wipe/target_expand.h"
#include "wipe/wipe_texts.h"

namespace vp {
namespace {

using fstest::FsType;
using fstest::LoopVolume;

// ext4 with a journal of a chosen size and small files kept in the inode.
class JournalVolume : public LoopVolume {
 public:
  explicit JournalVolume(uint64_t journal_mib) : LoopVolume(FsType::kExt4Journal, "vp-journal"), mib_(journal_mib) {}

 protected:
  std::vector<std::string> mkfs_command(const std::string& image) const override {
    return {"mkfs.ext4", "-q", "-F", "-b", "4096", "-O", "inline_data", "-J", "size=" + std::to_string(mib_), image};
  }

 private:
  uint64_t mib_;
};

class LogCapture : public EraseLogLines {
 public:
  std::string text;
  void item(const std::string& line) override { text += line + "\n"; }
  void error(const std::string& line) override { text += line + "\n"; }
};

class SilentSink : public PurgoMsg {
 public:
  std::vector<std::string> errors;
  void ReportError() override {
    errors.push_back(operation_text);
    decision = kDecisionIgnore;
  }
};

// A FOLDER erase run in this process (one pass of $55), its reports and log
// lines kept; the journal is left for the test to turn over.
struct FolderErase {
  SilentSink sink;
  LogCapture log;
  EraseRun run;
  StreamLister lister = StreamLister::load(VP_BINARY_DIR "/bin");
  method m;
  // False when the method could not be read.
  bool run_on(const std::string& folder) {
    run.sink = &sink;
    run.log = &log;
    run.streams = &lister;
    if (parse_method_text("HEXA=$55\n", "journal.met", m)) return false;
    TargetExpander ex(run, [&](const std::string&) -> method& { return m; });
    eitem e;
    e.type = kTargetFolder;
    e.args = {folder};
    ex.count({e});
    ex.erase({e});
    return true;
  }
};

// Byte ranges of the journal in the raw image, from the copy of the journal
// inode's extents the superblock keeps.
std::vector<std::pair<uint64_t, uint64_t>> journal_ranges(const std::string& raw) {
  std::vector<std::pair<uint64_t, uint64_t>> out;
  if (raw.size() < 2048) return out;
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, raw.data() + at, 4);
    return v;
  };
  auto u16 = [&](size_t at) {
    uint16_t v;
    std::memcpy(&v, raw.data() + at, 2);
    return v;
  };
  const uint64_t block = 1024ull << u32(1024 + 0x18);
  const size_t ib = 1024 + 0x10C;  // i_block: extent header, then up to four extents
  if (u16(ib) != 0xF30A || u16(ib + 6) != 0) return out;
  for (uint16_t i = 0; i < u16(ib + 2) && i < 4; ++i) {
    const size_t e = ib + 12 + 12 * i;
    const uint64_t len = u16(e + 4), start = static_cast<uint64_t>(u16(e + 6)) << 32 | u32(e + 8);
    out.push_back({start * block, (start + len) * block});
  }
  return out;
}

// Byte range of an internal xfs log in the raw image, from its superblock
// (big-endian; the log's first block is numbered by allocation group).
std::vector<std::pair<uint64_t, uint64_t>> xfs_log_range(const std::string& raw) {
  auto be = [&](size_t at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | static_cast<unsigned char>(raw[at + i]);
    return v;
  };
  if (raw.size() < 512 || be(0, 4) != 0x58465342) return {};
  const uint64_t block = be(4, 4), log_start = be(48, 8), ag_blocks = be(84, 4), log_blocks = be(96, 4);
  const unsigned ag_log = static_cast<unsigned char>(raw[124]);
  const uint64_t first = (log_start >> ag_log) * ag_blocks + (log_start & ((1ull << ag_log) - 1));
  return {{first * block, (first + log_blocks) * block}};
}

struct Counts {
  int in_journal = 0;
  int elsewhere = 0;
  long long first_elsewhere = -1;  // 4 KiB block of the first copy outside the journal
};

Counts count_marker(const std::string& raw, const std::vector<std::pair<uint64_t, uint64_t>>& journal,
                    const std::string& m) {
  Counts c;
  for (size_t at = raw.find(m); at != std::string::npos; at = raw.find(m, at + 1)) {
    bool in = false;
    for (auto [b, e] : journal) in = in || (at >= b && at < e);
    (in ? c.in_journal : c.elsewhere)++;
    if (!in && c.first_elsewhere < 0) c.first_elsewhere = static_cast<long long>(at / 4096);
  }
  return c;
}

std::string marker(std::mt19937_64& rng, const std::string& what) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(rng()));
  return "VPJ" + what + hex;
}

std::string fill(const std::string& m, size_t size) {
  std::string s;
  while (s.size() < size) s += m;
  s.resize(size);
  return s;
}

TEST(Journal, ExtFourSuperblockGivesTheJournalSize) {
  JournalVolume vol(8);
  std::string why = vol.create();
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;
  fs::Fd top;
  ASSERT_EQ(fs::open_folder(vol.mount_point(), top), 0);
  const fs::JournalInfo j = fs::ext4_journal_of(top.get());
  EXPECT_TRUE(j.internal);
  EXPECT_EQ(j.bytes, 8ull << 20);
  EXPECT_EQ(j.block_size, 4096u);

  LoopVolume plain(FsType::kExt4);  // made without a journal
  why = plain.create();
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;
  fs::Fd ptop;
  ASSERT_EQ(fs::open_folder(plain.mount_point(), ptop), 0);
  EXPECT_FALSE(fs::ext4_journal_of(ptop.get()).internal);
}

TEST(Journal, TurnoverLeavesNoCopyOfErasedNamesAttributesOrInlineFilesInTheJournal) {
  JournalVolume vol(4);
  std::string why = vol.create();
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;
  std::mt19937_64 rng{std::random_device{}() ^ (static_cast<uint64_t>(::getpid()) << 32)};
  struct Planted {
    std::string kind, marker;
    std::string path;  // the item whose erase must say so when a copy stays outside the journal
  };
  std::vector<Planted> planted;
  std::filesystem::create_directories(vol / "doomed/sub");
  {
    const std::string name = marker(rng, "NAME");
    std::ofstream(vol / ("doomed/" + name)) << std::string(5000, 'x');
    planted.push_back({"name", name, ""});
    const std::string inline_m = marker(rng, "INLINE");
    std::ofstream(vol / "doomed/sub/small.txt") << fill(inline_m, 90);
    planted.push_back({"inline data", inline_m, ""});
    const std::string small_x = marker(rng, "XSMALL");
    const std::string large_x = marker(rng, "XLARGE");
    const std::string sv = fill(small_x, 40), lv = fill(large_x, 3000);
    ASSERT_EQ(::setxattr((vol / "doomed/sub/small.txt").c_str(), "user.a", sv.data(), sv.size(), 0), 0);
    ASSERT_EQ(::setxattr((vol / ("doomed/" + name)).c_str(), "user.b", lv.data(), lv.size(), 0), 0);
    // With the small file's data in the inode, the small value has no room
    // there and goes to an attribute block too.
    planted.push_back({"attribute (small)", small_x, vol / "doomed/sub/small.txt"});
    planted.push_back({"attribute (large)", large_x, vol / ("doomed/" + name)});
  }
  vol.unmount();
  {
    const std::string raw = vol.raw();
    for (const Planted& p : planted) ASSERT_TRUE(fstest::raw_contains(raw, p.marker)) << "not planted: " << p.kind;
  }
  ASSERT_EQ(vol.mount(), "");

  FolderErase erase;
  ASSERT_TRUE(erase.run_on(vol / "doomed"));
  EraseRun& run = erase.run;
  SilentSink& sink = erase.sink;
  LogCapture& log = erase.log;
  EXPECT_TRUE(sink.errors.empty());
  EXPECT_EQ(run.erased_files, 2u);
  ASSERT_EQ(run.journaled_volumes.count(vol.mount_point()), 1u) << "the erase did not note its journaled volume";

  vol.unmount();
  std::vector<Counts> before;
  {
    const std::string raw = vol.raw();
    const auto journal = journal_ranges(raw);
    ASSERT_FALSE(journal.empty()) << "journal extents not found in the superblock";
    for (const Planted& p : planted) before.push_back(count_marker(raw, journal, p.marker));
  }
  // Outside the journal, a copy may stay only where the item's lines say so
  // (and the run counts it for its exit code).
  for (size_t i = 0; i < planted.size(); ++i) {
    if (before[i].elsewhere == 0) continue;
    EXPECT_FALSE(planted[i].path.empty()) << planted[i].kind << " left outside the journal, block " << before[i].first_elsewhere;
    if (planted[i].path.empty()) continue;
    EXPECT_NE(log.text.find(wipe_text("WIPE_STREAMSMOVED") + planted[i].path), std::string::npos)
        << planted[i].kind << " left in block " << before[i].first_elsewhere << " unreported:\n" << log.text;
    EXPECT_GE(run.copies_may_remain, 1u);
  }
  ASSERT_EQ(vol.mount(), "");
  const uint64_t reported = run.copies_may_remain;
  const auto t0 = std::chrono::steady_clock::now();
  turn_over_journals(run, nullptr);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(run.copies_may_remain, reported) << "the turnover failed:\n" << log.text;
  EXPECT_NE(log.text.find(wipe_text("WIPE_JOURNALTURNED") + vol.mount_point()), std::string::npos) << log.text;
  // Nothing of the turnover stays on the volume.
  EXPECT_TRUE(std::filesystem::is_empty(vol.mount_point()) ||
              (std::distance(std::filesystem::directory_iterator(vol.mount_point()), {}) == 1 &&
               std::filesystem::exists(vol / "lost+found")));

  vol.unmount();
  const std::string raw = vol.raw();
  const auto journal = journal_ranges(raw);
  std::printf("ext4 residue (4 MiB journal, turnover %.2f s): kind: journal before -> after, elsewhere before -> after\n",
              secs);
  for (size_t i = 0; i < planted.size(); ++i) {
    const Counts after = count_marker(raw, journal, planted[i].marker);
    std::printf("  %-18s journal %d -> %d, elsewhere %d -> %d (block %lld -> %lld)\n", planted[i].kind.c_str(),
                before[i].in_journal, after.in_journal, before[i].elsewhere, after.elsewhere, before[i].first_elsewhere,
                after.first_elsewhere);
    RecordProperty(planted[i].kind + " journal", std::to_string(before[i].in_journal) + "->" + std::to_string(after.in_journal));
    EXPECT_EQ(after.in_journal, 0) << planted[i].kind << " left in the journal";
  }
}

// The xfs log keeps names and small attribute values of erased items too;
// the turnover writes the whole log over, however far its head stood.
TEST(Journal, XfsLogTurnoverLeavesNoCopyOfErasedNamesOrSmallValuesInTheLog) {
  LoopVolume vol(FsType::kXfs);
  std::string why = vol.create(320);
  if (!why.empty()) GTEST_SKIP() << "xfs: " << why;
  std::mt19937_64 rng{std::random_device{}() ^ (static_cast<uint64_t>(::getpid()) << 32)};
  std::vector<std::pair<std::string, std::string>> planted;  // kind, marker
  std::filesystem::create_directories(vol / "doomed");
  for (int i = 0; i < 40; ++i) {
    const std::string name = marker(rng, "XFSNAME");
    std::ofstream(vol / ("doomed/" + name)) << "x";
    planted.push_back({"name", name});
  }
  const std::string small = marker(rng, "XFSATTR");
  const std::string sv = fill(small, 60);
  ASSERT_EQ(::setxattr((vol / ("doomed/" + planted[0].second)).c_str(), "user.a", sv.data(), sv.size(), 0), 0);
  planted.push_back({"attribute (small)", small});

  FolderErase erase;
  ASSERT_TRUE(erase.run_on(vol / "doomed"));
  EraseRun& run = erase.run;
  LogCapture& log = erase.log;
  ASSERT_EQ(run.erased_files, 40u) << log.text;
  ASSERT_EQ(run.journaled_volumes.count(vol.mount_point()), 1u)
      << (run.journaled_volumes.empty() ? std::string("none") : run.journaled_volumes.begin()->first);
  vol.unmount();
  std::map<std::string, int> before;
  {
    const std::string raw = vol.raw();
    const auto range = xfs_log_range(raw);
    for (const auto& [kind, mk] : planted) before[kind] += count_marker(raw, range, mk).in_journal;
  }
  ASSERT_EQ(vol.mount(), "");
  const uint64_t reported = run.copies_may_remain;
  turn_over_journals(run, nullptr);
  EXPECT_EQ(run.copies_may_remain, reported) << log.text;
  EXPECT_NE(log.text.find(wipe_text("WIPE_JOURNALTURNED") + vol.mount_point()), std::string::npos) << log.text;
  vol.unmount();
  const std::string raw = vol.raw();
  const auto range = xfs_log_range(raw);
  ASSERT_FALSE(range.empty()) << "xfs log not found in the superblock";
  int names_elsewhere = 0;
  std::map<std::string, int> after;
  for (const auto& [kind, mk] : planted) {
    const Counts c = count_marker(raw, range, mk);
    after[kind] += c.in_journal;
    EXPECT_EQ(c.in_journal, 0) << kind << " left in the log";
    if (kind == "name") names_elsewhere += c.elsewhere;
  }
  for (const auto& [kind, n] : before)
    std::printf("xfs log: %s copies before the turnover %d, after %d\n", kind.c_str(), n, after[kind]);
  std::printf("xfs: after the erase and the log turnover, %d of 40 names left outside the log\n", names_elsewhere);
}

// Where the volume's top takes no new folder (here: marked immutable), the
// turnover's own folder goes beside an erased item; nothing of it stays.
TEST(Journal, TurnoverWorksBesideAnErasedItemWhenTheTopTakesNoFolder) {
  JournalVolume vol(4);
  std::string why = vol.create();
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;
  std::filesystem::create_directories(vol / "sub");
  fs::Fd top;
  ASSERT_EQ(fs::open_folder(vol.mount_point(), top), 0);
  unsigned flags = 0;
  ASSERT_EQ(::ioctl(top.get(), FS_IOC_GETFLAGS, &flags), 0);
  const unsigned immutable = flags | FS_IMMUTABLE_FL;
  if (::ioctl(top.get(), FS_IOC_SETFLAGS, &immutable) != 0) GTEST_SKIP() << "cannot mark the top immutable";
  EraseRun run;
  const TurnoverResult alone = turn_over_journal(run, vol.mount_point(), nullptr);
  const TurnoverResult beside = turn_over_journal(run, vol.mount_point(), nullptr, vol / "sub");
  ::ioctl(top.get(), FS_IOC_SETFLAGS, &flags);
  EXPECT_EQ(alone.outcome, TurnoverOutcome::kFailed);
  EXPECT_EQ(alone.err, EPERM);
  EXPECT_EQ(beside.outcome, TurnoverOutcome::kDone);
  EXPECT_GE(beside.blocks_logged, beside.journal_bytes / 4096);
  EXPECT_TRUE(std::filesystem::is_empty(vol / "sub"));
}

// A user who cannot read the volume's device cannot learn the journal's size
// (so cannot know it overwritten): the log says the journal was not turned
// over, and the run ends with exit code 7.
TEST(Journal, AJournalThatCannotBeTurnedOverIsToldWithExitCodeSeven) {
  uid_t uid;
  gid_t gid;
  if (!fstest::nobody_ids(uid, gid)) GTEST_SKIP() << "no user nobody";
  LoopVolume vol(FsType::kExt4Journal);
  std::string why = vol.create();
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;
  // The scratch folder holding the mount point is the administrator's alone.
  ASSERT_EQ(::chmod(std::filesystem::path(vol.mount_point()).parent_path().c_str(), 0755), 0);
  std::filesystem::create_directories(vol / "mine");
  std::ofstream(vol / "mine/a.txt") << "a";
  ASSERT_EQ(::chown((vol / "mine").c_str(), uid, gid), 0);
  ASSERT_EQ(::chown((vol / "mine/a.txt").c_str(), uid, gid), 0);
  fstest::SilentJob job(uid, gid);
  ASSERT_TRUE(job.ok());
  fstest::SilentResult r = job.run({{"SINGLEFILE", {vol / "mine/a.txt"}}});
  EXPECT_FALSE(std::filesystem::exists(vol / "mine/a.txt")) << r.log;
  EXPECT_EQ(r.count(wipe_text("WIPE_JOURNALFAILED") + vol.mount_point() + ": "), 1) << r.log;
  EXPECT_NE(r.err.find(wipe_text("WIPE_JOURNALFAILED")), std::string::npos) << r.err;
  EXPECT_EQ(r.exit_code, 7) << r.err;
}

// The volume goes read-only while the turnover runs (here: ext4 mounted
// with errors=remount-ro, made to record an error through its own trigger
// as a failing disk would): the turnover stops, says the journal was not
// turned over, counts it for exit code 7, and the files on the volume keep
// every byte.
TEST(Journal, AVolumeGoneReadOnlyDuringTheTurnoverIsToldAndNothingElseTouched) {
  JournalVolume vol(16);
  vol.set_mount_options("errors=remount-ro");
  std::string why = vol.create();
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;
  const std::string trigger =
      "/sys/fs/ext4/" + std::filesystem::path(vol.device()).filename().string() + "/trigger_fs_error";
  if (::access(trigger.c_str(), W_OK) != 0) GTEST_SKIP() << "no " << trigger;
  const std::string kept = fill("VPJKEPT-", 20000);
  std::ofstream(vol / "kept.txt") << kept;
  ::sync();
  LogCapture log;
  EraseRun run;
  run.log = &log;
  run.journaled_volumes.emplace(vol.mount_point(), vol.mount_point());
  int polls = 0;
  // The stop check runs between the turnover's commits: the second one
  // finds the volume gone read-only after its first commit.
  run.poll_stop = [&] {
    if (++polls == 1) std::ofstream(trigger) << "test: volume made read-only during the turnover";
    return false;
  };
  turn_over_journals(run, nullptr);
  EXPECT_GE(polls, 1) << "the turnover never looked for a stop";
  // (Newer kernels keep the mount flags and refuse writes: "emergency_ro".)
  const int probe = ::open((vol / "probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  const int probe_err = errno;
  if (probe >= 0) ::close(probe);
  ASSERT_LT(probe, 0) << "the trigger did not make the volume read-only";
  ASSERT_EQ(probe_err, EROFS);
  EXPECT_EQ(run.copies_may_remain, 1u) << log.text;
  EXPECT_NE(log.text.find(wipe_text("WIPE_JOURNALFAILED") + vol.mount_point() + ": "), std::string::npos) << log.text;
  EXPECT_EQ(log.text.find(wipe_text("WIPE_JOURNALTURNED")), std::string::npos) << log.text;
  vol.unmount();
  ASSERT_EQ(vol.mount(), "");
  EXPECT_EQ(fstest::read_file(vol / "kept.txt"), kept);
  // What of the turnover could not be removed on the read-only volume is
  // named in the log, so the user can delete it.
  for (const auto& e : std::filesystem::directory_iterator(vol.mount_point())) {
    const std::string n = e.path().filename().string();
    if (n == "kept.txt" || n == "lost+found") continue;
    EXPECT_NE(log.text.find(e.path().string()), std::string::npos) << "left unnamed: " << e.path() << "\n" << log.text;
  }
}

// A damaged journal (its superblock overwritten) keeps the volume from
// mounting unless it is mounted without its journal ("noload"): the volume
// still says it has one, but nothing goes through it, so no commit of ours
// can overwrite the old copies it holds. The turnover must say so instead
// of counting commits that never reach it.
TEST(Journal, ADamagedJournalNotInUseIsToldNotCountedAsTurnedOver) {
  JournalVolume vol(4);
  std::string why = vol.create();
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;
  std::mt19937_64 rng{std::random_device{}() ^ (static_cast<uint64_t>(::getpid()) << 32)};
  std::filesystem::create_directories(vol / "doomed");
  const std::string name = marker(rng, "DAMAGED");
  std::ofstream(vol / ("doomed/" + name)) << std::string(5000, 'x');
  vol.unmount();
  uint64_t journal_start = 0;
  int in_journal_before = 0;
  {
    const std::string raw = vol.raw();
    const auto journal = journal_ranges(raw);
    ASSERT_FALSE(journal.empty());
    journal_start = journal.front().first;
    in_journal_before = count_marker(raw, journal, name).in_journal;
    ASSERT_GT(in_journal_before, 0) << "the name never went through the journal";
  }
  {
    // The journal superblock's magic number, through the loop device.
    int fd = ::open(vol.device().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const char zeros[4] = {};
    ASSERT_EQ(::pwrite(fd, zeros, 4, static_cast<off_t>(journal_start)), 4);
    ::fsync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
  ASSERT_NE(vol.mount(), "") << "the damaged journal did not keep the volume from mounting";
  vol.set_mount_options("noload");
  ASSERT_EQ(vol.mount(), "");
  FolderErase erase;
  ASSERT_TRUE(erase.run_on(vol / "doomed"));
  EXPECT_EQ(erase.run.erased_files, 1u) << erase.log.text;
  const uint64_t reported = erase.run.copies_may_remain;
  turn_over_journals(erase.run, nullptr);
  vol.unmount();
  const std::string raw = vol.raw();
  const int in_journal_after = count_marker(raw, journal_ranges(raw), name).in_journal;
  std::printf("damaged journal: name copies in the journal before %d, after the erase and turnover %d\n",
              in_journal_before, in_journal_after);
  if (in_journal_after > 0) {
    EXPECT_EQ(erase.run.copies_may_remain, reported + 1) << erase.log.text;
    EXPECT_NE(erase.log.text.find(wipe_text("WIPE_JOURNALFAILED") + vol.mount_point() + ": "), std::string::npos)
        << erase.log.text;
    EXPECT_EQ(erase.log.text.find(wipe_text("WIPE_JOURNALTURNED")), std::string::npos) << erase.log.text;
  }
}

// silent turns the journal over by default, and says so once per volume;
// a volume without a journal gets no such line.
TEST(Journal, SilentTurnsTheJournalOverOncePerVolumeAndSaysSo) {
  struct Case {
    const char* what;
    FsType type;
    int lines;
  };
  for (const Case& c : {Case{"with a journal", FsType::kExt4Journal, 1}, Case{"without a journal", FsType::kExt4, 0}}) {
    SCOPED_TRACE(c.what);
    LoopVolume vol(c.type);
    std::string why = vol.create();
    if (!why.empty()) GTEST_SKIP() << "ext4: " << why;
    std::filesystem::create_directories(vol / "a/b");
    std::ofstream(vol / "a/one.txt") << "one";
    std::ofstream(vol / "a/b/two.txt") << "two";
    std::ofstream(vol / "three.txt") << "three";
    fstest::SilentJob job;
    fstest::SilentResult r = job.run({{"FOLDER", {vol / "a"}}, {"SINGLEFILE", {vol / "three.txt"}}});
    EXPECT_EQ(r.exit_code, 0) << r.err << r.log;
    EXPECT_EQ(r.count(wipe_text("WIPE_JOURNALTURNED") + vol.mount_point() + " ("), c.lines) << r.log;
    EXPECT_EQ(r.count(wipe_text("WIPE_JOURNALFAILED")), 0) << r.log;
    EXPECT_FALSE(std::filesystem::exists(vol / "a"));
    // Nothing of the turnover stays: only lost+found is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(vol.mount_point()), {}), 1) << r.log;
  }
}

// Which kernels clear a removed ext4 entry is read from the release text.
TEST(FolderNamesKernel, ReleaseTextsAreComparedByMajorAndMinor) {
  struct Case {
    const char* release;
    bool at_least_6_0;
  } cases[] = {{"6.18.44-fc-v1607", true}, {"6.0.0", true},     {"5.19.17-generic", false}, {"5.4.0-150-generic", false},
               {"10.1", true},             {"4.19.0-27-amd64", false}, {"", false},          {"garbage", false}};
  for (const Case& c : cases) EXPECT_EQ(fs::kernel_at_least(c.release, 6, 0), c.at_least_6_0) << c.release;
}

// Names of erased items in the folders' blocks after a run of silent: a
// small folder (names in one block), one of a thousand entries (a hashed
// folder on ext4; a hundred on FAT) and, where names are searched whole, a
// tree of subfolders that are emptied and removed together, on every file
// system of the table. No original name and
// no scrambled one may be left in the image, unless the log names its folder
// and the run ends with exit code 7.
class FolderNames : public ::testing::TestWithParam<FsType> {};

// Runs of exactly `min`..`max` capital letters (each followed by `stride`-1
// zero bytes: 2 for UTF-16 names): the shape of a scrambled name.
int capital_runs(const std::string& raw, size_t min, size_t max, size_t stride) {
  int runs = 0;
  for (size_t phase = 0; phase < stride; ++phase) {
    size_t len = 0;
    for (size_t at = phase; at + stride <= raw.size(); at += stride) {
      bool cap = raw[at] >= 'A' && raw[at] <= 'Z';
      for (size_t z = 1; z < stride && cap; ++z) cap = raw[at + z] == '\0';
      if (cap) {
        ++len;
        continue;
      }
      if (len >= min && len <= max) ++runs;
      len = 0;
    }
  }
  return runs;
}

TEST_P(FolderNames, NoErasedNameIsLeftInTheImageUnlessToldForItsFolder) {
  const FsType type = GetParam();
  LoopVolume vol(type);
  std::string why = vol.create(type == FsType::kXfs ? 320 : 64);
  if (!why.empty()) GTEST_SKIP() << fstest::fs_name(type) << ": " << why;
  std::mt19937_64 rng{std::random_device{}() ^ (static_cast<uint64_t>(::getpid()) << 32)};
  // How each file system stores a name, and so what to look for: FAT keeps
  // a long name in UTF-16 pieces of 13 characters (5 of them side by side),
  // exFAT in pieces of 15, NTFS whole in UTF-16; the others keep its bytes.
  const bool fat = type == FsType::kVfat, exfat = type == FsType::kExfat, utf16 = fat || exfat || type == FsType::kNtfs;
  auto needles_of = [&](const std::string& n) -> std::string {
    if (fat) return freetest::utf16(n.substr(13, 5));
    if (exfat) return freetest::utf16(n.substr(15, 15));
    return utf16 ? freetest::utf16(n) : n;
  };
  struct Folder {
    std::string name;
    int entries;
    std::vector<std::string> names;
    size_t first_needle = 0, needles = 0;
    int subfolders = 0;  // the entries spread over this many subfolders, named like them
  };
  // FAT folders have no index to fill, and a FUSE driver takes a thousand
  // names slowly: a hundred do there.
  std::vector<Folder> folders = {{"small", 5, {}}, {"big", fat || exfat ? 100 : 1000, {}}};
  if (!utf16) folders.push_back({"tree", 120, {}, 0, 0, 30});
  std::vector<std::string> needles;  // all searched for in one pass over the image
  size_t shortest = 255, longest = 0;
  for (Folder& f : folders) {
    std::filesystem::create_directories(vol / f.name);
    // 32 bytes or more, so that the search takes all names in one pass.
    const std::string stem = marker(rng, "DIRNAME" + f.name);
    f.first_needle = needles.size();
    std::vector<std::string> subs;
    for (int s = 0; s < f.subfolders; ++s) {
      char idx[16];
      std::snprintf(idx, sizeof idx, "_S%04d", s);
      subs.push_back(stem + idx);
      std::filesystem::create_directories(vol / (f.name + "/" + subs.back()));
      needles.push_back(subs.back());
    }
    for (int i = 0; i < f.entries; ++i) {
      char idx[16];
      std::snprintf(idx, sizeof idx, "_%05d", i);
      f.names.push_back(stem + idx);
      const std::string in = subs.empty() ? f.name : f.name + "/" + subs[static_cast<size_t>(i) % subs.size()];
      std::ofstream(vol / (in + "/" + f.names.back())).close();
      shortest = std::min(shortest, f.names.back().size());
      longest = std::max(longest, f.names.back().size());
      const std::string n = needles_of(f.names.back());
      if (i == 0 || !(fat || exfat)) needles.push_back(n);  // FAT pieces are the same in every name
    }
    f.needles = needles.size() - f.first_needle;
  }
  const size_t stride = utf16 ? 2 : 1;
  vol.unmount();
  int capital_before = 0;
  {
    const std::string raw = vol.raw();
    std::vector<bool> found(needles.size(), false);
    for (const ByteMatch& m : find_all(raw, needles)) found[m.needle] = true;
    for (const Folder& f : folders) ASSERT_TRUE(found[f.first_needle + f.needles - 1]) << "not planted: " << f.name;
    capital_before = capital_runs(raw, shortest, longest, stride);
  }
  ASSERT_EQ(vol.mount(), "");
  fstest::SilentJob job;
  std::vector<fstest::JobTarget> entries;
  for (const Folder& f : folders) entries.push_back({"FOLDER", {vol / f.name}});
  fstest::SilentResult r = job.run(entries);
  for (const Folder& f : folders) EXPECT_FALSE(std::filesystem::exists(vol / f.name)) << r.log;
  vol.unmount();
  const std::string raw = vol.raw();
  std::vector<int> copies(needles.size(), 0);
  for (const ByteMatch& m : find_all(raw, needles)) ++copies[m.needle];
  const int capital_after = capital_runs(raw, shortest, longest, stride);
  bool told_any = false;
  for (const Folder& f : folders) {
    int left = 0;
    for (size_t i = 0; i < f.needles; ++i) left += copies[f.first_needle + i];
    // The folder itself, or (in the tree) each of its subfolders.
    const std::string line = wipe_text("WIPE_NAMESREMAIN") + vol.mount_point() + "/" + f.name;
    const bool told = r.count(line + "\n") == 1 || (f.subfolders > 0 && r.count(line + "/") == f.subfolders);
    told_any = told_any || told;
    std::printf("%s: folder %s (%d entries): %d copies of original names left in the image; told in the log: %s\n",
                fstest::fs_name(type), f.name.c_str(), f.entries, left, told ? "yes" : "no");
    if (!told) {
      EXPECT_EQ(left, 0) << f.name << ": names left, and the log does not say so\n" << r.log;
    }
  }
  // Scrambled names cannot be told apart by folder: any left must be told.
  std::printf("%s: name-shaped runs of capitals (scrambled names) before %d, after %d\n", fstest::fs_name(type),
              capital_before, capital_after);
  if (!told_any) {
    EXPECT_LE(capital_after, capital_before) << "scrambled names left, and the log does not say so";
  }
  EXPECT_EQ(r.exit_code, told_any ? 7 : 0) << r.err << r.log;
}

// Attribute values after a run of silent, journal turnover included: small
// ones (kept in the inode on xfs) and large ones (an attribute block on
// ext4, remote blocks on xfs). A value left anywhere in the image must be
// told for its item, and the run ends with exit code 7.
class AttributeValues : public ::testing::TestWithParam<FsType> {};

TEST_P(AttributeValues, AValueLeftInTheImageIsToldForItsItem) {
  LoopVolume vol(GetParam());
  std::string why = vol.create(GetParam() == FsType::kXfs ? 320 : 64);
  if (!why.empty()) GTEST_SKIP() << fstest::fs_name(GetParam()) << ": " << why;
  std::mt19937_64 rng{std::random_device{}() ^ (static_cast<uint64_t>(::getpid()) << 32)};
  struct Value {
    const char* kind;
    std::string file;
    size_t size;
    std::string marker;
  };
  std::vector<Value> values = {{"small", "a/small.txt", 40, {}}, {"large", "a/large.txt", 3000, {}}};
  std::filesystem::create_directories(vol / "a");
  for (Value& v : values) {
    v.marker = marker(rng, std::string("ATTR") + v.kind);
    std::ofstream(vol / v.file) << std::string(5000, 'd');
    const std::string value = fill(v.marker, v.size);
    ASSERT_EQ(::setxattr((vol / v.file).c_str(), "user.v", value.data(), value.size(), 0), 0) << v.kind;
  }
  vol.unmount();
  {
    const std::string raw = vol.raw();
    for (const Value& v : values) ASSERT_TRUE(fstest::raw_contains(raw, v.marker)) << "not planted: " << v.kind;
  }
  ASSERT_EQ(vol.mount(), "");
  fstest::SilentJob job;
  fstest::SilentResult r = job.run({{"FOLDER", {vol / "a"}}});
  vol.unmount();
  const std::string raw = vol.raw();
  bool told_any = false;
  std::vector<std::string> needles;
  for (const Value& v : values) needles.push_back(v.marker);
  std::vector<int> left(values.size(), 0);
  for (const ByteMatch& m : find_all(raw, needles)) ++left[m.needle];
  for (size_t i = 0; i < values.size(); ++i) {
    const Value& v = values[i];
    // Moved values are told as such; on a copy-on-write volume the item is
    // told as kept in copies, its values with it.
    const bool told = r.count(wipe_text("WIPE_STREAMSMOVED") + (vol / v.file) + "\n") == 1 ||
                      r.count(silent_text("ERASE_EXTENTSCOW") + (vol / v.file) + "\n") == 1;
    told_any = told_any || told;
    std::printf("%s: %s attribute value: %d marker copies left in the image; told in the log: %s\n",
                fstest::fs_name(GetParam()), v.kind, left[i], told ? "yes" : "no");
    if (!told) {
      EXPECT_EQ(left[i], 0) << v.kind << " value left, and the log does not say so\n" << r.log;
    }
  }
  // (NTFS tells the names in the folder's records besides: exit code 7 too.)
  if (told_any) {
    EXPECT_EQ(r.exit_code, 7) << r.err << r.log;
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, AttributeValues,
                         ::testing::Values(FsType::kExt4Journal, FsType::kXfs, FsType::kNtfs, FsType::kBtrfs),
                         [](const auto& info) { return std::string(fstest::fs_name(info.param)); });

INSTANTIATE_TEST_SUITE_P(FileSystems, FolderNames,
                         ::testing::Values(FsType::kExt4, FsType::kExt4Journal, FsType::kXfs, FsType::kVfat,
                                           FsType::kExfat, FsType::kNtfs, FsType::kBtrfs),
                         [](const auto& info) { return std::string(fstest::fs_name(info.param)); });

}  // namespace
}  // namespace vp
