// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/registry_erase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vp {
namespace {

namespace fs = std::filesystem;

class RegistryErase : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the process id and the test name, so separate processes and separate
    // tests get separate stores.
    dir_ = fs::temp_directory_path() / ("vp-regerase-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clearing first removes anything a run that stopped before TearDown left behind, so every
    // test starts from the same tree.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    registry_ = std::make_unique<Registry>(RegistryLocation{dir_.string(), dir_.string()});
    RegKey key;
    ASSERT_EQ(registry_->create_key("HKEY_CURRENT_USER\\Software\\Example\\Deep\\Deeper", key), RegStatus::ok);
    ASSERT_EQ(key.set_string("v", "x"), RegStatus::ok);
    ASSERT_EQ(registry_->create_key("HKEY_CURRENT_USER\\Software\\Keep", key), RegStatus::ok);
    ASSERT_EQ(key.set_string("k", "y"), RegStatus::ok);
    ASSERT_EQ(registry_->create_key("HKEY_LOCAL_MACHINE\\Software\\Example", key), RegStatus::ok);
    ASSERT_EQ(key.set_string("Last", "1"), RegStatus::ok);
    ASSERT_EQ(key.set_string("First", "2"), RegStatus::ok);
    // The .xyz key holds no values; it is reached later through HKEY_CLASSES_ROOT.
    ASSERT_EQ(registry_->create_key("HKEY_LOCAL_MACHINE\\Software\\Classes\\.xyz", key), RegStatus::ok);
  }
  void TearDown() override {
    // The registry object is destroyed before its folder is deleted.
    registry_.reset();
    fs::remove_all(dir_);
  }
  // Presence is tested by opening the key, so any status other than ok counts as absent.
  bool exists(const char* long_path) {
    RegKey key;
    return registry_->open_key(long_path, key) == RegStatus::ok;
  }

  fs::path dir_;
  std::unique_ptr<Registry> registry_;
};

TEST_F(RegistryErase, KeysGoWithEverythingBelowThem) {
  // Without a root name, with it, and in another letter case: the same key.
  for (const char* path : {"HKEY_CURRENT_USER\\Software\\Example", "Software\\Example",
                           "hkey_current_user\\SOFTWARE\\example\\"}) {
    SCOPED_TRACE(path);
    RegKey key;
    // Deep is made again each round because the previous round's erase took the whole Example
    // branch with it; each spelling must delete a key that has a child.
    ASSERT_EQ(registry_->create_key("HKEY_CURRENT_USER\\Software\\Example\\Deep", key), RegStatus::ok);
    const RegEraseOutcome out = erase_registry_key(*registry_, path);
    EXPECT_EQ(out.result, RegEraseResult::deleted);
    EXPECT_FALSE(exists("HKEY_CURRENT_USER\\Software\\Example"));
    EXPECT_FALSE(exists("HKEY_CURRENT_USER\\Software\\Example\\Deep"));
    // The sibling key and the same-named key under the other root survive: the erase stays inside
    // the named subtree.
    EXPECT_TRUE(exists("HKEY_CURRENT_USER\\Software\\Keep"));
    EXPECT_TRUE(exists("HKEY_LOCAL_MACHINE\\Software\\Example"));
  }
}

TEST_F(RegistryErase, ClassesRootIsTheMachinesClassesKey) {
  // HKEY_CLASSES_ROOT\.xyz resolves to HKEY_LOCAL_MACHINE\Software\Classes\.xyz; only .xyz goes,
  // its Classes parent stays.
  EXPECT_EQ(erase_registry_key(*registry_, "HKEY_CLASSES_ROOT\\.xyz").result, RegEraseResult::deleted);
  EXPECT_FALSE(exists("HKEY_LOCAL_MACHINE\\Software\\Classes\\.xyz"));
  EXPECT_TRUE(exists("HKEY_LOCAL_MACHINE\\Software\\Classes"));
}

