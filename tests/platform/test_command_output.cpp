// SPDX-License-Identifier: GPL-3.0-or-later
// Reading what a program prints: its output whole, or nothing with the
// reason when it cannot start, prints too much or does not end.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/command_output.h"

namespace vp {
namespace {

using std::chrono::milliseconds;

TEST(CommandOutput, CasesOfAProgramsAnswer) {
  struct Case {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    size_t limit;
    milliseconds timeout;
    int error;
    int exit_code;
    std::string text;
  };
  const Case cases[] = {
      {"output whole, arguments as given", "/bin/sh", {"sh", "-c", "printf '%s|' \"$@\"; echo err >&2", "sh", "a b", "$HOME"},
       100, milliseconds(20000), 0, 0, "a b|$HOME|"},
      {"exit code kept", "/bin/sh", {"sh", "-c", "echo partial; exit 3"}, 100, milliseconds(20000), 0, 3, "partial\n"},
      {"more than the limit: nothing", "/bin/sh", {"sh", "-c", "head -c 5000 /dev/zero"}, 4096, milliseconds(20000),
       EFBIG, 128 + 9, ""},
      {"no end in time: killed", "/bin/sh", {"sh", "-c", "echo started; exec sleep 30"}, 100, milliseconds(300),
       ETIMEDOUT, 128 + 9, ""},
      {"no such program", "/nonexistent/dpkg-query", {"dpkg-query"}, 100, milliseconds(20000), ENOENT, -1, ""},
      {"never looked up on PATH", "sh", {"sh", "-c", "echo x"}, 100, milliseconds(20000), EINVAL, -1, ""},
  };
  for (const Case& c : cases) {
    const CommandOutput out = read_command_output(c.program, c.args, c.limit, c.timeout);
    EXPECT_EQ(out.error, c.error) << c.what;
    EXPECT_EQ(out.text, c.text) << c.what;
    // A program that printed more than the limit may have ended on its own
    // before it was killed: its exit code says nothing then.
    if (c.error != EFBIG) {
      EXPECT_EQ(out.exit_code, c.exit_code) << c.what;
    }
  }
}

TEST(CommandOutput, StandardInputIsEmpty) {
  // A program that waits for input must not wait on ours.
  const CommandOutput out = read_command_output("/bin/sh", {"sh", "-c", "cat; echo done"}, 100, milliseconds(20000));
  EXPECT_EQ(out.error, 0);
  EXPECT_EQ(out.text, "done\n");
}

}  // namespace
}  // namespace vp
