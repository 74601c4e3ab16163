// SPDX-License-Identifier: GPL-3.0-or-later
// File, folder, drive and registry queries through the built library.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "helperlib/drives.h"
#include "helperlib/find_file.h"
#include "helperlib/purgodll_handle.h"
#include "helperlib/registry_queries.h"
#include "platform/registry.h"
#include "support/temp_dir.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;
using testing::PurgoDll;
using namespace std::string_literals;

// The temporary stream is destroyed at the end of the statement, so the file is closed and holds
// its content before the next step of a test looks at the folder.
void touch(const sfs::path& p, const std::string& content = "x") { std::ofstream(p) << content; }

// Every export goes through the one PurgoDll instance: parameters go in as strings and the whole
// result comes back as one string, embedded nul bytes included.
std::string call(const std::string& name, const std::vector<std::string>& params) {
  return PurgoDll::get().call(name, params);
}

TEST(QueryExports, ExistenceOfFilesAndFolders) {
  VP_REQUIRE_PURGODLL();
  // The temporary folder gets a unique name from the prefix, so its listings hold only what the
  // test puts there.
  test_support::TempDir tmp("vp-dll-exists");
  const std::string d = tmp.path.string();
  touch(tmp.path / "file");
  sfs::create_directory(tmp.path / "sub");
  // The link points at a real folder, so only the refusal to follow links can make the expected
  // "0" below come out.
  sfs::create_symlink(tmp.path / "sub", tmp.path / "link-to-sub");
  // The `s` suffix on the embedded-nul row keeps "tail" in the argument, so a name that matches
  // only up to the nul must still give "0". An empty argument gives "0" for both exports, while
  // "/" and a trailing slash count as folders.
  struct {
    const char* fn;
    std::string arg;
    const char* want;
  } cases[] = {
      {"FILE_EXISTS", d + "/file", "1"},
      {"FILE_EXISTS", d + "/sub", "0"},
      {"FILE_EXISTS", d + "/none", "0"},
      {"FILE_EXISTS", "", "0"},
      {"FILE_EXISTS", d + "/file\0tail"s, "0"},
      {"DIRECTORY_EXISTS", d + "/sub", "1"},
      {"DIRECTORY_EXISTS", d + "/sub/", "1"},
      {"DIRECTORY_EXISTS", d + "/file", "0"},
      {"DIRECTORY_EXISTS", "", "0"},
      // A link is not followed: the script would erase the link, not the folder.
      {"DIRECTORY_EXISTS", d + "/link-to-sub", "0"},
      {"DIRECTORY_EXISTS", "/", "1"},
  };
  // Streaming the export name and argument into the failure message names the row that failed.
  for (const auto& c : cases) EXPECT_EQ(call(c.fn, {c.arg}), c.want) << c.fn << " " << c.arg;
}

TEST(QueryExports, FolderListingsWithAttributeDigits) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-dll-list");
  const std::string d = tmp.path.string();
  // An empty folder still yields the separator byte: the folder part before it and the file part
  // after it are both empty.
  EXPECT_EQ(call("GET_DIR_CONTENTS", {d, "*.*"}), "\x01");
  sfs::create_directory(tmp.path / "folder");
  touch(tmp.path / "a.txt");
  touch(tmp.path / ".hidden.txt");
  touch(tmp.path / "ro.dat");
  ::chmod((tmp.path / "ro.dat").c_str(), 0444);
  // Listing order is the file system's: compare as sets of items.
  std::string got = call("GET_DIR_CONTENTS", {d, "*.txt"});
  // The result is folder names, each closed by \0, then a \x01 separator, then matching file
  // names, each followed by four attribute digits and \0.
  size_t one = got.find('\x01');
  ASSERT_NE(one, std::string::npos);
  // The folder is listed although "folder" does not match "*.txt": in this export the pattern
  // filters only the files.
  EXPECT_EQ(got.substr(0, one), "folder\0"s);
  std::string files = got.substr(one + 1);
  // The expected digits follow the file: a plain file gives 0080, a dot-prefixed name gives 0002,
  // and ro.dat after chmod 0444 gives 0001 below.
  EXPECT_NE(files.find("a.txt0080\0"s), std::string::npos) << files;
  EXPECT_NE(files.find(".hidden.txt0002\0"s), std::string::npos) << files;
  EXPECT_EQ(files.find("ro.dat"), std::string::npos) << files;
  // Two nul bytes means exactly a.txt and .hidden.txt; ro.dat is filtered out by the pattern.
  EXPECT_EQ(std::count(files.begin(), files.end(), '\0'), 2);

  // A trailing slash on the folder is accepted, and the whole string is exact because only one
  // file matches "ro.*".
  got = call("GET_DIR_CONTENTS", {d + "/", "ro.*"});
  EXPECT_EQ(got, "folder\0\x01ro.dat0001\0"s);
  EXPECT_EQ(call("GET_DIR_SUBDIRS", {d}), "folder\0"s);
  // Unlike GET_DIR_CONTENTS, GET_DIR_SUBDIRS applies the pattern to folders, so "x*" leaves
  // nothing.
  EXPECT_EQ(call("GET_DIR_SUBDIRS", {d, "x*"}), "");
  std::string all = call("GET_DIR_FILES", {d});
  // Without a pattern all three files are listed, one \0 each, and the subfolder is not among
  // them.
  EXPECT_EQ(std::count(all.begin(), all.end(), '\0'), 3) << all;
  EXPECT_EQ(all.find("folder"), std::string::npos);
  EXPECT_EQ(call("GET_DIR_FILES", {d, "*.dat"}), "ro.dat\0"s);
  // The second argument is not used as a pattern here: the file part stays empty while the folder
  // is still listed.
  EXPECT_EQ(call("GET_DIR_CONTENTS_ADS", {d, "ignored"}), "folder\0\x01"s);
  // A missing folder answers like an empty one rather than failing.
  EXPECT_EQ(call("GET_DIR_CONTENTS", {d + "/missing", "*.*"}), "\x01");
}

