// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/leftovers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "wipe/temp_names.h"
#include "wipe/temp_records.h"

namespace vp {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& p, const std::string& text = "data") { std::ofstream(p) << text; }

// Every draw differs from the one before, across the whole test program.
RandomBelow counting() {
  static uint32_t n = 0x100;
  return [](uint32_t bound) { return n++ % bound; };
}

class Leftovers : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("vp-leftovers-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "registry");
    registry_ = std::make_unique<Registry>(
        RegistryLocation{(root_ / "registry").string(), (root_ / "registry").string()});
  }
  void TearDown() override {
    registry_.reset();
    fs::remove_all(root_);
  }
  std::set<std::string> names(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
  }

  fs::path root_;
  std::unique_ptr<Registry> registry_;
};

TEST_F(Leftovers, LatestPlaceOfEachKindIsRecorded) {
  TempRecords records(*registry_, TempRecordKeys::for_mode(false, false));
  records.record_place(TempPlace::wipe_free, "/mnt/a/Erase001.tmp", "wip");
  records.record_place(TempPlace::directory, "/mnt/a/docs/", "7C1");
  records.record_place(TempPlace::wipe_free, "/mnt/b/Erase002.tmp", "wip");  // a second run
  const std::vector<TempPlaceRecord> places = records.places();
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0].kind, TempPlace::directory);
  EXPECT_EQ(places[0].path, "/mnt/a/docs/");
  EXPECT_EQ(places[0].mask, "7C1");
  EXPECT_EQ(places[1].path, "/mnt/b/Erase002.tmp/");
  // Stealth runs keep their own record.
  EXPECT_TRUE(TempRecords(*registry_, TempRecordKeys::for_mode(true, false)).places().empty());
  EXPECT_EQ(TempRecordKeys::for_mode(true, false).tmp_files,
            "Software\\Velmar Technologies\\Velmar Purgo 2006\\Configurations\\TmpFiles[V]");
  EXPECT_EQ(TempRecordKeys::for_mode(false, true).mft_dirs,
            "Software\\Velmar Technologies\\Purgo for Networks 2006\\Configurations\\MFTdirs");
}

TEST_F(Leftovers, SilentStartDeletesOnlyOwnNamedFiles) {
  const fs::path fill = root_ / "Erase0A3.tmp";
  const fs::path docs = root_ / "docs";
  fs::create_directories(fill);
  fs::create_directories(docs);
  const std::string own1 = make_temp_name("wip", counting());
  touch(fill / own1);
  touch(fill / make_temp_name("wip", counting()));
  const std::string own_dir_entry = make_temp_name("7C1", counting());
  touch(docs / own_dir_entry, "");
  touch(docs / "XY123456.7C1");                          // check is not hex
  touch(docs / "B4123456.7C1");                          // check does not match
  touch(docs / "notes.7C1");                             // a user's file
  const std::string other_mask = make_temp_name("wip", counting());
  touch(docs / other_mask);                              // own name, other mask
  touch(root_ / "victim.txt", "keep me");
  const std::string own_link = make_temp_name("7C1", counting());
  fs::create_symlink(root_ / "victim.txt", docs / own_link);  // never followed, never removed

  TempRecords records(*registry_, TempRecordKeys::for_mode(false, false));
  records.record_place(TempPlace::directory, docs.string(), "7C1");
  records.record_place(TempPlace::wipe_free, fill.string(), "wip");

  const LeftoverStats stats = remove_leftovers_at_silent_start(*registry_, TempRecordKeys::for_mode(false, false));
  EXPECT_EQ(stats.files_deleted, 3);
  EXPECT_FALSE(fs::exists(fill)) << "an emptied own fill folder goes";
  EXPECT_EQ(names(docs), (std::set<std::string>{"XY123456.7C1", "B4123456.7C1", "notes.7C1",
                                                own_link, other_mask}));
  EXPECT_TRUE(fs::is_symlink(docs / own_link));
  std::ifstream in(root_ / "victim.txt");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "keep me");
}

