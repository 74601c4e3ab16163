// SPDX-License-Identifier: GPL-3.0-or-later
// Names swapped between the moment an item is looked at and the moment it is
// written or removed: the erase must stay with the item it looked at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "test_expand_util.h"
#include "wipe/file_mngr.h"
#include "wipe/target_expand.h"

namespace vp {
namespace {

using namespace testing_support;

struct SwapJob : RecordedRun {
  ScratchDir dir;
  void go(int32_t type, std::vector<std::string> args) {
    eitem e;
    e.type = type;
    e.args = std::move(args);
    eitemlist list{e};
    TargetExpander ex(run, [&](const std::string&) -> method& { return m; });
    ex.count(list);
    ex.erase(list);
  }
};

// The confirmation comes between the link count check and the open.
class SwapForHardLink : public ScriptedSink {
 public:
  std::string victim, outside;
  int32_t ConfirmErase(const std::string& p, bool f, bool s) override {
    if (p == victim) {
      std::filesystem::remove(victim);
      if (::link(outside.c_str(), victim.c_str()) != 0) ADD_FAILURE() << "link failed";
    }
    return ScriptedSink::ConfirmErase(p, f, s);
  }
};

TEST(ExpandSwap, FileSwappedForAHardLinkAfterTheLinkCheckIsLeft) {
  for (int32_t type : {kTargetFolder, kTargetFiles, kTargetSingleFile}) {
    SwapJob j;
    SwapForHardLink sink;
    sink.victim = j.dir / "T/v";
    sink.outside = j.dir / "precious";
    j.run.sink = &sink;
    write_file(j.dir / "precious", "PRECIOUS");
    write_file(j.dir / "T/v", "victim");
    if (type == kTargetFolder) j.go(type, {j.dir / "T"});
    if (type == kTargetFiles) j.go(type, {"*", j.dir / "T"});
    if (type == kTargetSingleFile) j.go(type, {j.dir / "T/v"});
    EXPECT_EQ(read_file(j.dir / "precious"), "PRECIOUS") << type;
    EXPECT_EQ(j.run.erased_files, 0u) << type;
    EXPECT_FALSE(j.run.not_erased.empty()) << type;
  }
}

// While the tree is erased through its descriptors, the folder's name is
// given to another folder; that one is not the target and keeps its name.
class SwapFolder : public ScriptedSink {
 public:
  std::string inner, folder;
  int32_t ConfirmErase(const std::string& p, bool f, bool s) override {
    if (p == inner) {
      std::filesystem::rename(folder, folder + ".moved");
      write_file(folder + "/keep", "K");
    }
    return ScriptedSink::ConfirmErase(p, f, s);
  }
};

TEST(ExpandSwap, FolderSwappedDuringTheWalkIsNotRenamedOrRemoved) {
  for (bool top : {true, false}) {
    SwapJob j;
    SwapFolder sink;
    const std::string folder = top ? j.dir / "T" : j.dir / "T/sub";
    sink.folder = folder;
    sink.inner = folder + "/f";
    j.run.sink = &sink;
    write_file(folder + "/f", "f");
    j.go(kTargetFolder, {j.dir / "T"});
    EXPECT_EQ(read_file(folder + "/keep"), "K") << top;
    EXPECT_FALSE(exists_nofollow(folder + ".moved/f")) << top;
    EXPECT_FALSE(j.run.not_erased.empty()) << top;
  }
}

// While the passes run, the name is given to another file: the removal
// that follows must not take that file's name away.
class SwapWhileWriting : public ScriptedSink {
 public:
  std::string victim;
  bool done = false;
  void ReportProgress() override {
    ScriptedSink::ReportProgress();
    if (done || current_object != victim || byte_count == 0) return;
    done = true;
    std::filesystem::remove(victim);
    write_file(victim, "OTHER");
  }
};

TEST(ExpandSwap, NameGivenToAnotherFileDuringThePassesIsNotDeleted) {
  for (bool scramble : {false, true}) {
    SwapJob j;
    SwapWhileWriting sink;
    sink.victim = j.dir / "T/v";
    j.run.sink = &sink;
    j.run.settings.scramble = scramble;
    write_file(j.dir / "T/v", std::string(5000, 'v'));
    j.go(kTargetSingleFile, {j.dir / "T/v"});
    EXPECT_TRUE(sink.done) << scramble;
    EXPECT_EQ(read_file(j.dir / "T/v"), "OTHER") << scramble;
    EXPECT_FALSE(j.run.not_erased.empty()) << scramble;
  }
}

// A bin found as a folder and swapped for a link before it is emptied: what
// the link leads to is not a bin.
TEST(ExpandSwap, ARecycleBinSwappedForALinkIsNotEmptied) {
  SwapJob j;
  write_file(j.dir / "elsewhere/files/doc", "DOC");
  write_file(j.dir / "elsewhere/info/note", "NOTE");
  std::filesystem::create_directory_symlink(j.dir / "elsewhere", j.dir / "Trash");
  TargetExpander ex(j.run, [&](const std::string&) -> method& { return j.m; });
  ex.trash_folders = [&] { return std::vector<std::string>{j.dir / "Trash"}; };
  eitem e;
  e.type = kTargetEmptyRecycleBin;
  ex.erase({e});
  EXPECT_EQ(read_file(j.dir / "elsewhere/files/doc"), "DOC");
  EXPECT_EQ(read_file(j.dir / "elsewhere/info/note"), "NOTE");
}

// "Retry" on a relative single-file target must not find the file in the
// current folder the second time.
class RetryOnce : public ScriptedSink {
 public:
  void ReportError() override {
    ScriptedSink::ReportError();
    decision = reports.size() == 1 ? kDecisionRetry : kDecisionIgnore;
  }
};

TEST(ExpandSwap, ARetriedRelativeFileTargetIsNotResolvedAgainstTheCurrentFolder) {
  SwapJob j;
  RetryOnce sink;
  j.run.sink = &sink;
  write_file(j.dir / "rel/v", "KEEP");
  char old[4096];
  ASSERT_NE(::getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(::chdir(j.dir.path().c_str()), 0);
  j.go(kTargetSingleFile, {"rel/v"});
  ASSERT_EQ(::chdir(old), 0);
  EXPECT_EQ(read_file(j.dir / "rel/v"), "KEEP");
  EXPECT_GE(sink.reports.size(), 2u);
  EXPECT_FALSE(j.run.not_erased.empty());
}

// A name met twice (named by two entries of the job) is still one name: it
// does not stand in for a second name outside the targets.
TEST(ExpandSwap, ANameNamedTwiceDoesNotCountForAHardLinkOutside) {
  struct Case {
    int32_t second;
    const char* arg;
  } cases[] = {{kTargetSingleFile, "T/shared"}, {kTargetFolder, "T"}, {kTargetFiles, "T"}};
  for (const Case& c : cases) {
    SwapJob j;
    write_file(j.dir / "T/shared", "SHARED");
    ASSERT_EQ(::link((j.dir / "T/shared").c_str(), (j.dir / "elsewhere").c_str()), 0);
    eitem folder, second;
    folder.type = kTargetFolder;
    folder.args = {j.dir / "T"};
    second.type = c.second;
    second.args = c.second == kTargetFiles ? std::vector<std::string>{"*", j.dir / c.arg}
                                           : std::vector<std::string>{j.dir / c.arg};
    eitemlist list{second, folder};
    TargetExpander ex(j.run, [&](const std::string&) -> method& { return j.m; });
    ex.count(list);
    ex.erase(list);
    EXPECT_EQ(read_file(j.dir / "elsewhere"), "SHARED") << c.second;
    EXPECT_FALSE(j.run.not_erased.empty()) << c.second;
  }
}


// A FAT folder left for removal at the end of the job whose path leads to
// another folder by then (through a link in the middle of the path, or a new
// folder under the old name): that folder stays, the item is not erased.
TEST(ExpandSwap, ARegisteredFolderSwappedBeforeItsRemovalIsLeftAlone) {
  for (bool middle_link : {false, true}) {
    SCOPED_TRACE(middle_link ? "link in the path" : "folder replaced");
    SwapJob j;
    std::filesystem::create_directories(j.dir / "P/F");
    std::filesystem::create_directories(j.dir / "victim/F");
    fs::Fd p;
    ASSERT_EQ(fs::open_folder(j.dir / "P", p), 0);
    fs::VolumeInfo fat;
    fat.kind = fs::FsKind::kFat;
    ASSERT_EQ(remove_item(j.run, p.get(), "F", j.dir / "P/F", -1, true, fat), RemoveResult::kDeferred);
    p.reset();
    if (middle_link) {
      std::filesystem::rename(j.dir / "P", j.dir / "P.moved");
      std::filesystem::create_directory_symlink(j.dir / "victim", j.dir / "P");
    } else {
      std::filesystem::rename(j.dir / "P/F", j.dir / "P/F.moved");
      std::filesystem::create_directory(j.dir / "P/F");
    }
    TargetExpander ex(j.run, [&](const std::string&) -> method& { return j.m; });
    ex.finish();
    EXPECT_TRUE(std::filesystem::is_directory(j.dir / "victim/F"));
    EXPECT_TRUE(std::filesystem::is_directory(j.dir / "P/F"));
    EXPECT_EQ(j.run.not_erased.size(), 1u);
  }
}

}  // namespace
}  // namespace vp
