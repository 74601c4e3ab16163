// SPDX-License-Identifier: GPL-3.0-or-later
// Who is asked when the log cannot be written: a person in a window or at a
// terminal; nobody in a stealth run or where no one can answer, and then
// standard error says so. Either way the erase goes on and the run ends with
// the log-not-written code.
#include <gtest/gtest.h>

#include <string>

#include "exec/exit_codes.h"
#include "test_run_fixture.h"

namespace vp::test {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(RunSandbox, LogWriteFailureIsAskedOnlyWhereSomeoneCanAnswer) {
  struct Case {
    const char* name;
    bool can_ask;
    bool stealth;
    bool asked;
  } cases[] = {
      {"window or terminal", true, false, true},
      {"nobody at the console", false, false, false},
      {"stealth run", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    front_.questions.clear();
    stderr_lines_.clear();
    front_.can_ask = c.can_ask;
    write_file(root_ / "data" / "a.txt", "MARKER");
    write_file(root_ / "blocker", "a file where the log's folder should be");
    const fs::path log_path = root_ / "blocker" / "erase.log";
    const fs::path j = job("   USERTARGET  SINGLEFILE  \"" + (root_ / "data" / "a.txt").string() + "\"\n",
                           "SHOW_ERRORS 0\nLOGFILE \"" + log_path.string() + "\"\n");
    const RunOutcome out = run(j, c.stealth);
    EXPECT_FALSE(fs::exists(root_ / "data" / "a.txt"));
    EXPECT_EQ(exit_code_for(out), exit_code::log_not_written);
    EXPECT_EQ(!front_.questions.empty(), c.asked);
    if (c.asked) { EXPECT_TRUE(contains(front_.questions[0], "(Not a directory)")) << front_.questions[0]; }
    EXPECT_TRUE(stderr_has("Error writing to log file: " + log_path.string() + ": Not a directory"));
    EXPECT_EQ(stderr_has("Nobody can answer here"), !c.asked);
  }
}

TEST_F(RunSandbox, LogThatIsWrittenLeavesTheRunSuccessful) {
  write_file(root_ / "data" / "a.txt", "MARKER");
  const fs::path j = job("   USERTARGET  SINGLEFILE  \"" + (root_ / "data" / "a.txt").string() + "\"\n", "");
  EXPECT_EQ(exit_code_for(run(j)), exit_code::ok);
  EXPECT_TRUE(front_.questions.empty());
  EXPECT_TRUE(contains(log(), "Erase finished on")) << log();
}

}  // namespace
}  // namespace vp::test
