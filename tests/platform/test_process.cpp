// SPDX-License-Identifier: GPL-3.0-or-later
// Starting programs by full path with an argument list.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../support/temp_dir.h"
#include "platform/process.h"

namespace vp {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

TEST(ProcessTest, ArgumentsArriveAsGivenWithNoShellBetween) {
  test_support::TempDir temp{"vp-proc"};
  const fs::path& dir = temp.path;
  // Each of these would be split, expanded or run by a shell.
  const std::string odd = "a \"b\" $(touch pwned);c `x` *";
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.start("/usr/bin/touch", {"touch", (dir / odd).string()}, &error)) << error;
  EXPECT_EQ(child.wait(), 0);
  EXPECT_TRUE(fs::exists(dir / odd));
  EXPECT_FALSE(fs::exists("pwned"));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST(ProcessTest, OutputGoesToTheNamedFile) {
  test_support::TempDir temp{"vp-proc"};
  const fs::path& dir = temp.path;
  ChildProcess child;
  child.set_output_file((dir / "out.txt").string());
  ASSERT_TRUE(child.start("/bin/ls", {"ls", "-d", "/", "/nonexistent-vp"}));
  EXPECT_NE(child.wait(), 0);
  std::ifstream in(dir / "out.txt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("/\n"), std::string::npos) << text;         // standard output
  EXPECT_NE(text.find("nonexistent-vp"), std::string::npos) << text;  // standard error
}

TEST(ProcessTest, ChildInheritsNoDescriptorBeyondTheStandardThree) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);  // deliberately without close-on-exec
  ChildProcess child;
  ASSERT_TRUE(child.start("/bin/sleep", {"sleep", "600"}));
  ::close(fds[1]);
  // Were the write end inherited, this read would block for as long as the
  // child lives; with it closed in the child the pipe reports its end.
  char c;
  EXPECT_EQ(::read(fds[0], &c, 1), 0);
  ::close(fds[0]);
  child.kill_now();
  child.wait();
}

TEST(ProcessTest, ExitCodesSignalsAndTimeouts) {
  ChildProcess ok, fails, sleeper;
  ASSERT_TRUE(ok.start("/bin/true", {"true"}));
  ASSERT_TRUE(fails.start("/bin/false", {"false"}));
  EXPECT_EQ(ok.wait(), 0);
  EXPECT_EQ(fails.wait(), 1);
  ASSERT_TRUE(sleeper.start("/bin/sleep", {"sleep", "600"}));
  EXPECT_FALSE(sleeper.wait_for(milliseconds(20)).has_value());
  sleeper.kill_now();
  EXPECT_EQ(sleeper.wait(), 128 + 9);
}

TEST(ProcessTest, OnlyAbsolutePathsThatExistStart) {
  ChildProcess child;
  std::string error;
  EXPECT_FALSE(child.start("true", {"true"}, &error));
  EXPECT_NE(error.find("not a full path"), std::string::npos);
  error.clear();
  EXPECT_FALSE(child.start("/nonexistent/program", {"x"}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(child.started());
}

TEST(ProcessTest, SelfPathAndStartingTheSameProgramAgain) {
  std::string self = self_executable_path();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(self[0], '/');
  EXPECT_NE(self.find("test_platform"), std::string::npos);
  // The same file through /proc/self/exe, with arguments the copy acts on.
  ChildProcess again;
  ASSERT_TRUE(again.start("/proc/self/exe", {"copy", "--gtest_filter=ProcessTest.OnlyAbsolute*"}));
  EXPECT_EQ(again.wait(), 0);
}

}  // namespace
}  // namespace vp
