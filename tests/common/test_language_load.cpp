// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "common/language_file.h"
#include "common/language_load.h"
#include "common/string_table.h"
#include "common/texts.h"
#include "platform/fs_handle.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;
using std::chrono::milliseconds;

// A reader that fails with the given errors, one per call, then hands out
// `bytes`; and a pause that only counts.
struct Script {
  Script(std::vector<int> e, std::string b) : errors(std::move(e)), bytes(std::move(b)) {}
  std::vector<int> errors;
  std::string bytes;
  int reads = 0;
  std::vector<milliseconds> pauses;

  // Each call uses up the next scripted error, and 0 once the list runs out. On 0 it hands back
  // the bytes; on any error it empties out. For errors {EIO, EACCES}, the first read returns EIO,
  // the second EACCES, and the third returns 0 with the bytes. The path and size arguments are
  // ignored. The lambda captures this, so the Script must outlive the load call.
  LanguageFileReader reader() {
    return [this](const std::string&, std::size_t, std::string& out) {
      const int e = reads < static_cast<int>(errors.size()) ? errors[static_cast<std::size_t>(reads)] : 0;
      ++reads;
      out = e == 0 ? bytes : std::string();
      return e;
    };
  }
  // Records each requested delay instead of sleeping, so the test checks how many pauses there
  // were and how long each was without waiting.
  LanguagePause pause() {
    return [this](milliseconds ms) { pauses.push_back(ms); };
  }
};

// Serialises a one-entry table in binary form so the loader has valid content to parse; the entry
// SILENT.ERASE_LOGOK is what the lookup in the real-file test expects.
std::string good_file() {
  LanguageTable t;
  t.entries = {{"SILENT.ERASE_LOGOK", "Erased OK"}};
  return write_language_binary(t);
}

// The default LanguageRetry allows at most five reads. The six-EIO case still stops at five
// attempts. ENOENT and ENOTDIR end at once as missing; EFBIG and bad content end at once as
// damaged.
TEST(LanguageLoad, RetriesOnlyAFileThatExistsButCannotBeRead) {
  using O = LanguageLoad::Outcome;
  struct Case {
    const char* what;
    std::vector<int> errors;
    std::string bytes;
    O outcome;
    int attempts;
  } cases[] = {
      {"read at once", {}, good_file(), O::loaded, 1},
      {"missing: built-in texts at once", {ENOENT}, "", O::missing, 1},
      {"a folder on the way is a file: missing", {ENOTDIR}, "", O::missing, 1},
      {"read on the third try", {EIO, EACCES}, good_file(), O::loaded, 3},
      {"never readable: five tries", {EIO, EIO, EIO, EIO, EIO, EIO}, good_file(), O::unreadable, 5},
      {"read on the fifth and last try", {EBUSY, EBUSY, EBUSY, EBUSY}, good_file(), O::loaded, 5},
      {"too large: damaged, no retry", {EFBIG}, "", O::damaged, 1},
      {"read but damaged: no retry", {}, "garbage", O::damaged, 1},
  };
  for (Case& c : cases) {
    Script s{c.errors, c.bytes};
    TValueList table;
    const LanguageLoad load = load_language_file("/x/language.lng", table, LanguageRetry{}, s.reader(), s.pause());
    EXPECT_EQ(load.outcome, c.outcome) << c.what;
    EXPECT_EQ(load.attempts, c.attempts) << c.what;
    // The reads the script counted must match the attempts the loader reports, so no read goes
    // unreported.
    EXPECT_EQ(s.reads, c.attempts) << c.what;
    // One pause of a second between tries, none after the last.
    EXPECT_EQ(s.pauses, std::vector<milliseconds>(static_cast<std::size_t>(c.attempts - 1), milliseconds(1000)))
        << c.what;
    // One entry is added only on a successful load; every other outcome leaves the table
    // untouched.
    EXPECT_EQ(table.size(), c.outcome == O::loaded ? 1u : 0u) << c.what;
    // A notice exists exactly when the load did not succeed.
    EXPECT_EQ(load.notice().empty(), c.outcome == O::loaded) << c.what;
  }
}

// The expected notice is the lead text, a blank and the path, with " (reason)" appended only when
// there is a reason. ENOENT gives the missing text and the path with no parentheses. Five EIOs are
// needed so every try fails and the outcome becomes unreadable.
TEST(LanguageLoad, NoticeNamesTheFileAndTheReason) {
  struct Case {
    std::vector<int> errors;
    std::string bytes;
    std::string lead_key;
    std::string reason;
  } cases[] = {
      {{ENOENT}, "", "LANG_MISSING", ""},
      {{EIO, EIO, EIO, EIO, EIO}, "", "LANG_UNREADABLE", fs::error_message(EIO)},
      {{EFBIG}, "", "LANG_DAMAGED", silent_text("LANG_ERR_TOOBIG")},
      {{}, "\x01\x00", "LANG_DAMAGED", silent_text("LANG_ERR_HEADER")},
      {{}, std::string("\x10\x00\x00\x00\xFF", 5), "LANG_DAMAGED", silent_text("LANG_ERR_TRUNCATED")},
  };
  for (Case& c : cases) {
    Script s{c.errors, c.bytes};
    TValueList table;
    const LanguageLoad load = load_language_file("/opt/vp/share/velmar-purgo/language.lng", table, LanguageRetry{},
                                                 s.reader(), s.pause());
    std::string expected = silent_text(c.lead_key) + " /opt/vp/share/velmar-purgo/language.lng";
    if (!c.reason.empty()) expected += " (" + c.reason + ")";
    EXPECT_EQ(load.notice(), expected);
  }
}

