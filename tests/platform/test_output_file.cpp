// SPDX-License-Identifier: GPL-3.0-or-later
// Files written for a person: only ever regular files, the last component
// never followed, nothing written into a device, a FIFO or a socket, and a
// file another account put into a shared sticky folder left alone.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../support/temp_dir.h"
#include "platform/output_file.h"

namespace vp {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(OutputFile, EveryTargetThatIsNoRegularFileOfOursIsRefusedAndLeftAsItWas) {
  test_support::TempDir dir("vp-output");
  const fs::path d = dir.path;
  std::ofstream(d / "target") << "TARGET";
  fs::create_symlink(d / "target", d / "link");
  fs::create_symlink(d / "nowhere", d / "dangling");
  ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(s, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", (d / "sock").c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  fs::create_directories(d / "folder");
  fs::create_directories(d / "shared");
  ASSERT_EQ(::chmod((d / "shared").c_str(), 01777), 0);
  std::ofstream(d / "shared" / "mine") << "MINE";
  const bool root = ::geteuid() == 0;
  if (root) {
    std::ofstream(d / "shared" / "theirs") << "THEIRS";
    ASSERT_EQ(::chown((d / "shared" / "theirs").c_str(), 65534, 65534), 0);
  }
  std::ofstream(d / "shared" / "named-twice") << "TWICE";
  fs::create_hard_link(d / "shared" / "named-twice", d / "other-name");

  struct Case {
    std::string path;
    int error;
  } cases[] = {
      {(d / "link").string(), ELOOP},
      {(d / "dangling").string(), ELOOP},
      {(d / "fifo").string(), EINVAL},
      {(d / "sock").string(), EINVAL},
      {"/dev/null", EINVAL},
      {(d / "folder").string(), EISDIR},
      {(d / "shared" / "named-twice").string(), EPERM},
      {(d / "shared" / "theirs").string(), root ? EPERM : 0},
      {std::string("/tmp/x") + std::string(1, '\0') + "y", EINVAL},
  };
  for (const Case& c : cases) {
    if (c.error == 0) continue;  // needs root to give a file away
    SCOPED_TRACE(c.path);
    EXPECT_EQ(check_output_file(c.path), c.error);
    EXPECT_EQ(write_output_file(c.path, "NEW"), c.error);
    EXPECT_EQ(append_output_file(c.path, "NEW"), c.error);
  }
  // Nothing was written through or in place of any of them.
  EXPECT_EQ(slurp(d / "target"), "TARGET");
  EXPECT_TRUE(fs::is_symlink(d / "link"));
  EXPECT_FALSE(fs::exists(d / "nowhere"));
  EXPECT_TRUE(fs::is_fifo(d / "fifo"));
  EXPECT_TRUE(fs::is_socket(d / "sock"));
  EXPECT_TRUE(fs::is_empty(d / "folder"));
  EXPECT_EQ(slurp(d / "other-name"), "TWICE");
  if (root) {
    EXPECT_EQ(slurp(d / "shared" / "theirs"), "THEIRS");
  }
  ::close(s);
}

TEST(OutputFile, ARegularFileOfOursIsReplacedOrAppendedAndANewNameIsMade) {
  test_support::TempDir dir("vp-output");
  const fs::path d = dir.path;
  std::ofstream(d / "old") << "OLD";
  EXPECT_EQ(write_output_file((d / "old").string(), "NEW"), 0);
  EXPECT_EQ(slurp(d / "old"), "NEW");
  EXPECT_EQ(append_output_file((d / "old").string(), "+MORE"), 0);
  EXPECT_EQ(slurp(d / "old"), "NEW+MORE");
  EXPECT_EQ(write_output_file((d / "new").string(), "FRESH", 0600), 0);
  EXPECT_EQ(slurp(d / "new"), "FRESH");
  struct stat st {};
  ASSERT_EQ(::stat((d / "new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A file of ours in a shared folder is ours to replace.
  fs::create_directories(d / "shared");
  ASSERT_EQ(::chmod((d / "shared").c_str(), 01777), 0);
  std::ofstream(d / "shared" / "mine") << "MINE";
  EXPECT_EQ(write_output_file((d / "shared" / "mine").string(), "REPLACED"), 0);
  EXPECT_EQ(slurp(d / "shared" / "mine"), "REPLACED");
  // An appended log may start in folders that do not exist yet.
  EXPECT_EQ(check_output_file((d / "logs" / "a" / "x.log").string()), 0);
  EXPECT_EQ(append_output_file((d / "logs" / "a" / "x.log").string(), "LINE"), 0);
  EXPECT_EQ(slurp(d / "logs" / "a" / "x.log"), "LINE");
}

}  // namespace
}  // namespace vp