// A record that lost its leading "/" (a damaged store) names no place: it
// is not looked up in whatever folder the program runs in.
TEST_F(Leftovers, RelativeRecordedPlacesAreLeftAlone) {
  fs::create_directories(root_ / "docs");
  fs::create_directories(root_ / "sub/Erase0A4.tmp");
  const std::string own = make_temp_name("7C1", counting());
  touch(root_ / "docs" / own);
  TempRecords records(*registry_, TempRecordKeys::for_mode(false, false));
  records.record_place(TempPlace::directory, "docs", "7C1");
  records.record_place(TempPlace::wipe_free, "sub/Erase0A4.tmp", "wip");
  char old[4096];
  ASSERT_NE(::getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(::chdir(root_.c_str()), 0);
  const LeftoverStats stats = remove_leftovers_at_silent_start(*registry_, TempRecordKeys::for_mode(false, false));
  ASSERT_EQ(::chdir(old), 0);
  EXPECT_EQ(stats.files_deleted, 0);
  EXPECT_EQ(stats.folders_removed, 0);
  EXPECT_TRUE(fs::exists(root_ / "docs" / own));
  EXPECT_TRUE(fs::exists(root_ / "sub/Erase0A4.tmp"));
}

// The fill folder and the own folder space holders were kept in: removed
// when named as ours and empty; one of ours that would not go is named.
TEST_F(Leftovers, FillFolderGoesOnlyWhenNamedAsOursAndEmpty) {
  const struct {
    const char* folder;
    TempPlace kind;
    bool user_file;
    bool removed;
  } cases[] = {
      {"usb", TempPlace::wipe_free, false, false},           // a mount point recorded as fill folder
      {"Erase1B2.tmp", TempPlace::wipe_free, true, false},   // ours, but a user put a file in it
      {"Erase1B3.tmp", TempPlace::wipe_free, false, true},
      {"Erase1B4.tmp", TempPlace::freechk, false, true},     // space holders' folder
      {"Erase1B5.tmp", TempPlace::freechk, true, false},
      {"media", TempPlace::freechk, false, false},
      {"Erase1B6.tmp", TempPlace::directory, false, false},  // a folder whose entries were filled: not ours
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path folder = root_ / c.folder;
    fs::create_directories(folder);
    touch(folder / make_temp_name("wip", counting()));
    if (c.user_file) touch(folder / "mine.doc");
    TempRecords(*registry_, TempRecordKeys::for_mode(false, false)).record_place(c.kind, folder.string(), "wip");
    const LeftoverStats stats = remove_leftovers_at_silent_start(*registry_, TempRecordKeys::for_mode(false, false));
    EXPECT_EQ(!fs::exists(folder), c.removed);
    if (c.user_file) {
      EXPECT_TRUE(fs::exists(folder / "mine.doc"));
    }
    // Told only where an own folder stays.
    const bool ours_left = c.user_file && std::string(c.folder).rfind("Erase", 0) == 0 && c.kind != TempPlace::directory;
    EXPECT_EQ(stats.left, ours_left ? std::vector<std::string>{folder.string()} : std::vector<std::string>{});
    fs::remove_all(folder);
  }
}

TEST_F(Leftovers, MainStartSkipsWhileAnExecutionModuleRuns) {
  const fs::path fill = root_ / "Erase0B1.tmp";
  fs::create_directories(fill);
  const std::string live = make_temp_name("wip", counting());
  touch(fill / live);
  TempRecords stealth(*registry_, TempRecordKeys::for_mode(true, false));
  stealth.record_place(TempPlace::wipe_free, fill.string(), "wip");

  for (bool stealth_running : {false, true}) {
    const std::string held = execution_module_mutex(stealth_running);
    const LeftoverStats stats =
        remove_leftovers_at_main_start(*registry_, false, [&](const std::string& n) { return n == held; });
    EXPECT_TRUE(stats.skipped);
    EXPECT_TRUE(fs::exists(fill / live)) << "a running fill is never touched";
  }
  const LeftoverStats stats = remove_leftovers_at_main_start(*registry_, false, [](const std::string&) { return false; });
  EXPECT_FALSE(stats.skipped);
  EXPECT_FALSE(fs::exists(fill / live));
  EXPECT_FALSE(registry_->key_exists(RegRoot::current_user, TempRecordKeys::for_mode(true, false).tmp_files));
}

// Both starts remove the recorded record-wipe trees (silent those of its
// own mode: a run killed in the record wipe leaves nothing until the main
// program starts otherwise), and only them.
TEST_F(Leftovers, StartsRemoveRecordTreesAndOnlyThem) {
  for (const bool silent_start : {false, true}) {
    SCOPED_TRACE(silent_start ? "silent" : "main program");
    // An aborted record wipe: numbered folders, "<n>.tmp" files.
    const fs::path tree = root_ / "Erase7F0.tmp";
    fs::create_directories(tree / "0" / "0");
    fs::create_directories(tree / "1");
    touch(tree / "0" / "1.tmp");
    touch(tree / "2.tmp");
    // A stale value naming a user's folder, and a tree holding a link out.
    const fs::path home = root_ / "home";
    fs::create_directories(home / "0");
    touch(home / "0" / "1.tmp", "user data");
    const fs::path linked = root_ / "Erase7F1.tmp";
    fs::create_directories(linked);
    fs::remove(linked / "3");
    fs::create_directory_symlink(home / "0", linked / "3");

    const TempRecordKeys keys = TempRecordKeys::for_mode(false, false);
    registry_->delete_tree(RegRoot::current_user, keys.mft_dirs);
    TempRecords records(*registry_, keys);
    records.add_record_folder(tree.string(), counting());
    records.add_record_folder(home.string(), counting());
    const std::string v3 = records.add_record_folder(linked.string(), counting());
    records.add_record_folder((root_ / "Erase7F2.tmp").string(), counting());
    ASSERT_EQ(records.record_folders().size(), 4u);

    const LeftoverStats stats = silent_start ? remove_leftovers_at_silent_start(*registry_, keys)
                                             : remove_leftovers_at_main_start(*registry_, false, nullptr);
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_TRUE(fs::exists(home / "0" / "1.tmp")) << "a folder not named as ours is never emptied";
    EXPECT_TRUE(fs::is_symlink(linked / "3")) << "links are never followed";
    const auto left = records.record_folders();
    ASSERT_EQ(left.size(), 1u) << "only the tree that could not be removed stays recorded";
    EXPECT_EQ(left[0].first, v3);
    EXPECT_EQ(stats.left, std::vector<std::string>{linked.string()}) << "the tree that stays is named";
  }
}

}  // namespace
}  // namespace vp