// Passing {} for the retry and the reader makes the loader use its defaults and read the real
// files in the temporary folder.
TEST(LanguageLoad, RealFilesMissingFolderDamagedAndGood) {
  test_support::TempDir dir{"vp-lang"};
  const sfs::path missing = dir.path / "language.lng";
  // create_directories makes language.lng itself a folder, so the path exists but fails with
  // EISDIR when read as a file.
  const sfs::path folder = dir.path / "folder" / "language.lng";
  sfs::create_directories(folder);
  const sfs::path damaged = dir.path / "damaged.lng";
  // The 12 bytes start with a size header the loader refuses as size_too_large, so the rest of the
  // content is never parsed.
  std::ofstream(damaged, std::ios::binary) << std::string("\xFF\xFF\xFF\x7F garbage", 12);
  const sfs::path good = dir.path / "good.lng";
  std::ofstream(good, std::ios::binary) << good_file();

  int pauses = 0;
  // One counter is shared across all four loads. After the folder's five tries it holds 4, and
  // staying at 4 shows the damaged and good loads pause nothing.
  auto count = [&pauses](milliseconds) { ++pauses; };
  TValueList table;
  EXPECT_EQ(load_language_file(missing, table, {}, {}, count).outcome, LanguageLoad::Outcome::missing);
  EXPECT_EQ(pauses, 0);
  // A folder where the file should be exists but cannot be read as a file.
  const LanguageLoad f = load_language_file(folder, table, {}, {}, count);
  EXPECT_EQ(f.outcome, LanguageLoad::Outcome::unreadable);
  EXPECT_EQ(f.error, EISDIR);
  EXPECT_EQ(pauses, 4);
  EXPECT_EQ(load_language_file(damaged, table, {}, {}, count).damage, LanguageFileError::size_too_large);
  EXPECT_EQ(load_language_file(good, table, {}, {}, count).outcome, LanguageLoad::Outcome::loaded);
  // lookup joins the section and key into SILENT.ERASE_LOGOK and returns the loaded value instead
  // of the default.
  EXPECT_EQ(table.lookup("SILENT", "ERASE_LOGOK", "*Erased OK"), "Erased OK");
  EXPECT_EQ(pauses, 4);
}

// Loads into the global string_table, which the text accessors read, and finally clears it so the
// accessors fall back to their '*'-marked defaults.
TEST(LanguageLoad, ShippedFileGivesUnmarkedTexts) {
  const std::string path = std::string(VP_SHARE_DIR) + "/language.lng";
  TValueList& table = string_table();
  const LanguageLoad load = load_language_file(path, table);
  // ASSERT stops here on failure so the text checks never run against an empty table; the notice
  // explains why the load failed.
  ASSERT_TRUE(load.loaded()) << load.notice();
  EXPECT_EQ(silent_text("ERASE_LOGOK"), "Erased OK");
  EXPECT_EQ(silent_text("GENERIC_KB"), "KB");
  EXPECT_EQ(silent_text("ERASE_LOGFILE"), "-> File ");
  EXPECT_EQ(general_text("ButtonOK"), "OK");
  EXPECT_EQ(interp_error_text(45), "Error loading external component.");
  EXPECT_EQ(wipe_error_text(7), "Cannot write to file ");
  // Line breaks of the source come out as the CR LF the programs' texts hold.
  EXPECT_NE(silent_text("CONFIRMATION_EXITCONFIRM").find("destroyed.\r\n\r\nAre you sure"), std::string::npos);
  // Clearing the global table leaves no loaded texts behind for later tests.
  table.clear();
  EXPECT_EQ(silent_text("ERASE_LOGOK"), "*Erased OK");
}

// The path is the share folder joined with language.lng; an unset share folder gives an empty
// string rather than a relative path.
TEST(LanguageLoad, ShippedFileLivesInTheSharedDataFolder) {
  SystemFolders f;
  f.share = "/opt/vp/share/velmar-purgo";
  EXPECT_EQ(language_file_path(f), "/opt/vp/share/velmar-purgo/language.lng");
  EXPECT_EQ(language_file_path(SystemFolders{}), "");
}

}  // namespace
}  // namespace vp
