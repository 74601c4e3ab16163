// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/language_file.h"
#include "common/language_text.h"
#include "common/string_table.h"

namespace vp {
namespace {

// Returns "<absent>" for a missing name, so a missing entry cannot pass for one with an empty
// value.
std::string value_of(const TValueList& table, const std::string& name) {
  std::string v;
  return table.find(name, &v) ? v : std::string("<absent>");
}

// {X} sets the current section and [K][V] adds SECTION.KEY; text outside brackets is skipped.
// Inside a value "]]" stands for one ']' and '[' is plain text. In the bracket case, "a [b" ends
// at the first single ']', then " {c}" switches to section C, so L becomes C.L.
TEST(LanguageText, ReadsSectionsKeysAndValues) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::pair<std::string, std::string>> expected;
  } cases[] = {
      {"plain entries", "{SILENT}\r\n[ERASE_LOGOK][Erased OK]\r\n[EXEC_DONE][Done.]\r\n",
       {{"SILENT.ERASE_LOGOK", "Erased OK"}, {"SILENT.EXEC_DONE", "Done."}}},
      {"doubled closing bracket is one", "{S}[K][a ]] b]]]]c]", {{"S.K", "a ] b]]c"}}},
      {"value spans lines", "{S}[K][line 1\r\nline 2\r\n]", {{"S.K", "line 1\r\nline 2\r\n"}}},
      {"key before any section", "[K][v]{S}[L][w]", {{".K", "v"}, {"S.L", "w"}}},
      {"empty section after a section", "{S}[K][v]{}[L][w]", {{"S.K", "v"}, {".L", "w"}}},
      {"notes between entries and between key and value", "note\n{S} more\n[K] skipped {x} [v] trailing\n[L][w]",
       {{"S.K", "v"}, {"S.L", "w"}}},
      {"next key or section right after a value", "{S}[K][v][L][w]{T}[M][x]",
       {{"S.K", "v"}, {"S.L", "w"}, {"T.M", "x"}}},
      {"an opening bracket is text, a single closing one ends the value", "{S}[K][a [b] {c}][L][w]",
       {{"S.K", "a [b"}, {"C.L", "w"}}},
      {"names are upper-cased, values kept", "{Silent}[Erase_LogOK][Erased OK]", {{"SILENT.ERASE_LOGOK", "Erased OK"}}},
      {"closing bracket as the last byte ends the value", "{S}[K][v]", {{"S.K", "v"}}},
      {"empty value", "{S}[K][]", {{"S.K", ""}}},
  };
  for (const Case& c : cases) {
    TValueList table;
    TextFormReport report;
    EXPECT_TRUE(load_language_text(c.text, table, &report)) << c.what;
    // Checking the size as well catches extra entries that the per-name checks would miss.
    EXPECT_EQ(table.size(), c.expected.size()) << c.what;
    for (const auto& [name, value] : c.expected) EXPECT_EQ(value_of(table, name), value) << c.what << ": " << name;
  }
}

// [k] and {s} are upper-cased, so both later K entries collide with S.K. The first value stays and
// both refusals are reported. The load returns false but still adds S.L.
TEST(LanguageText, DuplicatesAreRefusedAndListedTheFirstValueStays) {
  TValueList table;
  TextFormReport report;
  EXPECT_FALSE(load_language_text("{S}[K][first][k][second]{s}[K][third][L][x]", table, &report));
  EXPECT_EQ(value_of(table, "S.K"), "first");
  EXPECT_EQ(value_of(table, "S.L"), "x");
  EXPECT_EQ(report.duplicates, (std::vector<std::string>{"S.K", "S.K"}));
  EXPECT_EQ(table.rejected(), "S.K, S.K");
}

// The loader adds into the table it is given, and a collision with an entry already there counts
// as a duplicate.
TEST(LanguageText, AddsWithoutClearing) {
  TValueList table;
  table.add("S.OLD", "kept");
  EXPECT_TRUE(load_language_text("{S}[NEW][added]", table));
  EXPECT_EQ(value_of(table, "S.OLD"), "kept");
  EXPECT_EQ(value_of(table, "S.NEW"), "added");
  // A name the table holds already counts as a duplicate.
  EXPECT_FALSE(load_language_text("{S}[OLD][again]", table));
  EXPECT_EQ(value_of(table, "S.OLD"), "kept");
}

