// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/method_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>

#include "wipe/method_writer.h"
#include "../support/temp_dir.h"

namespace vp {
namespace {

namespace fs = std::filesystem;

// Wraps the shared temp folder so tests can write method files in binary mode, keeping any CR LF
// bytes exactly as given.
class TempDir {
 public:
  const fs::path& path() const { return dir_.path; }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_.path / name, std::ios::binary) << text;
  }

 private:
  test_support::TempDir dir_{"vp-methods"};
};

TEST(MethodList, EmptyFolderHoldsOnlyTheDefaultMethod) {
  TempDir dir;
  MethodList list;
  ASSERT_FALSE(list.load_folder(dir.path()));
  // Slot 0 always holds the default method. count() counts only the loaded files, so here size()
  // is 1 while count() is 0.
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(list.count(), 0);
  EXPECT_TRUE(list.find("DOD.MET").isdefault);
  // find() falls back to the default method for a name it does not know, while lookup() returns
  // null.
  EXPECT_EQ(list.lookup("DOD.MET"), nullptr);
  EXPECT_EQ(list.at(0).index, 0);
}

TEST(MethodList, SortsByNumberAndIndexesEntries) {
  TempDir dir;
  dir.write("b.met", "METHODNR=30\nNAME=Thirty\nHEXA=$00\n");
  dir.write("a.met", "METHODNR=10\nNAME=Ten\nHEXA=$00\n");
  // Without METHODNR the number falls back to the entry count: 3 here (HEXA, CHECK, RAND). That
  // sorts it before 10, giving the order 3, 10, 20.5, 30.
  dir.write("c.met", "NAME=Three passes\nHEXA=$00\nCHECK\nRAND=$00$FF\n");  // number := 3
  dir.write("d.met", "METHODNR=20.5\nNAME=Twenty\nHEXA=$00\n");
  MethodList list;
  ASSERT_FALSE(list.load_folder(dir.path()));
  ASSERT_EQ(list.count(), 4);
  // The leading empty name is the default method in slot 0.
  const std::vector<std::string> want = {"", "Three passes", "Ten", "Twenty", "Thirty"};
  EXPECT_EQ(list.names(), want);
  // After sorting, each entry's index equals its position, starting with 0 for the default.
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list.at(i).index, static_cast<int32_t>(i));
  EXPECT_EQ(list.at(1).filename, "c.met");
}

// Method files named in upper case (NAVSOMF.MET) were skipped by a
// case-sensitive "*.met" match, and jobs naming them silently erased with
// the one-pass zero method instead.
TEST(MethodList, ExtensionMatchesInAnyCaseAndLookupSaysNotFound) {
  TempDir dir;
  dir.write("NAVSOMF.MET", "NAME=Upper\nHEXA=$01\n");
  dir.write("Dod.met", "NAME=Mixed\nHEXA=$02\n");
  dir.write("x.Met", "NAME=Odd\nHEXA=$03\n");
  dir.write("notes.txt", "not a method");
  // A dot-file, a folder and a link that all end in .met are skipped. If the dot-file were read,
  // its garbage would refuse the whole folder, as the next test shows. The count of 3 is the three
  // regular files.
  dir.write(".hidden.met", "garbage that would fail");
  fs::create_directory(dir.path() / "sub.met");
  fs::create_symlink("/etc/passwd", dir.path() / "link.met");
  MethodList list;
  ASSERT_FALSE(list.load_folder(dir.path()));
  EXPECT_EQ(list.count(), 3);
  ASSERT_NE(list.lookup("NAVSOMF.MET"), nullptr);
  EXPECT_EQ(list.lookup("NAVSOMF.MET")->name, "Upper");
  EXPECT_EQ(list.lookup("DOD.MET")->name, "Mixed");
  // lookup() ignores letter case in the file name.
  EXPECT_EQ(list.lookup("dod.met")->name, "Mixed");
  EXPECT_EQ(list.lookup("X.MET")->name, "Odd");
  EXPECT_EQ(list.lookup("GUTMANN.MET"), nullptr);
  EXPECT_TRUE(list.find("GUTMANN.MET").isdefault);
  EXPECT_FALSE(list.find("DOD.MET").isdefault);
}

TEST(MethodList, OneBadFileRefusesTheWholeFolder) {
  TempDir dir;
  dir.write("good.met", "HEXA=$00\n");
  dir.write("bad.met", "HEXA=$00\nCHECK\nCHECK\n");
  MethodList list;
  auto e = list.load_folder(dir.path());
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "METHOD_TOOMANYCHECK");
  EXPECT_EQ(e->path, (dir.path() / "bad.met").string());
  // The error names the bad file, and the list stays without loaded methods even though good.met
  // parsed.
  EXPECT_EQ(list.count(), 0);
}

TEST(MethodList, MissingFolderIsAnError) {
  MethodList list;
  auto e = list.load_folder("/nonexistent/vp-methods");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "METHOD_CANTOPEN");
}

