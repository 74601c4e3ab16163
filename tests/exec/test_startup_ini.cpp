// SPDX-License-Identifier: GPL-3.0-or-later
// silent.ini: reading the slack and file-system-reserve settings, writing
// them back without losing anything, and keeping the read values when the
// folder is not writable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "../support/temp_dir.h"
#include "common/install_dirs.h"
#include "exec/silent_ini.h"

namespace vp {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct TempDir : test_support::TempDir {
  TempDir() : test_support::TempDir("vp-ini") {}
};

// Each case checks both the returned value and the found flag. The section and key names match
// regardless of case and of spaces around "=". Any nonzero number, "2" or "$1", turns the setting
// on, while "true" or an empty value reads as off but still counts as found. The key counts only
// inside its own section, so a key in another section or before any section is not found. With a
// repeated key the first one wins, and unreadable bytes never count as found.
TEST(SilentIniTest, ReadsTheKeyAsTheIniReaderDoes) {
  struct Case {
    const char* text;
    bool value;
    bool found;
  } cases[] = {
      {"", false, false},
      {"[File erasing settings]\r\nWipe system files slack=1\r\n", true, true},
      {"[File erasing settings]\nWipe system files slack=0\n", false, true},
      {"[file ERASING settings]\nwipe SYSTEM files slack = 2 \n", true, true},
      {"[File erasing settings]\nWipe system files slack=$1\n", true, true},
      {"[File erasing settings]\nWipe system files slack=true\n", false, true},
      {"[File erasing settings]\nWipe system files slack=\n", false, true},
      {"[Other]\nWipe system files slack=1\n[File erasing settings]\n", false, false},
      {"Wipe system files slack=1\n", false, false},
      {"[File erasing settings]\nWipe system files slack=1\nWipe system files slack=0\n", true, true},
      {"\xff\xfe garbage [ = ]\n[File erasing settings\n", false, false},
  };
  for (const auto& c : cases) {
    // Reset for every case, so one case's found flag cannot carry over into the next.
    bool found = false;
    // Streaming the input text into the message shows which case failed.
    EXPECT_EQ(parse_wipe_system_files_slack(c.text, &found), c.value) << c.text;
    EXPECT_EQ(found, c.found) << c.text;
  }
}

// Each case gives the text before, the value to write and the exact text expected. Empty text gets
// a new section with LF line ends. CRLF text gets CRLF lines. A last line with no line end gets
// one before the new section. An existing key is rewritten in place as "key=0" or "key=1",
// whatever its old spelling or value. A section without the key gets it after its last non-blank
// line, so the blank line before "[B]" stays where it was. Comments are kept as they are.
TEST(SilentIniTest, WritingBackKeepsEverythingElse) {
  struct Case {
    const char* before;
    bool value;
    const char* after;
  } cases[] = {
      {"", false, "[File erasing settings]\nWipe system files slack=0\n"},
      {"[A]\r\nx=1\r\n", true, "[A]\r\nx=1\r\n[File erasing settings]\r\nWipe system files slack=1\r\n"},
      {"[A]\nx=1", false, "[A]\nx=1\n[File erasing settings]\nWipe system files slack=0\n"},
      {"[File erasing settings]\r\nWipe system files slack = true\r\nOther=5\r\n", false,
       "[File erasing settings]\r\nWipe system files slack=0\r\nOther=5\r\n"},
      {"[File erasing settings]\nOther=5\n\n[B]\ny=2\n", true,
       "[File erasing settings]\nOther=5\nWipe system files slack=1\n\n[B]\ny=2\n"},
      {"; comment\n[File erasing settings]\n", true, "; comment\n[File erasing settings]\nWipe system files slack=1\n"},
  };
  for (const auto& c : cases) {
    // The second check writes the same value into its own output, so every expected output must
    // come back unchanged.
    EXPECT_EQ(with_wipe_system_files_slack(c.before, c.value), c.after) << c.before;
    // Writing the same value again changes nothing.
    EXPECT_EQ(with_wipe_system_files_slack(c.after, c.value), c.after) << c.before;
  }
}

// With no silent.ini in the folder, read_ok is false because nothing was read. The file is still
// created with both keys at 0, using LF line ends, and written reports it.
TEST(SilentIniTest, MissingFileIsCreatedWithTheDefault) {
  TempDir dir;
  SilentIniResult r = load_silent_ini(dir.path.string());
  EXPECT_FALSE(r.wipe_system_files_slack);
  EXPECT_FALSE(r.read_ok);
  EXPECT_TRUE(r.written);
  EXPECT_EQ(read_all(dir.path / "silent.ini"),
            "[File erasing settings]\nWipe system files slack=0\nFill file system reserve=0\n");
  // Nothing else is left in the folder (no temporary file).
  std::size_t n = 0;
  // Counting every entry in the folder catches any temporary file left beside silent.ini.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path)) ++n;
  EXPECT_EQ(n, 1u);
}

// A folder in place of silent.ini cannot be read, and the loader must leave it there rather than
// replace it. An empty folder string and a folder that does not exist give off as well.
TEST(SilentIniTest, UnreadableIniGivesFalseAndIsLeftAlone) {
  TempDir dir;
  fs::create_directory(dir.path / "silent.ini");  // not a file
  SilentIniResult r = load_silent_ini(dir.path.string());
  EXPECT_FALSE(r.wipe_system_files_slack);
  EXPECT_FALSE(r.read_ok);
  EXPECT_TRUE(fs::is_directory(dir.path / "silent.ini"));
  EXPECT_FALSE(load_silent_ini("").wipe_system_files_slack);
  EXPECT_FALSE(load_silent_ini("/nonexistent/folder").wipe_system_files_slack);
}

// The program folder is usually not writable: the value read must survive.
TEST(SilentIniTest, ReadValueIsKeptWhenTheFolderIsReadOnly) {
  // The immutable flag blocks creating and renaming files in the folder even for root, which
  // permission bits alone would not do.
  TempDir dir;
  const std::string text = "[File erasing settings]\nWipe system files slack = 1\n";
  std::ofstream(dir.path / "silent.ini", std::ios::binary) << text;
  int fd = ::open(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  int flags = 0;
  // The current flags are read first, so only the immutable bit is added and the exact old flags
  // can be put back.
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
    ::close(fd);
    GTEST_SKIP() << "the file system of " << dir.path << " has no immutable flag to make the folder read-only";
  }
  int locked = flags | FS_IMMUTABLE_FL;
  if (::ioctl(fd, FS_IOC_SETFLAGS, &locked) != 0) {
    ::close(fd);
    GTEST_SKIP() << "cannot make a folder immutable here (needs root and ext4/xfs/btrfs)";
  }
  // The flags are put back straight after the load and before any check, so a failed check cannot
  // leave an immutable folder that the temporary folder's cleanup could not delete.
  SilentIniResult r = load_silent_ini(dir.path.string());
  ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  ::close(fd);
  // The value read from "= 1" is kept even though the write-back failed. written is false and the
  // file keeps its original bytes.
  EXPECT_TRUE(r.read_ok);
  EXPECT_TRUE(r.wipe_system_files_slack);
  EXPECT_FALSE(r.written);
  EXPECT_EQ(read_all(dir.path / "silent.ini"), text);
}

// An existing file is rewritten: " 1" becomes "1", the CRLF line ends and the "[X]" section stay,
// and the missing reserve key is added as 0 at the end of the section.
TEST(SilentIniTest, ExistingValueIsWrittenBackNormalised) {
  TempDir dir;
  std::ofstream(dir.path / "silent.ini", std::ios::binary) << "[X]\r\na=b\r\n[File erasing settings]\r\nWipe system files slack= 1\r\n";
  ::chmod((dir.path / "silent.ini").c_str(), 0640);
  SilentIniResult r = load_silent_ini(dir.path.string());
  EXPECT_TRUE(r.wipe_system_files_slack);
  EXPECT_TRUE(r.written);
  EXPECT_EQ(read_all(dir.path / "silent.ini"),
            "[X]\r\na=b\r\n[File erasing settings]\r\nWipe system files slack=1\r\nFill file system reserve=0\r\n");
  // Masking with perms::all drops the set-id and sticky bits. 0640 is owner read and write plus
  // group read.
  EXPECT_EQ(fs::status(dir.path / "silent.ini").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// The two keys are read and written each on its own: one never takes the
// other's value, and the reserve key is off unless set.
TEST(SilentIniTest, FillFileSystemReserveIsItsOwnKeyOffByDefault) {
  // Each key is parsed on its own from the same text. "0x1" counts as on, a "0" for the other key
  // in the same section does not affect it, and a reserve key in another section is ignored.
  struct Case {
    const char* text;
    bool slack, reserve;
  } cases[] = {
      {"", false, false},
      {"[File erasing settings]\nWipe system files slack=1\n", true, false},
      {"[File erasing settings]\nFill file system reserve=1\n", false, true},
      {"[File erasing settings]\nfill FILE system reserve = 0x1\nWipe system files slack=0\n", false, true},
      {"[Other]\nFill file system reserve=1\n", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_silent_ini_flag(c.text, silent_ini_key), c.slack) << c.text;
    EXPECT_EQ(parse_silent_ini_flag(c.text, silent_ini_fill_reserve_key), c.reserve) << c.text;
  }
  // Adding the reserve key to a section that holds only the slack key puts it on the line after
  // the slack key, with the section's CRLF line end.
  EXPECT_EQ(with_silent_ini_flag("[File erasing settings]\r\nWipe system files slack=1\r\n", silent_ini_fill_reserve_key, true),
            "[File erasing settings]\r\nWipe system files slack=1\r\nFill file system reserve=1\r\n");

  TempDir dir;
  // On load, " 7" turns reserve on and is written back as "1". The missing slack key is added as 0
  // after it, still inside the section and ahead of "[Y]".
  std::ofstream(dir.path / "silent.ini", std::ios::binary) << "[File erasing settings]\nFill file system reserve= 7\n[Y]\nz=1\n";
  SilentIniResult r = load_silent_ini(dir.path.string());
  EXPECT_TRUE(r.fill_file_system_reserve);
  EXPECT_FALSE(r.wipe_system_files_slack);
  EXPECT_TRUE(r.written);
  EXPECT_EQ(read_all(dir.path / "silent.ini"),
            "[File erasing settings]\nFill file system reserve=1\nWipe system files slack=0\n[Y]\nz=1\n");
  EXPECT_FALSE(load_silent_ini("").fill_file_system_reserve);
}

// An installed program: the system-wide file, then the user's file from
// XDG_CONFIG_HOME (absolute only) or HOME; a program elsewhere keeps its file
// beside itself.
TEST(SilentIniPlacesTest, InstalledProgramsReadEtcThenTheUsersFile) {
  // Every case with the program in /usr/bin reads the system file first. An absolute
  // XDG_CONFIG_HOME gives the user file under it. A relative one is ignored in favour of
  // HOME/.config. A relative HOME, or no variables at all, leaves only the system file. A program
  // in /srv/build/bin reads no read-only files and gets its own folder instead.
  const std::string etc = system_config_folder() + "/silent.ini";
  const struct {
    const char* program;
    std::map<std::string, std::string> env;
    std::vector<std::string> files;
    const char* own;
  } cases[] = {
      {"/usr/bin", {{"XDG_CONFIG_HOME", "/srv/u/cfg"}, {"HOME", "/srv/u"}}, {etc, "/srv/u/cfg/velmar-purgo/silent.ini"}, ""},
      {"/usr/bin", {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/srv/u"}}, {etc, "/srv/u/.config/velmar-purgo/silent.ini"}, ""},
      {"/usr/bin", {{"HOME", "/srv/u"}}, {etc, "/srv/u/.config/velmar-purgo/silent.ini"}, ""},
      {"/usr/bin", {{"HOME", "relative"}}, {etc}, ""},
      {"/usr/bin", {}, {etc}, ""},
      {"/srv/build/bin", {{"HOME", "/srv/u"}}, {}, "/srv/build/bin"},
  };
  for (const auto& c : cases) {
    // Several cases share a program folder, so the number of variables is added to tell them apart
    // in the trace.
    SCOPED_TRACE(c.program + std::string(" ") + std::to_string(c.env.size()));
    // Answers lookups from the case's map rather than the process environment. A name not in the
    // map gives nullopt.
    const auto env = [&](std::string_view name) -> std::optional<std::string> {
      auto it = c.env.find(std::string(name));
      return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    const SilentIniPlaces places = silent_ini_places(c.program, env);
    EXPECT_EQ(places.read_only_files, c.files);
    EXPECT_EQ(places.own_folder, c.own);
  }
}

// The user's key takes the place of the system's key by key; neither file
// is written, and no file is made where none was.
TEST(SilentIniPlacesTest, UsersKeysOverrideTheSystemsAndNothingIsWritten) {
  // The files are read in order, and a key set in the user file replaces the same key from the
  // system file. Keys the user file lacks keep the system's values.
  TempDir dir;
  const fs::path system = dir.path / "etc.ini", user = dir.path / "user.ini";
  const std::string system_text = "[File erasing settings]\nWipe system files slack=1\nFill file system reserve=1\n";
  const struct {
    const char* user_text;  // nullptr: no user file
    bool slack, reserve;
  } cases[] = {
      {nullptr, true, true},
      {"[File erasing settings]\nWipe system files slack=0\n", false, true},
      {"[File erasing settings]\nfill file system reserve = 0\n", true, false},
      {"[Other]\nWipe system files slack=0\n", true, true},
      {"", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user_text ? c.user_text : "(none)");
    // The system file is truncated and rewritten every round. The user file is deleted and made
    // again only when the case has text, so no round sees the files of the one before.
    std::ofstream(system, std::ios::binary | std::ios::trunc) << system_text;
    fs::remove(user);
    if (c.user_text) std::ofstream(user, std::ios::binary) << c.user_text;
    SilentIniPlaces places;
    places.read_only_files = {system.string(), user.string()};
    // Places with read-only files and no own folder: the values are read and nothing is written.
    const SilentIniResult r = load_silent_ini(places);
    // read_ok holds as soon as the system file was read, even with no user file.
    EXPECT_TRUE(r.read_ok);
    EXPECT_FALSE(r.written);
    EXPECT_EQ(r.wipe_system_files_slack, c.slack);
    EXPECT_EQ(r.fill_file_system_reserve, c.reserve);
    EXPECT_EQ(read_all(system), system_text);
    EXPECT_EQ(fs::exists(user), c.user_text != nullptr);
    if (c.user_text) {
      EXPECT_EQ(read_all(user), c.user_text);
    }
  }
  // The folder must still hold just the two files the test made.
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path)) ++n;
  EXPECT_EQ(n, 2u);  // no temporary file, no silent.ini of its own

  // No file at all, or one that is not a file: the defaults, nothing made.
  fs::remove(system);
  fs::remove(user);
  // A folder at the user file's path must be skipped like a missing file.
  fs::create_directory(user);
  SilentIniPlaces none;
  none.read_only_files = {system.string(), user.string()};
  const SilentIniResult r = load_silent_ini(none);
  // With no readable file, read_ok is false and both settings stay at their defaults.
  EXPECT_FALSE(r.read_ok);
  EXPECT_FALSE(r.wipe_system_files_slack);
  EXPECT_FALSE(r.fill_file_system_reserve);
  EXPECT_FALSE(fs::exists(system));
}

// A build tree or an unpacked copy: beside the program, read and written
// back as before.
TEST(SilentIniPlacesTest, AProgramOutsideTheSystemKeepsItsFileBesideItself) {
  TempDir dir;
  // /srv/build-style placement: a temporary folder is not a system location, so the places give it
  // as its own folder. The real environment is passed, but the file is written beside the program
  // whatever it holds.
  const SilentIniResult r = load_silent_ini(silent_ini_places(dir.path.string(), process_environment()));
  EXPECT_TRUE(r.written);
  EXPECT_EQ(read_all(dir.path / "silent.ini"),
            "[File erasing settings]\nWipe system files slack=0\nFill file system reserve=0\n");
}

}  // namespace
}  // namespace vp
