// SPDX-License-Identifier: GPL-3.0-or-later
// The deleted messages of Evolution, KMail and Claws Mail through the
// helper library's exports: the answer names exactly the files of deleted
// (and, when asked, trashed) messages, an mbox folder is compacted with its
// kept messages byte for byte, nothing else changes; a running program, or
// Evolution's ".running" naming a live process, leaves the store whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>

#include "fs/silent_run.h"
#include "helperlib/local_mail_fixture.h"
#include "helperlib/purgodll_handle.h"
#include "support/temp_dir.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;
using testing::LocalMailCase;
using testing::local_mail_cases;

std::string call(const std::string& name, const std::vector<std::string>& params) {
  return testing::PurgoDll::get().call(name, params);
}

std::set<std::string> listed(const std::string& answer) {
  std::set<std::string> out;
  for (size_t at = 0; at < answer.size();) {
    const size_t end = answer.find('\0', at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "the last name has no zero byte: " << answer.substr(at);
      break;
    }
    out.insert(answer.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

void lay(const sfs::path& root, const LocalMailCase& c) {
  for (const auto& f : c.files) fstest::put((root / f.rel).string(), f.bytes);
}

struct StoreRun {
  LocalMailCase store;
  bool empty_trash;
};

std::vector<StoreRun> runs() {
  std::vector<StoreRun> out;
  for (const LocalMailCase& c : local_mail_cases())
    for (bool trash : {false, true}) out.push_back({c, trash});
  return out;
}

void PrintTo(const StoreRun& r, std::ostream* os) { *os << r.store.name << (r.empty_trash ? " with the Trash" : ""); }

class LocalDeletedMail : public ::testing::TestWithParam<StoreRun> {};

TEST_P(LocalDeletedMail, ListsExactlyTheDeletedMessages) {
  VP_REQUIRE_PURGODLL();
  const StoreRun& run = GetParam();
  test_support::TempDir tmp("vp-local-mail");
  const sfs::path root = tmp.path / run.store.root;
  lay(root, run.store);
  const test_support::MailProgramTurn turn(test_support::MailProgramTurn::shared);
  const std::set<std::string> answer =
      listed(call(run.store.export_name, {root.string(), run.empty_trash ? "1" : "0"}));
  std::set<std::string> expected;
  for (const auto& f : run.store.files) {
    const sfs::path p = root / f.rel;
    if (testing::mail_goes(f, run.empty_trash) && !f.mbox) expected.insert(p.string());
    // Files to be erased are only named: the script erases them.
    const std::optional<std::string> after = testing::mail_after(f, run.empty_trash);
    EXPECT_EQ(fstest::slurp(p.string()), after ? *after : f.bytes) << f.rel;
  }
  // A compacted mbox folder hands back its old file, which holds what went.
  for (const std::string& a : answer) {
    if (expected.count(a) > 0) continue;
    const auto mbox = std::find_if(run.store.files.begin(), run.store.files.end(), [&](const auto& f) {
      return f.mbox && a.rfind((root / f.rel).string() + ".", 0) == 0;
    });
    ASSERT_NE(mbox, run.store.files.end()) << "not asked to be erased: " << a;
    EXPECT_EQ(fstest::slurp(a), mbox->bytes) << "the old file, for the script to erase";
    expected.insert(a);
  }
  EXPECT_EQ(answer, expected);
}

INSTANTIATE_TEST_SUITE_P(Stores, LocalDeletedMail, ::testing::ValuesIn(runs()),
                         [](const ::testing::TestParamInfo<StoreRun>& i) {
                           return std::string(i.param.store.name) + (i.param.empty_trash ? "WithTrash" : "");
                         });

// The program runs: nothing is listed, nothing changes, and the run hears
// of the store as not erased.
TEST(LocalDeletedMailHeld, ARunningProgramLeavesTheStoreWhole) {
  VP_REQUIRE_PURGODLL();
  for (const LocalMailCase& c : local_mail_cases()) {
    SCOPED_TRACE(c.name);
    test_support::TempDir tmp("vp-local-mail-held");
    const sfs::path root = tmp.path / c.root;
    lay(root, c);
    {
      const testing::ProgramRunning program(c.program);
      EXPECT_EQ(call(c.export_name, {root.string(), "1"}), "");
    }
    for (const auto& f : c.files) EXPECT_EQ(fstest::slurp((root / f.rel).string()), f.bytes) << f.rel;
  }
}

TEST(LocalDeletedMailHeld, EvolutionsRunningFileNamesALiveProcess) {
  VP_REQUIRE_PURGODLL();
  const LocalMailCase c = local_mail_cases().front();
  test_support::TempDir tmp("vp-local-mail-running");
  const sfs::path root = tmp.path / c.root;
  lay(root, c);
  const sfs::path running = tmp.path / "evolution" / ".running";
  fstest::put(running.string(), std::to_string(::getpid()));
  EXPECT_EQ(call(c.export_name, {root.string(), "1"}), "");
  // A file left behind by an Evolution that crashed names no process.
  fstest::put(running.string(), "2147483000");
  const test_support::MailProgramTurn turn(test_support::MailProgramTurn::shared);
  EXPECT_NE(call(c.export_name, {root.string(), "1"}), "");
}

// The store's folder itself a link, or a folder inside it one: nothing
// behind a link is listed.
TEST(LocalDeletedMailLinks, NoLinkIsFollowed) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-local-mail-link");
  const LocalMailCase kmail = local_mail_cases()[2];
  const sfs::path elsewhere = tmp.path / "elsewhere";
  lay(elsewhere, kmail);
  sfs::create_directories(tmp.path / "store");
  sfs::create_directory_symlink(elsewhere / "inbox", tmp.path / "store" / "inbox");
  EXPECT_EQ(call("KMAIL_DELETED_MAIL", {(tmp.path / "store").string(), "1"}), "");
  sfs::create_directory_symlink(elsewhere, tmp.path / "linked");
  EXPECT_EQ(call("KMAIL_DELETED_MAIL", {(tmp.path / "linked").string(), "1"}), "");
  EXPECT_EQ(call("KMAIL_DELETED_MAIL", {"relative/local-mail", "1"}), "");
}

}  // namespace
}  // namespace vp
