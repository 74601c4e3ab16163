// Items that cannot be erased, run through silent on a real volume: an
// immutable folder, a folder the user cannot write (silent run as "nobody"),
// a file the user cannot open. Every "Erase not completed" line of the log
// is followed by its reason (the error kind's text and the system's
// message); where the file was overwritten and cut to zero bytes, or the
// folder emptied, but the entry stayed, the log and standard error say what
// stayed and where; the item counts as not erased.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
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

using fstest::put;

uint64_t size_of(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : ~0ull;
}

// Every "Erase not completed" line is followed by a reason line that starts
// with one of the wipe error kinds' texts.
void expect_reasons_follow(const SilentResult& r) {
  const std::string nc = silent_text("ERASE_NOTCOMPLETED");
  size_t at = 0;
  int seen = 0;
  while ((at = r.log.find(nc + "\n", at)) != std::string::npos) {
    if (at > 0 && r.log[at - 1] != '\n') {
      at += nc.size();
      continue;
    }
    ++seen;
    const size_t start = at + nc.size() + 1;
    const std::string next = r.log.substr(start, r.log.find('\n', start) - start);
    bool known = false;
    for (int k = -1; k <= 16 && !known; ++k) {
      std::string t = wipe_error_text(k);
      while (!t.empty() && t.back() == ' ') t.pop_back();
      known = next.rfind(t + "  -  ", 0) == 0;
    }
    EXPECT_TRUE(known) << "no reason after \"Erase not completed\": \"" << next << "\"\n" << r.log;
    at = start;
  }
  EXPECT_GT(seen, 0) << r.log;
}

struct Case {
  const char* name;
  bool as_nobody;
  // Sets up the volume; returns the job's targets.
  std::vector<JobTarget> (*setup)(const fstest::LoopVolume& vol);
  // The reason that must follow "Erase not completed" for the first item.
  int32_t kind;
  int err;
  // What stays: a file at zero bytes, an emptied folder, or an untouched file.
  const char* stays;
  enum { kCutFile, kEmptiedFolder, kUntouchedFile } what;
  const char* immutable = nullptr;  // the folder flagged immutable, if any
};

const std::string kData = std::string(20000, 'S');

std::vector<JobTarget> immutable_folder(const fstest::LoopVolume& vol) {
  put(vol / "T/inner/f.txt", kData);
  fstest::run_tool({"chattr", "+i", vol / "T/inner"});
  return {{"FOLDER", {vol / "T"}}};
}

std::vector<JobTarget> immutable_empty_folder(const fstest::LoopVolume& vol) {
  stdfs::create_directories(vol / "T/empty");
  fstest::run_tool({"chattr", "+i", vol / "T/empty"});
  return {{"FOLDER", {vol / "T/empty"}}};
}

std::vector<JobTarget> read_only_folder_file(const fstest::LoopVolume& vol) {
  put(vol / "T/ro/f.txt", kData);
  return {{"SINGLEFILE", {vol / "T/ro/f.txt"}}};
}

std::vector<JobTarget> read_only_folder_tree(const fstest::LoopVolume& vol) {
  put(vol / "T/ro/f.txt", kData);
  return {{"FOLDER", {vol / "T/ro"}}};
}

std::vector<JobTarget> folder_in_read_only_parent(const fstest::LoopVolume& vol) {
  stdfs::create_directories(vol / "T/ro/empty");
  return {{"FOLDER", {vol / "T/ro/empty"}}};
}

