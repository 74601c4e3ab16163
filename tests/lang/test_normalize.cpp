// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "lang/normalize.h"

namespace vp {
namespace {

// NormCase pairs a raw script line with the exact text normalize must return for it.
struct NormCase {
  const char* in;
  const char* out;
};

// Rules shown by the table: lines that are blank or hold only a comment become "". Runs of blanks
// and tabs outside quotes become one space, and the ends are trimmed. Text outside quotes is
// upper-cased, while quoted text is kept byte for byte, including ';' and doubled quotes. A ';'
// outside quotes starts a comment, which is dropped along with the blanks before it. An
// unterminated quote keeps the rest of the line as written. An unquoted path is cut at ';' and
// upper-cased, as LOGFILE shows.
TEST(Normalize, Table) {
  const NormCase cases[] = {
      {"", ""},
      {"   \t  ", ""},
      {"; only a comment", ""},
      {"  defvar   x\t=  \"a;  B\"  ; trailing", "DEFVAR X = \"a;  B\""},
      {"area\t\tName", "AREA NAME"},
      {"x \"in \"\"q\"\" \" y", "X \"in \"\"q\"\" \" Y"},
      {"say \"open; rest stays", "SAY \"open; rest stays"},
      {"LOGFILE /srv/data/My Log;x.txt", "LOGFILE /SRV/DATA/MY LOG"},
      {"\xE4\xf6 abc", "\xE4\xf6 ABC"},  // only ASCII letters change
      {"a\"b\"c", "A\"b\"C"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize(c.in), c.out) << "input: " << c.in;
}

// A second pass must change nothing, even for an unterminated quote or a comment with no blank
// before it.
TEST(Normalize, Idempotent) {
  for (const char* s : {"x  \"a  b\"  y", "\"unterminated  ; x", "ab;cd", "  A\tB  "}) {
    EXPECT_EQ(normalize(normalize(s)), normalize(s)) << s;
  }
}

// read_string removes a leading quoted constant from s and turns each doubled quote into one
// quote. What follows the closing quote stays in s.
TEST(Lexical, ReadString) {
  std::string s = "\"he said \"\"hi\"\"\" rest";
  std::string v;
  ASSERT_TRUE(read_string(s, v));
  EXPECT_EQ(v, "he said \"hi\"");
  EXPECT_EQ(s, " rest");

  std::string open = "\"never closed";
  EXPECT_FALSE(read_string(open, v));
  // On failure the input is left as it was, so the caller can still report or retry the whole
  // text.
  EXPECT_EQ(open, "\"never closed");
  std::string bare = "word";
  EXPECT_FALSE(read_string(bare, v));
  std::string empty = "\"\"";
  // An empty constant "" is a success with an empty value, not a failure.
  ASSERT_TRUE(read_string(empty, v));
  EXPECT_EQ(v, "");
}

// read_identifier stops at '=' and leaves it in s. It returns "" when the text starts with ','.
// is_identifier accepts "" and allows dots and parentheses, but rejects blanks and quotes.
// compare_ci gives -1, 0 or 1, and a shorter prefix sorts first. parse_int rejects trailing text,
// empty text and values beyond the int32 range.
TEST(Lexical, ReadIdentifierAndHelpers) {
  std::string s = "NAME=\"x\"";
  EXPECT_EQ(read_identifier(s), "NAME");
  EXPECT_EQ(s, "=\"x\"");
  std::string t = ",A";
  EXPECT_EQ(read_identifier(t), "");
  EXPECT_TRUE(is_identifier(""));
  EXPECT_TRUE(is_identifier("A.B(C)"));
  EXPECT_FALSE(is_identifier("A B"));
  EXPECT_FALSE(is_identifier("A\"B"));
  EXPECT_EQ(trim(" \t x y \t"), "x y");
  EXPECT_EQ(upper("abc\xe4Z"), "ABC\xe4Z");
  EXPECT_EQ(compare_ci("abc", "ABC"), 0);
  EXPECT_EQ(compare_ci("abc", "abd"), -1);
  EXPECT_EQ(compare_ci("abcd", "ABC"), 1);
  std::string k = "DEFVAR X";
  strip_keyword(k, "DEFVAR ");
  EXPECT_EQ(k, "X");
  int32_t n = 0;
  EXPECT_TRUE(parse_int("-12", n));
  EXPECT_EQ(n, -12);
  EXPECT_FALSE(parse_int("12a", n));
  EXPECT_FALSE(parse_int("", n));
  EXPECT_FALSE(parse_int("99999999999", n));
}

// A quote in a file name must not end the constant early: the rest of the
// name would be dropped and a shorter path erased instead.
TEST(Lexical, EscapeQuotesDoublesAndRoundTrips) {
  // This name holds quotes, a blank and a ';', the characters that could end the constant early or
  // start a comment.
  const std::string name = "/srv/u/a\" \"b;c.txt";
  std::string written = quote_string(name);
  EXPECT_EQ(written, "\"/srv/u/a\"\" \"\"b;c.txt\"");
  // Going through normalize with a trailing comment proves the quoted ';' is not read as a
  // comment. The quoted part also survives upper-casing.
  std::string line = normalize("USERTARGET SINGLEFILE " + written + " ; comment");
  std::string rest = line.substr(std::string("USERTARGET SINGLEFILE ").size());
  std::string back;
  ASSERT_TRUE(read_string(rest, back));
  EXPECT_EQ(back, name);
  // rest is empty because normalize dropped the comment and the blank after the constant.
  EXPECT_EQ(rest, "");
}

// escape_quotes throws ScriptTextError of kind kLineBreak, carrying the whole offending text, for
// any CR or LF. Without this, the text after the break would be read as a script line of its own,
// as the ERASE FOLDER case shows.
TEST(Lexical, EscapeQuotesRefusesLineBreaks) {
  for (const char* bad : {"/tmp/a\nERASE FOLDER(\"/\")", "/tmp/a\rb", "\n"}) {
    try {
      escape_quotes(bad);
      ADD_FAILURE() << "accepted a line break";
    } catch (const ScriptTextError& e) {
      EXPECT_EQ(e.kind(), ScriptTextError::kLineBreak);
      EXPECT_EQ(e.text(), bad);
    }
  }
}

// quote_user_path keeps a single backslash and quotes the path. It throws kDoubleBackslash for a
// doubled one and also refuses line breaks.
TEST(Lexical, UserPathRefusesDoubleBackslash) {
  EXPECT_EQ(quote_user_path("/srv/u/a\\b"), "\"/srv/u/a\\b\"");
  try {
    quote_user_path("/srv/u/x\\\\WINDIR\\\\y");
    ADD_FAILURE() << "accepted a double backslash";
  } catch (const ScriptTextError& e) {
    EXPECT_EQ(e.kind(), ScriptTextError::kDoubleBackslash);
  }
  EXPECT_THROW(quote_user_path("/a\nb"), ScriptTextError);
}

}  // namespace
}  // namespace vp