TEST_F(RegistryErase, RootKeysAreNeverDeleted) {
  for (const char* path : {"HKEY_CURRENT_USER\\", "HKEY_CURRENT_USER", "", "\\", "HKEY_LOCAL_MACHINE\\",
                           "hkey_classes_root"}) {
    SCOPED_TRACE(path);
    const RegEraseOutcome out = erase_registry_key(*registry_, path);
    // Empty and lone-backslash paths also count as a root here, so they are refused with root_key
    // set rather than erased.
    EXPECT_EQ(out.result, RegEraseResult::refused);
    EXPECT_TRUE(out.root_key);
  }
  // The whole seeded tree still exists afterwards, so a refusal deletes nothing.
  EXPECT_TRUE(exists("HKEY_CURRENT_USER\\Software\\Keep"));
  EXPECT_TRUE(exists("HKEY_LOCAL_MACHINE\\Software\\Example"));
  EXPECT_TRUE(exists("HKEY_LOCAL_MACHINE\\Software\\Classes\\.xyz"));
}

TEST_F(RegistryErase, MissingEntriesArePassedOverAndNothingIsCreated) {
  // A null value selects erase_registry_key; otherwise erase_registry_value is called with that
  // value name.
  const struct {
    const char* key;
    const char* value;  // nullptr: REGKEY
    RegEraseResult result;
  } cases[] = {
      {"HKEY_CURRENT_USER\\Software\\Nothing", nullptr, RegEraseResult::absent},
      {"HKEY_CURRENT_USER\\Software\\Nothing", "Last", RegEraseResult::absent},
      {"HKEY_LOCAL_MACHINE\\Software\\Example", "NoSuchValue", RegEraseResult::absent},
      // A root name counts only when a backslash or the end follows it.
      {"HKEY_CURRENT_USERX\\Software\\Keep", nullptr, RegEraseResult::absent},
      {"HKEY_USERS\\S-1-5\\Software", nullptr, RegEraseResult::no_such_root},
      {"HKEY_CURRENT_CONFIG\\Software", "Last", RegEraseResult::no_such_root},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const RegEraseOutcome out = c.value ? erase_registry_value(*registry_, c.key, c.value)
                                        : erase_registry_key(*registry_, c.key);
    EXPECT_EQ(out.result, c.result);
  }
  // Erasing a value under a missing key must not create that key on the way.
  EXPECT_FALSE(exists("HKEY_CURRENT_USER\\Software\\Nothing"));
  EXPECT_TRUE(exists("HKEY_CURRENT_USER\\Software\\Keep"));
}

TEST_F(RegistryErase, OnlyTheNamedValueGoes) {
  // Value names match regardless of letter case: "last" removes the value stored as "Last".
  EXPECT_EQ(erase_registry_value(*registry_, "HKEY_LOCAL_MACHINE\\Software\\Example", "last").result,
            RegEraseResult::deleted);
  RegKey key;
  ASSERT_EQ(registry_->open_key("HKEY_LOCAL_MACHINE\\Software\\Example", key), RegStatus::ok);
  EXPECT_FALSE(key.value_exists("Last"));
  EXPECT_TRUE(key.value_exists("First"));
  // Gone now: a second erase finds nothing and says so.
  EXPECT_EQ(erase_registry_value(*registry_, "HKEY_LOCAL_MACHINE\\Software\\Example", "Last").result,
            RegEraseResult::absent);
}

TEST(RegistryEraseStore, RefusalsAreReportedNotCounted) {
  // A store that cannot be opened: the entry may well exist, so it is not
  // "passed over" as missing, and it is not erased.
  const fs::path blocker = fs::temp_directory_path() / ("vp-regerase-file-" + std::to_string(::getpid()));
  { std::ofstream(blocker) << "not a folder"; }
  // The store folder lies below an ordinary file, so the store cannot be opened.
  Registry registry(RegistryLocation{(blocker / "sub").string(), (blocker / "sub").string()});
  const RegEraseOutcome key = erase_registry_key(registry, "HKEY_CURRENT_USER\\Software\\Example");
  EXPECT_EQ(key.result, RegEraseResult::refused);
  // root_key stays false because the path names an ordinary key; the refusal comes from the store.
  EXPECT_FALSE(key.root_key);
  // A refusal carries a nonempty detail text.
  EXPECT_FALSE(key.detail.empty());
  const RegEraseOutcome value = erase_registry_value(registry, "HKEY_CURRENT_USER\\Software\\Example", "v");
  EXPECT_EQ(value.result, RegEraseResult::refused);
  // The blocker file sits outside any fixture folder, so the test removes it itself.
  fs::remove(blocker);
}

}  // namespace
}  // namespace vp
