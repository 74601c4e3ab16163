// SPDX-License-Identifier: GPL-3.0-or-later
// Root working on another account's home must not be steered by that
// account's links. The home belongs to a real other account; its
// `.config` is a link into a folder of root's. Every writer of the library
// (text rewrites, store cleaning) and the autostart entry refuse the way,
// report it, and leave root's folder as it was: no rewrite, no backup, no
// working file. The same writers go on working where the way is the
// account's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "exec/autostart_entry.h"
#include "fs/fs_volume_fixture.h"
#include "helperlib/purgodll_handle.h"
#include "job/purgo_msg.h"
#include "platform/durable_file.h"
#include "platform/registry.h"
#include "platform/write_place.h"
#include "support/temp_dir.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;
using testing::PurgoDll;

// The dedicated system account that other_account creates when it is missing.
constexpr const char* kGuest = "vp-guest31";

// The other account: made for the test where it can be, else "nobody".
struct Account {
  // uid and gid stay 0 whenever why_not is set; a non-empty why_not makes SetUp skip the test.
  uid_t uid = 0;
  gid_t gid = 0;
  std::string why_not;
};

// Only root can act for another account. The function tries the dedicated account, creating it
// without a home and with a nologin shell, then falls back to "nobody", and refuses any candidate
// that has uid 0.
Account other_account() {
  Account a;
  if (::geteuid() != 0) {
    a.why_not = "needs root to act for another account";
    return a;
  }
  // A failed useradd is not checked here; the getpwnam lookup that follows decides.
  if (::getpwnam(kGuest) == nullptr && fstest::have_tool("useradd"))
    fstest::run_tool({"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", kGuest});
  struct passwd* pw = ::getpwnam(kGuest);
  if (pw == nullptr) pw = ::getpwnam("nobody");
  if (pw == nullptr || pw->pw_uid == 0) {
    a.why_not = "no account other than root";
    return a;
  }
  a.uid = pw->pw_uid;
  a.gid = pw->pw_gid;
  return a;
}

