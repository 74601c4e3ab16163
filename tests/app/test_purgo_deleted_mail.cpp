// SPDX-License-Identifier: GPL-3.0-or-later
// The deleted e-mail job on a loop image: silent runs the script purgo
// writes, the helper library compacts Thunderbird's local folders and the
// wipe engine erases the old files and indexes it hands back. Afterwards the
// raw image holds no byte of a deleted or trashed message, the kept ones are
// byte for byte as they were, and a profile Thunderbird holds, or a folder
// that is no mbox, stays whole and makes the run end as not done.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>

#include "../exec/silent_child.h"
#include "../fs/fs_volume_fixture.h"
#include "../fs/silent_run.h"
#include "../helperlib/local_mail_fixture.h"
#include "app/job_script.h"

namespace vp::purgo {
namespace {

namespace sfs = std::filesystem;

// Builds one mbox message: a "From - " separator, X-Mozilla-Status with the given flags, headers,
// a blank line, the body, and a trailing blank line. The tests use 0009 and 0008 for messages that
// must go and 0001 for kept ones.
std::string message(const std::string& subject, const std::string& status, const std::string& body) {
  return "From - Mon Dec 14 07:00:00 2026\nX-Mozilla-Status: " + status +
         "\nX-Mozilla-Status2: 00000000\nFrom: a@example.org\nSubject: " + subject + "\n\n" + body + "\n\n";
}

// Pads i to four digits: numbered("BODY-KEPT-", 7) gives "BODY-KEPT-0007". Since every marker then
// has the same length, none is a prefix of another, so a raw search for one cannot match a
// different one.
std::string numbered(const std::string& marker, int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", i);
  return marker + buf;
}

// Skips when silent is not built, or when no ext4 loop image can be made; in that case create
// returns a non-empty reason.
TEST(PurgoDeletedMail, RawImageHoldsNoDeletedMessage) {
  if (!sfs::exists(fstest::silent_program())) GTEST_SKIP() << fstest::silent_program() << " is not built";
  fstest::LoopVolume vol(fstest::FsType::kExt4);
  const std::string why = vol.create(64);
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;
  const std::string root = vol / "home/.thunderbird";
  const std::string local = root + "/ab.default-release/Mail/Local Folders";
  const std::string held = root + "/cd.work/Mail/Local Folders";
  fstest::put(root + "/profiles.ini",
              "[Profile0]\nName=default-release\nIsRelative=1\nPath=ab.default-release\nDefault=1\n\n"
              "[Profile1]\nName=work\nIsRelative=1\nPath=cd.work\n");
  std::string inbox, kept, trash, sub, sub_kept;
  // Indices 0, 3, …, 297 are the 100 flagged messages; the other 200 are kept. kept collects
  // exactly the bytes the compacted Inbox must hold afterwards.
  for (int i = 0; i < 300; ++i) {
    const bool gone = i % 3 == 0;
    const std::string m = message(numbered(gone ? "MARKER-GONE-" : "MARKER-KEPT-", i), gone ? "0009" : "0001",
                                  std::string(600, gone ? 'g' : 'k') + numbered(gone ? "BODY-GONE-" : "BODY-KEPT-", i));
    inbox += m;
    if (!gone) kept += m;
  }
  // The Trash messages carry the kept flag, yet the Trash file must end empty.
  for (int i = 0; i < 40; ++i) trash += message(numbered("MARKER-TRASH-", i), "0001", "in the trash");
  sub_kept = message("subfolder kept", "0001", "SUB-KEPT");
  sub = sub_kept + message("subfolder gone", "0008", "SUB-GONE-MESSAGE");
  // The offline copies of an IMAP account: a message deleted on the server
  // stays flagged in the copy; the Trash's copy is emptied like a local one.
  const std::string imap = root + "/ab.default-release/ImapMail/imap.example.org";
  const std::string imap_kept = message("imap kept", "0001", "IMAP-KEPT-MESSAGE");
  fstest::put(imap + "/INBOX", imap_kept + message("imap gone", "0009", "IMAP-GONE-MESSAGE"));
  fstest::put(imap + "/INBOX.msf", "(IMAP-INDEX)");
  fstest::put(imap + "/Trash", message("imap trash", "0001", "IMAP-TRASH-MESSAGE"));
  const std::string held_inbox = message("held", "0009", "HELD-DELETED-STAYS");
  const std::string odd = "this is no mbox: ODD-FILE-STAYS\n";
  fstest::put(local + "/Inbox", inbox);
  // These indexes contain marker text of the deleted messages, so they must be removed rather than
  // left behind.
  fstest::put(local + "/Inbox.msf", "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n(INDEX-NAMES-MARKER-GONE-)");
  fstest::put(local + "/Trash", trash);
  fstest::put(local + "/Trash.msf", "(INDEX-NAMES-MARKER-TRASH-)");
  fstest::put(local + "/Archive.sbd/2026", sub);
  fstest::put(local + "/Archive.sbd/2026.msf", "(index)");
  // Nothing to drop in Sent: the folder and its index stay as they are.
  std::string sent;
  for (int i = 0; i < 5; ++i) sent += message(numbered("MARKER-SENT-", i), "0001", "SENT-KEPT");
  const std::string sent_index = "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n(INDEX-NAMES-MARKER-SENT-)";
  fstest::put(local + "/Sent", sent);
  fstest::put(local + "/Sent.msf", sent_index);
  fstest::put(local + "/Odd", odd);
  fstest::put(local + "/Odd.msf", "(index)");
  fstest::put(held + "/Inbox", held_inbox);
  // A lock link naming this test's own live process marks cd.work as in use. Its Inbox, with a
  // flagged message, must stay untouched.
  sfs::create_symlink("127.0.0.1:+" + std::to_string(::getpid()), root + "/cd.work/lock");
  vol.unmount();
  // Checked on the unmounted raw image first. Without this, the absence of the markers afterwards
  // would prove nothing.
  ASSERT_GT(fstest::raw_find(vol.raw(), "BODY-GONE-"), -1) << "the deleted messages are on the image";
  ASSERT_EQ(vol.mount(), "");

  // The job, the settings store and the output file all sit beside the mount point, outside the
  // volume, so they add nothing to the image.
  const std::string job = vol.mount_point() + "/../Mail0001.wjb";
  JobOptions op;
  op.show_confirmations = false;
  op.show_errors = false;
  fstest::put(job, mail_script(job, "", MailChoices{MailClient::thunderbird, root, true}, op));
  test_support::ChildOptions o;
  o.program = fstest::silent_program();
  o.argv = {"silent", job};
  o.env = {"VP_REGISTRY_DIR=" + vol.mount_point() + "/../registry"};
  o.output_file = vol.mount_point() + "/../out.txt";
  const auto r = test_support::run_child(o);
  ASSERT_TRUE(r.code.has_value()) << r.output;
  // A non-zero exit is expected, because the held profile and the Odd folder are skipped.
  EXPECT_NE(*r.code, 0) << "the held profile and the odd folder were not done: " << r.output;
  EXPECT_EQ(fstest::slurp(local + "/Inbox"), kept) << "the kept messages stay byte for byte";
  EXPECT_EQ(fstest::slurp(local + "/Trash"), "");
  EXPECT_EQ(fstest::slurp(local + "/Archive.sbd/2026"), sub_kept);
  EXPECT_EQ(fstest::slurp(local + "/Sent"), sent) << "a folder with nothing to drop is not rewritten";
  EXPECT_EQ(fstest::slurp(local + "/Sent.msf"), sent_index) << "nor is its index dropped";
  EXPECT_EQ(fstest::slurp(local + "/Odd"), odd);
  EXPECT_TRUE(sfs::exists(local + "/Odd.msf"));
  EXPECT_EQ(fstest::slurp(held + "/Inbox"), held_inbox) << "Thunderbird holds that profile";
  EXPECT_EQ(fstest::slurp(imap + "/INBOX"), imap_kept);
  EXPECT_EQ(fstest::slurp(imap + "/Trash"), "");
  EXPECT_FALSE(sfs::exists(imap + "/INBOX.msf"));
  for (const char* index : {"/Inbox.msf", "/Trash.msf", "/Archive.sbd/2026.msf"})
    EXPECT_FALSE(sfs::exists(local + index)) << index << " names deleted messages; Thunderbird builds it anew";
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : sfs::directory_iterator(local)) ++files;
  // Exactly seven entries remain, so any temporary or backup file the compaction made would fail
  // the count.
  EXPECT_EQ(files, 7u) << "Inbox, Trash, Sent, Sent.msf, Odd, Odd.msf, Archive.sbd: no backup or working file is left";

