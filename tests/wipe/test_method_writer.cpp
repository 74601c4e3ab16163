// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/method_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "wipe/method_list.h"
#include "../support/temp_dir.h"

namespace vp {
namespace {

namespace fs = std::filesystem;

// Parses with a fixed name that only error messages would show, and flags any error.
method parse(const std::string& text) {
  method m;
  auto e = parse_method_text(text, "mem.met", m);
  EXPECT_FALSE(e) << (e ? e->key : "");
  return m;
}

// Same method: every field the engine uses, pass by pass, with CHECK
// entries sharing their pass. RNDCH bytes are drawn anew on every load, so
// for them the ranges are compared instead.
void expect_same_method(const method& a, const method& b) {
  EXPECT_EQ(a.number, b.number);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.description, b.description);
  EXPECT_EQ(a.count, b.count);
  EXPECT_EQ(a.shuffle, b.shuffle);
  EXPECT_EQ(a.shufflefirst, b.shufflefirst);
  EXPECT_EQ(a.shufflelast, b.shufflelast);
  // Checked again as an ASSERT, so a count mismatch stops before the loop indexes past the shorter
  // pass list.
  ASSERT_EQ(a.count, b.count);
  for (int32_t i = 1; i <= a.count; ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    const steptype& p = *a.pass(i);
    const steptype& q = *b.pass(i);
    EXPECT_EQ(a.is_check_entry(i), b.is_check_entry(i));
    EXPECT_EQ(p.random, q.random);
    EXPECT_EQ(p.randomchar, q.randomchar);
    EXPECT_EQ(p.complement, q.complement);
    EXPECT_EQ(p.low, q.low);
    EXPECT_EQ(p.high, q.high);
    EXPECT_EQ(p.changedir, q.changedir);
    EXPECT_EQ(p.check, q.check);
    EXPECT_EQ(p.patternlength, q.patternlength);
    // The RNDCH ranges are compared here, since its bytes are drawn anew; fixed patterns are
    // compared byte by byte below, from index 1.
    EXPECT_EQ(p.char_bounds, q.char_bounds);
    if (!p.randomchar) {
      EXPECT_TRUE(std::equal(p.pattern.begin() + 1, p.pattern.begin() + 1 + p.patternlength, q.pattern.begin() + 1));
    }
  }
}

TEST(MethodWriter, WrittenMethodReadsBackTheSame) {
  // Covers every keyword, a CHECK after both a pattern and a random pass, INV after a
  // random-character pass, a one-value RNDCH range and an empty description.
  const char* sources[] = {
      "HEXA=$00\n",
      "METHODNR=7\nNAME=All kinds\nDESCRIPTION=one\nDESCRIPTION=two\n"
      "HEXA=$55$AA$0F\nCHECK\nINV\nCHGDIR\nRAND=$00$FF\nCHECK\nRAND=$41$5A\nRNDCH=$41$5A$30$39\n"
      "INV\nSHUFFLE 2 6\n",
      "METHODNR=3.25\nNAME=Fraction\nDESCRIPTION=\nRNDCH=$20$20\nCHECK\n",
      // Numbers keep every digit: seven decimals, more digits than a short
      // buffer holds, and a negative one.
      "METHODNR=0.1234567\nHEXA=$01\n",
      "METHODNR=29999999999999999999999999999999999999999999999999999999999999999999999999999999\nHEXA=$DD\n",
      "METHODNR=-2.5\nHEXA=$01\n",
  };
  for (const char* src : sources) {
    SCOPED_TRACE(src);
    method m = parse(src);
    // The third argument is the text written when a method has no description lines.
    const std::string text = format_method_file(m, MethodHeader{}, "No description is available");
    method back = parse(text);
    expect_same_method(m, back);
    // Writing the read-back method again gives the same file.
    EXPECT_EQ(format_method_file(back, MethodHeader{}, "x"), text);
  }
}

TEST(MethodWriter, EditorLayoutLineByLine) {
  method m = parse("METHODNR=4\nNAME=Three\nHEXA=$01\nHEXA=$02\nCHECK\nRAND=$10$20\nSHUFFLE 1 3\n");
  // Fields in order are security, softrecover, hardrecover and compressed. The value "bogus" comes
  // out as "Unknown" in the expected text.
  MethodHeader h{"HIGH", "YES", "NO", "bogus"};
  const std::string text = format_method_file(m, h, "n/a");
  // Every line ends in CR LF. "#pass n" counts written passes, so a CHECK follows its pass without
  // a number of its own, and SHUFFLE comes last. The parsed method has one empty description line,
  // so "DESCRIPTION=" is written empty.
  const std::string want =
      "#Velmar Purgo 2006\r\n"
      "# Erase method of Velmar Purgo, (c) Velmar Technologies\r\n"
      "#\r\n"
      "# SECURITY=HIGH\r\n"
      "# SOFTRECOVER=YES\r\n"
      "# HARDRECOVER=NO\r\n"
      "# COMPRESSED=Unknown\r\n"
      "#\r\n"
      "# Note: Lines starting with # and empty lines are ignored\r\n"
      "#\r\n"
      "METHODNR=4\r\n"
      "NAME=Three\r\n"
      "DESCRIPTION=\r\n"
      "\r\n"
      "#pass 1\r\n"
      "HEXA=$01\r\n"
      "#pass 2\r\n"
      "HEXA=$02\r\n"
      "CHECK\r\n"
      "#pass 3\r\n"
      "RAND=$10$20\r\n"
      "SHUFFLE 1 3\r\n";
  EXPECT_EQ(text, want);
  EXPECT_EQ(parse_method_header(text).security, "HIGH");
  EXPECT_EQ(parse_method_header(text).hardrecover, "NO");
  EXPECT_EQ(parse_method_header(text).compressed, "Unknown");

  method no_desc = m;
  // With no description lines at all, the fallback text is written instead.
  no_desc.description.clear();
  EXPECT_NE(format_method_file(no_desc, h, "No description is available")
                .find("\r\nDESCRIPTION=No description is available\r\n"),
            std::string::npos);
}

TEST(MethodWriter, SaveRefusesLineBreaksAndReplacesWhole) {
  test_support::TempDir temp{"vp-mw"};
  const fs::path& dir = temp.path;
  method m = parse("NAME=Saved\nHEXA=$AA\nCHECK\n");
  const fs::path file = dir / "saved.met";
  ASSERT_FALSE(save_method_file(file, m, MethodHeader{}, "none"));
  method back;
  ASSERT_FALSE(read_method_file(file, back));
  expect_same_method(m, back);

  method evil = m;
  // A line break in the name would add a RAND line when the file is read back, so the save must
  // refuse it with invalid_argument.
  evil.name = "x\nRAND=$00$FF";
  EXPECT_EQ(save_method_file(file, evil, MethodHeader{}, "none"), std::make_error_code(std::errc::invalid_argument));
  ASSERT_FALSE(read_method_file(file, back));  // the old file is untouched
  EXPECT_EQ(back.name, "Saved");
  std::size_t entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++entries;
  // The folder holds only saved.met afterwards.
  EXPECT_EQ(entries, 1u);  // no temporary file left behind
}

// One method of each shape, from the shipped files, read back after writing.
TEST(MethodWriter, ShippedMethodsRoundTrip) {
  MethodList list;
  auto e = list.load_folder(fs::path(VP_SOURCE_DIR) / "data/methods");
  ASSERT_FALSE(e) << e->message();
  // Starts at 1 to skip the default method, which has no file.
  for (std::size_t i = 1; i < list.size(); ++i) {
    SCOPED_TRACE(list.at(i).filename);
    std::ifstream in(fs::path(VP_SOURCE_DIR) / "data/methods" / list.at(i).filename, std::ios::binary);
    std::stringstream original;
    original << in.rdbuf();
    const MethodHeader h = parse_method_header(original.str());
    // Every shipped file carries a SECURITY header line that parse_method_header recognises.
    EXPECT_NE(h.security, "Unknown");
    const std::string text = format_method_file(list.at(i), h, "none");
    expect_same_method(list.at(i), parse(text));
    // The shipped files are in the editor's own layout, byte for byte.
    EXPECT_EQ(text, original.str());
  }
}

}  // namespace
}  // namespace vp
