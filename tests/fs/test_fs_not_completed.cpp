// SPDX-License-Identifier: GPL-3.0-or-later
// Items that cannot be erased, run through silent on a real volume: an
// immutable folder, a folder the user cannot write (silent run as "nobody"),
// a file the user cannot open. Every "Erase not completed" line of the log
// comes with its reason (the error kind's text and the system's message),
// once: after it, or with the question that was asked about it. Where the
// file was overwritten and cut to zero bytes, or the folder emptied, but the
// entry stayed, the log and standard error say what stayed and where; the
// item counts as not erased.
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

bool is_reason_line(const std::string& line) {
  for (int k = -1; k <= 16; ++k) {
    std::string t = wipe_error_text(k);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (line.rfind(t + "  -  ", 0) == 0) return true;
  }
  return false;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) out.push_back(text.substr(at, nl - at));
  if (at < text.size()) out.push_back(text.substr(at));
  return out;
}

// Every "Erase not completed" line has its reason (a line that starts with
// one of the wipe error kinds' texts) once: right after it, or, where the
// failure was a question, before the "Decision:" that precedes it. No
// reason line stands twice in one item's lines. Returns the first item's
// reason.
std::string expect_reason_once_per_item(const SilentResult& r) {
  const std::string nc = silent_text("ERASE_NOTCOMPLETED");
  const std::string decision = silent_text("LOG_DECISION");
  const std::vector<std::string> lines = lines_of(r.log);
  std::string first;
  int seen = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != nc) continue;
    ++seen;
    std::string reason;
    if (i + 1 < lines.size() && is_reason_line(lines[i + 1])) reason = lines[i + 1];
    else if (i >= 2 && lines[i - 1].rfind(decision, 0) == 0 && is_reason_line(lines[i - 2])) reason = lines[i - 2];
    EXPECT_FALSE(reason.empty()) << "no reason with \"Erase not completed\" (line " << i + 1 << ")\n" << r.log;
    if (first.empty()) first = reason;
    // The item's lines: from its "-> " line to the next item or the end.
    size_t from = i;
    while (from > 0 && lines[from].rfind("-> ", 0) != 0) --from;
    size_t to = i + 1;
    while (to < lines.size() && lines[to].rfind("-> ", 0) != 0 && lines[to] != nc) ++to;
    int times = 0;
    for (size_t k = from; k < to; ++k) times += lines[k] == reason ? 1 : 0;
    EXPECT_EQ(times, 1) << "\"" << reason << "\" in the lines of item at line " << from + 1 << "\n" << r.log;
  }
  EXPECT_GT(seen, 0) << r.log;
  return first;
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
  // Its "Erase not completed" comes with the reason of this item, once.
  EXPECT_EQ(expect_reason_once_per_item(r), wipe_reason(c.kind, c.err)) << r.log;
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
