// SPDX-License-Identifier: GPL-3.0-or-later
// The method editor's model: what it writes is what the engine reads back,
// the limits keep it from writing a file the programs refuse, built-in and
// refused files are never written over.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../support/temp_dir.h"
#include "app/method_edit.h"

namespace vp::purgo {
namespace {

namespace sfs = std::filesystem;

// Reads the whole file as raw bytes. Binary mode keeps the saved method's "\r\n" line ends intact
// for the find() checks. A file that cannot be opened reads as an empty string.
std::string slurp(const sfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test works in a fresh temporary folder holding copies of the method files shipped under
// data/methods, so saves and rescans never touch the source tree.
class MethodFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(dir.path.c_str(), 0700);
    // copy_file with default options throws if a target already exists, so the temporary folder
    // must start empty of these names.
    for (const auto& e : sfs::directory_iterator(sfs::path(VP_SOURCE_DIR) / "data" / "methods"))
      sfs::copy_file(e.path(), dir.path / e.path().filename());
  }
  std::string folder() const { return dir.path.string(); }
  test_support::TempDir dir{"vp-method-edit"};
};

// The shipped folder holds twelve files, and every one must load. The new method gets
// next_free_number's value as its number. Its five passes come back with the same kind and check
// flag, and the same bytes and bounds where a pass has them.
TEST_F(MethodFolder, ANewMethodGetsTheNextNumberAndReadsBackPassForPass) {
  auto files = scan_method_files(folder());
  ASSERT_EQ(files.size(), 12u);
  for (const MethodFile& f : files) EXPECT_TRUE(f.loaded) << f.file_name << ": " << f.error;
  const double top = next_free_number(files);
  EditMethod m = new_edit_method("Quick", "No description is available");
  // EditPass takes its fields in order: kind, check flag, pattern bytes, then low and high for the
  // random kinds.
  m.passes = {EditPass{PassKind::pattern, false, {0x55}}, EditPass{PassKind::pattern, true, {0xAA, 0x41}},
              EditPass{PassKind::complement, false, {}}, EditPass{PassKind::random_char, false, {}, 0x41, 0x5A},
              EditPass{PassKind::random_bytes, true, {}, 0, 255}};
  m.shuffle = true;
  m.shuffle_first = 2;
  m.shuffle_last = 4;
  // Success is an empty optional; a refusal returns its reason as text. The false means an
  // existing file is not replaced.
  ASSERT_EQ(save_edit_method(folder(), method_file_name("quick"), m, false, files, "none"), std::nullopt);
  const std::string text = slurp(dir.path / "quick.met");
  // next_free_number returns a double; it is cast to int here because METHODNR is written as a
  // whole number.
  EXPECT_NE(text.find("METHODNR=" + std::to_string(static_cast<int>(top)) + "\r\n"), std::string::npos) << text;
  // Passes are written as "#pass N" blocks, counted from 1. The checked pattern becomes a HEXA
  // line with one $-prefixed hex pair per byte, followed by CHECK. The complement pass is a bare
  // INV.
  EXPECT_NE(text.find("\r\n#pass 2\r\nHEXA=$AA$41\r\nCHECK\r\n#pass 3\r\nINV\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nRNDCH=$41$5A\r\n"), std::string::npos) << text;
  // shuffle_first 2 and shuffle_last 4 come out as one line with both bounds.
  EXPECT_NE(text.find("SHUFFLE 2 4\r\n"), std::string::npos) << text;
  files = scan_method_files(folder());
  const MethodFile* back = nullptr;
  for (const MethodFile& f : files)
    if (f.file_name == "quick.met") back = &f;
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(back->loaded) << back->error;
  EXPECT_EQ(back->loaded->count, 7);  // five passes, two of them verified
  // The engine's loaded form is turned back into editor passes, so this compares what the engine
  // read with what the editor wrote.
  const EditMethod again = edit_method_from(*back);
  ASSERT_EQ(again.passes.size(), m.passes.size());
  for (std::size_t i = 0; i < m.passes.size(); ++i) {
    EXPECT_EQ(again.passes[i].kind, m.passes[i].kind) << i;
    EXPECT_EQ(again.passes[i].check, m.passes[i].check) << i;
  }
  EXPECT_EQ(again.passes[1].bytes, (std::vector<uint8_t>{0xAA, 0x41}));
  EXPECT_EQ(again.passes[3].low, 0x41);
  EXPECT_EQ(again.passes[3].high, 0x5A);
  EXPECT_EQ(again.name, "Quick");
  // The next one is numbered above it.
  EXPECT_EQ(next_free_number(files), top + 1);
}

// Nothing the editor lets through is a file the readers refuse; what they
// would refuse is said and nothing is written.
TEST_F(MethodFolder, LimitsAreCheckedBeforeAnythingIsWritten) {
  // One scan serves every case. Each refused save must leave bad.met unwritten, so this list stays
  // accurate throughout.
  const auto files = scan_method_files(folder());
  // Each case has a label for failure messages, a change made to a fresh method, and a fragment
  // the refusal text must contain.
  struct Case {
    const char* name;
    std::function<void(EditMethod&)> change;
    const char* says;
  } cases[] = {
      {"201 passes", [](EditMethod& m) { m.passes.assign(201, EditPass{}); }, "1 to 200 passes"},
      {"no pass", [](EditMethod& m) { m.passes.clear(); }, "1 to 200 passes"},
      {"256 pattern bytes", [](EditMethod& m) { m.passes[0].bytes.assign(256, 'x'); }, "1 to 255 bytes"},
      {"empty pattern", [](EditMethod& m) { m.passes[0].bytes.clear(); }, "1 to 255 bytes"},
      {"low above high",
       [](EditMethod& m) { m.passes[0] = EditPass{PassKind::random_bytes, false, {}, 9, 3}; }, "lower bound"},
      {"complement first", [](EditMethod& m) { m.passes[0] = EditPass{PassKind::complement, false, {}}; },
       "complemented"},
      {"complement of random",
       [](EditMethod& m) {
         // A complement is refused both as the first pass and right after a random pass; each
         // refusal's reason mentions "complemented".
         m.passes = {EditPass{PassKind::random_bytes, false, {}, 0, 255}, EditPass{PassKind::complement, false, {}}};
       },
       "complemented"},
      {"shuffle one pass", [](EditMethod& m) { m.shuffle = true; }, "shuffle range"},
      {"shuffle backwards",
       [](EditMethod& m) {
         // With three passes, the bounds 3 and 2 both lie within the pass count, so only their
         // order makes the range bad.
         m.passes.assign(3, EditPass{});
         m.shuffle = true;
         m.shuffle_first = 3;
         m.shuffle_last = 2;
       },
       "shuffle range"},
      {"line break in name", [](EditMethod& m) { m.name = "a\nHEXA=$00"; }, "line break"},
  };
  for (const Case& c : cases) {
    // Every case starts from a fresh default method, so only its own change can cause the refusal.
    EditMethod m = new_edit_method("Bad", "none");
    c.change(m);
    auto why = save_edit_method(folder(), "bad.met", m, false, files, "none");
    ASSERT_TRUE(why.has_value()) << c.name;
    EXPECT_NE(why->find(c.says), std::string::npos) << c.name << ": " << *why;
    // Refusal must happen before any write: not even a partial bad.met may exist.
    EXPECT_FALSE(sfs::exists(dir.path / "bad.met")) << c.name;
  }
  // At the limits: 200 passes, 255 pattern bytes: written and read back.
  EditMethod m = new_edit_method("Big", "none");
  // 200 passes of 255 bytes, each checked. With every check counted as a pass, the loaded count is
  // 200 × 2 = 400.
  m.passes.assign(200, EditPass{PassKind::pattern, true, std::vector<uint8_t>(255, 0xEE)});
  ASSERT_EQ(save_edit_method(folder(), "big.met", m, false, files, "none"), std::nullopt);
  for (const MethodFile& f : scan_method_files(folder()))
    if (f.file_name == "big.met") {
      ASSERT_TRUE(f.loaded) << f.error;
      EXPECT_EQ(f.loaded->count, 400);
      EXPECT_EQ(f.loaded->pass(1)->patternlength, 255);
    }
}

// Built-in names (any case), existing files and refused files are never
// written over; a refused file is listed with its error.
TEST_F(MethodFolder, BuiltInAndRefusedFilesAreNeverWrittenOver) {
  {
    // One pattern followed by two CHECK lines, which the reader refuses. The temporary stream
    // closes at the end of this statement, before the file is read back.
    std::ofstream(dir.path / "broken.met", std::ios::binary) << "HEXA=$00\r\nCHECK\r\nCHECK\r\n";
  }
  const std::string broken = slurp(dir.path / "broken.met");
  auto files = scan_method_files(folder());
  // Thirteen files: the twelve shipped ones plus broken.met. The refused file is still listed,
  // with loaded empty and its reason in error.
  ASSERT_EQ(files.size(), 13u);
  EXPECT_EQ(files.back().file_name, "broken.met");
  EXPECT_FALSE(files.back().loaded);
  EXPECT_NE(files.back().error.find("Too many consecutive check"), std::string::npos) << files.back().error;
  // Dod.met's bytes are kept so the end of the test can show that no case wrote over them.
  const std::string dod = slurp(dir.path / "Dod.met");
  EditMethod m = new_edit_method("Mine", "none");
  struct Case {
    const char* file;
    bool replace;
    const char* says;
  } cases[] = {{"dod.met", false, "built-in"},      {"DOD.MET", true, "built-in"},
               {"Gutmann.met", false, "built-in"},  {"broken.met", false, "exists already"},
               {"broken.met", true, "can be replaced"}, {"../x.met", false, "Not a method file name"},
               {"mine.txt", false, "Not a method file name"}};
  // Built-in names are refused in any letter case, even with replace set. An existing file is
  // refused without replace, and a refused file is not replaced even with it. A path that leaves
  // the folder, or lacks the .met ending, is not a method file name.
  for (const Case& c : cases) {
    auto why = save_edit_method(folder(), c.file, m, c.replace, files, "none");
    ASSERT_TRUE(why.has_value()) << c.file;
    EXPECT_NE(why->find(c.says), std::string::npos) << c.file << ": " << *why;
  }
  EXPECT_EQ(slurp(dir.path / "Dod.met"), dod);
  EXPECT_EQ(slurp(dir.path / "broken.met"), broken);
  EXPECT_TRUE(is_builtin_method("navsomf.met"));
  EXPECT_FALSE(is_builtin_method("mine.met"));
  // A bare name gets ".met" appended. A name that already ends in .MET, in any case, is kept
  // unchanged.
  EXPECT_EQ(method_file_name("quick"), "quick.met");
  EXPECT_EQ(method_file_name("Quick.MET"), "Quick.MET");
}

}  // namespace
}  // namespace vp::purgo
