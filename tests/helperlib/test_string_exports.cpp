// SPDX-License-Identifier: GPL-3.0-or-later
// The string and list exports, called through the built library's blocks.
#include <gtest/gtest.h>

#include "helperlib/purgodll_handle.h"
#include "support/scoped_env.h"

namespace vp {
namespace {

using testing::PurgoDll;
using V = std::vector<std::string>;
using namespace std::string_literals;

// Calls the built library's exports by name and checks each result byte for byte, including
// embedded zero bytes, which serve as list separators. Most checks go through
// PurgoDll::get().call, which can also report whether the result arrived with a null data pointer.
// The wrong-count test makes a successful call before each bad one, so an empty answer cannot be
// leftover bytes. Two tests open the library themselves and call CONCATSTR's raw block interface
// to check result ownership and invalid counts or lengths. The last test sets a real environment
// variable for the duration of its scope.
struct Case {
  const char* name;
  V params;
  std::string expected;
};

// The expectations fix each export's argument order. For example, STR_DELETE_AFTER
// {"a/b/c/d","/","2"} keeps text through the second "/" to give "a/b/", and a count of "0" acts as
// 1. STRS_INDEX counts from 1, and "0" or "x" gives the first item. REPLACE_TEXT_ALL takes the old
// text, then the new text, then the subject.
TEST(StringExports, EveryFunctionByteExact) {
  VP_REQUIRE_PURGODLL();
  const Case cases[] = {
      {"CONCATSTR", {}, ""},
      {"CONCATSTR", {"one"}, "one"},
      {"CONCATSTR", {"a\0b"s, "", "c"}, "a\0bc"s},
      {"TRIM", {" \t\x01x y\r\n "}, "x y"},
      {"TRIM", {" \x1f\x20\t"}, ""},
      {"TRIMLEFT", {"  x  "}, "x  "},
      {"TRIMRIGHT", {"  x \x00"s}, "  x"},
      {"DELETE_FIRST", {"abc"}, "bc"},
      {"DELETE_FIRST", {""}, ""},
      {"DELETE_LAST", {"abc", "ignored"}, "ab"},
      {"DELETE_AFTER", {"key=value=x", "="}, "key"},
      {"DELETE_AFTER", {"no separator", "="}, "no separator"},
      {"DELETE_BEFORE", {"key=value=x", "="}, "value=x"},
      {"STR_DELETE_AFTER", {"a/b/c/d", "/"}, "a/"},
      {"STR_DELETE_AFTER", {"a/b/c/d", "/", "2"}, "a/b/"},
      {"STR_DELETE_AFTER", {"a/b", "/", "2"}, "a/b"},
      {"STR_DELETE_AFTER", {"a/b/c", "/", "0"}, "a/"},
      {"STR_CONTAINS", {"Mozilla Firefox", "opera", "FIREFOX"}, "1"},
      {"STR_CONTAINS", {"Mozilla", "", "x"}, "0"},
      {"REPLACESTR", {"WORLD", "There", "hello world world"}, "hello There world"},
      {"REPLACE_TEXT", {"x", "y", "abc"}, "abc"},
      {"REPLACE_TEXT_ALL", {"aa", "a", "aaaa"}, "a"},
      {"REPLACE_TEXT_ALL", {"/", "\\", "/a/b"}, "\\a\\b"},
      // The replacement holds what is searched: ends, every old one replaced once.
      {"REPLACE_TEXT_ALL", {"a", "AA", "xax"}, "xAAx"},
      {"REPLACE_TEXT_ALL", {"a", "ba", "aa"}, "baba"},
      {"ISHEX", {"/srv/cache/0A1F.tmp"}, "1"},
      {"ISHEX", {"/srv/cache/0A1G.tmp"}, "0"},
      {"ISHEX", {"123456789"}, "0"},
      {"ISHEX", {"deadBEEF"}, "1"},
      {"ISHEX", {"/srv/x.y/"}, "0"},
      {"DELLASTNAME", {"/srv/a/b.txt"}, "/srv/a"},
      {"DELLASTNAME", {"/srv/a/"}, "/srv/a"},
      {"DELLASTNAME", {"name"}, ""},
      {"EXTRACT_FILE_NAME", {"/srv/a/b.txt"}, "b.txt"},
      {"EXTRACT_FILE_NAME", {"c:name"}, "c:name"},
      {"STRS_GET_FIRST", {"one\0two\0"s}, "one"},
      {"STRS_GET_FIRST", {"single"}, "single"},
      {"STRS_DEL_FIRST", {"one\0two\0"s}, "two\0"s},
      {"STRS_DEL_FIRST", {"single"}, ""},
      {"STRS_INDEX", {"a\0b\0c\0"s, "2"}, "b"},
      {"STRS_INDEX", {"a\0b\0c"s, "3"}, "c"},
      {"STRS_INDEX", {"a\0b\0c\0"s, "4"}, ""},
      {"STRS_INDEX", {"a\0b\0"s, "0"}, "a"},
      {"STRS_INDEX", {"a\0b\0"s, "x"}, "a"},
      {"STRS_VALUE", {"Name=x\0path=/srv/p\0"s, "PATH", "="}, "/srv/p"},
      {"STRS_VALUE", {"a=1\0"s, "b", "="}, ""},
      {"CHKSTR_IS_CHECKED", {"\x01item"}, "item"},
      {"CHKSTR_IS_CHECKED", {"\x03item"}, "item"},
      {"CHKSTR_IS_CHECKED", {"\x02item"}, ""},
      {"CHKSTR_IS_CHECKED", {"item"}, ""},
      {"CHKSTR_IS_SELECTED", {"\x02item"}, "item"},
      {"CHKSTR_IS_SELECTED", {"\x01item"}, ""},
  };
  for (const Case& c : cases) {
    bool null_data = false;
    // The null flag starts false, so the check below passes only if the call sets it.
    std::string got = PurgoDll::get().call(c.name, c.params, &null_data);
    EXPECT_EQ(got, c.expected) << c.name << " case with " << c.params.size() << " parameter(s)";
    // An empty result is announced with a null pointer, never stale bytes.
    if (c.expected.empty()) {
      // Only empty expectations are checked this way; a non-empty result says nothing about the
      // flag.
      EXPECT_TRUE(null_data) << c.name;
    }
  }
}

TEST(StringExports, WrongCountGivesAnEmptyResultAndNothingElse) {
  VP_REQUIRE_PURGODLL();
  const Case cases[] = {
      {"REPLACESTR", {"a", "b"}, ""},
      {"TRIM", {"a", "b"}, ""},
      {"TRIM", {}, ""},
      {"STRS_INDEX", {"a"}, ""},
      {"STRS_VALUE", {"a", "b", "c", "d"}, ""},
      {"DELETE_AFTER", {"a"}, ""},
      {"STR_CONTAINS", {"a"}, ""},
      {"ISHEX", {}, ""},
      {"GETREGVALUE", {"a"}, ""},
      {"RECYCLE_REMOVE_OLDER_THEN", {"/srv"}, ""},
      {"GET_RECYCLE_FOLDERS", {"x"}, ""},
      {"ADS_FINDER_SAVE", {"x"}, ""},
  };
  for (const Case& c : cases) {
    // This leaves the non-empty result "previous" in the library, so the failing call must
    // actively clear it.
    PurgoDll::get().call("CONCATSTR", {"previous"});
    bool null_data = false;
    EXPECT_EQ(PurgoDll::get().call(c.name, c.params, &null_data), "") << c.name;
    EXPECT_TRUE(null_data) << c.name;
  }
}

TEST(StringExports, ResultStaysValidUntilTheNextCall) {
  VP_REQUIRE_PURGODLL();
  void* sym = nullptr;
  DynLib lib = DynLib::open(std::string(VP_PURGODLL_DIR) + "/libpurgodll.so");
  sym = lib.symbol("CONCATSTR");
  ASSERT_NE(sym, nullptr);
  auto fn = reinterpret_cast<DllFunction>(sym);
  const std::string a = "first\0value"s;
  DllParam p{static_cast<int32_t>(a.size()), a.data()};
  DllResult r1{0, nullptr};
  // Passing 0 with one block returns that block. In the next test, 1 with two blocks reads both,
  // so this argument counts blocks from zero.
  fn(nullptr, 0, &p, &r1);
  // The caller's bytes may go away; the result is the library's own.
  const std::string copy(r1.data, static_cast<size_t>(r1.length));
  EXPECT_EQ(copy, a);
  // The result points at library memory, not at the caller's parameter bytes.
  EXPECT_NE(r1.data, a.data());
  DllResult r2{0, nullptr};
  // A block count of -1 with no array gives both a zero length and a null pointer.
  fn(nullptr, -1, nullptr, &r2);
  EXPECT_EQ(r2.length, 0);
  EXPECT_EQ(r2.data, nullptr);
}

TEST(StringExports, NegativeLengthsAndMissingBlocksAreEmpty) {
  VP_REQUIRE_PURGODLL();
  DynLib lib = DynLib::open(std::string(VP_PURGODLL_DIR) + "/libpurgodll.so");
  auto fn = reinterpret_cast<DllFunction>(lib.symbol("CONCATSTR"));
  ASSERT_NE(fn, nullptr);
  const char bytes[] = "xyz";
  // A negative length makes its block contribute nothing, so only the second block's "xyz"
  // remains.
  DllParam p[2] = {{-5, bytes}, {3, bytes}};
  DllResult r{0, nullptr};
  fn(nullptr, 1, p, &r);
  EXPECT_EQ(std::string(r.data, static_cast<size_t>(r.length)), "xyz");
  // A count without entries is not read.
  fn(nullptr, 3, nullptr, &r);
  EXPECT_EQ(r.length, 0);
  // A count below -1 also gives an empty result, even though the array is valid.
  fn(nullptr, -7, p, &r);
  EXPECT_EQ(r.length, 0);
}

TEST(StringExports, EnvironmentReferencesExpand) {
  VP_REQUIRE_PURGODLL();
  test_support::ScopedEnv env("VP_DLL_TEST_VAR", "/srv/value");
  // A defined variable between percent signs is replaced by its value.
  EXPECT_EQ(PurgoDll::get().call("EXPANDENVIROMENTSTRINGS", {"%VP_DLL_TEST_VAR%/x"}), "/srv/value/x");
  // An undefined reference and a lone percent sign are left exactly as written.
  EXPECT_EQ(PurgoDll::get().call("EXPANDENVIROMENTSTRINGS", {"100% %NO_SUCH_VP_VAR% %VP_DLL_TEST_VAR%"}),
            "100% %NO_SUCH_VP_VAR% /srv/value");
  // Only the text before the embedded zero byte is expanded and returned.
  EXPECT_EQ(PurgoDll::get().call("EXPANDENVIROMENTSTRINGS", {"a\0b"s}), "a");
}

}  // namespace
}  // namespace vp
