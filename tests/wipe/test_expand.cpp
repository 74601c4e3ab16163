// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/target_expand.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <utime.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "test_expand_util.h"
#include "wipe/method.h"

namespace vp {
namespace {

using namespace testing_support;

struct Job : RecordedRun {
  ScratchDir dir;
  void go(const eitemlist& list) {
    TargetExpander ex(run, [&](const std::string&) -> method& { return m; });
    ex.count(list);
    ex.erase(list);
  }
  static eitem entry(int32_t type, std::vector<std::string> args, bool forced = false) {
    eitem e;
    e.type = type;
    e.args = std::move(args);
    e.forced = forced;
    return e;
  }
};

bool gone(const std::string& p) { return !exists_nofollow(p); }

TEST(Expand, FilesTakesOneFolderSubfilesTakesTheTreeAndLeavesFolders) {
  for (int type : {kTargetFiles, kTargetSubFiles}) {
    Job j;
    write_file(j.dir / "T/a.tmp", "a");
    write_file(j.dir / "T/keep.txt", "k");
    write_file(j.dir / "T/sub/b.tmp", "b");
    j.go({Job::entry(type, {"*.tmp", j.dir / "T"})});
    EXPECT_TRUE(gone(j.dir / "T/a.tmp"));
    EXPECT_EQ(gone(j.dir / "T/sub/b.tmp"), type == kTargetSubFiles);
    EXPECT_EQ(read_file(j.dir / "T/keep.txt"), "k");
    EXPECT_TRUE(exists_nofollow(j.dir / "T/sub"));
    EXPECT_EQ(j.run.identified_files, type == kTargetSubFiles ? 2u : 1u);
  }
}

TEST(Expand, FolderWithExcludeKeepsTheExcludedFileAndTheFoldersAboveIt) {
  Job j;
  j.run.settings.exclude = *parse_exclude_masks("*.doc");
  write_file(j.dir / "T/x.doc", "keep");
  write_file(j.dir / "T/y.txt", "y");
  write_file(j.dir / "T/s1/z.txt", "z");
  write_file(j.dir / "T/s2/w.DOC", "keep2");
  j.go({Job::entry(kTargetFolder, {j.dir / "T"})});
  EXPECT_EQ(read_file(j.dir / "T/x.doc"), "keep");
  EXPECT_EQ(read_file(j.dir / "T/s2/w.DOC"), "keep2");
  EXPECT_TRUE(gone(j.dir / "T/y.txt"));
  EXPECT_TRUE(gone(j.dir / "T/s1"));
  EXPECT_TRUE(j.run.not_erased.empty());
}

TEST(Expand, EraseOlderThenLeavesYoungerFiles) {
  Job j;
  j.run.settings.erase_older_then = 30;
  write_file(j.dir / "T/young", "y");
  write_file(j.dir / "T/old", "o");
  auto age = [&](const std::string& p, int days) {
    struct utimbuf t;
    t.actime = t.modtime = std::time(nullptr) - days * 86400L - 3600;
    ::utime(p.c_str(), &t);
  };
  age(j.dir / "T/young", 29);
  age(j.dir / "T/old", 31);
  j.go({Job::entry(kTargetFiles, {"*", j.dir / "T"})});
  EXPECT_EQ(read_file(j.dir / "T/young"), "y");
  EXPECT_TRUE(gone(j.dir / "T/old"));
}

TEST(Expand, ForcedEntryIgnoresTheFilters) {
  Job j;
  j.run.settings.exclude = *parse_exclude_masks("*");
  write_file(j.dir / "f", "x");
  j.go({Job::entry(kTargetSingleFile, {j.dir / "f"}, true)});
  EXPECT_TRUE(gone(j.dir / "f"));
}

TEST(Expand, FilesAndFoldersAsksPerSubfolderAndKeepsTheFolder) {
  Job j;
  write_file(j.dir / "T/a", "a");
  write_file(j.dir / "T/s1/b", "b");
  write_file(j.dir / "T/s2/c", "c");
  j.go({Job::entry(kTargetFilesAndFolders, {j.dir / "T"})});
  EXPECT_TRUE(exists_nofollow(j.dir / "T"));
  EXPECT_TRUE(std::filesystem::is_empty(j.dir / "T"));
  int folder_questions = 0;
  for (const auto& c : j.sink.confirmed)
    if (c == j.dir / "T/s1" || c == j.dir / "T/s2") ++folder_questions;
  EXPECT_EQ(folder_questions, 2);
}

// A declined file is kept on purpose: its folder must stay, keep its name
// and not be listed for a later run that would erase the file after all.
class DeclineOne : public ScriptedSink {
 public:
  std::string no;
  int32_t ConfirmErase(const std::string& p, bool f, bool s) override {
    ScriptedSink::ConfirmErase(p, f, s);
    return p == no ? 7 : 6;
  }
};

TEST(Expand, DeclinedFileKeepsItsFolderUnrenamedAndUnlisted) {
  Job j;
  DeclineOne sink;
  sink.no = j.dir / "T/sub/keep";
  j.run.sink = &sink;
  write_file(j.dir / "T/sub/keep", "K");
  write_file(j.dir / "T/sub/other", "O");
  j.go({Job::entry(kTargetFolder, {j.dir / "T"})});
  EXPECT_EQ(read_file(j.dir / "T/sub/keep"), "K");
  EXPECT_TRUE(gone(j.dir / "T/sub/other"));
  EXPECT_TRUE(j.run.not_erased.empty());
  EXPECT_TRUE(j.log.contains("User decided to skip"));
}

TEST(Expand, CountingWalkWeighsFilesAndFolders) {
  Job j;
  write_file(j.dir / "T/a", std::string(10, 'a'));
  write_file(j.dir / "T/s/b", std::string(20, 'b'));
  TargetExpander ex(j.run, [&](const std::string&) -> method& { return j.m; });
  ex.count({Job::entry(kTargetFolder, {j.dir / "T"}), Job::entry(kTargetRegKey, {"HKEY_CURRENT_USER\\x"})});
  EXPECT_EQ(j.run.identified_files, 2u);
  EXPECT_EQ(j.run.identified_bytes, 30u);
  EXPECT_EQ(j.run.identified_registry, 1u);
  EXPECT_EQ(j.run.total_weight, 30u + 2 * 100000 + 2 * 1000 + 100);
  EXPECT_TRUE(exists_nofollow(j.dir / "T/a"));
}

// The counting walk passes links, FIFOs and the like over by what the
// listing says, and may visit a folder's entries in any order: what it
// counts must still be exactly what the erase walk then erases, for every
// kind of target that walks a folder.
TEST(Expand, CountingWalkCountsWhatTheEraseErases) {
  struct Case {
    int32_t type;
    std::vector<std::string> args;  // below the scratch folder; "" = the folder itself
    uint64_t files, bytes, weight;
  };
  const uint64_t all_bytes = 10 + 20 + 30 + 4 + 4;  // a, s/b, s/t/c, s/h1 and s/h2
  const Case cases[] = {
      {kTargetFolder, {"T"}, 5, all_bytes, all_bytes + 5 * 100000 + 3 * 1000},
      {kTargetFilesAndFolders, {"T"}, 5, all_bytes, all_bytes + 5 * 100000 + 2 * 1000},
      {kTargetSubFiles, {"*", "T"}, 5, all_bytes, all_bytes + 5 * 100000},
      {kTargetSubFiles, {"h*", "T"}, 2, 8, 8 + 2 * 100000},
      {kTargetFiles, {"*", "T"}, 1, 10, 10 + 100000},
  };
  for (const Case& c : cases) {
    Job j;
    write_file(j.dir / "T/a", std::string(10, 'a'));
    write_file(j.dir / "T/s/b", std::string(20, 'b'));
    write_file(j.dir / "T/s/t/c", std::string(30, 'c'));
    write_file(j.dir / "T/s/h1", "hhhh");
    ASSERT_EQ(::link((j.dir / "T/s/h1").c_str(), (j.dir / "T/s/h2").c_str()), 0);
    write_file(j.dir / "outside", "OUT");
    std::filesystem::create_symlink(j.dir / "outside", j.dir / "T/flink");
    std::filesystem::create_directory_symlink(j.dir / "T/s", j.dir / "T/s/t/dlink");
    ASSERT_EQ(::mkfifo((j.dir / "T/s/fifo").c_str(), 0600), 0);
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(a == "T" ? std::string(j.dir / "T") : a);
    const eitemlist list = {Job::entry(c.type, args)};
    TargetExpander ex(j.run, [&](const std::string&) -> method& { return j.m; });
    ex.count(list);
    const std::string what = std::to_string(c.type) + " " + c.args.front();
    EXPECT_EQ(j.run.identified_files, c.files) << what;
    EXPECT_EQ(j.run.identified_bytes, c.bytes) << what;
    EXPECT_EQ(j.run.total_weight, c.weight) << what;
    ex.erase(list);
    EXPECT_EQ(j.run.erased_files, c.files) << what;  // the hard-linked pair too: both names are inside
    EXPECT_EQ(read_file(j.dir / "outside"), "OUT") << what;
  }
}

// The files of a folder are looked at by helper threads in batches, counted
// as the batches come back, with only so many batches out at a time. A
// folder larger than all of them together, files that come back in any
// order, a hard-linked name in another folder: the totals must be those of
// looking at every file in turn. A walk stopped with batches out leaves
// none of them to the next count.
TEST(Expand, CountingManyFilesAddsUpAsOneLookAfterTheOther) {
  Job j;
  uint64_t files = 0, bytes = 0, masked_files = 0, masked_bytes = 0;
  auto add = [&](const std::string& p, size_t n) {
    write_file(p, std::string(n, 'x'));
    ++files;
    bytes += n;
    if (p.ends_with(".x")) ++masked_files, masked_bytes += n;
  };
  for (size_t i = 0; i < 9000; ++i) add(j.dir / ("T/big/f" + std::to_string(i) + (i % 3 ? ".y" : ".x")), i % 7);
  for (size_t i = 0; i < 300; ++i) add(j.dir / ("T/big/sub/g" + std::to_string(i) + ".x"), 1 + i % 5);
  ASSERT_EQ(::link((j.dir / "T/big/sub/g1.x").c_str(), (j.dir / "T/g1-link.x").c_str()), 0);
  ++files, bytes += 2, ++masked_files, masked_bytes += 2;

  struct Case {
    eitem entry;
    uint64_t files, bytes;
  };
  const Case cases[] = {
      {Job::entry(kTargetFolder, {j.dir / "T"}), files, bytes},
      {Job::entry(kTargetSubFiles, {"*.x", j.dir / "T"}), masked_files, masked_bytes},
  };
  for (const Case& c : cases) {
    TargetExpander ex(j.run, [&](const std::string&) -> method& { return j.m; });
    // Stopped once the walk has entered the top folder and handed out its
    // batch of one file (the count's own look, then this); that batch is
    // looked at by the time the stop is taken, and may have been counted.
    int polls = 0;
    j.run.poll_stop = [&] {
      if (++polls < 2) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return true;
    };
    ex.count({c.entry});
    EXPECT_LE(j.run.identified_files, 1u);
    j.run.poll_stop = nullptr;
    ex.count({c.entry});
    EXPECT_EQ(j.run.identified_files, c.files) << c.entry.args.front();
    EXPECT_EQ(j.run.identified_bytes, c.bytes) << c.entry.args.front();
    // The two names of the linked file are both inside the target.
    EXPECT_EQ(j.run.linked_names.size(), 1u) << c.entry.args.front();
  }
}

// ---- what lies outside the named targets is never touched ----

TEST(ExpandSafety, LinksInsideAFolderAreRemovedAsLinks) {
  Job j;
  write_file(j.dir / "outside/file", "OUT");
  write_file(j.dir / "outside/dir/inner", "IN");
  write_file(j.dir / "T/own", "own");
  std::filesystem::create_symlink(j.dir / "outside/file", j.dir / "T/flink");
  std::filesystem::create_directory_symlink(j.dir / "outside/dir", j.dir / "T/dlink");
  std::filesystem::create_symlink(j.dir / "T", j.dir / "T/loop");  // a cycle must not hang the walk
  j.go({Job::entry(kTargetFolder, {j.dir / "T"})});
  EXPECT_TRUE(gone(j.dir / "T"));
  EXPECT_EQ(read_file(j.dir / "outside/file"), "OUT");
  EXPECT_EQ(read_file(j.dir / "outside/dir/inner"), "IN");
}

TEST(ExpandSafety, ALinkNamedAsTheTargetIsNotFollowed) {
  for (int type : {kTargetFolder, kTargetFilesAndFolders, kTargetSubFiles}) {
    Job j;
    write_file(j.dir / "real/a", "A");
    std::filesystem::create_directory_symlink(j.dir / "real", j.dir / "link");
    std::vector<std::string> args = {j.dir / "link"};
    if (type == kTargetSubFiles) args = {"*", j.dir / "link"};
    j.go({Job::entry(type, args)});
    EXPECT_EQ(read_file(j.dir / "real/a"), "A") << type;
    EXPECT_TRUE(j.sink.has_kind(1)) << type;
    EXPECT_FALSE(j.run.not_erased.empty()) << type;
  }
}

// The confirmation comes between listing and opening: swapping the file for
// a link there must not redirect the writes.
class SwapForLink : public ScriptedSink {
 public:
  std::string victim, outside;
  int32_t ConfirmErase(const std::string& p, bool f, bool s) override {
    if (p == victim) {
      std::filesystem::remove(victim);
      std::filesystem::create_symlink(outside, victim);
    }
    return ScriptedSink::ConfirmErase(p, f, s);
  }
};

TEST(ExpandSafety, FileSwappedForALinkAfterListingIsNotWrittenThrough) {
  Job j;
  SwapForLink sink;
  sink.victim = j.dir / "T/v";
  sink.outside = j.dir / "precious";
  j.run.sink = &sink;
  write_file(j.dir / "precious", "PRECIOUS");
  write_file(j.dir / "T/v", "victim");
  j.go({Job::entry(kTargetFiles, {"*", j.dir / "T"})});
  EXPECT_EQ(read_file(j.dir / "precious"), "PRECIOUS");
  ASSERT_TRUE(sink.has_kind(0));
  EXPECT_EQ(sink.reports[0].error, static_cast<uint32_t>(ELOOP));
}

TEST(ExpandSafety, DeviceNodesFifosAndSocketsAreSkipped) {
  Job j;
  write_file(j.dir / "T/plain", "p");
  ASSERT_EQ(::mkfifo((j.dir / "T/fifo").c_str(), 0600), 0);
  bool dev = ::mknod((j.dir / "T/null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  j.go({Job::entry(kTargetFolder, {j.dir / "T"})});  // a FIFO opened plainly would hang here
  EXPECT_TRUE(gone(j.dir / "T/plain"));
  EXPECT_TRUE(exists_nofollow(j.dir / "T/fifo"));
  if (dev) {
    EXPECT_TRUE(exists_nofollow(j.dir / "T/null"));
  }
  EXPECT_TRUE(exists_nofollow(j.dir / "T"));
  EXPECT_TRUE(j.log.contains("No such device"));
  ASSERT_FALSE(j.run.not_erased.empty());
  for (const auto& n : j.run.not_erased) EXPECT_FALSE(n.schedulable);
}

TEST(ExpandSafety, HardLinkedFileIsLeftUnlessAllNamesAreTargets) {
  Job j;
  write_file(j.dir / "T/shared", "SHARED");
  ASSERT_EQ(::link((j.dir / "T/shared").c_str(), (j.dir / "elsewhere").c_str()), 0);
  j.go({Job::entry(kTargetFolder, {j.dir / "T"})});
  EXPECT_EQ(read_file(j.dir / "elsewhere"), "SHARED");
  EXPECT_EQ(read_file(j.dir / "T/shared"), "SHARED");
  ASSERT_TRUE(j.sink.has_kind(0));
  // Said as it is, not as a system error ("Too many links").
  EXPECT_EQ(j.sink.reports[0].error, 0u);
  EXPECT_NE(j.sink.reports[0].detail.find("other names (hard links) outside this job"), std::string::npos);

  Job both;
  write_file(both.dir / "T/one", "SHARED");
  ASSERT_EQ(::link((both.dir / "T/one").c_str(), (both.dir / "T/two").c_str()), 0);
  both.go({Job::entry(kTargetFolder, {both.dir / "T"})});
  EXPECT_TRUE(gone(both.dir / "T"));
  EXPECT_TRUE(both.sink.reports.empty());
}

TEST(ExpandSafety, AFolderTargetDoesNotCrossIntoAnotherMount) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  Job j;
  write_file(j.dir / "T/a", "a");
  std::filesystem::create_directories(j.dir / "T/mnt");
  if (::mount("tmpfs", (j.dir / "T/mnt").c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount tmpfs here: " << std::strerror(errno);
  struct Unmount {
    std::string p;
    ~Unmount() { ::umount2(p.c_str(), MNT_DETACH); }
  } unmount{j.dir / "T/mnt"};
  write_file(j.dir / "T/mnt/other", "OTHER");
  j.go({Job::entry(kTargetFolder, {j.dir / "T"})});
  EXPECT_EQ(read_file(j.dir / "T/mnt/other"), "OTHER");
  EXPECT_TRUE(gone(j.dir / "T/a"));
  EXPECT_TRUE(exists_nofollow(j.dir / "T"));  // a mount inside keeps its folder
}

TEST(Expand, EmptyRecycleBinErasesFilesAndInfoButKeepsTheBin) {
  Job j;
  write_file(j.dir / "Trash/files/doc.txt", "TRASHED");
  write_file(j.dir / "Trash/files/dir/inner", "INNER");
  write_file(j.dir / "Trash/info/doc.txt.trashinfo", "[Trash Info]\nPath=/x/doc.txt\n");
  write_file(j.dir / "keep", "K");
  TargetExpander ex(j.run, [&](const std::string&) -> method& { return j.m; });
  ex.trash_folders = [&] { return std::vector<std::string>{j.dir / "Trash"}; };
  ex.erase({Job::entry(kTargetEmptyRecycleBin, {})});
  EXPECT_TRUE(std::filesystem::is_empty(j.dir / "Trash/files"));
  EXPECT_TRUE(std::filesystem::is_empty(j.dir / "Trash/info"));
  EXPECT_EQ(read_file(j.dir / "keep"), "K");
  EXPECT_TRUE(j.log.contains("Erased OK"));
  // An empty bin is no error.
  ex.erase({Job::entry(kTargetEmptyRecycleBin, {})});
  EXPECT_TRUE(j.run.not_erased.empty());
}

}  // namespace
}  // namespace vp


namespace vp {
namespace {

using namespace testing_support;

TEST(Expand, StarDotStarTakesNamesWithoutADot) {
  Job j;
  write_file(j.dir / "T/noext", "n");
  write_file(j.dir / "T/with.ext", "w");
  j.go({Job::entry(kTargetFiles, {"*.*", j.dir / "T"})});
  EXPECT_TRUE(gone(j.dir / "T/noext"));
  EXPECT_TRUE(gone(j.dir / "T/with.ext"));
}

}  // namespace
}  // namespace vp
