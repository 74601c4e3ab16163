// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store: every name and default as stored settings carry them,
// write-through and reload, and the option block taken from the settings.
#include <gtest/gtest.h>

#include <string>

#include "../support/temp_dir.h"
#include "app/good_job.h"
#include "app/job_options.h"
#include "app/job_script.h"
#include "app/settings.h"

namespace vp::purgo {
namespace {

using test_support::TempDir;

struct Store {
  TempDir dir{"vp-purgo-settings"};
  Registry registry{RegistryLocation{dir.path.string(), dir.path.string()}};
};

std::string stored(Registry& reg, const std::string& section, const std::string& name) {
  RegKey key;
  if (reg.open_key(RegRoot::current_user, std::string(kProductRoot) + "\\" + section, key) != RegStatus::ok)
    return "<no key>";
  std::string v;
  return key.get_string(name, v) == RegStatus::ok ? v : "<none>";
}

// A fresh profile: after start every value with a default is in the store,
// under its exact (misspelled) name.
TEST(PurgoSettings, FreshStoreHoldsEveryDefault) {
  Store s;
  Settings settings(s.registry);
  ASSERT_TRUE(settings.start()) << settings.error();
  struct Case {
    const char* section;
    const char* name;
    const char* value;
  } cases[] = {
      {"Configurations", "WarnBeforErase", "1"},
      {"Configurations", "SheduleLockedFiles", "0"},
      {"Configurations", "DontSheduleLockedFiles", "0"},
      {"Configurations", "AutorRestart", "0"},
      {"Configurations", "AutoCloseFromShell", "1"},
      {"Configurations", "PurgoInContextRecycleBin", "1"},
      {"Erase Options", "DiskBuffer", "9"},
      {"Erase Options", "ERASEOLDERTHEN", "30"},
      {"Erase Options", "ScrambleFilePropertiesPrivacy", "0"},
      {"Erase Options", "KEEP_RESTORE", "1"},
      {"Erase Options", "PRIORITY", "1"},
      {"Erase Options\\Erase for Good", "EraseForGoodwipeslack", "0"},
      {"Erase Options\\Erase for Good", "EraseForGoodDrives", "C"},
      {"Erase Options\\Erase for Good", "EraseForGoodscrambledata", "0"},
      {"Desktop", "RunCount", "0"},
      {"Desktop", "ViewToolBarGetRidOf", "1"},
      {"History", "SubDirectories", "1"},
      {"Desktop\\PrivacyGuard", "Peer2Peer", "1"},
      {"Desktop\\PrivacyGuard", "LastOpenedTab", "0"},
      {"Scheduler\\Desktop", "ViewStyle", "3"},
  };
  for (const Case& c : cases) EXPECT_EQ(stored(s.registry, c.section, c.name), c.value) << c.section << "\\" << c.name;
  // Settings without a default stay absent.
  EXPECT_EQ(stored(s.registry, "Erase Options", "CurrentMethod"), "<none>");
  EXPECT_EQ(settings.erase_options.get("CurrentMethod"), "");
}

TEST(PurgoSettings, StoredValuesSurviveAStartAndWriteThroughCanBeOff) {
  Store s;
  {
    Settings a(s.registry);
    ASSERT_TRUE(a.start());
    a.erase_options.set_string("DiskBuffer", "12");
    a.erase_options.set_integer("Counter", 7);
    a.erase_options.set_float("Ratio", 0.25);
    a.configurations.set_write_through(false);
    a.configurations.set_string("AutorRestart", "1");  // this run only
    EXPECT_EQ(a.configurations.get("AutorRestart"), "1");
  }
  Settings b(s.registry);
  ASSERT_TRUE(b.start());
  EXPECT_EQ(b.erase_options.get("DiskBuffer"), "12");  // a default never overwrites a stored value
  EXPECT_EQ(b.erase_options.get("Counter"), "7");
  EXPECT_DOUBLE_EQ(b.erase_options.get_float("Ratio"), 0.25);
  EXPECT_EQ(b.configurations.get("AutorRestart"), "0");
  b.erase_options.clear();
  EXPECT_EQ(stored(s.registry, "Erase Options", "DiskBuffer"), "<no key>");
}

// The Erase Deleted Data window opened from the file manager runs while
// write-through is off: what it stores on closing is kept all the same,
// the command line's other changes are not.
TEST(PurgoSettings, TheGoodWindowsChoicesOutliveACommandLineRun) {
  Store s;
  {
    Settings a(s.registry);
    ASSERT_TRUE(a.start());
    a.erase_for_good.set_write_through(false);
    a.configurations.set_write_through(false);
    a.configurations.set_string("AutorRestart", "1");
    a.erase_for_good.set_string("EraseForGoodDrives", "/media/usb");
    a.erase_for_good.set_string("EraseForGoodwipeslack", "1");
    a.erase_for_good.set_string("EraseForGoodDestroyRecycle", "1");
    keep_good_window_choices(a.erase_for_good);
    EXPECT_FALSE(a.erase_for_good.write_through()) << "the run's own rule stays";
  }
  Settings b(s.registry);
  ASSERT_TRUE(b.start());
  EXPECT_EQ(b.erase_for_good.get("EraseForGoodDrives"), "/media/usb");
  EXPECT_EQ(b.erase_for_good.get("EraseForGoodwipeslack"), "1");
  EXPECT_EQ(b.erase_for_good.get("EraseForGoodDestroyRecycle"), "1");
  EXPECT_EQ(b.configurations.get("AutorRestart"), "0");
}

TEST(PurgoSettings, AStoreThatCannotBeOpenedIsReported) {
  TempDir dir("vp-purgo-settings");
  const std::string file = (dir.path / "not-a-folder").string();
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  Registry reg(RegistryLocation{file, file});
  Settings settings(reg);
  EXPECT_FALSE(settings.start());
  EXPECT_FALSE(settings.error().empty());
}

TEST(PurgoJobOptions, SettingsFeedTheOptionBlock) {
  Store s;
  Settings settings(s.registry);
  ASSERT_TRUE(settings.start());
  auto& eo = settings.erase_options;
  struct Case {
    const char* name;
    const char* value;
    const char* line;   // expected in the block ("" = none)
    const char* absent; // must not be there ("" = nothing)
  } cases[] = {
      {"PRIORITY", "3", "PRIORITY  REALTIME", ""},
      {"PRIORITY", "0", "PRIORITY  IDLE", ""},
      {"DataRetention", "0", "", "ERASEOLDERTHEN"},
      {"UseIsaac", "1", "ISACC  1", ""},
      {"WipeFileSlack", "0", "WIPE_FILE_SLACK  0", ""},
  };
  for (const Case& c : cases) {
    eo.set_string(c.name, c.value);
    const std::string block = options_block(job_options_from_settings(settings));
    if (*c.line) {
      EXPECT_NE(block.find(c.line), std::string::npos) << c.name << "=" << c.value << "\n" << block;
    }
    if (*c.absent) {
      EXPECT_EQ(block.find(c.absent), std::string::npos) << c.name << "=" << c.value << "\n" << block;
    }
  }
  eo.set_string("DiskBuffer", "9");
  EXPECT_EQ(job_options_from_settings(settings).buffer_size, 524288);
  EXPECT_NE(options_block(job_options_from_settings(settings)).find("BUFFER_SIZE 524288"), std::string::npos);
  eo.set_string("DiskBuffer", "10");
  EXPECT_EQ(job_options_from_settings(settings).buffer_size, 1048576);
  eo.set_string("DiskBuffer", "40");  // no exponent of a buffer: the default, not an overflow
  EXPECT_EQ(job_options_from_settings(settings).buffer_size, kDefaultBufferSize);

  eo.set_string("ERASEOLDERTHEN", "12");
  EXPECT_EQ(job_options_from_settings(settings).erase_older_then, -1);
  eo.set_string("DataRetention", "1");
  EXPECT_EQ(job_options_from_settings(settings).erase_older_then, 12);
  EXPECT_EQ(job_options_from_settings(settings, {true, true}).erase_older_then, -1);   // "delete now"
  EXPECT_EQ(job_options_from_settings(settings, {false, false}).erase_older_then, -1);  // Recycle Bin / Good

  eo.set_string("EXCLUDE", "*.keep;/srv/a\"b");
  EXPECT_EQ(job_options_from_settings(settings).exclude, "");
  eo.set_string("ExcludeFiles", "1");
  EXPECT_EQ(job_options_from_settings(settings).exclude, "*.keep;/srv/a\"b");
  // The writer doubles the quote: the mask list stays one string constant.
  EXPECT_NE(options_block(job_options_from_settings(settings)).find("EXCLUDE \"*.keep;/srv/a\"\"b\""), std::string::npos);

  // ShowConfirmation follows the two confirmation settings before each job.
  eo.set_string("FileErasing", "1");
  EXPECT_TRUE(job_options_from_settings(settings).show_confirmations);
  EXPECT_EQ(eo.get("ShowConfirmation"), "1");
  eo.set_string("FileErasing", "0");
  EXPECT_FALSE(job_options_from_settings(settings).show_confirmations);
  EXPECT_EQ(eo.get("ShowConfirmation"), "0");
}

// A Privacy Guard job scrambles names as the Privacy Guard's own setting
// says, whatever the erase list's setting is, and the swap reaches neither
// the store nor the values the next job reads.
TEST(PurgoJobOptions, PrivacyGuardJobsTakeTheirOwnScrambleSetting) {
  Store s;
  Settings settings(s.registry);
  ASSERT_TRUE(settings.start());
  auto& eo = settings.erase_options;
  struct Case {
    const char* list;     // ScrambleFileProperties
    const char* privacy;  // ScrambleFilePropertiesPrivacy
    bool scrambled;
  } cases[] = {{"1", "0", false}, {"0", "1", true}, {"1", "1", true}, {"0", "0", false}};
  for (const Case& c : cases) {
    eo.set_string("ScrambleFileProperties", c.list);
    eo.set_string("ScrambleFilePropertiesPrivacy", c.privacy);
    EXPECT_EQ(privacy_job_options(settings).scramble_file_properties, c.scrambled) << c.list << c.privacy;
    EXPECT_EQ(job_options_from_settings(settings).scramble_file_properties, c.list[0] == '1');
    EXPECT_EQ(eo.get("ScrambleFileProperties"), c.list);
    EXPECT_EQ(stored(s.registry, "Erase Options", "ScrambleFileProperties"), c.list);
    EXPECT_TRUE(eo.write_through());
  }
}

}  // namespace
}  // namespace vp::purgo
