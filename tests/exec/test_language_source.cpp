// SPDX-License-Identifier: GPL-3.0-or-later
// The English language file's source (data/language/english.txt) against the
// programs' compiled text tables: every key has an English text, no text
// carries the "*" mark of an untranslated default, and the built
// language.lng holds exactly the source.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/purgo_texts.h"
#include "app/ui/main_texts.h"
#include "app/ui/options_texts.h"
#include "app/ui/permissions_texts.h"
#include "app/ui/method_texts.h"
#include "app/ui/good_texts.h"
#include "common/key_tables.h"
#include "common/language_file.h"
#include "common/language_text.h"
#include "common/search_texts.h"
#include "common/string_table.h"
#include "dialogs/dialog_texts.h"
#include "diskwiper/disk_texts.h"
#include "exec/locked_texts.h"
#include "exec/status_texts.h"
#include "exec/run_texts.h"
#include "exec/startup_texts.h"
#include "helperlib/helper_texts.h"
#include "exec/window_texts.h"
#include "guard/guard_texts.h"
#include "guard/ui/wizard_texts.h"
#include "wipe/storage_notice.h"
#include "wipe/wipe_texts.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;

// Reads the whole file in binary mode, so CR bytes reach the checks unchanged; a missing or
// unreadable file gives an empty string, which is why callers assert that the text is not empty.
std::string slurp(const sfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The untranslated mark is a leading "*" ("**" in General); a text whose
// first line is a rule of asterisks (the disk wiper's report banner) is
// not marked.
bool carries_mark(const std::string& t) {
  // Leading blanks and line breaks are skipped before looking for the mark, so a text that is only
  // blanks or line breaks counts as unmarked.
  const std::size_t first = t.find_first_not_of(" \r\n");
  if (first == std::string::npos || t[first] != '*') return false;
  // Only the first non-blank line decides: it runs from the first kept character up to the next CR
  // or LF, or to the end of the text when there is none.
  const std::size_t end = t.find_first_of("\r\n", first);
  const std::string line = t.substr(first, end == std::string::npos ? std::string::npos : end - first);
  // A banner is at least 10 characters of nothing but asterisks and blanks: "**********" is not
  // marked, while "**Error" and a short "*****" both are.
  return !(line.size() >= 10 && line.find_first_not_of("* ") == std::string::npos);
}

// Full name (upper case, as the table stores it) -> compiled default.
std::map<std::string, std::string> compiled_texts() {
  // Names are "Section.key" upper-cased, so two tables that differ only in the case of a key still
  // collide.
  std::map<std::string, std::string> all;
  auto add = [&all](std::string_view section, std::string_view key, std::string_view text) {
    // emplace keeps the first text when a name repeats; the non-fatal EXPECT reports each extra
    // table holding the name and lets the build of the map go on.
    const bool fresh = all.emplace(upper_ascii(std::string(section) + "." + std::string(key)), text).second;
    EXPECT_TRUE(fresh) << "two compiled tables hold " << section << "." << key;
  };
  for (const KeyDefault& k : general_keys()) add("General", k.key, k.text);
  // Many tables share the SILENT section, so their keys must differ across all of them, not just
  // within one table.
  for (const KeyDefault& k : silent_keys()) add("SILENT", k.key, k.text);
  for (const KeyDefault& k : extra_silent_keys()) add("SILENT", k.key, k.text);
  for (const KeyDefault& k : language_keys()) add("SILENT", k.key, k.text);
  for (const KeyDefault& k : run_text_keys()) add("SILENT", k.key, k.text);
  for (const KeyDefault& k : locked_text_keys()) add("SILENT", k.key, k.text);
  for (const KeyDefault& k : status_text_keys()) add("SILENT", k.key, k.text);
  for (const KeyDefault& k : startup_text_keys()) add("SILENT", k.key, k.text);
  for (const KeyDefault& k : window_text_keys()) add("SILENT", k.key, k.text);
  for (const KeyDefault& k : wipe_text_keys()) add("SILENT", k.key, k.text);
  for (const KeyDefault& k : search_text_keys()) add("SILENT", k.key, k.text);
  for (const KeyDefault& k : storage_text_keys()) add("SILENT", k.key, k.text);
  for (const KeyDefault& k : helper::helper_text_keys()) add(helper::kHelperSection, k.key, k.text);
  for (const KeyDefault& k : purgo::purgo_text_keys()) add(purgo::kPurgoSection, k.key, k.text);
  for (const KeyDefault& k : purgo::message_text_keys()) add(purgo::kMessagesSection, k.key, k.text);
  for (const KeyDefault& k : purgo::right_text_keys()) add(purgo::kRightsSection, k.key, k.text);
  for (const KeyDefault& k : purgo::main_text_keys()) add(purgo::kMainSection, k.key, k.text);
  for (const KeyDefault& k : purgo::options_text_keys()) add(purgo::kOptionsSection, k.key, k.text);
  for (const KeyDefault& k : purgo::configurations_text_keys()) add(purgo::kConfigurationsSection, k.key, k.text);
  for (const KeyDefault& k : purgo::security_text_keys()) add(purgo::kSecurityLevelSection, k.key, k.text);
  for (const KeyDefault& k : purgo::new_method_text_keys()) add(purgo::kNewMethodSection, k.key, k.text);
  for (const KeyDefault& k : purgo::good_text_keys()) add(purgo::kEraseForGoodSection, k.key, k.text);
  for (const KeyDefault& k : purgo::search_files_text_keys()) add(purgo::kSearchFilesSection, k.key, k.text);
  for (const KeyDefault& k : purgo::deleted_email_text_keys()) add(purgo::kDeletedEmailSection, k.key, k.text);
  for (const KeyDefault& k : purgo::schedule_window_text_keys()) add(purgo::kSchedulesSection, k.key, k.text);
  for (const KeyDefault& k : guard::guard_text_keys()) add(guard::kGuardSection, k.key, k.text);
  for (const KeyDefault& k : dialogs::dialog_text_keys()) add("SILENT", k.key, k.text);
  for (const KeyDefault& k : guard::wizard_text_keys()) add(guard::kGuardSection, k.key, k.text);
  for (const KeyDefault& k : disk::blankora_text_keys()) add("Blankora", k.key, k.text);
  for (const KeyDefault& k : disk::report_text_keys()) add("report", k.key, k.text);
  for (const KeyDefault& k : disk::disk_view_text_keys()) add("diskView", k.key, k.text);
  // Interpreter error numbers from kInterpErrorFirst to kInterpErrorLast become keys
  // "_ERRORS_<n>", and each text is read at offset n minus the first number: the first number
  // reads element 0, the next one element 1.
  for (int n = kInterpErrorFirst; n <= kInterpErrorLast; ++n)
    add("SILENT", "_ERRORS_" + std::to_string(n), interp_error_defaults()[static_cast<std::size_t>(n - kInterpErrorFirst)]);
  // Wipe error numbers get the same treatment under the prefix "E_ERRORS_", read from their own
  // defaults array.
  for (int n = kWipeErrorFirst; n <= kWipeErrorLast; ++n)
    add("SILENT", "E_ERRORS_" + std::to_string(n), wipe_error_defaults()[static_cast<std::size_t>(n - kWipeErrorFirst)]);
  return all;
}

// The fixture loads english.txt afresh for each test, so each test sees the source file as it is
// on disk.
class EnglishSource : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string text = slurp(sfs::path(VP_SOURCE_DIR) / "data" / "language" / "english.txt");
    ASSERT_FALSE(text.empty());
    TextFormReport report;
    // On failure, the message gives the names rejected as repeats and the count of texts left open
    // by the loader.
    ASSERT_TRUE(load_language_text(text, source_, &report))
        << "repeated: " << source_.rejected() << " open: " << report.unterminated;
  }
  // The loaded entries, in file order; later tests compare this order and size with the built file
  // and the German source.
  TValueList source_;
};