  vol.unmount();
  const std::string raw = vol.raw();
  for (const char* gone :
       {"MARKER-GONE-", "BODY-GONE-", "MARKER-TRASH-", "SUB-GONE-MESSAGE", "IMAP-GONE-MESSAGE", "IMAP-TRASH-MESSAGE"})
    EXPECT_EQ(fstest::raw_find(raw, gone), -1) << gone << " is still on the image";
  // Samples every 37th index starting at 1: 1, 38, 75, 112, … 297. The multiples of 3 (75 and 297)
  // are skipped as deleted, which leaves seven kept bodies to find.
  for (int i = 1; i < 300; i += 37) {
    if (i % 3 != 0) {
      EXPECT_TRUE(fstest::raw_contains(raw, numbered("BODY-KEPT-", i))) << i;
    }
  }
  EXPECT_TRUE(fstest::raw_contains(raw, "HELD-DELETED-STAYS"));
  EXPECT_TRUE(fstest::raw_contains(raw, "IMAP-KEPT-MESSAGE"));
  std::printf("[ mail ] deleted and trashed messages gone from the raw image; %zu bytes of kept messages unchanged;"
              " the held profile and the odd folder left whole (exit %d)\n",
              kept.size(), *r.code);
}

// The words of the fixture's markers (`tag` and what follows it) in `bytes`.
std::set<std::string> markers_in(const std::string& bytes, const std::string& tag) {
  // Matches the tag followed by uppercase letters, digits and hyphens, so a whole marker such as
  // "QZ7-GONE-0003" is captured. The set drops repeats.
  std::set<std::string> out;
  const std::regex word(tag + "[A-Z0-9-]+");
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), word); it != std::sregex_iterator(); ++it)
    out.insert(it->str());
  return out;
}

