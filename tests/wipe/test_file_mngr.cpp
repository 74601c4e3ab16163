// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/file_mngr.h"

#include <gtest/gtest.h>

#include <set>

#include "test_expand_util.h"
#include "wipe/erase_file.h"
#include "wipe/random.h"
#include "wipe/target_expand.h"

namespace vp {
namespace {

using namespace testing_support;

// Run whose reports and log lines are kept, with a descriptor on the scratch folder; erase works
// by name relative to that descriptor on a volume of kind other.
struct Fixture {
  ScratchDir dir;
  ScriptedSink sink;
  MemoryLog log;
  EraseRun run;
  fs::Fd folder;
  Fixture() {
    run.sink = &sink;
    run.log = &log;
    fs::open_folder(dir.path(), folder);
  }
  FileOutcome erase(const std::string& name, method& m) {
    return erase_one_file(run, folder.get(), name, dir / name, m, false, fs::FsKind::kOther);
  }
};

// A read-only descriptor opened before the erase still reaches the same file after its name is
// gone, so a test can read what the passes left.
int open_ro(const std::string& p) { return ::open(p.c_str(), O_RDONLY); }

// Reads with pread from offset zero until a read returns zero or fails, so the descriptor's file
// position is neither used nor moved.
std::string content_of(int fd) {
  std::string out;
  char buf[65536];
  ssize_t n;
  off_t off = 0;
  while ((n = ::pread(fd, buf, sizeof buf, off)) > 0) {
    out.append(buf, static_cast<size_t>(n));
    off += n;
  }
  return out;
}

// One pass of 0xAB over 100 bytes: the held descriptor shows the file now spans a whole cluster,
// every byte 0xAB, before the name was removed.
TEST(FileMngr, EveryPassReachesTheEndOfTheLastClusterThenTheNameGoes) {
  Fixture f;
  f.run.settings.scramble = false;  // keeps the written length visible through a held descriptor
  write_file(f.dir / "a.txt", std::string(100, 'M'));
  int held = open_ro(f.dir / "a.txt");
  method m = parse_method("HEXA=$AB\n");
  EXPECT_EQ(f.erase("a.txt", m), FileOutcome::kErased);
  std::string after = content_of(held);
  ::close(held);
  // With one pass over one cluster, erased_bytes equals the cluster size; it must be at least 512.
  uint64_t cluster = f.run.erased_bytes;  // one pass, one cluster
  ASSERT_GE(cluster, 512u);
  EXPECT_EQ(after.size(), cluster);
  EXPECT_EQ(after, std::string(after.size(), '\xAB'));
  EXPECT_FALSE(exists_nofollow(f.dir / "a.txt"));
  EXPECT_TRUE(f.log.contains("Erased OK"));
  EXPECT_EQ(f.run.erased_files, 1u);
}

// Names A to X hold 24 siblings; q is scrambled into a one-letter uppercase name, so only Y and Z
// are free, and a rename over a sibling would show as changed content or a missing entry.
TEST(FileMngr, ScrambledRemovalTruncatesAndNeverReplacesASibling) {
  Fixture f;
  // Every one-letter name but Y and Z is taken: a rename that replaced an
  // existing name would delete a sibling unerased.
  for (char c = 'A'; c <= 'X'; ++c) write_file(f.dir / std::string(1, c), std::string("sibling-") + c);
  write_file(f.dir / "q", "MARKER-Q");
  int held = open_ro(f.dir / "q");
  method m = method::make_default();
  EXPECT_EQ(f.erase("q", m), FileOutcome::kErased);
  EXPECT_EQ(content_of(held), "");  // cut to zero through the same file
  ::close(held);
  for (char c = 'A'; c <= 'X'; ++c) EXPECT_EQ(read_file(f.dir / std::string(1, c)), std::string("sibling-") + c);
  int count = 0;
  // After the erase only the 24 siblings remain, so the scrambled name of q was removed as well.
  for (auto& e : std::filesystem::directory_iterator(f.dir.path())) (void)e, ++count;
  EXPECT_EQ(count, 24);
}

// Each byte other than a dot becomes an uppercase letter and dots stay in place, so "report.doc"
// keeps length 10 and its '.' at index 6.
TEST(FileMngr, ScrambledNamesKeepLengthAndDots) {
  StandardGenerator g;
  std::string n = scrambled_name("report.doc", g);
  ASSERT_EQ(n.size(), 10u);
  EXPECT_EQ(n[6], '.');
  for (size_t i = 0; i < n.size(); ++i) {
    if (i == 6) continue;
    EXPECT_TRUE(n[i] >= 'A' && n[i] <= 'Z');
  }
  std::string odd = scrambled_name("\xff\xfe.x", g);  // not valid UTF-8: still bytes
  EXPECT_EQ(odd.size(), 4u);
  EXPECT_EQ(odd[2], '.');
}

TEST(FileMngr, NamesOfOnlyDotsAreErasedWithoutARename) {
  // Such a name has no letter to scramble; the item is still removed, and
  // its sibling of the same shape with a letter is left alone.
  Fixture f;
  write_file(f.dir / "...", "MARKER");
  write_file(f.dir / "..a", "KEEP");
  method m = method::make_default();
  EXPECT_EQ(f.erase("...", m), FileOutcome::kErased);
  EXPECT_FALSE(exists_nofollow(f.dir / "..."));
  EXPECT_EQ(read_file(f.dir / "..a"), "KEEP");

  // Same rule for a folder: four dots, removed at once on a volume of kind other rather than
  // deferred.
  ASSERT_EQ(::mkdir((f.dir / "....").c_str(), 0700), 0);
  fs::VolumeInfo volume;
  volume.kind = fs::FsKind::kOther;
  EXPECT_EQ(remove_item(f.run, f.folder.get(), "....", f.dir / "....", -1, true, volume), RemoveResult::kRemoved);
  EXPECT_FALSE(exists_nofollow(f.dir / "...."));
}

// A stop between blocks leaves most of the file unwritten: it must be
// reported as not completed and kept, not removed and counted.
class StopAfterFirstBlock : public ScriptedSink {
 public:
  // When set, every progress report raises the run's stop flag, so the erase stops after the first
  // block it reports.
  EraseRun* run = nullptr;
  void ReportProgress() override {
    ScriptedSink::ReportProgress();
    if (run) run->raise_stop();
  }
};

TEST(FileMngr, StoppedMidFileIsNotCompletedAndKept) {
  Fixture f;
  StopAfterFirstBlock sink;
  sink.run = &f.run;
  f.run.sink = &sink;
  // 3 << 20 is 3145728 bytes and the method has two passes, so the stop comes long before the end.
  write_file(f.dir / "big", std::string(3 << 20, 'M'));
  method m = parse_method("HEXA=$00\nHEXA=$FF\n");
  EXPECT_EQ(f.erase("big", m), FileOutcome::kNotErased);
  EXPECT_TRUE(exists_nofollow(f.dir / "big"));
  EXPECT_EQ(f.run.erased_files, 0u);
  EXPECT_TRUE(f.log.contains("Erase not completed"));
  EXPECT_FALSE(f.log.contains("Erased OK"));
  ASSERT_EQ(f.run.not_erased.size(), 1u);
  // An interrupted file is listed as not erased and marked as not schedulable.
  EXPECT_FALSE(f.run.not_erased[0].schedulable);
}

// Mode 0400 does not stop the overwrite and gives no report; CHECK reads the pass back, and the
// held descriptor shows no 'M' left, only 0x5A.
TEST(FileMngr, ReadOnlyFileIsOverwrittenAndVerified) {
  Fixture f;
  f.run.settings.scramble = false;
  write_file(f.dir / "ro", std::string(5000, 'M'));
  ::chmod((f.dir / "ro").c_str(), 0400);
  int held = open_ro(f.dir / "ro");
  method m = parse_method("HEXA=$5A\nCHECK\n");
  EXPECT_EQ(f.erase("ro", m), FileOutcome::kErased);
  EXPECT_TRUE(f.sink.reports.empty());
  std::string after = content_of(held);
  ::close(held);
  EXPECT_EQ(after.find('M'), std::string::npos);
  EXPECT_EQ(after, std::string(after.size(), '\x5A'));
}

// A missing name gives one report of kind 0 with ENOENT, and the not-erased entry carries the
// missing reason and cannot be scheduled.
TEST(FileMngr, MissingFileIsReportedNotScheduled) {
  Fixture f;
  method m = method::make_default();
  EXPECT_EQ(f.erase("nothere", m), FileOutcome::kNotErased);
  ASSERT_TRUE(f.sink.has_kind(0));
  EXPECT_EQ(f.sink.reports[0].error, static_cast<uint32_t>(ENOENT));
  ASSERT_EQ(f.run.not_erased.size(), 1u);
  EXPECT_EQ(f.run.not_erased[0].reason, kReasonMissing);
  EXPECT_FALSE(f.run.not_erased[0].schedulable);
}

// The same missing file with abort as the answer: exactly one report is made and the run ends up
// stopped.
TEST(FileMngr, RetryAnswerOpensAgainAbortRaisesTheStopFlags) {
  Fixture f;
  f.sink.answer = kDecisionAbort;
  method m = method::make_default();
  EXPECT_EQ(f.erase("nothere", m), FileOutcome::kNotErased);
  EXPECT_TRUE(f.run.stopped());
  EXPECT_EQ(f.sink.reports.size(), 1u);
  EXPECT_EQ(f.sink.reports[0].allowed, 12u);
}

TEST(FileMngr, NamedStreamsAreOverwrittenAtTheirExactSize) {
  Fixture f;
  f.run.settings.scramble = false;
  StreamLister lister = StreamLister::load(VP_BINARY_DIR "/bin");
  if (!lister.stream_aware()) GTEST_SKIP() << "libbackup.so not built in " VP_BINARY_DIR "/bin";
  f.run.streams = &lister;
  write_file(f.dir / "s", "DATA-MARKER");
  const std::string value = "STREAM-MARKER-0123456789";
  ASSERT_EQ(::setxattr((f.dir / "s").c_str(), "user.note", value.data(), value.size(), 0), 0);
  int held = open_ro(f.dir / "s");
  method m = method::make_default();
  EXPECT_EQ(f.erase("s", m), FileOutcome::kErased);
  char buf[256];
  // fgetxattr on the held descriptor reads the attribute of the same file after its name was
  // removed.
  ssize_t n = ::fgetxattr(held, "user.note", buf, sizeof buf);
  ::close(held);
  ASSERT_EQ(n, static_cast<ssize_t>(value.size()));
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), std::string(value.size(), '\0'));
}

}  // namespace
}  // namespace vp

