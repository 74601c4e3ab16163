// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/method_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "platform/folders.h"

#include "../support/temp_dir.h"

namespace vp {
namespace {

namespace fs = std::filesystem;

using test_support::TempDir;

const fs::path kShipped = fs::path(VP_SOURCE_DIR) / "data/methods";

// Points the per-user AppData folder at an empty temp folder and the shared data folder at the
// source tree, so load_user_methods has to create the user's methods folder, copy the shipped
// files into it and load all 12 of them. No copied file may keep a ".tmp" extension.
TEST(MethodFolder, CreatedFolderReceivesTheShippedMethods) {
  TempDir home{"vp-mf"};
  SystemFolders folders;
  folders.user_shell["AppData"] = (home.path / "data").string();
  folders.share = (fs::path(VP_SOURCE_DIR) / "data").string();
  MethodList list;
  auto e = load_user_methods(list, folders, false);
  ASSERT_FALSE(e) << e->message();
  EXPECT_TRUE(fs::is_directory(folders.user_methods_folder(false)));
  EXPECT_EQ(list.count(), 12);
  ASSERT_NE(list.lookup("NAVSORL.MET"), nullptr);
  std::size_t files = 0;
  for (auto& entry : fs::directory_iterator(folders.user_methods_folder(false))) {
    ++files;
    EXPECT_EQ(entry.path().extension().string().find(".tmp"), std::string::npos);
  }
  EXPECT_EQ(files, 12u);
}

TEST(MethodFolder, ExistingFolderIsLeftAsTheUserKeepsIt) {
  TempDir dir{"vp-mf"};
  const fs::path folder = dir.path / "methods";
  fs::create_directory(folder);
  std::ofstream(folder / "mine.met") << "NAME=Mine\nHEXA=$00\n";
  // Because the folder already exists, it is not filled from the shipped set, even though it holds
  // only one file. The loaded list therefore has that single method, at index 1.
  ASSERT_FALSE(prepare_methods_folder(folder.string(), kShipped.string()));
  MethodList list;
  ASSERT_FALSE(list.load_folder(folder));
  EXPECT_EQ(list.count(), 1);
  EXPECT_EQ(list.at(1).name, "Mine");
}

TEST(MethodFolder, FolderThatCannotBeCreatedIsAnError) {
  TempDir dir{"vp-mf"};
  std::ofstream(dir.path / "file") << "x";  // a file where a parent folder should be
  // A path whose parent is a regular file cannot be created, so the call fails with
  // METHOD_CANTOPEN.
  auto e = prepare_methods_folder((dir.path / "file/methods").string(), kShipped.string());
  ASSERT_TRUE(e);
  EXPECT_EQ(e->key, "METHOD_CANTOPEN");
  // A shipped folder that does not exist is not an error, as long as the target folder itself can
  // be made.
  EXPECT_FALSE(prepare_methods_folder((dir.path / "new").string(), (dir.path / "no-such").string()));
  EXPECT_TRUE(fs::is_directory(dir.path / "new"));
  // An empty target path is refused.
  EXPECT_TRUE(prepare_methods_folder("", kShipped.string()));
}

}  // namespace
}  // namespace vp
