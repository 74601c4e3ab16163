// SPDX-License-Identifier: GPL-3.0-or-later
// The places of an installed system as the programs compute them from their
// own folder: the private library folder, the library search order, and which
// program folders are the system's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/install_dirs.h"

namespace vp {
namespace {

TEST(InstallDirs, PrivateLibraryFolderIsBelowThePrefixOfTheProgramFolder) {
  // Whatever the configured layout, the folder is an absolute, normalised
  // path that ends in the product folder and sits beside bin/, never in it.
  for (const char* program : {"/usr/bin", "/usr/bin/", "/opt/vp/bin", "/srv/a b/bin"}) {
    SCOPED_TRACE(program);
    const std::string lib = private_library_folder(program);
    ASSERT_FALSE(lib.empty());
    EXPECT_EQ(lib.front(), '/');
    EXPECT_EQ(lib.find("/../"), std::string::npos) << lib;
    EXPECT_EQ(lib.find("/./"), std::string::npos) << lib;
    EXPECT_NE(lib.back(), '/');
    EXPECT_EQ(lib.substr(lib.rfind('/')), "/velmar-purgo") << lib;
    std::string prefix(program);
    while (prefix.back() == '/') prefix.pop_back();
    prefix = prefix.substr(0, prefix.rfind('/'));
    EXPECT_EQ(lib.rfind(prefix + "/lib", 0), 0u) << lib;
  }
  // A relative or unknown folder gives no library folder at all: a guessed
  // one would load a library from wherever the process happens to stand.
  for (const char* program : {"", "bin", "./bin", "../usr/bin"}) {
    EXPECT_EQ(private_library_folder(program), "") << program;
    EXPECT_TRUE(helper_library_folders(program).empty()) << program;
  }
}

TEST(InstallDirs, LibrariesAreLookedForBesideTheProgramFirst) {
  const std::vector<std::string> folders = helper_library_folders("/srv/build/bin/");
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0], "/srv/build/bin");
  EXPECT_EQ(folders[1], private_library_folder("/srv/build/bin"));
}

TEST(InstallDirs, OnlyTheSystemsProgramFoldersCountAsInstalled) {
  const struct {
    const char* folder;
    bool installed;
  } cases[] = {
      {"/usr/bin", true},       {"/usr/bin/", true},       {"/bin", true},
      {"/usr/local/bin", true}, {"/usr/sbin", true},       {"/opt/vp/bin", false},
      {"/srv/build/bin", false}, {"/usr/bin/sub", false},  {"/usr", false},
      {"", false},              {"usr/bin", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_installed_program_folder(c.folder), c.installed) << c.folder;
  EXPECT_EQ(system_config_folder().front(), '/');
  EXPECT_EQ(system_config_folder().substr(system_config_folder().rfind('/')), "/velmar-purgo");
}

}  // namespace
}  // namespace vp