std::vector<JobTarget> file_not_opened(const fstest::LoopVolume& vol) {
  put(vol / "T/theirs.txt", kData);
  return {{"SINGLEFILE", {vol / "T/theirs.txt"}}};
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class NotCompleted : public ::testing::TestWithParam<Case> {};

TEST_P(NotCompleted, SaysWhyAndWhatStayed) {
  const Case& c = GetParam();
  if (!stdfs::exists(fstest::silent_program())) GTEST_SKIP() << "silent is not built";
  uid_t uid = 0;
  gid_t gid = 0;
  if (c.as_nobody && !fstest::nobody_ids(uid, gid)) GTEST_SKIP() << "no user \"nobody\" on this system";
  fstest::LoopVolume vol(fstest::FsType::kExt4);
  const std::string why = vol.create(32);
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;
  // The volume's folders are reachable for the other user.
  ::chmod(stdfs::path(vol.mount_point()).parent_path().c_str(), 0755);
  ::chmod(vol.mount_point().c_str(), 0755);

  std::vector<JobTarget> targets = c.setup(vol);
  if (c.as_nobody) {
    // Everything belongs to nobody except where the case says otherwise;
    // "ro" then loses its write bits.
    for (const auto& e : stdfs::recursive_directory_iterator(vol / "T")) ::lchown(e.path().c_str(), uid, gid);
    ::lchown((vol / "T").c_str(), uid, gid);
    if (stdfs::exists(vol / "T/theirs.txt")) ::lchown((vol / "T/theirs.txt").c_str(), 0, 0);
    if (stdfs::exists(vol / "T/ro")) ::chmod((vol / "T/ro").c_str(), 0555);
  }
  const std::string stays = vol / c.stays;
  if (c.immutable != nullptr) {
    std::string attrs;
    fstest::run_tool({"lsattr", "-d", vol / c.immutable}, &attrs);
    if (attrs.substr(0, attrs.find(' ')).find('i') == std::string::npos) GTEST_SKIP() << "chattr +i not supported here";
  }

  SilentJob job(uid, gid);
  ASSERT_TRUE(job.ok());
  const SilentResult r = job.run(targets);
  if (c.immutable != nullptr) fstest::run_tool({"chattr", "-i", vol / c.immutable});

  // The item stays and counts as not erased.
  EXPECT_TRUE(stdfs::exists(stays)) << r.log;
  EXPECT_EQ(r.exit_code, exit_code::items_not_erased) << r.log << r.err;
  EXPECT_EQ(r.count(silent_text("ERASE_LOGOK")), 0) << r.log;
  // Its "Erase not completed" is followed by the reason of this item.
  expect_reasons_follow(r);
  EXPECT_EQ(r.line_after(silent_text("ERASE_NOTCOMPLETED")), wipe_reason(c.kind, c.err)) << r.log;
  // What stayed, and where: in the log and on standard error.
  std::string warning;
  switch (c.what) {
    case Case::kCutFile:
      EXPECT_EQ(size_of(stays), 0u);
      warning = wipe_text("WIPE_CUTNOTREMOVED") + stays + ": " + wipe_reason(c.kind, c.err);
      break;
    case Case::kEmptiedFolder:
      warning = wipe_text("WIPE_EMPTIEDNOTREMOVED") + stays + ": " + wipe_reason(c.kind, c.err);
      break;
    case Case::kUntouchedFile:
      EXPECT_TRUE(fstest::slurp(stays) == kData) << "the file was changed";
      break;
  }
  if (!warning.empty()) {
    EXPECT_EQ(r.count(warning), 1) << r.log;
    EXPECT_NE(r.err.find(warning), std::string::npos) << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotCompleted,
    ::testing::Values(
        Case{"FileInImmutableFolder", false, immutable_folder, 6, EPERM, "T/inner/f.txt", Case::kCutFile,
             "T/inner"},
        Case{"ImmutableEmptyFolder", false, immutable_empty_folder, 5, EPERM, "T/empty", Case::kEmptiedFolder,
             "T/empty"},
        Case{"FileInReadOnlyFolder", true, read_only_folder_file, 6, EACCES, "T/ro/f.txt", Case::kCutFile},
        Case{"ReadOnlyFolderTree", true, read_only_folder_tree, 6, EACCES, "T/ro/f.txt", Case::kCutFile},
        Case{"FolderInReadOnlyParent", true, folder_in_read_only_parent, 5, EACCES, "T/ro/empty",
             Case::kEmptiedFolder},
        Case{"FileOfAnotherUser", true, file_not_opened, 0, EACCES, "T/theirs.txt", Case::kUntouchedFile}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vp