// Any export name not starting with EVOLUTION or KMAIL is treated as Claws Mail.
MailClient client_of(const std::string& export_name) {
  if (export_name.starts_with("EVOLUTION")) return MailClient::evolution;
  if (export_name.starts_with("KMAIL")) return MailClient::kmail;
  return MailClient::claws;
}

// A store case together with whether its mail program is kept running during the job.
struct LocalMailRun {
  testing::LocalMailCase store;
  bool held;
};

// Lets gtest print a run as its store name (plus " held") instead of raw bytes.
void PrintTo(const LocalMailRun& r, std::ostream* os) { *os << r.store.name << (r.held ? " held" : ""); }

// One unheld run per store case, plus one held run of the last case.
std::vector<LocalMailRun> local_mail_runs() {
  std::vector<LocalMailRun> out;
  for (const testing::LocalMailCase& c : testing::local_mail_cases("QZ7-")) out.push_back({c, false});
  out.push_back({testing::local_mail_cases("QZ7-").back(), true});
  return out;
}

// The job purgo writes for Evolution, KMail or Claws Mail, run by silent on
// an ext4 image with the Trash emptied: the files of deleted and trashed
// messages are erased, an mbox folder is compacted, kept messages stay
// byte for byte, and the raw image holds no marker of what went. While the
// program runs, the store stays whole and the run ends as not done.
class PurgoLocalMail : public ::testing::TestWithParam<LocalMailRun> {};