TEST(QueryExports, CheckStringsFollowTheFolder) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-dll-chk");
  const std::string d = tmp.path.string();
  sfs::create_directory(tmp.path / "Profile");
  sfs::create_directory(tmp.path / "other");
  touch(tmp.path / "file.txt");
  // "PROFILE" checked in another case, "gone" checked but no longer there.
  const std::string old = "\x01PROFILE\0other\0\x03gone\0"s;
  // With "d" only folders take part: the marked entry comes back with the folder's own spelling,
  // "other" stays unmarked, and "gone" is dropped because it is no longer in the folder.
  std::string got = call("CHKSTRS_UPDATE_WITH_DIRCONTENT", {old, d + "/*.*", "d"});
  EXPECT_NE(got.find("\x01Profile\0"s), std::string::npos) << got;
  EXPECT_NE(got.find("other\0"s), std::string::npos);
  EXPECT_EQ(got.find("\x01other"), std::string::npos);
  EXPECT_EQ(got.find("gone"), std::string::npos);
  EXPECT_EQ(got.find("file.txt"), std::string::npos);
  // With no third parameter, files are merged in as well as folders.
  got = call("CHKSTRS_UPDATE_WITH_DIRCONTENT", {old, d + "/*.*"});
  EXPECT_NE(got.find("file.txt\0"s), std::string::npos);
  // With "F" only files take part, and none of the old entries is a file, so the result is just
  // the one file.
  EXPECT_EQ(call("CHKSTRS_UPDATE_WITH_DIRCONTENT", {old, d + "/*.*", "F"}), "file.txt\0"s);
}

TEST(QueryExports, FindWalksDepthFirstWithoutLinks) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-dll-find");
  const std::string d = tmp.path.string();
  sfs::create_directories(tmp.path / "a" / "deep");
  sfs::create_directories(tmp.path / "outside");
  touch(tmp.path / "a" / "deep" / "target.db");
  touch(tmp.path / "outside" / "only-here.db");
  sfs::create_directory_symlink(tmp.path / "outside", tmp.path / "a" / "link");
  // A trailing slash on the start folder is accepted, and the answer is the full path of the first
  // match found by descending through "a" and "deep".
  EXPECT_EQ(call("FIND", {"target.db", d + "/"}), d + "/a/deep/target.db");
  // Name patterns match in any letter case: "TARGET.*" finds "target.db".
  EXPECT_EQ(call("FIND", {"TARGET.*", d}), d + "/a/deep/target.db");
  // Only through the link: not found from "a".
  EXPECT_EQ(call("FIND", {"only-here.db", d + "/a"}), "");
  // Started from the real parent, the same file is found through "outside" itself.
  EXPECT_EQ(call("FIND", {"only-here.db", d}), d + "/outside/only-here.db");

  // Stop ends the search at once.
  helper::FindWatch watch;
  std::vector<std::string> seen;
  // The callback is called once per step of the walk, and returning true asks the walk to stop. It
  // stops at the second call, so the search must give "" and must not call it a third time.
  watch.searching = [&](const std::string& f) {
    seen.push_back(f);
    return seen.size() == 2;
  };
  EXPECT_EQ(helper::find_first_in("target.db", {d}, watch), "");
  EXPECT_EQ(seen.size(), 2u);
}

