// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>

#include "common/key_tables.h"
#include "common/string_table.h"
#include "common/texts.h"

namespace vp {
namespace {

// Clears the global table before and after each test, so each test starts from the defaults and
// leaves no loaded texts behind.
class TextsTest : public ::testing::Test {
 protected:
  void SetUp() override { string_table().clear(); }
  void TearDown() override { string_table().clear(); }
};

// Silent and numbered texts default to their text marked with one '*', general texts with "**".
TEST_F(TextsTest, DefaultsWhenTableEmpty) {
  EXPECT_EQ(silent_text("GENERIC_BTN_OK"), "*OK");
  EXPECT_EQ(silent_text("EXEC_DONE"), "*Done.");
  EXPECT_EQ(silent_text("LOG_USER_ABORT"), "*Erasing terminated due to user abort.");
  EXPECT_EQ(general_text("ButtonOK"), "**OK");
  EXPECT_EQ(interp_error_text(-1), "*Cannot open file");
  EXPECT_EQ(interp_error_text(45), "*Error loading external component.");
  EXPECT_EQ(wipe_error_text(7), "*Cannot write to file ");
  EXPECT_EQ(wipe_error_text(16), "*Cannot read volume");
}

TEST_F(TextsTest, LoadedTextOverridesDefault) {
  // Interpreter errors are stored as SILENT._ERRORS_n and wipe errors as SILENT.E_ERRORS_n;
  // lower-case names fold when added.
  ASSERT_TRUE(string_table().add("SILENT.EXEC_DONE", "Fertig."));
  ASSERT_TRUE(string_table().add("silent._errors_-1", "Datei nicht lesbar"));
  ASSERT_TRUE(string_table().add("SILENT.E_ERRORS_15", "Fehler beim Vergleich"));
  ASSERT_TRUE(string_table().add("GENERAL.BUTTONNO", "Nein"));
  EXPECT_EQ(silent_text("EXEC_DONE"), "Fertig.");
  EXPECT_EQ(interp_error_text(-1), "Datei nicht lesbar");
  EXPECT_EQ(wipe_error_text(15), "Fehler beim Vergleich");
  EXPECT_EQ(general_text("ButtonNo"), "Nein");
  // The plain lookup takes any section and key, so a name with no loaded value falls back to its
  // default.
  EXPECT_EQ(lookup("Silent", "exec_done", "x"), "Fertig.");
  EXPECT_EQ(lookup("Blankora", "APPTITLE", "Velmar Purgo 2006 Diskora"), "Velmar Purgo 2006 Diskora");
}

// Keys are checked exactly, case included, against the compiled lists before the table is read.
// The numbered texts accept -1 to 45 for interpreter errors and -1 to 16 for wipe errors; values
// outside those ranges throw.
TEST_F(TextsTest, UnknownKeyIsLoud) {
  EXPECT_THROW(silent_text("EXEC_DONNE"), UnknownTextKey);
  EXPECT_THROW(silent_text("exec_done"), UnknownTextKey);  // compiled keys are exact
  EXPECT_THROW(general_text("ButtonMaybe"), UnknownTextKey);
  EXPECT_THROW(interp_error_text(-2), UnknownTextKey);
  EXPECT_THROW(interp_error_text(46), UnknownTextKey);
  EXPECT_THROW(wipe_error_text(-2), UnknownTextKey);
  EXPECT_THROW(wipe_error_text(17), UnknownTextKey);
  // Even a table that holds the key does not make an uncompiled key valid.
  string_table().add("SILENT.NOT_A_KEY", "x");
  EXPECT_THROW(silent_text("NOT_A_KEY"), UnknownTextKey);
}

// There are 243 unique keys, each with a default longer than one character. Every default except
// SOFTID_DONOTRESTARTMSG starts with '*', and none of those is just '*' followed by the key's
// name.
TEST(KeyTables, EverySilentKeyHasMarkedDefault) {
  auto keys = silent_keys();
  ASSERT_EQ(keys.size(), 243u);
  EXPECT_EQ(keys.front().key, "GENERIC_BTN_OK");
  EXPECT_EQ(keys.back().key, "AUTO_LBLTOCHANGEAUTO");
  std::set<std::string_view> seen;
  for (const KeyDefault& k : keys) {
    EXPECT_TRUE(seen.insert(k.key).second) << "duplicate " << k.key;
    ASSERT_GT(k.text.size(), 1u) << k.key;
    if (k.key == "SOFTID_DONOTRESTARTMSG") {
      EXPECT_NE(k.text[0], '*') << k.key;
    } else {
      EXPECT_EQ(k.text[0], '*') << k.key;
      EXPECT_NE(k.text.substr(1), k.key) << "default is only the key's name";
    }
  }
}

// There are 24 general defaults, each longer than "**" and starting with it. Every number in both
// numbered ranges yields a '*'-marked text.
TEST(KeyTables, GeneralAndNumberedDefaultsMarked) {
  ASSERT_EQ(general_keys().size(), 24u);
  for (const KeyDefault& k : general_keys()) {
    EXPECT_EQ(k.text.substr(0, 2), "**") << k.key;
    EXPECT_GT(k.text.size(), 2u) << k.key;
  }
  for (int n = kInterpErrorFirst; n <= kInterpErrorLast; ++n) {
    std::string t = interp_error_text(n);
    EXPECT_EQ(t[0], '*') << n;
    EXPECT_GT(t.size(), 1u) << n;
  }
  for (int n = kWipeErrorFirst; n <= kWipeErrorLast; ++n) {
    std::string t = wipe_error_text(n);
    EXPECT_EQ(t[0], '*') << n;
    EXPECT_GT(t.size(), 1u) << n;
  }
}

}  // namespace
}  // namespace vp
