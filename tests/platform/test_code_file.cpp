// SPDX-License-Identifier: GPL-3.0-or-later
// Files that are code (definition files, add-ons, method files): read only
// where no account but the running one or root can have written them or
// their folders. The table is run as root (another account's files are
// refused) and as an ordinary account (its own files and root's are fine,
// a third account's are not), each in a child that has become that account.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../support/temp_dir.h"
#include "platform/code_file.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;

constexpr uid_t kOther = 65534;   // nobody: the other account
constexpr uid_t kThird = 65533;   // a third account, for runs as nobody

// Writes `text`, then sets mode and owner, with the group id set to the same number as the owner.
// Changing the owner needs root. A failed ASSERT here returns only from this helper, and the
// calling test goes on.
void put(const sfs::path& p, const std::string& text, mode_t mode, uid_t owner) {
  std::ofstream(p, std::ios::binary) << text;
  ASSERT_EQ(::chmod(p.c_str(), mode), 0);
  ASSERT_EQ(::chown(p.c_str(), owner, owner), 0);
}

// create_directories also makes any missing parents with default mode and the current owner. Only
// the last folder gets `mode` and `owner`.
void folder(const sfs::path& p, mode_t mode, uid_t owner) {
  sfs::create_directories(p);
  ASSERT_EQ(::chmod(p.c_str(), mode), 0);
  ASSERT_EQ(::chown(p.c_str(), owner, owner), 0);
}