TEST_F(EnglishSource, EveryCompiledKeyHasAnEnglishTextAndNoOtherKeyIsThere) {
  const auto compiled = compiled_texts();
  std::set<std::string> in_source;
  // Names from the source are collected into a set, so each compiled name can be looked up in both
  // directions.
  for (const TValue& v : source_.values()) in_source.insert(v.name);
  for (const auto& [name, text] : compiled)
    EXPECT_EQ(in_source.count(name), 1u) << name << " has no English text in data/language/english.txt";
  // A key there that no program looks up is a typo or a leftover.
  for (const std::string& name : in_source)
    EXPECT_EQ(compiled.count(name), 1u) << name << " in data/language/english.txt is no compiled key";
}

TEST_F(EnglishSource, NoTextIsMarkedOrEmptyAndTrailingBlanksStay) {
  const auto compiled = compiled_texts();
  for (const TValue& v : source_.values()) {
    const std::string& t = v.value;
    // Each text must hold something other than blanks and line breaks; an empty or blank-only
    // value stops the test at that key.
    ASSERT_FALSE(t.empty()) << v.name;
    const std::size_t first = t.find_first_not_of(" \r\n");
    ASSERT_NE(first, std::string::npos) << v.name;
    EXPECT_FALSE(carries_mark(t)) << v.name << " carries the untranslated mark: " << t;
    // The programs put a path or number right after texts like "-> File ";
    // the English text keeps the blanks the default ends with.
    auto it = compiled.find(v.name);
    // A source key that has no compiled default is reported by the key test, so here it is only
    // skipped.
    if (it == compiled.end()) continue;
    const std::string& d = it->second;
    // The count of trailing spaces is size - 1 - last non-space index: for "-> File " that is 8 -
    // 1 - 6 = 1. Only spaces count; trailing tabs or line breaks are not compared.
    const std::size_t d_end = d.find_last_not_of(' ');
    const std::size_t t_end = t.find_last_not_of(' ');
    EXPECT_EQ(t.size() - 1 - t_end, d.size() - 1 - d_end) << v.name << ": \"" << t << "\"";
  }
}

