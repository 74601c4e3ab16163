// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "wipe/method.h"

namespace vp {
namespace {

// The parser takes this path only to quote it in error messages.
const std::string kPath = "/m/Test.met";

// Reports an unexpected error with its key and detail but still returns the method, so the
// caller's own checks also run and report.
method parse_ok(const std::string& text) {
  method m;
  auto e = parse_method_text(text, kPath, m);
  EXPECT_FALSE(e.has_value()) << (e ? e->key + " " + e->detail : "");
  return m;
}

// Returns an empty string when the text parses without error.
std::string parse_error_key(const std::string& text) {
  method m;
  auto e = parse_method_text(text, kPath, m);
  return e ? e->key : "";
}

TEST(MethodReader, PatternThenCheckSharesOnePassObject) {
  method m = parse_ok("HEXA=$00\nCHECK\n");
  // count includes CHECK entries. passes is indexed from 1, so its size is count + 1.
  EXPECT_EQ(m.count, 2);
  EXPECT_EQ(m.number, 2);  // no METHODNR: the number of entries
  ASSERT_EQ(m.passes.size(), 3u);
  EXPECT_EQ(m.passes[1], m.passes[2]);
  EXPECT_TRUE(m.passes[1]->check);
  EXPECT_TRUE(m.is_check_entry(2));
  EXPECT_EQ(m.written_pass_count(), 1);
  EXPECT_EQ(m.passes[1].use_count(), 2);  // one object, held by both entries
  ASSERT_EQ(m.description.size(), 1u);    // never empty after loading
  EXPECT_EQ(m.description[0], "");
}

TEST(MethodReader, KeywordsBuildTheModel) {
  // Lines are trimmed of spaces, and "#" and blank lines are skipped. Only the first "=" splits
  // keyword from value, so the description keeps "first = line".
  method m = parse_ok(
      "  NAME=My method  \n"
      "#NAME=comment\n"
      "\n"
      "METHODNR= 12.5\n"
      "DESCRIPTION=first = line\n"
      "DESCRIPTION=\n"
      "HEXA=$1FF$0a\n"
      "CHGDIR\n"
      "INVERT\n"
      "RAND=$41$5A\n"
      "RAND=000255\n"
      "RNDCH=$41$41$30$39\n"
      "CHECK\n"
      "SHUFFLE 2 5\n");
  EXPECT_EQ(m.name, "My method");
  EXPECT_EQ(m.number, 12.5);
  ASSERT_EQ(m.description.size(), 2u);
  EXPECT_EQ(m.description[0], "first = line");
  // Six entries: HEXA, INV, two RAND, RNDCH and CHECK. CHGDIR only sets a flag on the pass before
  // it, and SHUFFLE adds no entry.
  EXPECT_EQ(m.count, 6);
  const steptype& hexa = *m.pass(1);
  EXPECT_EQ(hexa.patternlength, 2);
  EXPECT_EQ(hexa.pattern[1], 0xFF);  // $1FF keeps its value modulo 256
  EXPECT_EQ(hexa.pattern[2], 0x0A);
  EXPECT_TRUE(hexa.changedir);
  const steptype& inv = *m.pass(2);
  EXPECT_TRUE(inv.complement);
  EXPECT_FALSE(inv.changedir);
  EXPECT_EQ(inv.patternlength, 2);
  EXPECT_EQ(inv.pattern[1], 0x00);
  // INV complements each byte of the pass before it (FF to 00, 0A to F5) but does not copy its
  // changedir flag.
  EXPECT_EQ(inv.pattern[2], 0xF5);
  EXPECT_TRUE(m.pass(3)->random);
  EXPECT_EQ(m.pass(3)->low, 0x41);
  EXPECT_EQ(m.pass(3)->high, 0x5A);
  EXPECT_EQ(m.pass(4)->low, 0);
  EXPECT_EQ(m.pass(4)->high, 255);
  const steptype& ch = *m.pass(5);
  EXPECT_TRUE(ch.randomchar);
  EXPECT_FALSE(ch.random);
  EXPECT_EQ(ch.patternlength, 2);
  EXPECT_EQ(ch.pattern[1], 0x41);  // a one-value range draws that value
  // RNDCH takes a low/high pair per byte, so the second byte is drawn from 0x30..0x39.
  EXPECT_GE(ch.pattern[2], '0');
  EXPECT_LE(ch.pattern[2], '9');
  EXPECT_TRUE(m.is_check_entry(6));
  EXPECT_TRUE(m.shuffle);
  EXPECT_EQ(m.shufflefirst, 2);
  EXPECT_EQ(m.shufflelast, 5);
}

TEST(MethodReader, CheckPatternCheckIsAccepted) {
  // A CHECK after a new pattern pass is allowed; only two CHECKs in a row are refused.
  method m = parse_ok("HEXA=$00\nCHECK\nHEXA=$FF\nCHECK\n");
  EXPECT_EQ(m.count, 4);
  EXPECT_EQ(m.written_pass_count(), 2);
}

// Files written on Windows: every line ends in CR LF.
TEST(MethodReader, CrLfLinesReadLikeLfLines) {
  method m = parse_ok("NAME=Dos\r\nHEXA=$00\r\nCHECK\r\nRAND=$00$FF\r\nSHUFFLE 1 3\r\n");
  EXPECT_EQ(m.name, "Dos");
  EXPECT_EQ(m.count, 3);
  EXPECT_TRUE(m.shuffle);
  EXPECT_EQ(m.pass(3)->high, 255);
}

// A pattern longer than 255 bytes does not fit the 8-bit length; it was
// wrapped to a short (or empty) pattern. Lines are read whole, not cut.
TEST(MethodReader, PatternLengthLimitOnWholeLines) {
  // RNDCH needs a range pair per pattern byte, so 255 pairs give a pattern of length 255, just as
  // 255 HEXA bytes do.
  std::string hexa255 = "HEXA=", hexa256 = "HEXA=";
  std::string rndch255 = "RNDCH=", rndch256 = "RNDCH=";
  for (int i = 0; i < 255; ++i) {
    hexa255 += "$AB";
    rndch255 += "$30$39";
  }
  hexa256 = hexa255 + "$CD";
  rndch256 = rndch255 + "$30$39";
  method m = parse_ok(hexa255 + "\n");
  EXPECT_EQ(m.pass(1)->patternlength, 255);
  EXPECT_EQ(m.pass(1)->pattern[255], 0xAB);
  EXPECT_EQ(parse_ok(rndch255 + "\n").pass(1)->patternlength, 255);
  // One byte past the 255 limit is refused rather than wrapped to a shorter pattern.
  EXPECT_EQ(parse_error_key(hexa256 + "\n"), "METHOD_FORMATERROR");
  EXPECT_EQ(parse_error_key(rndch256 + "\n"), "METHOD_FORMATERROR");
}

struct ErrorCase {
  const char* text;
  const char* key;
};

TEST(MethodReader, ParseErrorsTable) {
  // CHECK, CHGDIR and INV need a pattern pass before them, and INV cannot complement a RAND pass.
  // A non-number first SHUFFLE bound is a range error, while a missing or non-number second bound
  // is a syntax error. SHUFFLE bounds must satisfy first < last within the entries read so far, so
  // a later HEXA does not make "1 2" valid.
  const ErrorCase cases[] = {
      {"CHECK\n", "METHOD_ERRORCHECK"},
      {"CHGDIR\n", "METHOD_ERRORCHGDIR"},
      {"INV\n", "METHOD_CANTCOMPLEMENT"},
      {"RAND=$00$FF\nINV\n", "METHOD_CANTCOMPLEMENT"},
      {"HEXA=$00\nCHECK\nCHECK\n", "METHOD_TOOMANYCHECK"},
      {"HEXA=$55 $AA\n", "METHOD_FORMATERROR"},
      {"HEXA=$\n", "METHOD_FORMATERROR"},
      {"HEXA=$55$\n", "METHOD_FORMATERROR"},
      {"HEXA=$5G\n", "METHOD_FORMATERROR"},
      {"HEXA=55\n", "METHOD_FORMATERROR"},
      {"HEXA=\n", "METHOD_FORMATERROR"},
      {"METHODNR=abc\nHEXA=$00\n", "METHOD_FORMATERROR"},
      {"METHODNR=\nHEXA=$00\n", "METHOD_FORMATERROR"},
      {"RAND=$00\n", "METHOD_FORMATERROR"},
      {"RAND=$00$ZZ\n", "METHOD_FORMATERROR"},
      {"RAND=$5A$41\n", "METHOD_FORMATERROR"},  // reversed range
      {"RNDCH=$5A$41\n", "METHOD_FORMATERROR"},  // reversed range
      {"RNDCH=$41$5A$30\n", "METHOD_FORMATERROR"},
      {"RNDCH=\n", "METHOD_FORMATERROR"},
      {"HEXA=$00\nHEXA=$01\nSHUFFLE 2 2\n", "METHOD_RANGEERROR"},
      {"HEXA=$00\nHEXA=$01\nHEXA=$02\nSHUFFLE 0 3\n", "METHOD_RANGEERROR"},
      {"HEXA=$00\nSHUFFLE 1 2\nHEXA=$01\n", "METHOD_RANGEERROR"},
      {"HEXA=$00\nHEXA=$01\nSHUFFLE x 2\n", "METHOD_RANGEERROR"},
      {"HEXA=$00\nHEXA=$01\nSHUFFLE 2\n", "METHOD_SYNTAXERROR"},
      {"HEXA=$00\nHEXA=$01\nSHUFFLE 1 y\n", "METHOD_SYNTAXERROR"},
      {"hexa=$00\n", "METHOD_FORMATERROR"},  // keywords are upper case
      {"\tHEXA=$00\n", "METHOD_FORMATERROR"},  // only spaces are trimmed
      {"", "METHOD_MUSTCONTAINS1"},
      {"# only comments\nNAME=x\n", "METHOD_MUSTCONTAINS1"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_error_key(c.text), c.key) << c.text;
}

TEST(MethodReader, ErrorMessagesQuoteFileAndLine) {
  method m;
  auto e = parse_method_text("hexa=$00\n", kPath, m);
  ASSERT_TRUE(e);
  // A line that starts with no known keyword sets no_keyword, and the message then quotes the
  // whole line.
  EXPECT_TRUE(e->no_keyword);
  EXPECT_EQ(e->message(), "*Format error in file : /m/Test.met     * Syntax error : hexa=$00");

  e = parse_method_text("HEXA=$00\nHEXA=$01\nSHUFFLE 2 2\n", kPath, m);
  ASSERT_TRUE(e);
  // The range message quotes what follows the keyword, including its leading space.
  EXPECT_EQ(e->message(), "* Range Error :  2 2 (/m/Test.met)");

  e = parse_method_text("CHECK\n", kPath, m);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->message(), "* Error using switch : CHECK . (/m/Test.met)");

  e = parse_method_text("HEXA=$XY\n", kPath, m);
  ASSERT_TRUE(e);
  // A bad value after a known keyword gives a message naming only the file.
  EXPECT_EQ(e->message(), "*Format error in file : /m/Test.met");

  e = read_method_file("/nonexistent/dir/Nope.met", m);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "METHOD_CANTOPEN");
  EXPECT_EQ(e->message(), "*Cannot open : \"/nonexistent/dir/Nope.met\"");
}

TEST(MethodReader, DefaultMethodIsOneZeroPass) {
  method d = method::make_default();
  EXPECT_TRUE(d.isdefault);
  EXPECT_EQ(d.count, 1);
  EXPECT_TRUE(d.filename.empty());
  EXPECT_TRUE(d.name.empty());
  EXPECT_FALSE(d.pass(1)->random);
}

}  // namespace
}  // namespace vp