// The answer for `path` as seen by account `uid` (0: this process): the
// refused item's path, "" when trusted.
std::string refused_as(uid_t uid, const std::string& path) {
  // uid 0 runs the check in this process. The test skips unless it runs as root, so no fork is
  // needed here.
  if (uid == 0) {
    auto bad = untrusted_code_file(path);
    return bad ? bad->path : std::string();
  }
  // The child checks under the account it switched to, because that switch cannot be undone in
  // this process. Its answer comes back through the pipe as raw text.
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // The supplementary groups are dropped and the group ids are set before the user id, because
    // once setresuid gives up root the child can no longer change its groups. Exit code 2 makes
    // the parent return "child failed".
    if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0) ::_exit(2);
    auto bad = untrusted_code_file(path);
    // An accepted path writes nothing, so an empty pipe means accepted only if the exit status is
    // 0.
    const std::string out = bad ? bad->path : std::string();
    (void)!::write(fds[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  // The read loop ends at end of file, which comes only when every write end is closed. That is
  // why the parent closes its own write end first.
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Any child that was killed, or that exited non-zero, gives "child failed" instead of whatever
  // partial text it sent.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return out;
}

// One row of the table: which account checks, how the tree under the scratch folder is built, and
// which path the refusal must name.
struct TrustCase {
  const char* name;
  uid_t runner;                                      // 0: root
  std::function<void(const sfs::path&)> make;        // lays out base/defs/x.def
  const char* refused;                               // relative to base; "" = trusted
};

class CodeFileTrust : public ::testing::TestWithParam<TrustCase> {};

TEST_P(CodeFileTrust, OnlyFilesNoOtherAccountCouldWriteAreRead) {
  const TrustCase& c = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to other accounts";
  test_support::TempDir dir("vp-code-file");
  // Every account may pass through the scratch folder (root's, not writable).
  ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
  c.make(dir.path);
  // Every case checks the same path, base/defs/x.def. The cases differ only in what lies along it.
  const std::string got = refused_as(c.runner, (dir.path / "defs" / "x.def").string());
  // The expected path is joined to the scratch folder. For FolderAboveOfAnotherOwner, "home" gives
  // <scratch>/home even though the checked path goes through the link <scratch>/defs. An empty
  // `refused` expects "".
  EXPECT_EQ(got, *c.refused ? (dir.path / c.refused).string() : std::string());
}

const std::string kText = "FILEVERSION 1\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, CodeFileTrust,
    ::testing::Values(
        TrustCase{"RootsOwnFile", 0,
                  [](const sfs::path& b) {
                    // The baseline: root owns both the folder and the file, and neither grants
                    // group or world write.
                    folder(b / "defs", 0755, 0);
                    put(b / "defs/x.def", kText, 0644, 0);
                  },
                  ""},
        TrustCase{"FileOfAnotherOwner", 0,
                  [](const sfs::path& b) {
                    folder(b / "defs", 0755, 0);
                    // Only the owner differs from the baseline, and no one else may write, yet the
                    // file is refused.
                    put(b / "defs/x.def", kText, 0644, kOther);
                  },
                  "defs/x.def"},
        TrustCase{"GroupWritableFile", 0,
                  [](const sfs::path& b) {
                    folder(b / "defs", 0755, 0);
                    // The group here is root's own (gid 0), yet group write alone is enough for a
                    // refusal.
                    put(b / "defs/x.def", kText, 0664, 0);
                  },
                  "defs/x.def"},
        TrustCase{"WorldWritableFile", 0,
                  [](const sfs::path& b) {
                    folder(b / "defs", 0755, 0);
                    put(b / "defs/x.def", kText, 0666, 0);
                  },
                  "defs/x.def"},
        TrustCase{"FolderOfAnotherOwner", 0,
                  [](const sfs::path& b) {
                    // The file inside is root's, but the refusal names the folder.
                    folder(b / "defs", 0755, kOther);
                    put(b / "defs/x.def", kText, 0644, 0);
                  },
                  "defs"},
        TrustCase{"WorldWritableFolderWithoutSticky", 0,
                  [](const sfs::path& b) {
                    // Without the sticky bit, 0777 lets any account rename or replace entries in
                    // the folder.
                    folder(b / "defs", 0777, 0);
                    put(b / "defs/x.def", kText, 0644, 0);
                  },
                  "defs"},
        TrustCase{"StickyWorldWritableFolder", 0,
                  [](const sfs::path& b) {
                    // 01777 adds the sticky bit to world write, and this root run accepts root's
                    // file in it.
                    folder(b / "defs", 01777, 0);
                    put(b / "defs/x.def", kText, 0644, 0);
                  },
                  ""},
        TrustCase{"FolderAboveOfAnotherOwner", 0,
                  [](const sfs::path& b) {
                    folder(b / "home", 0755, kOther);
                    folder(b / "home/defs", 0755, 0);
                    // defs is a link to home/defs, and the refusal names home. So the folders of
                    // the path the link leads to are checked.
                    sfs::create_directory_symlink(b / "home/defs", b / "defs");
                    put(b / "defs/x.def", kText, 0644, 0);
                  },
                  "home"},
        TrustCase{"LinkToRootsFileFromAnotherAccountsFolder", 0,
                  [](const sfs::path& b) {
                    put(b / "root.def", kText, 0644, 0);
                    folder(b / "defs", 0755, kOther);
                    sfs::create_symlink(b / "root.def", b / "defs/x.def");
                    // lchown changes the owner of the link itself, not of root.def, which stays
                    // root's.
                    ASSERT_EQ(::lchown((b / "defs/x.def").c_str(), kOther, kOther), 0);
                  },
                  "defs"},
        TrustCase{"LinkOfAnotherAccountInRootsFolder", 0,
                  [](const sfs::path& b) {
                    put(b / "root.def", kText, 0644, 0);
                    folder(b / "defs", 0755, 0);
                    sfs::create_symlink(b / "root.def", b / "defs/x.def");
                    // Only the link is another account's here, in root's folder, so the refusal
                    // names the link.
                    ASSERT_EQ(::lchown((b / "defs/x.def").c_str(), kOther, kOther), 0);
                  },
                  "defs/x.def"},
        TrustCase{"RootsLinkToAnotherAccountsFile", 0,
                  [](const sfs::path& b) {
                    folder(b / "theirs", 0755, kOther);
                    put(b / "theirs/t.def", kText, 0644, kOther);
                    folder(b / "defs", 0755, 0);
                    // Root's link leads to t.def in theirs, and both belong to another account.
                    // The refusal names the folder theirs.
                    sfs::create_symlink(b / "theirs/t.def", b / "defs/x.def");
                  },
                  "theirs"},
        TrustCase{"AFifoIsNoFile", 0,
                  [](const sfs::path& b) {
                    folder(b / "defs", 0755, 0);
                    // A 0600 fifo owned by root passes the owner and mode rules, yet it is
                    // refused.
                    ASSERT_EQ(::mkfifo((b / "defs/x.def").c_str(), 0600), 0);
                  },
                  "defs/x.def"},
        TrustCase{"AnAccountsOwnFiles", kOther,
                  [](const sfs::path& b) {
                    // From here on the checks run in a child as kOther. Its own 0700 folder and
                    // 0600 file are accepted.
                    folder(b / "defs", 0700, kOther);
                    put(b / "defs/x.def", kText, 0600, kOther);
                  },
                  ""},
        TrustCase{"RootsFileInAnAccountsFolder", kOther,
                  [](const sfs::path& b) {
                    // The running account's folder holding root's file is accepted.
                    folder(b / "defs", 0755, kOther);
                    put(b / "defs/x.def", kText, 0644, 0);
                  },
                  ""},
        TrustCase{"AThirdAccountsFile", kOther,
                  [](const sfs::path& b) {
                    folder(b / "defs", 0755, kOther);
                    // The folder is the runner's, but the file belongs to kThird.
                    put(b / "defs/x.def", kText, 0644, kThird);
                  },
                  "defs/x.def"},
        TrustCase{"AThirdAccountsFolder", kOther,
                  [](const sfs::path& b) {
                    // Here the file is the runner's, but the folder belongs to kThird.
                    folder(b / "defs", 0755, kThird);
                    put(b / "defs/x.def", kText, 0644, kOther);
                  },
                  "defs"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the message is built from: the owner by name, the mode in octal.
TEST(CodeFileTrust, TheRefusalNamesOwnerAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to other accounts";
  test_support::TempDir dir("vp-code-file");
  const sfs::path f = dir.path / "User.Def";
  // A 0666 root file is refused for world write. The refusal carries that file's own path, owner
  // and mode.
  put(f, kText, 0666, 0);
  auto bad = untrusted_code_file(f.string());
  ASSERT_TRUE(bad.has_value());
  EXPECT_EQ(bad->path, f.string());
  EXPECT_EQ(owner_name(bad->owner), "root");
  // mode_text gives the mode in octal with a leading zero: 0666 becomes "0666".
  EXPECT_EQ(mode_text(bad->mode), "0666");
  EXPECT_EQ(owner_name(kOther), "nobody");
  // An id with no account entry is shown as its decimal number.
  EXPECT_EQ(owner_name(4000000000u), "4000000000");
  // A relative folder is never trusted: it depends on where the program runs.
  EXPECT_TRUE(untrusted_folder("defs").has_value());
}

}  // namespace
}  // namespace vp