TEST(QueryExports, DrivesAreLocalMountPoints) {
  using fs::MountEntry;
  // The fields are id, a device number, the subtree mounted, the mount point, the type and the
  // source. "/bind" shares device 10 with "/" but mounts "/srv"; "/mnt/gone" is refused by the
  // existence predicate passed below.
  std::vector<MountEntry> mounts = {
      {1, 10, "/", "/", "ext4", "/dev/sda1"},
      {2, 11, "/", "/proc", "proc", "proc"},
      {3, 12, "/", "/media/cd", "iso9660", "/dev/sr0"},
      {4, 10, "/srv", "/bind", "ext4", "/dev/sda1"},
      {5, 13, "/", "/mnt/usb", "vfat", "/dev/sdb1"},
      {6, 14, "/", "/mnt/win", "fuseblk", "/dev/loop3"},
      {7, 15, "/", "/mnt/gone", "xfs", "/dev/sdc1"},
      {8, 16, "/", "/net", "nfs4", "srv:/export"},
      {9, 17, "/", "/mnt/fat", "fuse.fusefat", "fusefat"},
      {10, 18, "/", "/mnt/ssh", "fuse.sshfs", "host:/"},
  };
  // The third argument resolves the real type of a mount: here "fuseblk" reports "ntfs". The
  // result keeps "/", "/mnt/usb", "/mnt/win" and "/mnt/fat", and leaves out proc, the CD, the bind
  // mount, the missing path, nfs4 and sshfs.
  auto drives = helper::usable_drives(
      mounts, [](const std::string& p) { return p != "/mnt/gone"; },
      [](const MountEntry& m) { return m.fs_type == "fuseblk" ? std::string("ntfs") : m.fs_type; });
  ASSERT_EQ(drives.size(), 4u);
  // drive_list closes each mount point with \0, keeping the order of the mount table.
  EXPECT_EQ(helper::drive_list(drives), "/\0/mnt/usb\0/mnt/win\0/mnt/fat\0"s);
  // stream_drives keeps only "/" (ext4) and "/mnt/win" (resolved to ntfs); vfat and fuse.fusefat
  // drop out.
  EXPECT_EQ(helper::drive_list(helper::stream_drives(drives)), "/\0/mnt/win\0"s);
  VP_REQUIRE_PURGODLL();
  // The real list holds the root's volume on any machine that runs tests.
  // Other tests mount and unmount volumes meanwhile: the two exports are
  // compared over one unchanged mount table (read again until it holds).
  std::string real, strs;
  // The loop gives up after 20 rounds and compares whatever the last round read. A round counts
  // only if both exports agree and a second read of the list is unchanged.
  for (int i = 0; i < 20; ++i) {
    real = call("GET_FIXED_DRIVE_LIST", {});
    strs = call("GET_FIXED_DRIVES_STRS", {});
    if (strs == real && call("GET_FIXED_DRIVE_LIST", {}) == real) break;
  }
  EXPECT_FALSE(real.empty());
  EXPECT_EQ(real.back(), '\0');
  EXPECT_EQ(strs, real);
}

TEST(QueryExports, RegistryReadsNeverCreateKeys) {
  test_support::TempDir tmp("vp-dll-reg");
  // Both fields of the location are the temporary folder, so the store starts with no keys and
  // each key here is made by this test.
  RegistryLocation loc{tmp.path.string(), tmp.path.string()};
  Registry reg(loc);
  RegKey key;
  ASSERT_EQ(reg.create_key("HKEY_CURRENT_USER\\Software\\Example\\Sub", key), RegStatus::ok);
  RegKey parent;
  // A path without a root opens the same key that was made under HKEY_CURRENT_USER, so the current
  // user is the default root.
  ASSERT_EQ(reg.open_key("Software\\Example", parent), RegStatus::ok);
  ASSERT_EQ(parent.set_string("Path", "/srv/data"), RegStatus::ok);
  ASSERT_EQ(parent.set_dword("Count", 3), RegStatus::ok);
  ASSERT_EQ(reg.create_key("HKEY_CURRENT_USER\\Software\\Example\\Second", key), RegStatus::ok);

  // Value names are matched in any letter case: "path" finds "Path".
  EXPECT_EQ(helper::reg_string_value(reg, "HKEY_CURRENT_USER\\Software\\Example", "path"), "/srv/data");
  EXPECT_EQ(helper::reg_string_value(reg, "Software\\Example", "Path"), "/srv/data");
  // Root names count in any letter case, as the store compares key names:
  // a lower-case root would otherwise open a key of that name below the
  // current user and miss the value.
  EXPECT_EQ(helper::reg_string_value(reg, "hkey_current_user\\software\\example", "PATH"), "/srv/data");
  EXPECT_EQ(helper::reg_string_value(reg, "Software\\Example", "Count"), "");  // not a string
  EXPECT_EQ(helper::reg_string_value(reg, "Software\\Example", "None"), "");
  // Names come back in the order they were created, each closed by \0.
  EXPECT_EQ(helper::reg_value_names(reg, "HKEY_CURRENT_USER\\Software\\Example"), "Path\0Count\0"s);
  EXPECT_EQ(helper::reg_subkey_names(reg, "HKEY_CURRENT_USER\\Software\\Example"), "Sub\0Second\0"s);
  EXPECT_EQ(helper::reg_subkey_names(reg, "Software\\Missing"), "");
  // The read of "Software\\Missing" one line up must not have left that key behind.
  EXPECT_FALSE(reg.key_exists(RegRoot::current_user, "Software\\Missing"));
}

}  // namespace
}  // namespace vp