TEST_P(PurgoLocalMail, RawImageHoldsNoDeletedMessage) {
  if (!sfs::exists(fstest::silent_program())) GTEST_SKIP() << fstest::silent_program() << " is not built";
  const LocalMailRun& run = GetParam();
  const std::string tag = "QZ7-";
  fstest::LoopVolume vol(fstest::FsType::kExt4);
  const std::string why = vol.create(32);
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;
  const std::string root = vol / ("home/" + run.store.root);
  std::set<std::string> gone, kept;
  for (const auto& f : run.store.files) {
    fstest::put(root + "/" + f.rel, f.bytes);
    // mail_after gives the file's expected bytes, or no value when the file must be erased. A held
    // store is expected to stay exactly as written.
    const std::optional<std::string> after = run.held ? f.bytes : testing::mail_after(f, true);
    for (const std::string& m : markers_in(after ? *after : std::string(), tag)) kept.insert(m);
    for (const std::string& m : markers_in(f.bytes, tag)) gone.insert(m);
  }
  // A marker that survives in any file counts as kept, so gone ends up holding only markers that
  // must vanish from the whole image.
  for (const std::string& m : kept) gone.erase(m);
  // An unheld store must have something to delete; a held store must have nothing in gone.
  ASSERT_EQ(gone.empty(), run.held) << "a store with deleted messages in it, all kept while held";
  vol.unmount();
  for (const std::string& m : gone) ASSERT_GT(fstest::raw_find(vol.raw(), m), -1) << m << " is on the image before";
  ASSERT_EQ(vol.mount(), "");

  const std::string job = vol.mount_point() + "/../Mail0002.wjb";
  JobOptions op;
  op.show_confirmations = false;
  op.show_errors = false;
  fstest::put(job, mail_script(job, "", MailChoices{client_of(run.store.export_name), root, true}, op));
  test_support::ChildOptions o;
  o.program = fstest::silent_program();
  o.argv = {"silent", job};
  o.env = {"VP_REGISTRY_DIR=" + vol.mount_point() + "/../registry"};
  o.output_file = vol.mount_point() + "/../out.txt";
  std::optional<testing::ProgramRunning> program;
  std::optional<test_support::MailProgramTurn> turn;
  // Either the store's program runs during the job, or a shared MailProgramTurn is held instead.
  // Both are released right after run_child, before any file is checked.
  if (run.held) program.emplace(run.store.program);
  else turn.emplace(test_support::MailProgramTurn::shared);
  const auto r = test_support::run_child(o);
  program.reset();
  turn.reset();
  ASSERT_TRUE(r.code.has_value()) << r.output;
  if (run.held) {
    EXPECT_NE(*r.code, 0) << "the store its program holds was not done: " << r.output;
  } else {
    EXPECT_EQ(*r.code, 0) << r.output;
  }
  std::set<std::string> expected_files, files;
  for (const auto& f : run.store.files) {
    const std::optional<std::string> after = run.held ? f.bytes : testing::mail_after(f, true);
    // A file whose expected state is "none" must no longer exist.
    if (!after) {
      EXPECT_FALSE(sfs::exists(root + "/" + f.rel)) << f.rel;
      continue;
    }
    expected_files.insert(f.rel);
    EXPECT_EQ(fstest::slurp(root + "/" + f.rel), *after) << f.rel << " byte for byte";
  }
  // Collects every regular file under root. Comparing this with the expected set catches both
  // leftover working files and files that went when they should not.
  for (const auto& e : sfs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files.insert(sfs::relative(e.path(), root).string());
  EXPECT_EQ(files, expected_files) << "no backup or working file is left, nothing else went";

  vol.unmount();
  const std::string raw = vol.raw();
  for (const std::string& m : gone) EXPECT_EQ(fstest::raw_find(raw, m), -1) << m << " is still on the image";
  for (const std::string& m : kept) EXPECT_TRUE(fstest::raw_contains(raw, m)) << m;
  std::printf("[ mail ] %s: %zu markers of deleted messages gone from the raw image, %zu kept (exit %d)\n",
              run.store.name, gone.size(), kept.size(), *r.code);
}

// Test names are the store name, with "Held" appended for the held run.
INSTANTIATE_TEST_SUITE_P(Clients, PurgoLocalMail, ::testing::ValuesIn(local_mail_runs()),
                         [](const ::testing::TestParamInfo<LocalMailRun>& i) {
                           return std::string(i.param.store.name) + (i.param.held ? "Held" : "");
                         });

}  // namespace
}  // namespace vp::purgo
