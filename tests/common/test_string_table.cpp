// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "common/string_table.h"

namespace vp {
namespace {

// The full name is section + "." + key, compared regardless of case, and a missing name returns
// the default. "GeneralB" with "uttonOK" makes GENERALB.UTTONOK, a different name.
TEST(StringTable, LookupDefaultThenLoadedValueWhateverTheCase) {
  TValueList table;
  EXPECT_EQ(table.lookup("General", "ButtonOK", "**OK"), "**OK");
  ASSERT_TRUE(table.add("GENERAL.BUTTONOK", "OK"));
  EXPECT_EQ(table.lookup("General", "ButtonOK", "**OK"), "OK");
  EXPECT_EQ(table.lookup("GENERAL", "buttonok", "**OK"), "OK");
  EXPECT_EQ(table.lookup("general", "BUTTONOK", "**OK"), "OK");
  // The separator belongs to the full name: no match across sections.
  EXPECT_EQ(table.lookup("GeneralB", "uttonOK", "**OK"), "**OK");
}

// A new table is sorted. In sorted mode, add stores names upper-cased and in order. It refuses a
// name already present in any case, keeps the first value and appends the upper-cased name to
// rejected(), separated by ", ".
TEST(StringTable, SortedAddRefusesDuplicatesAndNotesThem) {
  TValueList table;
  ASSERT_TRUE(table.sorted());
  EXPECT_TRUE(table.add("silent.b", "1"));
  EXPECT_TRUE(table.add("SILENT.A", "2"));
  EXPECT_FALSE(table.add("Silent.B", "3"));
  EXPECT_FALSE(table.add("SILENT.A", "4"));
  std::string v;
  ASSERT_TRUE(table.find("SILENT.B", &v));
  EXPECT_EQ(v, "1");  // the first value stays
  EXPECT_EQ(table.rejected(), "SILENT.B, SILENT.A");
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table.values()[0].name, "SILENT.A");
  EXPECT_EQ(table.values()[1].name, "SILENT.B");
}

// An unsorted table accepts every add, duplicates included, and lookup returns the value added
// last.
TEST(StringTable, UnsortedKeepsEveryAddAndFindsTheLast) {
  TValueList table;
  table.set_sorted(false);
  EXPECT_TRUE(table.add("S.K", "first"));
  EXPECT_TRUE(table.add("S.OTHER", "x"));
  EXPECT_TRUE(table.add("s.k", "second"));
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(table.rejected(), "");
  EXPECT_EQ(table.lookup("S", "K", "def"), "second");
}

// The names are ordered by bytes after folding ASCII letters. "S.a~" becomes "S.A~", which sorts
// after "S.AA" because '~' is above 'A'. '[' and '_' sort after 'Z', and the bytes 0xC4 and 0xE4
// sort last.
TEST(StringTable, SortedSearchIsByteWise) {
  // Bytes above 0x7F sort after ASCII; names differing only in such bytes
  // or in a lower-case non-letter must all be found.
  TValueList table;
  const std::vector<std::string> names = {"S.\xC4K", "S.ZZ", "S._X", "S.\xE4K", "S.AA", "S.[", "S.a~"};
  for (size_t i = 0; i < names.size(); ++i) {
    ASSERT_TRUE(table.add(names[i], std::to_string(i))) << i;
  }
  std::vector<std::string> order;
  for (const TValue& e : table.values()) order.push_back(e.name);
  const std::vector<std::string> expected = {"S.AA", "S.A~", "S.ZZ", "S.[", "S._X", "S.\xC4K", "S.\xE4K"};
  EXPECT_EQ(order, expected);
  for (size_t i = 0; i < names.size(); ++i) {
    std::string v;
    ASSERT_TRUE(table.find(names[i], &v)) << i;
    EXPECT_EQ(v, std::to_string(i));
  }
  // Only ASCII letters fold: 0xE4 and 0xC4 are different names.
  std::string v;
  // Only the 'k' is folded, so this finds the entry added as index 3, not the one with 0xC4.
  ASSERT_TRUE(table.find("S.\xE4k", &v));
  EXPECT_EQ(v, "3");
  EXPECT_FALSE(table.find("S.B", &v));
}

// assign(false, ...) keeps both EXEC_DONE entries, and the lookup returns the later one.
TEST(StringTable, AssignedUnsortedFileWithSameNameTwiceFindsTheLater) {
  TValueList table;
  table.assign(false, {{"SILENT.EXEC_DONE", "old"}, {"SILENT.X", "x"}, {"SILENT.EXEC_DONE", "new"}});
  EXPECT_EQ(table.lookup("SILENT", "EXEC_DONE", "*Done."), "new");
}

// assign(true, ...) takes 500 entries already in order. A lower-case query still matches. A name
// past the last entry and a bare prefix are not found, and find accepts nullptr when only presence
// matters.
TEST(StringTable, AssignedSortedFindsByBinarySearch) {
  TValueList table;
  std::vector<TValue> entries;
  for (int i = 0; i < 500; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "SEC.K%04d", i);
    entries.push_back({name, std::to_string(i)});
  }
  table.assign(true, entries);
  for (int i : {0, 1, 250, 498, 499}) {
    char name[32];
    std::snprintf(name, sizeof name, "sec.k%04d", i);
    std::string v;
    ASSERT_TRUE(table.find(name, &v)) << i;
    EXPECT_EQ(v, std::to_string(i));
  }
  EXPECT_FALSE(table.find("SEC.K0500", nullptr));
  EXPECT_FALSE(table.find("SEC.K", nullptr));
}

// Turning sorting on collapses duplicates and keeps the last value, unlike a sorted add, which
// keeps the first.
TEST(StringTable, SwitchingToSortedKeepsLastValueOfDuplicates) {
  TValueList table;
  table.set_sorted(false);
  table.add("S.B", "1");
  table.add("S.A", "2");
  table.add("S.B", "3");
  table.set_sorted(true);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table.lookup("S", "B", ""), "3");
  EXPECT_EQ(table.lookup("S", "A", ""), "2");
}

// clear also empties the rejected list, so the refused second S.A leaves no trace.
TEST(StringTable, ClearEmptiesAndResetsRejected) {
  TValueList table;
  table.add("S.A", "1");
  table.add("S.A", "2");
  table.clear();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.rejected(), "");
  EXPECT_EQ(table.lookup("S", "A", "d"), "d");
}

}  // namespace
}  // namespace vp
