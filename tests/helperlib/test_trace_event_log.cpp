// SPDX-License-Identifier: GPL-3.0-or-later
// CLEAR_EVENT_LOG on journal folders of the test's own (VP_JOURNAL_DIR):
// the user's archived files are overwritten and removed, the system's and
// other users' files stay; an active file is rotated by journald first, and
// without journald (or without the right to change the folders) nothing is
// touched and the answer is "ERROR". Root and the system accounts have no
// journal of their own (journald writes what they log into the system's
// files, which stay): "ERROR". The export's cases run this test program
// again as an ordinary user.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "fs/fs_volume_fixture.h"
#include "helperlib/purgodll_handle.h"
#include "helperlib/rundll_script.h"
#include "platform/process.h"
#include "platform/user_journal.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "../support/reachable_tree.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;
using testing::PurgoDll;
using namespace std::chrono_literals;

std::string get(const sfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void put(const sfs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Every file below `root` with its contents.
std::map<std::string, std::string> snapshot(const sfs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : sfs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out[sfs::relative(e.path(), root).string()] = get(e.path());
  return out;
}

// A journal root with one machine folder: the user's archived files, the
// system's files and another user's, each holding a marker.
struct JournalFixture {
  test_support::TempDir tmp{"vp-event-log"};
  sfs::path root = tmp.path / "journal";
  sfs::path machine = root / "0123456789abcdef0123456789abcdef";
  std::string uid;
  explicit JournalFixture(uid_t user) : uid(std::to_string(user)) {
    sfs::create_directories(machine);
    put(machine / ("user-" + uid + "@0001-0000000000000001-0005f0.journal"), "USER-ARCHIVED-ONE");
    put(machine / ("user-" + uid + "@0002-0000000000000009-0005f1.journal~"), "USER-ARCHIVED-DIRTY");
    put(machine / "system.journal", "SYSTEM-ACTIVE");
    put(machine / "system@0003-0000000000000002-0005f2.journal", "SYSTEM-ARCHIVED");
    put(machine / "user-4242@0004-0000000000000003-0005f3.journal", "OTHER-USER");
    put(machine / "user-4242.journal", "OTHER-USER-ACTIVE");
    // A name that only begins like the user's: another uid.
    put(machine / ("user-" + uid + "0@0005-0000000000000004-0005f4.journal"), "LONGER-UID");
  }
  std::map<std::string, std::string> others() {
    auto all = snapshot(root);
    for (auto it = all.begin(); it != all.end();)
      it = it->first.find("/user-" + uid + "@") != std::string::npos || it->first.find("/user-" + uid + ".") != std::string::npos
               ? all.erase(it)
               : std::next(it);
    return all;
  }
};

// An ordinary user of the journal (the export's own user is tested through a
// child below).
constexpr uid_t kUser = 4711;

// Root and the system accounts: their messages are in the system's files,
// which are never touched, so the log is not cleared and the answer says so
// (even where files carry their uid).
TEST(TraceEventLog, RootAndSystemAccountsHaveNoJournalOfTheirOwn) {
  for (uid_t uid : {uid_t{0}, uid_t{999}}) {
    SCOPED_TRACE(uid);
    JournalFixture j(uid);
    const auto before = snapshot(j.root);
    const auto r = clear_user_journal(uid, JournalPlace{{j.root.string()}, "/bin/true"});
    EXPECT_EQ(r.outcome, JournalClearOutcome::kSystemAccount);
    EXPECT_EQ(snapshot(j.root), before);
  }
  if (::getuid() >= kFirstJournalUserUid) GTEST_SKIP() << "the export's answer for root needs a root run";
  VP_REQUIRE_PURGODLL();
  JournalFixture j(::getuid());
  const auto before = snapshot(j.root);
  test_support::ScopedEnv env("VP_JOURNAL_DIR", j.root.string());
  EXPECT_EQ(PurgoDll::get().call("CLEAR_EVENT_LOG", {}), "ERROR");
  size_t reports = 0;
  EXPECT_EQ(testing::run_rundll_script("", "RUNDLL CLEAR_EVENT_LOG\n", &reports), "ERROR");
  EXPECT_EQ(snapshot(j.root), before);
  EXPECT_EQ(PurgoDll::get().call("CLEAR_EVENT_LOG", {"x"}), "");
}

// Internet Explorer's AutoComplete and the page file setting have no
// counterpart: the answer says that nothing was done.
TEST(TraceSystemStandIns, NoCounterpartAnswersNotAvailable) {
  VP_REQUIRE_PURGODLL();
  for (const char* name : {"CLEAR_AUTOCOMPLETE", "CLEAR_PAGE_FILE"}) {
    SCOPED_TRACE(name);
    size_t reports = 0;
    EXPECT_EQ(testing::run_rundll_script("", "RUNDLL " + std::string(name) + "\n", &reports), "NOT AVAILABLE");
    EXPECT_EQ(reports, 0u);
    EXPECT_EQ(PurgoDll::get().call(name, {"x"}), "");
  }
}

// The active file belongs to journald: it is rotated by journald (by
// argument list), and when that fails nothing at all is erased.
TEST(TraceEventLog, ActiveFileNeedsJournald) {
  JournalFixture j(kUser);
  put(j.machine / ("user-" + j.uid + ".journal"), "USER-ACTIVE");
  const auto before = snapshot(j.root);
  JournalPlace place{{j.root.string()}, "/bin/false"};
  auto r = clear_user_journal(kUser, place);
  EXPECT_EQ(r.outcome, JournalClearOutcome::kError);
  EXPECT_NE(r.why.find("--rotate"), std::string::npos) << r.why;
  EXPECT_EQ(snapshot(j.root), before);

  // journald rotated (here: a stand-in that answers 0): the archived files
  // go, the file journald now writes stays.
  place.journalctl = "/bin/true";
  r = clear_user_journal(kUser, place);
  EXPECT_EQ(r.outcome, JournalClearOutcome::kCleared) << r.why;
  EXPECT_EQ(r.erased, 2);
  auto expect = j.others();
  expect["0123456789abcdef0123456789abcdef/user-" + j.uid + ".journal"] = "USER-ACTIVE";
  EXPECT_EQ(snapshot(j.root), expect);
}

// A link in place of a machine folder or of a file leads nowhere.
TEST(TraceEventLog, LinksAreNotFollowed) {
  JournalFixture j(kUser);
  test_support::TempDir elsewhere("vp-event-log-elsewhere");
  put(elsewhere.path / ("user-" + j.uid + "@0009-0000000000000009-0005f9.journal"), "ELSEWHERE");
  sfs::create_directory_symlink(elsewhere.path, j.root / "fedcba9876543210fedcba9876543210");
  sfs::create_symlink(elsewhere.path / ("user-" + j.uid + "@0009-0000000000000009-0005f9.journal"),
                      j.machine / ("user-" + j.uid + "@0010-0000000000000010-0005fa.journal"));
  const auto r = clear_user_journal(kUser, JournalPlace{{j.root.string()}, "/bin/false"});
  EXPECT_EQ(r.outcome, JournalClearOutcome::kCleared) << r.why;
  EXPECT_EQ(r.erased, 2);
  EXPECT_EQ(get(elsewhere.path / ("user-" + j.uid + "@0009-0000000000000009-0005f9.journal")), "ELSEWHERE");
  EXPECT_TRUE(sfs::is_symlink(j.machine / ("user-" + j.uid + "@0010-0000000000000010-0005fa.journal")));
}

// On a real file system the erased files' blocks hold none of what they
// held (the other user's file keeps its marker, so the search can find one).
TEST(TraceEventLog, ErasedJournalLeavesNoMarkerOnTheVolume) {
  fstest::LoopVolume vol(fstest::FsType::kExt4);
  const std::string why = vol.create();
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;
  const std::string uid = std::to_string(kUser);
  const sfs::path machine = sfs::path(vol / "journal") / "0123456789abcdef0123456789abcdef";
  sfs::create_directories(machine);
  std::string user, other;
  for (int i = 0; i < 3000; ++i) {
    user += "MARKER-USER-MESSAGE-" + std::to_string(i) + " opened /srv/private/file\n";
    other += "MARKER-OTHER-USER-" + std::to_string(i) + "\n";
  }
  put((machine / ("user-" + uid + "@0001-0000000000000001-0005f0.journal")).string(), user);
  put((machine / "user-4242@0002-0000000000000002-0005f1.journal").string(), other);
  vol.unmount();
  ASSERT_TRUE(fstest::raw_contains(vol.raw(), "MARKER-USER-MESSAGE-2999"));
  ASSERT_EQ(vol.mount(), "");
  const auto r = clear_user_journal(kUser, JournalPlace{{vol / "journal"}, "/bin/false"});
  EXPECT_EQ(r.outcome, JournalClearOutcome::kCleared) << r.why;
  EXPECT_EQ(r.erased, 1);
  vol.unmount();
  const std::string raw = vol.raw();
  for (int i = 0; i < 3000; i += 271) {
    const std::string m = "MARKER-USER-MESSAGE-" + std::to_string(i) + " ";
    EXPECT_FALSE(fstest::raw_contains(raw, m)) << m << " at " << fstest::raw_find(raw, m);
  }
  EXPECT_TRUE(fstest::raw_contains(raw, "MARKER-OTHER-USER-2999"));
}

constexpr uid_t kNobody = 65534;

// The export as an ordinary user (this test program run again as nobody,
// directly and through the interpreter): where the user may change the
// journal folders, their archived files go and the rest stays ("OK"); where
// the folders are root's, as on a real system (mode 0755), "ERROR" and every
// file stays.
TEST(TraceEventLog, AsAnOrdinaryUser) {
  VP_REQUIRE_PURGODLL();
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the unprivileged child as another user";
  if (!sfs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv (util-linux) is not installed";
  for (bool own_folders : {true, false}) {
    SCOPED_TRACE(own_folders ? "the user's folders" : "root's folders");
    JournalFixture j(kNobody);
    for (const auto& p : {j.tmp.path, j.root, j.machine}) {
      sfs::permissions(p, sfs::perms::owner_all | sfs::perms::group_read | sfs::perms::group_exec |
                              sfs::perms::others_read | sfs::perms::others_exec);
    }
    // The user's folders and files (a real journald keeps them root's: then
    // only root could clear them, and root has no journal of its own).
    if (own_folders) {
      ASSERT_EQ(::chown(j.root.c_str(), kNobody, kNobody), 0);
      for (const auto& e : sfs::recursive_directory_iterator(j.root)) {
        ASSERT_EQ(::chown(e.path().c_str(), kNobody, kNobody), 0) << e.path();
      }
    }
    const auto before = snapshot(j.root);
    const auto others = j.others();
    const sfs::path out = j.tmp.path / "child.out";
    test_support::ScopedEnv env("VP_JOURNAL_DIR", j.root.string());
    env.set("VP_EVENT_LOG_CHILD", "1");
    ChildProcess child;
    child.set_output_file(out.string());
    ASSERT_TRUE(child.start(test_support::reach_as_program(),
                            {"reach_as", "/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                             self_executable_path(), "--gtest_filter=TraceEventLogChild.*"}));
    const auto code = child.wait_for(120s);
    ASSERT_TRUE(code.has_value());
    const std::string said = get(out);
    const std::string answer = own_folders ? "OK" : "ERROR";
    EXPECT_NE(said.find("CLEAR_EVENT_LOG=[" + answer + "]"), std::string::npos) << said.substr(0, 2000);
    EXPECT_NE(said.find("SCRIPT=[" + answer + "]"), std::string::npos) << said.substr(0, 2000);
    EXPECT_EQ(snapshot(j.root), own_folders ? others : before);
  }
}

// Runs only as the child of the test above.
TEST(TraceEventLogChild, AnswerAsThisUser) {
  const char* child = ::getenv("VP_EVENT_LOG_CHILD");
  if (!child || std::string(child) != "1") GTEST_SKIP() << "runs only as the unprivileged child of TraceEventLog";
  VP_REQUIRE_PURGODLL();
  std::cout << "CLEAR_EVENT_LOG=[" << PurgoDll::get().call("CLEAR_EVENT_LOG", {}) << "]" << std::endl;
  // Through the interpreter: nothing left to clear is still a clear log.
  size_t reports = 0;
  std::cout << "SCRIPT=[" << testing::run_rundll_script("", "RUNDLL CLEAR_EVENT_LOG\n", &reports) << "]" << std::endl;
}

}  // namespace
}  // namespace vp
