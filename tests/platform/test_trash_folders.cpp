// SPDX-License-Identifier: GPL-3.0-or-later
// Which bins count as this user's, by the freedesktop rules: the same rules
// decide where an item is put and which bins are emptied.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "../support/scoped_env.h"
#include "../support/temp_dir.h"
#include "platform/fs_trash.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;

// Each case builds one layout under a fresh volume top and passes just that top as the mount list,
// so the result shows which of the two volume bins the rules accept.
TEST(TrashFolders, OnlyRealFoldersOfThisUserAndASharedTrashThatIsSticky) {
  const std::string uid = std::to_string(::getuid());
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    // Builds the volume's top folder `top`.
    void (*make)(const sfs::path& top, const std::string& uid);
    bool shared_found;   // top/.Trash/<uid>
    bool private_found;  // top/.Trash-<uid>
    // These cases give folders to uid 65534 with chown, which only root can do, so without root
    // they are printed as skipped and not run.
    bool needs_root;
  };
  const Case cases[] = {
      {"sticky shared bin and a private bin",
       [](const sfs::path& t, const std::string& u) {
         sfs::create_directories(t / ".Trash" / u);
         ::chmod((t / ".Trash").c_str(), 01777);
         sfs::create_directories(t / (".Trash-" + u));
       },
       true, true, false},
      {"shared bin without the sticky bit",
       [](const sfs::path& t, const std::string& u) {
         sfs::create_directories(t / ".Trash" / u);
         ::chmod((t / ".Trash").c_str(), 0777);
       },
       false, false, false},
      {"shared bin is a link to a sticky folder",
       [](const sfs::path& t, const std::string& u) {
         sfs::create_directories(t / "elsewhere" / u);
         ::chmod((t / "elsewhere").c_str(), 01777);
         // Here .Trash itself is a link, so its sticky target does not make the shared bin count.
         sfs::create_directory_symlink(t / "elsewhere", t / ".Trash");
       },
       false, false, false},
      {"private bin is a link",
       [](const sfs::path& t, const std::string& u) {
         sfs::create_directories(t / "other");
         sfs::create_directory_symlink(t / "other", t / (".Trash-" + u));
       },
       false, false, false},
      {"bins another user made",
       [](const sfs::path& t, const std::string& u) {
         sfs::create_directories(t / ".Trash" / u);
         ::chmod((t / ".Trash").c_str(), 01777);
         sfs::create_directories(t / (".Trash-" + u));
         // The bins exist and the shared folder is sticky, but neither belongs to this user, so
         // neither is expected.
         ASSERT_EQ(::chown((t / ".Trash" / u).c_str(), 65534, 65534), 0);
         ASSERT_EQ(::chown((t / (".Trash-" + u)).c_str(), 65534, 65534), 0);
       },
       false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && !root) {
      std::printf("skipped (needs root to give a folder to another user): %s\n", c.name);
      continue;
    }
    test_support::TempDir temp{"vp-trashes"};
    const sfs::path top = temp.path / "volume";
    sfs::create_directories(top);
    // XDG_DATA_HOME points at a folder that is never made, so no home bin can join the list and
    // the size check below sees only volume bins.
    test_support::ScopedEnv data("XDG_DATA_HOME", (temp.path / "nodata").string());
    c.make(top, uid);
    const std::vector<std::string> mounts = {top.string()};
    const std::vector<std::string> bins = fs::existing_trash_folders(&mounts);
    auto has = [&bins](const sfs::path& p) { return std::find(bins.begin(), bins.end(), p.string()) != bins.end(); };
    EXPECT_EQ(has(top / ".Trash" / uid), c.shared_found);
    EXPECT_EQ(has(top / (".Trash-" + uid)), c.private_found);
    // The expected count is the number of true flags: the first case gives 1 + 1 = 2.
    EXPECT_EQ(bins.size(), static_cast<std::size_t>(c.shared_found) + static_cast<std::size_t>(c.private_found));
  }
}

TEST(TrashFolders, TheUsersOwnBinWhenItExists) {
  test_support::TempDir temp{"vp-trashes"};
  test_support::ScopedEnv data("XDG_DATA_HOME", temp.path.string());
  const std::vector<std::string> none;
  // With no mounts and no Trash/files yet, nothing is reported.
  EXPECT_TRUE(fs::existing_trash_folders(&none).empty());
  // Once Trash/files exists, the Trash folder itself is reported, not its files subfolder.
  sfs::create_directories(temp.path / "Trash" / "files");
  EXPECT_EQ(fs::existing_trash_folders(&none), std::vector<std::string>{(temp.path / "Trash").string()});
}

}  // namespace
}  // namespace vp
