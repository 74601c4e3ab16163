// SPDX-License-Identifier: GPL-3.0-or-later
// Thunderbird's local mail folders compacted as Thunderbird compacts them:
// the messages marked deleted (or all of a Trash being emptied) leave the
// mbox, the kept ones stay byte for byte. A held profile, a link on the way
// and a file that is no mbox stay whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "fs/silent_run.h"
#include "helperlib/local_mail_fixture.h"
#include "helperlib/purgodll_handle.h"
#include "helperlib/traces/mozilla_mail.h"
#include "support/temp_dir.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;
using helper::MboxDialect;
using helper::MboxDrop;
using helper::StoreOutcome;

// A message as Thunderbird stores it in a local folder.
std::string message(const std::string& subject, const std::string& status, const std::string& body,
                    const std::string& eol = "\n") {
  // Each message starts with a "From - " separator line and a four-digit X-Mozilla-Status header,
  // and ends with its body and a blank line. eol is used for every line ending, so the CRLF case
  // is \r\n throughout.
  return "From - Mon Dec 14 07:00:00 2026" + eol + "X-Mozilla-Status: " + status + eol +
         "X-Mozilla-Status2: 00000000" + eol + "From: a@example.org" + eol + "Subject: " + subject + eol + eol +
         body + eol + eol;
}

// A single compact_mbox input with its expected outcome. drop chooses between dropping only the
// flagged messages and dropping all of them.
struct MboxCase {
  const char* name;
  std::string mbox;
  MboxDrop drop;
  StoreOutcome outcome;
  std::string kept;  // on kDone
  // The number of messages taken out; it is checked only on kDone.
  int64_t removed;
  MboxDialect dialect = MboxDialect::kMozilla;
};

std::vector<MboxCase> mbox_cases() {
  // The status is read as hex: 0009 has bit 0x0008 set, so "gone" is dropped under kExpunged.
  // 0001, and 0005 below, lack that bit and stay.
  const std::string keep = message("kept", "0001", "hello");
  const std::string gone = message("gone", "0009", "secret");
  // ">From here on" is an escaped body line, not a separator, so this stays one message.
  const std::string escaped = message("quoted", "0000", "line\n>From here on\nmore");
  // A message with no X-Mozilla-Status header is kept.
  const std::string unseen = "From - x\nSubject: new\n\nno status yet\n\n";
  const std::string crlf = message("crlf", "0008", "dos", "\r\n");
  // Evolution: "X-Evolution: <uid>-<flags>", deleted is 0x0002; the
  // Mozilla header means nothing to it.
  const std::string evo_kept = testing::evolution_mbox_message("evo kept", "0010");
  // The flags 0012 give the header "X-Evolution: 00000012-0012", and 0x0012 has the deleted bit
  // 0x0002. evo_kept's 0010 does not.
  const std::string evo_gone = testing::evolution_mbox_message("evo gone", "0012");
  // In EvolutionDeletedGo, the Mozilla-flagged "gone" stays because the Evolution dialect ignores
  // that header. A header without "-<flags>" (EvolutionWithoutUid) or a non-hex status makes the
  // whole file kCorrupt, even under kAll. A last message lacking its line end is still dropped.
  return {
      {"EvolutionDeletedGo", evo_kept + evo_gone + gone, MboxDrop::kExpunged, StoreOutcome::kDone, evo_kept + gone, 1,
       MboxDialect::kEvolution},
      {"EvolutionWithoutUid", evo_kept + "From - e\nX-Evolution: 0012\n\nx\n", MboxDrop::kExpunged,
       StoreOutcome::kCorrupt, "", 0, MboxDialect::kEvolution},
      {"MozillaIgnoresEvolutionFlags", evo_gone + keep, MboxDrop::kExpunged, StoreOutcome::kDone, evo_gone + keep, 0},
      {"ExpungedGo", keep + gone + keep, MboxDrop::kExpunged, StoreOutcome::kDone, keep + keep, 1},
      {"OtherFlagsStay", message("r", "0005", "read") + gone, MboxDrop::kExpunged, StoreOutcome::kDone,
       message("r", "0005", "read"), 1},
      {"EscapedFromIsNoMessage", escaped + gone, MboxDrop::kExpunged, StoreOutcome::kDone, escaped, 1},
      {"WithoutStatusKept", unseen + gone, MboxDrop::kExpunged, StoreOutcome::kDone, unseen, 1},
      {"CrLfLines", keep + crlf, MboxDrop::kExpunged, StoreOutcome::kDone, keep, 1},
      {"LastWithoutLineEnd", keep + "From - y\nX-Mozilla-Status: 0008\n\nend", MboxDrop::kExpunged,
       StoreOutcome::kDone, keep, 1},
      {"TrashAllGo", keep + gone, MboxDrop::kAll, StoreOutcome::kDone, "", 2},
      {"EmptyFolder", "", MboxDrop::kExpunged, StoreOutcome::kDone, "", 0},
      {"NotAnMbox", "PK\x03\x04 some archive", MboxDrop::kExpunged, StoreOutcome::kCorrupt, "", 0},
      {"StatusNoNumber", keep + "From - z\nX-Mozilla-Status: zz\n\nx\n", MboxDrop::kAll, StoreOutcome::kCorrupt,
       "", 0},
  };
}