// Reads the whole file as bytes; a missing file gives an empty string.
std::string get(const sfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void put(const sfs::path& p, const std::string& text) {
  sfs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}
// lchown changes the owner of a symbolic link itself and not of its target, which the
// link-ownership cases depend on.
void own(const sfs::path& p, const Account& a) { ASSERT_EQ(::lchown(p.c_str(), a.uid, a.gid), 0) << p; }

struct Report {
  int32_t kind;
  std::string object;
  std::string detail;
};
// Collects every error report and answers each one with kDecisionIgnore.
struct Recorder : PurgoMsg {
  std::vector<Report> reports;
  void ReportError() override {
    reports.push_back({error_code, current_object, error_detail});
    decision = kDecisionIgnore;
  }
};

// A minimal history database with a urls table and one visited row, for CHROMIUM_HISTORY_DELETE to
// work on.
void make_history(const sfs::path& db) {
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(h,
                         "CREATE TABLE urls(id INTEGER PRIMARY KEY, url TEXT);"
                         "INSERT INTO urls(url) VALUES ('https://visited.example/');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(h);
}

// A home of the other account whose .config leads into `target`, the link
// itself belonging to `link_owner`.
class Containment : public ::testing::Test {
 protected:
  // Both config folders get the same settings, history and autostart folder. roots_ stays root's,
  // while mine_ and home_ are handed to the account.
  void SetUp() override {
    guest_ = other_account();
    if (!guest_.why_not.empty()) GTEST_SKIP() << guest_.why_not;
    // Mode 0755 lets the account, running in a forked child, traverse the temporary tree.
    ASSERT_EQ(::chmod(tmp_.path.c_str(), 0755), 0);
    home_ = tmp_.path / "home";
    sfs::create_directories(home_);
    own(home_, guest_);
    roots_ = tmp_.path / "root-config";
    mine_ = tmp_.path / "guest-config";
    for (const sfs::path& cfg : {roots_, mine_}) {
      put(cfg / "app" / "settings.ini", "[a]\nsecret=1\nkeep=2\n[Recent]\nr1\n[End]\n");
      sfs::create_directories(cfg / "chromium" / "Default");
      make_history(cfg / "chromium" / "Default" / "History");
      sfs::create_directories(cfg / "autostart");
    }
    // The recursive iterator skips its starting folder, so mine_ itself is given to the account
    // separately on the next line.
    for (const auto& e : sfs::recursive_directory_iterator(mine_)) own(e.path(), guest_);
    own(mine_, guest_);
  }

  // Replaces .config with a link to target. The error_code overload keeps the first call, when no
  // link exists yet, from throwing. A root-owned link gets group 0; otherwise it gets the
  // account's group.
  void link_config(const sfs::path& target, uid_t link_owner) {
    std::error_code ec;
    sfs::remove(home_ / ".config", ec);
    sfs::create_directory_symlink(target, home_ / ".config");
    ASSERT_EQ(::lchown((home_ / ".config").c_str(), link_owner, link_owner == 0 ? 0 : guest_.gid), 0);
  }

  // Every file of `cfg` with its bytes, to compare before and after.
  std::vector<std::pair<std::string, std::string>> snapshot(const sfs::path& cfg) {
    // Folders are recorded as "<folder>", so a new working folder shows up as a difference too.
    // The list is sorted because directory iteration order is unspecified.
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : sfs::recursive_directory_iterator(cfg))
      out.emplace_back(sfs::relative(e.path(), cfg).string(), e.is_regular_file() ? get(e.path()) : "<folder>");
    std::sort(out.begin(), out.end());
    return out;
  }

  test_support::TempDir tmp_{"vp-contain"};
  Account guest_;
  sfs::path home_, roots_, mine_;
};

// Root writes through the account's .config. Of the four cases only the root-owned link into the
// account's folder is followed; even the account's own link into its own folder is refused.
TEST_F(Containment, LinksOfTheHomeOwnerDoNotLeadRootsWritesAway) {
  VP_REQUIRE_PURGODLL();
  const std::string config = (home_ / ".config").string();
  struct Case {
    const char* what;
    uid_t link_owner;     // 0: root's link lying in the account's home
    bool into_roots;      // the link leads into root's folder
    bool written;
  } cases[] = {
      {"the account's link into root's folder", guest_.uid, true, false},
      {"root's link in the account's home into root's folder", 0, true, false},
      {"the account's link into its own folder", guest_.uid, false, false},
      {"root's link in the account's home into the account's folder", 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case relinks .config and snapshots the folder it leads to before any writer runs.
    const sfs::path target = c.into_roots ? roots_ : mine_;
    link_config(target, c.link_owner);
    const auto before = snapshot(target);

    Recorder lines, between, store;
    const std::string b1 = PurgoDll::get().call("CLEAR_TEXT_LINES", {config + "/app", "settings.ini", "secret"},
                                                nullptr, &lines);
    const std::string b2 = PurgoDll::get().call(
        "CLEAR_TEXT_LINES_BETWEEN", {config + "/app/settings.ini", "[recent]", "[end]", "1", "1"}, nullptr, &between);
    const std::string b3 =
        PurgoDll::get().call("CHROMIUM_HISTORY_DELETE", {config + "/chromium/Default"}, nullptr, &store);
    // A RunOnce value in a registry kept under the temporary folder gives sync_autostart_entry
    // something to write.
    sfs::create_directories(tmp_.path / "reg");
    Registry registry(RegistryLocation{(tmp_.path / "reg").string(), (tmp_.path / "reg").string()});
    RegKey run_once;
    ASSERT_EQ(registry.create_key(RegRoot::current_user, kRunOnceKey, run_once), RegStatus::ok);
    ASSERT_EQ(run_once.set_value("job", RegType::sz, "silent /R"), RegStatus::ok);
    std::string why;
    const bool entry = sync_autostart_entry(registry, config + "/autostart/velmar-purgo-run-once.desktop",
                                            "/usr/bin/silent", &why);

    // On refusal the text writers answer "", the store cleaner answers "LINK", and the autostart
    // call fails with a reason that mentions autostart.
    if (!c.written) {
      EXPECT_EQ(b1, "");
      EXPECT_EQ(b2, "");
      EXPECT_EQ(b3, "LINK");
      EXPECT_FALSE(entry);
      EXPECT_NE(why.find("autostart"), std::string::npos) << why;
      EXPECT_EQ(snapshot(target), before) << "nothing rewritten, no backup, no working file, no entry";
      for (Recorder* r : {&lines, &between, &store}) {
        // Each writer must report exactly one kErrorOpenFile for a path under the link, so the
        // refusal reaches the user as an item that was not erased.
        ASSERT_EQ(r->reports.size(), 1u) << "a file left is an item not erased";
        EXPECT_EQ(r->reports[0].kind, kErrorOpenFile);
        EXPECT_EQ(r->reports[0].object.rfind(config, 0), 0u) << r->reports[0].object;
      }
      EXPECT_NE(lines.reports[0].detail.find(config), std::string::npos) << "names the link: " << lines.reports[0].detail;
      EXPECT_NE(between.reports[0].detail.find(config), std::string::npos);
    } else {
      // On success each answer is the backup path, formed from the file's path followed by a dot.
      EXPECT_EQ(b1.rfind(config + "/app/settings.ini.", 0), 0u) << b1;
      EXPECT_EQ(b2.rfind(config + "/app/settings.ini.", 0), 0u) << b2;
      EXPECT_EQ(b3.rfind(config + "/chromium/Default/History.", 0), 0u) << b3;
      EXPECT_TRUE(entry) << why;
      // The secret line and the whole [Recent]…[End] block are gone, leaving only "[a]\nkeep=2\n".
      EXPECT_EQ(get(target / "app" / "settings.ini"), "[a]\nkeep=2\n");
      EXPECT_TRUE(sfs::exists(target / "autostart" / "velmar-purgo-run-once.desktop"));
      for (Recorder* r : {&lines, &between, &store}) EXPECT_TRUE(r->reports.empty());
    }
  }
}

// The rule itself, table by table: who owns the link, the folder holding
// it and the folder it leads to, and who is asking.
TEST_F(Containment, WriteFolderRule) {
  struct Case {
    const char* what;
    bool as_guest;
    uid_t link_owner;
    sfs::path holder;  // the folder the link lies in
    sfs::path target;
    bool follow_last;
    int want;  // 0 or the error
  };
  // The temporary folder itself belongs to root and serves as root's folder.
  const sfs::path root_dir = tmp_.path;  // root's folder
  const Case cases[] = {
      {"root: the account's link in its home, to root's folder", false, guest_.uid, home_, roots_, true, EPERM},
      {"root: the account's link in its home, to its own folder", false, guest_.uid, home_, mine_, true, EPERM},
      {"root: root's link in the account's home, to root's folder", false, 0, home_, roots_, true, EPERM},
      {"root: root's link in the account's home, to the account's folder", false, 0, home_, mine_, true, 0},
      {"root: root's link in root's folder", false, 0, root_dir, roots_, true, 0},
      {"root: the account's link in root's folder", false, guest_.uid, root_dir, mine_, true, EPERM},
      {"root: the last folder a link, not to be followed", false, 0, root_dir, roots_, false, ELOOP},
      {"account: its own link in its home, to its folder", true, guest_.uid, home_, mine_, true, 0},
      {"account: root's link in root's folder, to its folder", true, 0, root_dir, mine_, true, 0},
  };
  // Each case places a link named lnk in the holder folder, gives it the chosen owner, and asks
  // for a folder through it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const sfs::path link = c.holder / "lnk";
    std::error_code ec;
    sfs::remove(link, ec);
    sfs::create_directory_symlink(c.target, link);
    ASSERT_EQ(::lchown(link.c_str(), c.link_owner, c.link_owner == 0 ? 0 : guest_.gid), 0);
    const std::string path = (link / "app").string();
    // make_missing is false, so no case creates anything. follow_last says whether the final
    // component may itself be a link.
    const fs::WriteWalk how{.make_missing = false, .follow_last = c.follow_last};
    // When follow_last is false the link itself is named, so it is the last component.
    const std::string named = c.follow_last ? path : link.string();
    if (!c.as_guest) {
      fs::Fd dir;
      fs::WriteRefusal why;
      const int e = fs::open_write_folder(named, dir, &why, how);
      // A link as the last component: the system says ELOOP or ENOTDIR.
      EXPECT_EQ(e == ENOTDIR && c.want == ELOOP ? ELOOP : e, c.want);
      // For an ownership refusal the reported link must be the offending link itself.
      if (c.want == EPERM) {
        EXPECT_EQ(why.link, link.string());
      }
    } else {
      // The account's cases run in a forked child, which drops group and then user ids, since once
      // the uid is dropped the gid can no longer be changed. Exit 200 marks a failed drop and
      // differs from every expected errno; otherwise the exit code is open_write_folder's result.
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        if (::setresgid(guest_.gid, guest_.gid, guest_.gid) != 0 || ::setresuid(guest_.uid, guest_.uid, guest_.uid) != 0)
          ::_exit(200);
        fs::Fd dir;
        ::_exit(fs::open_write_folder(named, dir, nullptr, how));
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), c.want);
    }
    sfs::remove(link, ec);
  }
}

