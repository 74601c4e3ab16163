// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a script file whole: only a regular file, never blocking, never
// past the bound.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../support/temp_dir.h"
#include "platform/read_file.h"

namespace vp {
namespace {

namespace fs = std::filesystem;

TEST(ReadRegularFile, WhatIsReadAndWhatIsRefused) {
  test_support::TempDir temp{"vp-readfile"};
  const fs::path dir = temp.path;
  // The explicit length of 18 keeps the bytes after the embedded zero, and the expected content
  // shows the read does not stop there.
  std::ofstream(dir / "script.wjb", std::ios::binary) << std::string("AREA A\n\0x\nENDAREA\n", 18);
  std::ofstream(dir / "bound.wjb", std::ios::binary) << std::string(64, 'b');
  // Against a bound of 64, a 64-byte file is read and a 65-byte one refused, so the bound is
  // inclusive.
  std::ofstream(dir / "over.wjb", std::ios::binary) << std::string(65, 'o');
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // nobody writes: a plain open would wait for ever
  {
    std::ofstream(dir / "huge.wjb").close();
    fs::resize_file(dir / "huge.wjb", std::uintmax_t{1} << 40);  // sparse: takes no space
  }
  // The link is followed: link.wjb must give the target's content.
  fs::create_symlink(dir / "script.wjb", dir / "link.wjb");

  struct Case {
    fs::path path;
    ReadFileProblem problem;
    std::string content;
  } cases[] = {
      {dir / "script.wjb", ReadFileProblem::kNone, std::string("AREA A\n\0x\nENDAREA\n", 18)},
      {dir / "link.wjb", ReadFileProblem::kNone, std::string("AREA A\n\0x\nENDAREA\n", 18)},
      {dir / "bound.wjb", ReadFileProblem::kNone, std::string(64, 'b')},
      {dir / "over.wjb", ReadFileProblem::kTooLarge, ""},
      {dir / "huge.wjb", ReadFileProblem::kTooLarge, ""},
      {dir / "folder", ReadFileProblem::kNotRegular, ""},
      {dir / "fifo", ReadFileProblem::kNotRegular, ""},
      {"/dev/zero", ReadFileProblem::kNotRegular, ""},
      {"/dev/null", ReadFileProblem::kNotRegular, ""},
      {dir / "missing.wjb", ReadFileProblem::kCannotOpen, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    // Starting from "stale" shows that every refusal leaves out empty and every success replaces
    // it whole.
    std::string out = "stale";
    const ReadFileResult r = read_regular_file(c.path.string(), 64, out);
    EXPECT_EQ(r.problem, c.problem);
    EXPECT_EQ(out, c.content);
  }
  std::string out;
  // The result also carries the system error, here ENOENT for the missing file.
  EXPECT_EQ(read_regular_file((dir / "missing.wjb").string(), 64, out).error, ENOENT);
}

TEST(ReadRegularFile, ProcFilesOfSizeZeroAreReadToTheEnd) {
  // procfs reports size 0 for files that do have content.
  std::string out;
  // A bound of 1 MiB leaves room for the whole status file, though its reported size is 0.
  ASSERT_TRUE(read_regular_file("/proc/self/status", 1 << 20, out).ok());
  EXPECT_NE(out.find("Pid:"), std::string::npos);
  // With a bound of 8 the same file is too large, so the bound applies to the bytes actually read,
  // not the reported size.
  EXPECT_EQ(read_regular_file("/proc/self/status", 8, out).problem, ReadFileProblem::kTooLarge);
}

}  // namespace
}  // namespace vp
