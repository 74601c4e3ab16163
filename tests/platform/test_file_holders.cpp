// SPDX-License-Identifier: GPL-3.0-or-later
// Which programs hold a file open, and which of the account's programs run:
// a child under a name of its own, holding a scratch file, is found by both
// lookups while it lives and by neither once it is gone.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "../support/temp_dir.h"
#include "platform/file_holders.h"

namespace vp {
namespace {

bool has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(FileHolders, AChildHoldingAFileIsNamedUntilItEnds) {
  test_support::TempDir dir("vp-holders");
  const std::string file = (dir.path / "held.txt").string();
  std::ofstream(file) << "x";
  const std::string name = "vp-holder-test";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
    const int fd = ::open(file.c_str(), O_RDONLY);
    (void)::write(ready[1], "r", 1);
    for (;;) ::pause();
    (void)fd;
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_TRUE(has(programs_holding(file, true), name));
  EXPECT_TRUE(has(own_programs_running({"no-such-program", name}), name));
  EXPECT_EQ(own_programs_running({"no-such-program"}), std::vector<std::string>{});
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_FALSE(has(programs_holding(file, true), name));
  EXPECT_FALSE(has(own_programs_running({name}), name));
}

}  // namespace
}  // namespace vp