// Every table of marked defaults in the sources must be one this test
// knows: a new table would otherwise bring keys that nobody checks.
TEST(EnglishSourceTables, EveryMarkedDefaultInTheSourcesIsAKnownCompiledKey) {
  const auto compiled = compiled_texts();
  std::set<std::string> known_keys;
  // Only the part after the first dot is kept, so a marked default in the sources is matched by
  // key alone, whatever section its table belongs to.
  for (const auto& [name, text] : compiled) known_keys.insert(name.substr(name.find('.') + 1));
  // Matches a brace, a quoted key of letters, digits, underscores or dots, a comma and a string
  // literal whose first character is "*", which is the shape of a table row such as {"KEY",
  // "*text"}.
  const std::regex entry(R"re(\{\s*"([A-Za-z0-9_.]+)"\s*,\s*"\*)re");
  int found = 0;
  // Every .cpp file under src is searched, including subfolders; headers are not.
  for (const auto& file : sfs::recursive_directory_iterator(sfs::path(VP_SOURCE_DIR) / "src")) {
    if (file.path().extension() != ".cpp") continue;
    const std::string text = slurp(file.path());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it) {
      ++found;
      // The captured key is upper-cased because compiled names are stored that way.
      EXPECT_EQ(known_keys.count(upper_ascii((*it)[1].str())), 1u)
          << (*it)[1] << " in " << file.path() << ": a text table this test does not list";
    }
  }
  // The search itself works: it finds the tables it knows.
  EXPECT_GT(found, 300);
}

TEST_F(EnglishSource, BuiltLanguageFileHoldsExactlyTheSource) {
  // VP_SHARE_DIR is where the build writes language.lng; until that target has been built, this
  // test fails on the empty read.
  const std::string file = slurp(sfs::path(VP_SHARE_DIR) / "language.lng");
  ASSERT_FALSE(file.empty()) << "language.lng is not built (target vp_language)";
  LanguageTable built;
  ASSERT_EQ(read_language_binary(file, built), LanguageFileError::none);
  EXPECT_TRUE(built.sorted);
  // Equal counts plus the index-by-index comparison below mean the built file must keep the
  // source's entries in the same order.
  ASSERT_EQ(built.entries.size(), source_.size());
  for (std::size_t i = 0; i < built.entries.size(); ++i) {
    const TValue& s = source_.values()[i];
    const TValue& b = built.entries[i];
    EXPECT_EQ(b.name, s.name);
    // Line breaks of the source become CR LF.
    std::string expected;
    // Each LF gets a CR before it, so a source "a\nb" is expected as "a\r\nb".
    for (char c : s.value) {
      if (c == '\n') expected.push_back('\r');
      expected.push_back(c);
    }
    EXPECT_EQ(b.value, expected) << s.name;
  }
}

}  // namespace
}  // namespace vp

namespace vp {
namespace {

// The German source (data/language/german.txt, written by its tool from the
// English one) holds exactly the English keys, none marked, with the same
// trailing blanks; the built language-de.lng holds it.
TEST(GermanSource, SameKeysAsEnglishTranslatedWindowsAndBuilt) {
  TValueList english, german;
  TextFormReport report;
  ASSERT_TRUE(load_language_text(slurp(sfs::path(VP_SOURCE_DIR) / "data" / "language" / "english.txt"), english, &report));
  ASSERT_TRUE(load_language_text(slurp(sfs::path(VP_SOURCE_DIR) / "data" / "language" / "german.txt"), german, &report))
      << "repeated: " << german.rejected();
  // A differing count most often means English texts were added without regenerating the German
  // file, as the failure message says.
  ASSERT_EQ(german.size(), english.size()) << "run data/language/tools/german.py after adding English texts";
  for (std::size_t i = 0; i < english.size(); ++i) {
    const TValue& e = english.values()[i];
    const TValue& g = german.values()[i];
    // The names must match at the same index, so the German file must follow the English order as
    // well as hold the same keys.
    ASSERT_EQ(g.name, e.name);
    ASSERT_FALSE(g.value.empty()) << g.name;
    EXPECT_FALSE(carries_mark(g.value)) << g.name;
    // This is the same trailing-space count as in the English test: the German text must end in
    // exactly as many spaces as the English one.
    EXPECT_EQ(g.value.size() - 1 - g.value.find_last_not_of(' '), e.value.size() - 1 - e.value.find_last_not_of(' '))
        << g.name;
  }
  std::string text;
  // This one known translation shows the file really is German and not a copy of the English
  // source.
  ASSERT_TRUE(german.find("SILENT.GUI_WIPETXT", &text));
  EXPECT_EQ(text, "Gelöschte Dateien:");
  LanguageTable built;
  ASSERT_EQ(read_language_binary(slurp(sfs::path(VP_SHARE_DIR) / "language-de.lng"), built), LanguageFileError::none);
  // Only the number of entries in the built German file is compared, not its texts.
  EXPECT_EQ(built.entries.size(), german.size());
}

}  // namespace
}  // namespace vp
