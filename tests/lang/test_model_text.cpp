// SPDX-License-Identifier: GPL-3.0-or-later
// The compact text and list fields of the line records, and the arena and
// pool a read program keeps them in: a copy or a moved program must never
// point into storage that is gone (the sanitizers watch these tests).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "lang/model_program.h"
#include "test_reader_fixture.h"

namespace vp {
namespace {

Program read_text(std::string_view text) {
  Program p;
  std::istringstream in{std::string(text)};
  p.load_from(in);
  return p;
}

// Every field the reader fills, compared line by line.
void expect_same_lines(const Program& a, const Program& b) {
  ASSERT_EQ(a.lines.size(), b.lines.size());
  for (size_t i = 0; i < a.lines.size(); ++i) {
    const t_line& x = a.lines[i];
    const t_line& y = b.lines[i];
    SCOPED_TRACE("line " + std::to_string(i) + ": " + x.text.str());
    EXPECT_EQ(x.line_no, y.line_no);
    EXPECT_EQ(x.kind, y.kind);
    EXPECT_EQ(x.text, y.text);
    EXPECT_EQ(x.op1, y.op1);
    EXPECT_EQ(x.op2, y.op2);
    EXPECT_EQ(x.callee, y.callee);
    EXPECT_EQ(x.var_name, y.var_name);
    EXPECT_EQ(x.params, y.params);
    EXPECT_EQ(x.case_lines, y.case_lines);
    EXPECT_EQ(x.jump_line, y.jump_line);
    EXPECT_EQ(x.call_line, y.call_line);
    EXPECT_EQ(x.area_index, y.area_index);
  }
}

TEST(ModelText, CopiesOwnTheirBytesMovesKeepTheView) {
  TextArena arena;
  ModelText kept = arena.keep("PURGODLL.GETFOLDER");
  ModelText copy = kept;
  EXPECT_EQ(copy, "PURGODLL.GETFOLDER");
  EXPECT_NE(copy.data(), kept.data());
  const char* at = kept.data();
  ModelText moved = std::move(kept);
  EXPECT_EQ(moved.data(), at);
  EXPECT_TRUE(kept.empty());  // NOLINT: moved-from state is specified as empty
  arena.clear();
  EXPECT_EQ(copy, "PURGODLL.GETFOLDER");

  ModelText from_string;
  from_string = std::string("value");
  std::string result = "other";
  // A conditional of a line text and a string is a string.
  std::string chosen = result.empty() ? result : from_string;
  EXPECT_EQ(chosen, "value");
  result = from_string;
  EXPECT_EQ(result, "value");
  EXPECT_TRUE(ModelText().empty());
  EXPECT_EQ(ModelText(), "");
}

TEST(CompactList, GrowsFromBorrowedElementsAndCopiesDeeply) {
  ListPool<dll_param> pool;
  std::vector<dll_param> items = {{kParamVariable, "MASK"}, {kParamConstant, "*.tmp"}};
  CompactList<dll_param> list = pool.keep(items);
  EXPECT_TRUE(items.empty());
  ASSERT_EQ(list.size(), 2u);
  list.push_back({kParamConstant, "third"});  // leaves the pool for a block of its own
  CompactList<dll_param> copy = list;
  EXPECT_EQ(copy, list);
  pool.clear();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], (dll_param{kParamVariable, "MASK"}));
  EXPECT_EQ(list[2].text, "third");
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(copy.size(), 3u);

  CompactList<int32_t> cases;
  for (int32_t i = 0; i < 100; ++i) cases.push_back(i);
  EXPECT_EQ(cases.size(), 100u);
  EXPECT_EQ(cases[99], 99);
}

// A program copied, assigned or moved away from the one that read it keeps
// every text and parameter after the reader's program is gone.
TEST(ModelText, ProgramOutlivesTheProgramItWasCopiedOrMovedFrom) {
  const Program reference = read_text(testing::kSampleDefinition);
  ASSERT_EQ(reference.error_code, 0) << reference.error_text;

  auto original = std::make_unique<Program>(read_text(testing::kSampleDefinition));
  Program copied(*original);
  Program assigned = read_text("AREA OTHER\nENDAREA\n");
  assigned = *original;
  Program moved(std::move(*original));
  original.reset();
  expect_same_lines(copied, reference);
  expect_same_lines(assigned, reference);
  expect_same_lines(moved, reference);

  // Reading again into a program drops the old lines with their storage.
  moved = read_text("AREA SMALL\nENDAREA\n");
  ASSERT_EQ(moved.lines.size(), 2u);
  EXPECT_EQ(moved.lines[0].text, "AREA SMALL");
}

// A file is read as one buffer; its lines must come out as the stream
// reader's do, whatever the line ends and the last line look like.
TEST(Reader, WholeFileReadsLikeTheStream) {
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"sample", std::string(testing::kSampleDefinition)},
      {"no newline at the end", "AREA A\nTARGET T\nGETRES X\nENDTARGET\nENDAREA"},
      {"CR LF and blank lines", "\r\nAREA A\r\n\r\n  DEFVAR X = \"a b\"  \r\nENDAREA\r\n\r\n"},
      {"comment and blank-only lines", "; head\n   \t\nAREA A ; tail\nENDAREA\n"},
      {"error in the middle", "AREA A\nBOGUS LINE\nENDAREA\n"},
      {"empty file", ""},
  };
  const std::string path = ::testing::TempDir() + "/whole_file.def";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::ofstream f(path, std::ios::binary | std::ios::trunc);
      f << c.text;
    }
    Program from_file;
    const int32_t code = from_file.load(path);
    Program from_stream = read_text(c.text);
    EXPECT_EQ(code, from_stream.error_code);
    EXPECT_EQ(from_file.error_line, from_stream.error_line);
    EXPECT_EQ(from_file.line_counter, from_stream.line_counter);
    expect_same_lines(from_file, from_stream);
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace vp