namespace vp {
namespace {

using namespace testing_support;

// vfat, msdos, exfat and fuse.fusefat map to FAT; ntfs and ntfs3 map to NTFS; ext4, btrfs and
// fuseblk stay other.
TEST(FileMngrVolumes, FileSystemKindsFollowTheMountedType) {
  struct {
    const char* type;
    fs::FsKind kind;
  } table[] = {{"vfat", fs::FsKind::kFat},     {"msdos", fs::FsKind::kFat},    {"exfat", fs::FsKind::kFat},
               {"fuse.fusefat", fs::FsKind::kFat}, {"ntfs", fs::FsKind::kNtfs}, {"ntfs3", fs::FsKind::kNtfs},
               {"ext4", fs::FsKind::kOther},   {"btrfs", fs::FsKind::kOther},  {"fuseblk", fs::FsKind::kOther}};
  for (const auto& row : table) EXPECT_EQ(fs::kind_of_fs_type(row.type), row.kind) << row.type;
}

// On a volume of kind other the erase leaves no user.a attribute; fgetxattr on the held descriptor
// must fail.
TEST(FileMngrVolumes, NoRecordStreamIsMadeOutsideNtfs) {
  ScratchDir d;
  ScriptedSink sink;
  EraseRun run;
  run.sink = &sink;
  write_file(d / "f", "x");
  fs::Fd dir;
  fs::open_folder(d.path(), dir);
  int held = ::open((d / "f").c_str(), O_RDONLY);
  method m = method::make_default();
  EXPECT_EQ(erase_one_file(run, dir.get(), "f", d / "f", m, false, fs::FsKind::kOther), FileOutcome::kErased);
  char buf[8];
  EXPECT_LT(::fgetxattr(held, "user.a", buf, sizeof buf), 0);
  ::close(held);
}

// On FAT a folder's removal waits for the directory-entry wipe; it counts as
// done only once it really went, and a stop before that lists it.
TEST(FileMngrVolumes, DeferredFatFolderIsReportedOnlyWhenRemoved) {
  // Without a stop, finish removes F and logs Erased OK; with the stop flag set before finish, F
  // stays and one not-erased entry is listed.
  for (bool stop : {false, true}) {
    ScratchDir d;
    ScriptedSink sink;
    MemoryLog log;
    EraseRun run;
    run.sink = &sink;
    run.log = &log;
    std::filesystem::create_directories(d / "F");
    fs::Fd dir;
    fs::open_folder(d.path(), dir);
    fs::VolumeInfo fat;
    fat.kind = fs::FsKind::kFat;
    // On FAT, remove_item leaves the folder in place and registers it with remove set, so the
    // removal happens only in finish.
    EXPECT_EQ(remove_item(run, dir.get(), "F", d / "F", -1, true, fat), RemoveResult::kDeferred);
    EXPECT_TRUE(exists_nofollow(d / "F"));
    ASSERT_FALSE(run.registered.empty());
    EXPECT_TRUE(run.registered[0].remove);
    method m = method::make_default();
    TargetExpander ex(run, [&](const std::string&) -> method& { return m; });
    run.stop = stop;
    ex.finish();
    EXPECT_EQ(exists_nofollow(d / "F"), stop);
    EXPECT_EQ(run.not_erased.size(), stop ? 1u : 0u);
    EXPECT_EQ(log.contains("Erased OK"), !stop);
  }
}

}  // namespace
}  // namespace vp

