// SPDX-License-Identifier: GPL-3.0-or-later
// purgo's command line: whole switch forms only, paths keep their case, and
// what cannot be erased safely is refused before anything is done.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace vp::purgo {
namespace {

std::set<std::string> g_existing;
bool fake_exists(const std::string& p) { return g_existing.count(p) != 0; }

CommandLine parse_ok(const std::vector<std::string>& args) {
  CommandLine cl;
  std::string error;
  EXPECT_TRUE(parse_command_line(args, cl, error, fake_exists)) << error;
  return cl;
}

std::string parse_error(const std::vector<std::string>& args) {
  CommandLine cl;
  std::string error;
  EXPECT_FALSE(parse_command_line(args, cl, error, fake_exists));
  return error;
}

bool has_change(const CommandLine& cl, const std::string& name, const std::string& value) {
  for (const auto& c : cl.changes)
    if (c.kind == SettingChange::Kind::set && c.name == name && c.value == value) return true;
  return false;
}

// Paths that hold a switch's letters after a slash are paths, in their own
// case: "contains /V" on "/var/..." would have turned on stealth mode.
TEST(PurgoCommandLine, PathsHoldingSwitchLettersArePathsInTheirOwnCase) {
  g_existing = {"/srv/Home/Vault/Report.TXT"};
  const std::vector<std::string> paths = {
      "/Handbook/Notes.txt",   // "/H": minimized
      "/var/tmp/x",            // "/V": stealth
      "/usr/Games/a",          // "/G": erase for good
      "/srv/Home/Vault/Report.TXT",
      "/Bilder/KV/x",          // "/B", "/KV"
      "-/srv/Data/*.TXT",
      "/*.TXT",  // a mask (refused later: over the root folder)
  };
  for (const std::string& p : paths) {
    CommandLine cl = parse_ok({p});
    ASSERT_EQ(cl.sources.size(), 1u) << p;
    EXPECT_EQ(cl.sources[0].text, p);
    EXPECT_FALSE(cl.sources[0].list_file) << p;
    EXPECT_TRUE(cl.changes.empty()) << p << " changed a setting";
    EXPECT_EQ(cl.queue, std::vector<JobKind>{JobKind::erase_list}) << p;
  }
}

TEST(PurgoCommandLine, SwitchesInAnyCase) {
  struct Case {
    std::vector<std::string> args;
    std::string name, value;
  } cases[] = {
      {{"/v"}, "StealthMode", "1"},        {{"/B"}, "AutoCloseProgressBox", "1"},
      {{"/h"}, "MinimizedMode", "1"},      {{"/W"}, "AutorRestart", "1"},
      {{"/l"}, "SheduleLockedFiles", "1"}, {{"/U"}, "DontSheduleLockedFiles", "1"},
      {{"/i"}, "ShowErrorBox", "0"},       {{"/S"}, "ScrambleFileProperties", "1"},
      {{"/K"}, "EraseLaunch", "0"},        {{"/k"}, "FolderTreeErasing", "0"},
  };
  for (const Case& c : cases) {
    CommandLine cl = parse_ok(c.args);
    EXPECT_TRUE(has_change(cl, c.name, c.value)) << c.args[0];
    EXPECT_TRUE(cl.sources.empty()) << c.args[0];
  }
  EXPECT_TRUE(parse_ok({"/b"}).keep_hidden);
  EXPECT_TRUE(parse_ok({"/kv"}).kill_stealth);
  EXPECT_FALSE(parse_ok({"/KV"}).quiet);  // "/K" asks for equality
  EXPECT_TRUE(parse_ok({"/K"}).quiet);
  // /NC first: a later /S is ignored.
  EXPECT_FALSE(has_change(parse_ok({"/NC", "/S"}), "ScrambleFileProperties", "1"));
}

TEST(PurgoCommandLine, EraseForGoodLettersAndVolume) {
  CommandLine cl = parse_ok({"/GFS=/mnt/Backup Disk"});
  EXPECT_EQ(cl.queue, std::vector<JobKind>{JobKind::erase_for_good});
  EXPECT_TRUE(cl.good_free_space);
  EXPECT_TRUE(cl.good_slack);
  EXPECT_FALSE(cl.good_recycle);
  EXPECT_FALSE(cl.good_properties);
  EXPECT_TRUE(cl.drives_given);
  EXPECT_EQ(cl.drives, std::vector<std::string>{"/mnt/Backup Disk"});

  cl = parse_ok({"/X", "/GR="});
  EXPECT_TRUE(cl.shell_mode);
  EXPECT_TRUE(cl.good_recycle);
  EXPECT_TRUE(cl.drives.empty());
  EXPECT_TRUE(cl.sources.empty());

  cl = parse_ok({"/gp"});
  EXPECT_TRUE(cl.good_properties);
  EXPECT_FALSE(cl.drives_given);
}

TEST(PurgoCommandLine, ListFilesAndShellMode) {
  CommandLine cl = parse_ok({"/A*/srv/lists/Today.txt", "/A/srv/lists/keep.txt", "/srv/x"});
  ASSERT_EQ(cl.sources.size(), 3u);
  EXPECT_TRUE(cl.sources[0].list_file);
  EXPECT_TRUE(cl.sources[0].delete_after);
  EXPECT_EQ(cl.sources[0].text, "/srv/lists/Today.txt");
  EXPECT_TRUE(cl.sources[1].list_file);
  EXPECT_FALSE(cl.sources[1].delete_after);
  EXPECT_FALSE(cl.sources[2].list_file);
  EXPECT_EQ(cl.queue, std::vector<JobKind>{JobKind::erase_list});  // queued once

  // After /X every argument is a path, even one that reads like a switch;
  // /E is skipped there.
  cl = parse_ok({"/X", "/srv/a b", "/V", "/E", "/O/mnt/usb"});
  EXPECT_TRUE(cl.changes.empty());
  ASSERT_EQ(cl.sources.size(), 2u);
  EXPECT_EQ(cl.sources[1].text, "/V");
  EXPECT_EQ(cl.drives, std::vector<std::string>{"/mnt/usb"});
  EXPECT_EQ(cl.queue, (std::vector<JobKind>{JobKind::erase_list, JobKind::erase_for_good}));
}

TEST(PurgoCommandLine, UnknownSwitchesAreRefused) {
  for (std::string bad : {"/Q", "/GZ", "/PX", "/G1=/mnt", "/BV", "/F"}) {
    std::string e = parse_error({"/srv/a", bad});
    EXPECT_NE(e.find(bad), std::string::npos) << e;
  }
}

TEST(PurgoCommandLine, PrivacyGuardIsQueuedWithItsLetter) {
  CommandLine cl = parse_ok({"/PS"});
  EXPECT_EQ(cl.queue, std::vector<JobKind>{JobKind::privacy_guard});
  EXPECT_TRUE(cl.privacy_scramble);
  // "S" scrambles in Privacy Guard jobs: their own setting, for this run.
  EXPECT_TRUE(has_change(cl, "ScrambleFilePropertiesPrivacy", "1"));
  EXPECT_FALSE(has_change(cl, "ScrambleFileProperties", "1"));
  cl = parse_ok({"/P"});
  EXPECT_TRUE(cl.changes.empty());
}

// The window is asked for by its long switch alone; "/P" stays the run
// without a window.
TEST(PurgoCommandLine, PrivacyGuardWindowSwitch) {
  CommandLine cl = parse_ok({"--privacy-guard"});
  EXPECT_TRUE(cl.privacy_guard_window);
  EXPECT_TRUE(cl.queue.empty());
  EXPECT_FALSE(parse_ok({"/P"}).privacy_guard_window);
}

TEST(PurgoCommandLine, PathRefusals) {
  struct Case {
    std::string path;
    std::string key;
  } cases[] = {
      {"/srv/a.txt", ""},
      {"/srv/with space/and'quote", ""},
      {"relative/a.txt", "CL_RELATIVE_PATH"},
      {"a.txt", "CL_RELATIVE_PATH"},
      {"", "CL_RELATIVE_PATH"},
      {"/", "CL_DANGEROUS_PATH"},
      {"//", "CL_DANGEROUS_PATH"},
      {"/srv/../etc", "CL_DANGEROUS_PATH"},
      {"/srv/..", "CL_DANGEROUS_PATH"},
      {"/srv/./x", "CL_DANGEROUS_PATH"},
      {"/srv/a\"b", "CL_QUOTE_PATH"},
      {"/srv/a\nUSERTARGET FOLDER \"/\"", "CL_LINE_BREAK"},
      {"/srv/a\rb", "CL_LINE_BREAK"},
      {"/srv/a\\\\P\\\\", "CL_BACKSLASHES"},
      {"/srv/..hidden/x", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(path_refusal(c.path), c.key) << c.path;
}

}  // namespace
}  // namespace vp::purgo

namespace vp::purgo {
namespace {

// The Privacy Guard's areas without a window: ids split at commas, upper
// case, repeated options add up; every such option needs /P, and a look
// (preview, list) takes no other job along.
TEST(PurgoCommandLine, PrivacyGuardAreaChoices) {
  g_existing.clear();
  CommandLine cl = parse_ok({"/P", "--areas", "firefox_cookies, FIREFOX_HISTORY", "--areas=trash", "--preview"});
  EXPECT_TRUE(cl.guard_preview);
  EXPECT_TRUE(cl.guard_areas_given);
  EXPECT_EQ(cl.guard_areas, (std::vector<std::string>{"FIREFOX_COOKIES", "FIREFOX_HISTORY", "TRASH"}));
  cl = parse_ok({"/P", "--check", "a,b", "--uncheck=c"});
  EXPECT_EQ(cl.guard_check, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(cl.guard_uncheck, (std::vector<std::string>{"C"}));
  EXPECT_FALSE(cl.guard_areas_given);
  EXPECT_TRUE(parse_ok({"--list", "/P"}).guard_list);

  struct Bad {
    std::vector<std::string> args;
    std::string key_part;  // a word of the refusal
  } bad[] = {
      {{"--preview"}, "/P"},                        // not the Privacy Guard's run
      {{"--areas", "X"}, "/P"},
      {{"/G", "--check", "X"}, "/P"},
      {{"/P", "--areas"}, "--areas"},               // no id
      {{"/P", "--areas", " , ,"}, "--areas"},
      {{"/P", "--check="}, "--check"},
      {{"/P", "--preview", "/G"}, "--preview"},     // a look takes no other job along
      {{"/P", "--list", "/KV"}, "--list"},
      {{"/P", "--list", "--preview"}, "--list"},
      {{"/P", "--list", "--areas", "X"}, "--list"},
  };
  for (const Bad& b : bad) {
    const std::string error = parse_error(b.args);
    EXPECT_NE(error.find(b.key_part), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace vp::purgo