// The durable writer (settings, job scripts, entries) goes the same way,
// and folders made on the way are made through the walk.
TEST_F(Containment, DurableWriterAndMadeFoldersFollowTheRule) {
  // A .config link owned by the account and leading into root's folder blocks
  // replace_file_durably, which must create nothing there.
  link_config(roots_, guest_.uid);
  EXPECT_EQ(replace_file_durably((home_ / ".config" / "app" / "new.ini").string(), "x"), EPERM);
  EXPECT_FALSE(sfs::exists(roots_ / "app" / "new.ini"));
  fs::Fd dir;
  // Creating missing folders through the same link is refused too, and none appear in root's
  // folder.
  EXPECT_EQ(fs::open_write_folder((home_ / ".config" / "made" / "deeper").string(), dir, nullptr, {.make_missing = true}),
            EPERM);
  EXPECT_FALSE(sfs::exists(roots_ / "made"));
  link_config(mine_, 0);
  ASSERT_EQ(fs::open_write_folder((home_ / ".config" / "made" / "deeper").string(), dir, nullptr, {.make_missing = true}),
            0);
  EXPECT_TRUE(sfs::is_directory(mine_ / "made" / "deeper"));
  struct stat made {};
  ASSERT_EQ(::stat((mine_ / "made" / "deeper").c_str(), &made), 0);
  EXPECT_EQ(made.st_uid, guest_.uid) << "made in the account's folder: the account's";
  EXPECT_EQ(replace_file_durably((home_ / ".config" / "app" / "new.ini").string(), "x"), 0);
  EXPECT_EQ(get(mine_ / "app" / "new.ini"), "x");
}

}  // namespace
}  // namespace vp
