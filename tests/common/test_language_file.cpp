// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/language_file.h"
#include "common/lzhuf.h"
#include "common/string_table.h"

namespace vp {
namespace {

// Content built field by field, as a foreign writer might have made it.
class Content {
 public:
  // Appends the low eight bits of v as one byte; the loader tests read this byte as the sorted
  // flag.
  Content& u8(int v) {
    s_.push_back(static_cast<char>(v));
    return *this;
  }
  // Writes v little-endian in four bytes, so 1 becomes 01 00 00 00; counts and lengths use this
  // form.
  Content& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) s_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  // A length-prefixed string with no terminator: "S.K" becomes 03 00 00 00 followed by 'S', '.',
  // 'K'. An empty string is just four zero bytes.
  Content& text(const std::string& t) {
    u32(static_cast<uint32_t>(t.size()));
    s_ += t;
    return *this;
  }
  // Appends bytes with no length in front, so cases can plant stray or cut-short fields.
  Content& raw(const std::string& t) {
    s_ += t;
    return *this;
  }
  // The loaders take the compressed form; bytes() gives the uncompressed content to compare with
  // format_language_content.
  std::string file() const { return lzhuf_compress(s_); }
  const std::string& bytes() const { return s_; }

 private:
  std::string s_;
};

// Entries chosen to stress the format: CRLF inside a value, an empty value, ']' in a name, and a
// byte above 0x7F in both a name and a value.
LanguageTable sample_table() {
  LanguageTable t;
  t.sorted = true;
  t.entries = {
      {"GENERAL.BUTTONOK", "OK"},
      {"SILENT.CONFIRMATION_EXITCONFIRM", "If you stop now\r\nsome data may remain.\r\n\r\nStop?"},
      {"SILENT.ERASE_LOGFILE", "-> File "},
      {"SILENT.EMPTY", ""},
      {"SILENT.X]Y", "a ] and ]] inside"},
      {"SILENT.\xC4NDERN", "\xE4ndern"},
  };
  return t;
}

// Runs once per flag value. The final check rewrites the table that was read back and expects the
// identical file, so reading keeps both the order and the bytes of every entry.
TEST(LanguageFile, BinaryRoundTripKeepsEveryByte) {
  for (bool sorted : {true, false}) {
    LanguageTable t = sample_table();
    t.sorted = sorted;
    const std::string file = write_language_binary(t);
    LanguageTable back;
    ASSERT_EQ(read_language_binary(file, back), LanguageFileError::none);
    EXPECT_EQ(back.sorted, sorted);
    ASSERT_EQ(back.entries.size(), t.entries.size());
    for (std::size_t i = 0; i < t.entries.size(); ++i) {
      EXPECT_EQ(back.entries[i].name, t.entries[i].name);
      EXPECT_EQ(back.entries[i].value, t.entries[i].value);
    }
    EXPECT_EQ(write_language_binary(back), file);
  }
}

// One entry gives flag 01, count 01 00 00 00, then "S.K" and "v", each with its length in front.
// An empty unsorted table is five zero bytes.
TEST(LanguageFile, ContentLayoutIsFlagCountThenLengthPrefixedPairs) {
  LanguageTable t;
  t.sorted = true;
  t.entries = {{"S.K", "v"}};
  EXPECT_EQ(format_language_content(t), Content().u8(1).u32(1).text("S.K").text("v").bytes());
  t.sorted = false;
  t.entries.clear();
  EXPECT_EQ(format_language_content(t), Content().u8(0).u32(0).bytes());
}

// The later "second" wins over "first". The lookup passes lower-case "s" and "k" and still finds
// the name stored as "S.K".
TEST(LanguageFile, UnsortedFileWithARepeatedNameFindsTheLaterValue) {
  const std::string file =
      Content().u8(0).u32(3).text("S.K").text("first").text("S.OTHER").text("x").text("S.K").text("second").file();
  TValueList table;
  ASSERT_EQ(load_language_binary(file, table), LanguageFileError::none);
  EXPECT_FALSE(table.sorted());
  EXPECT_EQ(table.lookup("s", "k", "default"), "second");
}

TEST(LanguageFile, SortedFlagWithNamesOutOfOrderStillFindsEveryName) {
  // A binary search over names out of order misses some of them; the
  // loader puts them in order (the later of a repeated name stays).
  const std::string file = Content()
                               .u8(1)
                               .u32(4)
                               .text("S.Z")
                               .text("z")
                               .text("S.A")
                               .text("a")
                               .text("S.M")
                               .text("m1")
                               .text("S.M")
                               .text("m2")
                               .file();
  TValueList table;
  ASSERT_EQ(load_language_binary(file, table), LanguageFileError::none);
  EXPECT_TRUE(table.sorted());
  EXPECT_EQ(table.lookup("S", "Z", "-"), "z");
  EXPECT_EQ(table.lookup("S", "A", "-"), "a");
  EXPECT_EQ(table.lookup("S", "M", "-"), "m2");
  // Four stored pairs in which S.M appears twice leave three distinct names.
  EXPECT_EQ(table.size(), 3u);
}

TEST(LanguageFile, NamesAreTakenAsStoredNotUpperCased) {
  const std::string file = Content().u8(0).u32(1).text("silent.k").text("v").file();
  TValueList table;
  ASSERT_EQ(load_language_binary(file, table), LanguageFileError::none);
  // Lookups upper-case the name they look for, so a lower-case name in the
  // file is never found: the file must store names as they are looked up.
  EXPECT_EQ(table.lookup("SILENT", "K", "default"), "default");
}

// Exactly kLanguageMaxEntries pairs of empty name and empty value; each pair costs eight bytes of
// length fields.
TEST(LanguageFile, EntryCountLimit) {
  Content at_limit;
  at_limit.u8(0).u32(kLanguageMaxEntries);
  for (uint32_t i = 0; i < kLanguageMaxEntries; ++i) at_limit.text("").text("");
  TValueList table;
  ASSERT_EQ(load_language_binary(at_limit.file(), table), LanguageFileError::none);
  EXPECT_EQ(table.size(), kLanguageMaxEntries);

  Content over;
  over.u8(0).u32(kLanguageMaxEntries + 1);
  for (uint32_t i = 0; i < kLanguageMaxEntries + 1; ++i) over.text("").text("");
  // One entry over the limit is refused outright rather than loaded up to the limit.
  EXPECT_EQ(load_language_binary(over.file(), table), LanguageFileError::too_many_entries);
  // The same table still held kLanguageMaxEntries entries from the load above, so this shows that
  // a refused file clears the table.
  EXPECT_EQ(table.size(), 0u);
}

TEST(LanguageFile, DamagedFilesLeaveTheTableEmpty) {
  // ok_entry is one uncompressed pair without flag or count, for appending after hand-built
  // headers. long_name declares one byte over kLanguageMaxLength but is followed by only 100
  // bytes.
  const std::string ok_entry = Content().text("S.K").text("v").bytes();
  std::string long_name = Content().u32(kLanguageMaxLength + 1).bytes() + std::string(100, 'n');
  struct Case {
    const char* what;
    std::string file;
    LanguageFileError expected;
  } cases[] = {
      {"empty file", "", LanguageFileError::no_header},
      {"three bytes", std::string("\x01\x00\x00", 3), LanguageFileError::no_header},
      {"size 4 GiB", std::string("\xFF\xFF\xFF\xFF\x00", 5), LanguageFileError::size_too_large},
      {"compressed data cut short", Content().u8(1).u32(1).raw(ok_entry).file().substr(0, 8),
       LanguageFileError::truncated_stream},
      {"no count", Content().u8(1).file(), LanguageFileError::truncated_table},
      {"count cut short", Content().u8(1).raw("\x01\x00").file(), LanguageFileError::truncated_table},
      {"sorted flag 2", Content().u8(2).u32(1).raw(ok_entry).file(), LanguageFileError::bad_sorted_flag},
      {"count 4 billion in a small file", Content().u8(1).u32(0xFFFFFFFF).raw(ok_entry).file(),
       LanguageFileError::too_many_entries},
      {"more entries than bytes for them", Content().u8(1).u32(2).raw(ok_entry).file(),
       LanguageFileError::too_many_entries},
      {"name longer than the limit", Content().u8(1).u32(1).raw(long_name).file(), LanguageFileError::entry_too_long},
      {"value longer than the bytes left", Content().u8(1).u32(1).text("S.K").u32(1000).raw("short").file(),
       LanguageFileError::entry_too_long},
      {"a length made of stray bytes", Content().u8(1).u32(1).text("S.K").raw("\x05").raw(std::string(8, 'p')).file(),
       LanguageFileError::entry_too_long},
      {"second entry cut before its value", Content().u8(1).u32(2).raw(ok_entry).text("S.L").raw("\x01").file(),
       LanguageFileError::truncated_table},
  };
  // Each case starts with one entry already in the table, so a size of zero afterwards proves the
  // failed load emptied it.
  for (const Case& c : cases) {
    TValueList table;
    table.add("SILENT.BEFORE", "kept?");
    EXPECT_EQ(load_language_binary(c.file, table), c.expected) << c.what;
    EXPECT_EQ(table.size(), 0u) << c.what;
    EXPECT_EQ(table.lookup("SILENT", "K", "default"), "default") << c.what;
  }
}

// Four zero bytes with nothing after them load without error as an empty table, and the entry
// added first is gone.
TEST(LanguageFile, SizeZeroIsAnEmptyTable) {
  TValueList table;
  table.add("S.K", "v");
  EXPECT_EQ(load_language_binary(std::string(4, '\0'), table), LanguageFileError::none);
  EXPECT_EQ(table.size(), 0u);
}

TEST(LanguageFile, BytesAfterTheTableAreIgnored) {
  // Older writers may have left padding behind the last entry.
  const std::string file = Content().u8(1).u32(1).text("S.K").text("v").raw("padding").file();
  TValueList table;
  ASSERT_EQ(load_language_binary(file, table), LanguageFileError::none);
  EXPECT_EQ(table.lookup("S", "K", "-"), "v");
}

// The writer throws std::length_error for one entry too many, or for a value one byte too long. It
// therefore never writes a file that the reader would refuse with too_many_entries or
// entry_too_long.
TEST(LanguageFile, WriterRefusesWhatTheReaderWouldRefuse) {
  LanguageTable t;
  t.entries.assign(kLanguageMaxEntries + 1, TValue{});
  EXPECT_THROW(write_language_binary(t), std::length_error);
  t.entries.assign(1, TValue{"S.K", std::string(kLanguageMaxLength + 1, 'v')});
  EXPECT_THROW(write_language_binary(t), std::length_error);
}

}  // namespace
}  // namespace vp