class MboxCompaction : public ::testing::TestWithParam<MboxCase> {};

TEST_P(MboxCompaction, KeepsExactlyTheKeptMessages) {
  const MboxCase& c = GetParam();
  std::string bytes = c.mbox;
  // Starts at -1, so a kDone path that never sets it fails the count check.
  int64_t removed = -1;
  EXPECT_EQ(helper::compact_mbox(bytes, c.drop, removed, c.dialect), c.outcome);
  if (c.outcome == StoreOutcome::kDone) {
    EXPECT_EQ(bytes, c.kept);
    EXPECT_EQ(removed, c.removed);
  } else {
    // On kCorrupt no partial compaction may remain in the buffer.
    EXPECT_EQ(bytes, c.mbox) << "a file that is no mbox stays as it was";
  }
}

// Test names come from MboxCase::name, which keeps them to letters and digits as gtest needs.
INSTANTIATE_TEST_SUITE_P(Cases, MboxCompaction, ::testing::ValuesIn(mbox_cases()),
                         [](const ::testing::TestParamInfo<MboxCase>& i) { return std::string(i.param.name); });

std::string call(const std::string& name, const std::vector<std::string>& params) {
  return testing::PurgoDll::get().call(name, params);
}

TEST(MailCompactExport, HeldProfileAndBadFileStayWhole) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-mail-compact");
  const sfs::path prof = tmp.path / "ab.default-release";
  const sfs::path local = prof / "Mail" / "Local Folders";
  sfs::create_directories(local);
  // Holds one kept (0001) and one deleted (0009) message, so a compaction would change the file;
  // each check below proves it did not.
  const std::string inbox = message("kept", "0001", "hi") + message("gone", "0009", "bye");
  fstest::put((local / "Inbox").string(), inbox);
  fstest::put((local / "Odd").string(), "not a mail folder\n");

  // The lock link's text carries this test process's own pid, so the lock names a live process and
  // the export must answer LOCKED without touching Inbox.
  sfs::create_symlink("127.0.0.1:+" + std::to_string(::getpid()), prof / "lock");
  EXPECT_EQ(call("THUNDERBIRD_MAIL_COMPACT", {prof.string(), "Mail/Local Folders/Inbox", "0"}), "LOCKED");
  EXPECT_EQ(fstest::slurp((local / "Inbox").string()), inbox);
  // The lock goes before the later calls, so they get past the lock check to the folder itself.
  sfs::remove(prof / "lock");

  // "Odd" fails mbox parsing and is reported CORRUPT, with its bytes untouched.
  EXPECT_EQ(call("THUNDERBIRD_MAIL_COMPACT", {prof.string(), "Mail/Local Folders/Odd", "0"}), "CORRUPT");
  EXPECT_EQ(fstest::slurp((local / "Odd").string()), "not a mail folder\n");

  // A link on the way to the folder is not followed.
  sfs::create_directory_symlink(local, prof / "Linked");
  // The relative path passes through prof/Linked, a directory symlink, so the export refuses with
  // LINK instead of reaching Inbox.
  EXPECT_EQ(call("THUNDERBIRD_MAIL_COMPACT", {prof.string(), "Linked/Inbox", "0"}), "LINK");
  EXPECT_EQ(fstest::slurp((local / "Inbox").string()), inbox);

  // The preview counts and changes nothing.
  EXPECT_EQ(call("THUNDERBIRD_MAIL_COMPACT_PREVIEW", {prof.string(), "Mail/Local Folders/Inbox", "0"}),
            (local / "Inbox").string());
  // The preview answered with the folder's full path; the file is still the original two messages.
  EXPECT_EQ(fstest::slurp((local / "Inbox").string()), inbox);
}

}  // namespace
}  // namespace vp
