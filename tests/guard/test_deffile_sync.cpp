// SPDX-License-Identifier: GPL-3.0-or-later
// The user's working definition files kept in step with the shipped ones,
// and the user's own User.Def kept through it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "guard/deffile_sync.h"
#include "support/temp_dir.h"

#include "guard_files.h"

namespace vp::guard {
namespace {

namespace sfs = std::filesystem;

using test::put;
using test::slurp;

TEST(DefinitionVersion, FirstFileversionLineCounts) {
  EXPECT_EQ(definition_file_version("; c\nfileversion 7\nFILEVERSION 9\n"), 7);
  EXPECT_EQ(definition_file_version("FILEVERSION   12  \r\n"), 12);
  EXPECT_EQ(definition_file_version("AREA A\nENDAREA\n"), -1);
  EXPECT_EQ(definition_file_version("FILEVERSION x1\n"), std::nullopt);
  EXPECT_EQ(definition_file_version("FILEVERSION\n"), std::nullopt);
  EXPECT_TRUE(is_definition_file_name("a.DEF"));
  EXPECT_TRUE(is_definition_file_name("User.Def"));
  EXPECT_FALSE(is_definition_file_name(".def"));
  EXPECT_FALSE(is_definition_file_name("a.def.bak"));
}

class DefinitionSync : public ::testing::Test {
 protected:
  test_support::TempDir t_{"vp-guard-sync"};
  sfs::path shipped_ = t_.path / "share" / "deffiles";
  sfs::path working_ = t_.path / "data" / "deffiles";
};

TEST_F(DefinitionSync, CopiesUpdatesKeepsAndRemovesButNeverUserDef) {
  put(shipped_ / "firefox.def", "FILEVERSION 2\nAREA NEW\nENDAREA\n");
  put(shipped_ / "vlc.def", "FILEVERSION 1\nAREA SHIPPED\nENDAREA\n");
  put(shipped_ / "gimp.def", "FILEVERSION 3\n");
  // Working copies: firefox older, vlc the same version with the user's
  // check marks, gimp missing; an old file no longer shipped; User.Def.
  put(working_ / "firefox.def", "FILEVERSION 1\nAREA OLD\nENDAREA\n");
  put(working_ / "vlc.def", "FILEVERSION 1\nAREA SHIPPED\nCHECKED\nENDAREA\n");
  put(working_ / "retired.def", "FILEVERSION 1\n");
  const std::string mine = "FILEVERSION 0\nAREA USERAREA0000ABCD\nCHECKED\nFULLNAME \"My traces\"\nENDAREA\n";
  put(working_ / "User.Def", mine);
  const SyncReport r = synchronize_definition_files(shipped_.string(), working_.string());
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.copied, std::vector<std::string>{"gimp.def"});
  EXPECT_EQ(r.updated, std::vector<std::string>{"firefox.def"});
  EXPECT_EQ(r.removed, std::vector<std::string>{"retired.def"});
  EXPECT_EQ(r.kept, std::vector<std::string>{"User.Def"});
  EXPECT_EQ(slurp(working_ / "firefox.def"), "FILEVERSION 2\nAREA NEW\nENDAREA\n");
  EXPECT_EQ(slurp(working_ / "vlc.def"), "FILEVERSION 1\nAREA SHIPPED\nCHECKED\nENDAREA\n");
  EXPECT_EQ(slurp(working_ / "gimp.def"), "FILEVERSION 3\n");
  EXPECT_FALSE(sfs::exists(working_ / "retired.def"));
  EXPECT_EQ(slurp(working_ / "User.Def"), mine);
  // Any letter case of the name is the user's file too, and a second run
  // changes nothing.
  sfs::rename(working_ / "User.Def", working_ / "USER.DEF");
  const SyncReport again = synchronize_definition_files(shipped_.string(), working_.string());
  EXPECT_TRUE(again.copied.empty() && again.updated.empty() && again.removed.empty()) << again.error;
  EXPECT_EQ(slurp(working_ / "USER.DEF"), mine);
}

// A newer shipped file keeps what the person chose: an area ticked or
// cleared in the working copy stays so, an area new in the shipped file
// comes with its shipped default; the rest of the shipped file as shipped.
TEST_F(DefinitionSync, ANewerVersionKeepsTheUsersCheckMarks) {
  const std::string shipped =
      "; Browser traces\r\nFILEVERSION 5\r\n\r\nAREA COOKIES(P=\"1\")\r\n   FULLNAME \"Cookies and site data\"\r\nENDAREA\r\n"
      "\r\nAREA CACHE\r\n   CHECKED\r\n   FULLNAME \"Cache\"\r\nENDAREA\r\n\r\nAREA FRESH\r\n   CHECKED\r\n"
      "   FULLNAME \"New in 5\"\r\nENDAREA\r\n";
  put(shipped_ / "firefox.def", shipped);
  put(working_ / "firefox.def",
      "FILEVERSION 4\nAREA COOKIES(P=\"1\")\n   CHECKED\n   FULLNAME \"Cookies\"\nENDAREA\n"
      "AREA CACHE\n   FULLNAME \"Cache\"\nENDAREA\nAREA GONE\n   CHECKED\nENDAREA\n");
  const SyncReport r = synchronize_definition_files(shipped_.string(), working_.string());
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.updated, std::vector<std::string>{"firefox.def"});
  EXPECT_EQ(slurp(working_ / "firefox.def"),
            "; Browser traces\r\nFILEVERSION 5\r\n\r\nAREA COOKIES(P=\"1\")\r\n   CHECKED\r\n"
            "   FULLNAME \"Cookies and site data\"\r\nENDAREA\r\n\r\nAREA CACHE\r\n   FULLNAME \"Cache\"\r\nENDAREA\r\n"
            "\r\nAREA FRESH\r\n   CHECKED\r\n   FULLNAME \"New in 5\"\r\nENDAREA\r\n");
  // A working copy that does not read keeps nothing of itself: the shipped
  // file as shipped.
  EXPECT_EQ(carry_check_marks("FILEVERSION 4\nAREA COOKIES\n   CHECKED\n", shipped), shipped);
}

TEST_F(DefinitionSync, AVersionThatIsNoNumberStopsBeforeAnythingIsRemoved) {
  put(shipped_ / "a.def", "FILEVERSION 2\n");
  put(shipped_ / "b.def", "FILEVERSION two\n");
  put(shipped_ / "c.def", "FILEVERSION 1\n");
  put(working_ / "a.def", "FILEVERSION 1\n");
  put(working_ / "b.def", "FILEVERSION 1\n");
  put(working_ / "stale.def", "FILEVERSION 1\n");
  const SyncReport r = synchronize_definition_files(shipped_.string(), working_.string());
  EXPECT_NE(r.error.find("b.def"), std::string::npos) << r.error;
  // a was handled before b; c and the removal step were not reached.
  EXPECT_EQ(slurp(working_ / "a.def"), "FILEVERSION 2\n");
  EXPECT_FALSE(sfs::exists(working_ / "c.def"));
  EXPECT_TRUE(sfs::exists(working_ / "stale.def"));
}

TEST_F(DefinitionSync, AShippedFolderThatCannotBeReadRemovesNothing) {
  put(working_ / "firefox.def", "FILEVERSION 1\n");
  const SyncReport r = synchronize_definition_files((t_.path / "missing").string(), working_.string());
  EXPECT_FALSE(r.error.empty());
  EXPECT_TRUE(sfs::exists(working_ / "firefox.def"));
}

}  // namespace
}  // namespace vp::guard