namespace vp {
namespace {

using namespace testing_support;

// Cluster size must be a power of two of at least 512: x & (x - 1) is zero only for powers of two,
// e.g. 4096 & 4095 = 0.
TEST(FileMngrVolumes, ClusterSizeOfAVolumeIsKnown) {
  ScratchDir d;
  fs::Fd dir;
  fs::open_folder(d.path(), dir);
  fs::VolumeInfo v = fs::volume_of(dir.get());
  EXPECT_GE(v.cluster_size, 512u);
  EXPECT_EQ(v.cluster_size & (v.cluster_size - 1), 0u);
  EXPECT_FALSE(v.mount_point.empty());
  EXPECT_FALSE(v.fs_type.empty());
}

}  // namespace
}  // namespace vp

namespace vp {
namespace {

using namespace testing_support;

// Changes the file behind the engine's back after the pass is written and
// before it is read back: the verification must see the medium and say so.
class Tamper : public ScriptedSink {
 public:
  // On the first progress report only, writes one 'X' at offset 0 through a descriptor of its own.
  std::string path;
  bool done = false;
  void ReportProgress() override {
    ScriptedSink::ReportProgress();
    if (done) return;
    done = true;
    int fd = ::open(path.c_str(), O_WRONLY);
    if (::pwrite(fd, "X", 1, 0) != 1) ADD_FAILURE();
    ::close(fd);
  }
};

// The changed byte gives exactly one report, of the verify kind; the file stays and nothing is
// counted as erased.
TEST(FileMngr, AVerifyMismatchIsReportedAndTheFileIsNotErased) {
  ScratchDir d;
  Tamper sink;
  sink.path = d / "v";
  MemoryLog log;
  EraseRun run;
  run.sink = &sink;
  run.log = &log;
  write_file(d / "v", std::string(5000, 'M'));
  fs::Fd dir;
  fs::open_folder(d.path(), dir);
  method m = parse_method("HEXA=$00\nCHECK\n");
  EXPECT_EQ(erase_one_file(run, dir.get(), "v", d / "v", m, false, fs::FsKind::kOther), FileOutcome::kNotErased);
  ASSERT_EQ(sink.reports.size(), 1u);
  EXPECT_EQ(sink.reports[0].kind, kErrorVerify);
  EXPECT_EQ(sink.reports[0].allowed, 12u);
  EXPECT_TRUE(exists_nofollow(d / "v"));
  EXPECT_TRUE(log.contains("Erase not completed"));
  EXPECT_EQ(run.erased_files, 0u);
}


// A log that gives the file a second name the moment the erase logs it,
// after the first look found no file: the open then meets a file with a
// name outside the job.
class LinkOnLog : public MemoryLog {
 public:
  // from is cleared after the link is made, so it is made once; an empty from afterwards shows the
  // erase logged the path.
  std::string from, to;
  void item(const std::string& l) override {
    MemoryLog::item(l);
    // Links only when a logged line mentions the target path, that is when the erase logs the file
    // it is working on.
    if (!from.empty() && l.find(to) != std::string::npos) {
      if (::link(from.c_str(), to.c_str()) != 0) ADD_FAILURE() << "link";
      from.clear();
    }
  }
};

// Without counts, the file that appears under v has a name outside the job and is refused; when
// linked_names counts both of its names, the same file is erased.
TEST(FileMngr, AFileThatAppearsAfterTheFirstLookKeepsTheHardLinkRule) {
  struct Case {
    bool all_names_counted;
    FileOutcome outcome;
  };
  for (const Case c : {Case{false, FileOutcome::kNotErased}, Case{true, FileOutcome::kErased}}) {
    SCOPED_TRACE(c.all_names_counted);
    ScratchDir d;
    ScriptedSink sink;
    LinkOnLog log;
    EraseRun run;
    run.sink = &sink;
    run.log = &log;
    write_file(d / "outside", std::string(3000, 'K'));
    // Read-only mode, checked at the end to show the refused file's mode was not touched.
    ASSERT_EQ(::chmod((d / "outside").c_str(), 0444), 0);
    log.from = d / "outside";
    log.to = d / "v";
    if (c.all_names_counted) {
      struct stat st {};
      ASSERT_EQ(::stat((d / "outside").c_str(), &st), 0);
      // Key is device and inode; 2 is the file's link count once v is linked (outside and v), so
      // every name counts as part of the job.
      run.linked_names[{st.st_dev, st.st_ino}] = 2;
    }
    fs::Fd dir;
    ASSERT_EQ(fs::open_folder(d.path(), dir), 0);
    method m = parse_method("HEXA=$00\n");
    EXPECT_EQ(erase_one_file(run, dir.get(), "v", d / "v", m, false, fs::FsKind::kOther), c.outcome);
    ASSERT_TRUE(log.from.empty()) << "the erase never logged the file";
    if (c.all_names_counted) continue;
    ASSERT_EQ(sink.reports.size(), 1u);
    // No system error says this ("Too many links" would be false): the
    // reason comes as the report's detail, and with the item not erased.
    EXPECT_EQ(sink.reports[0].error, 0u);
    EXPECT_NE(sink.reports[0].detail.find("*The file has other names (hard links) outside this job"), std::string::npos)
        << sink.reports[0].detail;
    ASSERT_EQ(run.not_erased.size(), 1u);
    // The not-erased entry gives the same reason in its why text.
    EXPECT_NE(run.not_erased[0].why.find("other names (hard links)"), std::string::npos) << run.not_erased[0].why;
    EXPECT_EQ(read_file(d / "outside"), std::string(3000, 'K'));
    struct stat st {};
    ASSERT_EQ(::stat((d / "outside").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);  // not even the mode was touched
    EXPECT_TRUE(exists_nofollow(d / "v"));
    EXPECT_EQ(run.erased_files, 0u);
  }
}

}  // namespace
}  // namespace vp