TEST(MethodList, ShippedMethodsAllLoad) {
  MethodList list;
  auto e = list.load_folder(fs::path(VP_SOURCE_DIR) / "data/methods");
  ASSERT_FALSE(e) << e->message();
  // The shipped file names, spelled exactly as they are on disk. lookup() must return each one
  // with this exact filename.
  const char* const high_row[] = {"Zeropas.met", "ZeropasCh.met", "Randpas.met", "softrecv.met",
                                  "NAVSOMF.MET", "NAVSORL.MET",   "Beynddod.met", "Dod.met",
                                  "Gutmann.met", "Schneier.met",  "Gost.met",     "Vsitr.met"};
  EXPECT_EQ(list.count(), 12);
  for (const char* name : high_row) {
    const method* m = list.lookup(name);
    ASSERT_NE(m, nullptr) << name;
    EXPECT_EQ(m->filename, name);
    EXPECT_FALSE(m->name.empty()) << name;
    EXPECT_FALSE(m->description.at(0).empty()) << name;
  }
  // Method numbers are distinct, so the list order is fixed.
  for (std::size_t i = 2; i < list.size(); ++i) EXPECT_LT(list.at(i - 1).number, list.at(i).number);
}

}  // namespace
}  // namespace vp

namespace vp {
namespace {

// Pass list of a method in short form: pattern bytes in hex, "R" a random
// pass, "C" a random-character pass, "~" a complement, "+" a verified pass.
std::string pass_summary(const method& m) {
  // Walks entries 1..count and skips CHECK entries, because a CHECK shares the pass object of the
  // entry before it. That pass prints with a trailing "+", so "HEXA=$00\nCHECK" gives "00+".
  std::string s;
  for (int32_t i = 1; i <= m.count; ++i) {
    if (m.is_check_entry(i)) continue;
    const steptype& p = *m.pass(i);
    if (!s.empty()) s += ' ';
    if (p.complement) {
      s += '~';
    } else if (p.random) {
      // A random pass over the full 0..255 range prints "R"; a narrower range prints "r".
      s += (p.low == 0 && p.high == 255) ? "R" : "r";
    } else if (p.randomchar) {
      s += 'C';
    } else {
      static const char* hex = "0123456789ABCDEF";
      // Pattern bytes sit at indexes 1..patternlength. Each byte prints as two upper-case hex
      // digits, so the bytes 27 FF FF FF give "27FFFFFF".
      for (int k = 1; k <= p.patternlength; ++k) {
        s += hex[p.pattern[static_cast<std::size_t>(k)] >> 4];
        s += hex[p.pattern[static_cast<std::size_t>(k)] & 15];
      }
    }
    if (p.check) s += '+';
  }
  return s;
}

TEST(MethodList, ShippedMethodsFollowTheirStandards) {
  MethodList list;
  ASSERT_FALSE(list.load_folder(std::filesystem::path(VP_SOURCE_DIR) / "data/methods"));
  // The expected 35-pass string is 4 random passes plus 5 fixed patterns (9), then 16
  // repeated-byte passes from 00 to FF (25), then 6 more patterns (31), then 4 random passes (35).
  std::string gutmann = "R R R R 55 AA 924924 492492 249249";
  for (int v = 0; v < 16; ++v) {
    static const char* hex = "0123456789ABCDEF";
    gutmann += std::string(" ") + hex[v] + hex[v];
  }
  gutmann += " 924924 492492 249249 6DB6DB B6DB6D DB6DB6 R R R R";
  const std::pair<const char*, std::string> want[] = {
      {"Zeropas.met", "00"},
      {"ZeropasCh.met", "00+"},
      {"Randpas.met", "R"},
      {"softrecv.met", "R 00+"},
      {"NAVSOMF.MET", "01 7FFFFFFF R+"},
      {"NAVSORL.MET", "01 27FFFFFF R+"},
      {"Gost.met", "00 R"},
      {"Dod.met", "00 ~ R+"},
      {"Beynddod.met", "00 ~ R+ C 96 ~ R+"},
      {"Vsitr.met", "00 FF 00 FF 00 FF AA"},
      {"Schneier.met", "FF 00 R R R R R"},
      {"Gutmann.met", gutmann},
  };
  for (const auto& [file, passes] : want) {
    const method* m = list.lookup(file);
    ASSERT_NE(m, nullptr) << file;
    EXPECT_EQ(pass_summary(*m), passes) << file;
  }
  const method& g = *list.lookup("GUTMANN.MET");
  EXPECT_EQ(g.written_pass_count(), 35);
  EXPECT_TRUE(g.shuffle);
  EXPECT_EQ(g.shufflefirst, 5);  // the 27 patterns the paper writes in random order
  // Both bounds are inclusive: entries 5..31 make 31-5+1 = 27. This leaves the four random passes
  // at each end outside the shuffle. Here entries and passes line up because the method has no
  // CHECK entries.
  EXPECT_EQ(g.shufflelast, 31);
  // Complements are of the pass before them.
  EXPECT_EQ(list.lookup("DOD.MET")->pass(2)->pattern[1], 0xFF);
  // Entry 7 counts the CHECK entry at 4 ("00 ~ R + C 96 ~"). It is the complement of 0x96, which
  // is 0x69.
  EXPECT_EQ(list.lookup("BEYNDDOD.MET")->pass(7)->pattern[1], 0x69);
}

}  // namespace
}  // namespace vp