TEST(LanguageText, OpenEndsAddNothingOfTheOpenEntry) {
  struct Case {
    const char* what;
    std::string text;
    std::string unterminated;
  } cases[] = {
      {"value never closed", "{S}[K][v][L][never closed", "L"},
      {"key never closed", "{S}[K][v][L", "L"},
      {"key without value", "{S}[K][v][L]", ""},
      {"section never closed", "{S}[K][v]{T", ""},
  };
  for (const Case& c : cases) {
    TValueList table;
    TextFormReport report;
    EXPECT_EQ(load_language_text(c.text, table, &report), c.unterminated.empty()) << c.what;
    EXPECT_EQ(report.unterminated, c.unterminated) << c.what;
    EXPECT_EQ(table.size(), 1u) << c.what;
    EXPECT_EQ(value_of(table, "S.K"), "v") << c.what;
  }
}

// The first text has kLanguageMaxEntries + 1 entries, since i runs up to the limit inclusive. The
// second has one value one byte over kLanguageMaxLength. Either way the whole load adds nothing,
// not even the valid [A][a] before the long value.
TEST(LanguageText, OverTheLimitsNothingIsAdded) {
  std::string many = "{S}";
  for (uint32_t i = 0; i <= kLanguageMaxEntries; ++i) many += "[K" + std::to_string(i) + "][]";
  std::string long_value = "{S}[A][a][B][" + std::string(kLanguageMaxLength + 1, 'v') + "]";
  for (const std::string* text : {&many, &long_value}) {
    TValueList table;
    TextFormReport report;
    EXPECT_FALSE(load_language_text(*text, table, &report));
    EXPECT_TRUE(report.over_limits);
    EXPECT_EQ(table.size(), 0u);
  }
}

// An unsorted table keeps the insertion order, so entry i can be compared with entries[i]. Names
// without a section and keys with further dots must survive unchanged.
TEST(LanguageText, WriterRoundTripsThroughTheReader) {
  const std::vector<TValue> entries = {
      {".NOSECTION", "first"},
      {"GENERAL.BUTTONOK", "OK"},
      {"SILENT.A", "with ] and ]] and [ and { }"},
      {"SILENT.B", "two\r\nlines"},
      {"SILENT.C", ""},
      {"SILENT.D", "ends with ]"},
      {"Z.KEY.WITH.DOTS", "x"},
  };
  const std::string text = write_language_text(entries);
  // The writer doubles every ']' in a value, so "]" becomes "]]" and "]]" becomes "]]]]", and ends
  // each section line and entry with CR LF.
  EXPECT_NE(text.find("{SILENT}\r\n[A][with ]] and ]]]] and [ and { }]\r\n"), std::string::npos) << text;
  TValueList table;
  table.set_sorted(false);
  ASSERT_TRUE(load_language_text(text, table));
  ASSERT_EQ(table.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(table.values()[i].name, entries[i].name);
    EXPECT_EQ(table.values()[i].value, entries[i].value);
  }
}

TEST(LanguageText, WriterSplitsWhereTheFormCanHoldTheName) {
  // Read from "{A.B]C}[K][v]": the section holds a dot and a bracket, so
  // the first dot cannot end it when the name is written again.
  TValueList table;
  ASSERT_TRUE(load_language_text("{A.B]C}[K][v]{A}[B.K][w]", table));
  // The writer must split each name at a dot where neither the section nor the key holds a
  // character that would end it early.
  const std::string text = write_language_text(table.values());
  TValueList back;
  ASSERT_TRUE(load_language_text(text, back)) << text;
  EXPECT_EQ(value_of(back, "A.B]C.K"), "v") << text;
  EXPECT_EQ(value_of(back, "A.B.K"), "w") << text;
  // Exactly two entries means neither name was written with a split that reads back as a different
  // name.
  EXPECT_EQ(back.size(), 2u);
}

// Each of these names either has no dot, or every split leaves '}' in the section or ']' in the
// key. "S}.K]" splits only into "S}" and "K]", both of which are refused.
TEST(LanguageText, WriterRefusesNamesTheTextFormCannotHold) {
  for (const char* name : {"NOSECTION", "S}X.K", "S.K]X", "S}.K]"}) {
    EXPECT_THROW(write_language_text({TValue{name, "v"}}), std::invalid_argument) << name;
  }
}

}  // namespace
}  // namespace vp
