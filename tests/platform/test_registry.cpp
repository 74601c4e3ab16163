// SPDX-License-Identifier: GPL-3.0-or-later
// Registry store: API behaviour, root mapping, and the store's failure modes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/registry.h"

#include "../support/scoped_env.h"
#include "../support/temp_dir.h"

namespace vp {
namespace {

namespace fs = std::filesystem;

using test_support::TempDir;

// Points both the current user's hive and the machine's hive at one folder, so each test's store
// files stay inside its own temporary directory.
RegistryLocation location_in(const fs::path& dir) { return RegistryLocation{dir.string(), dir.string()}; }

// Root names match without regard to case, a trailing backslash after the root is dropped, and a
// bare root gives an empty subkey; any text that is not a known root stays whole as a subkey of
// the current user.
TEST(RegistryPath, SplitsRootNamesByTable) {
  struct Case {
    const char* in;
    RegRoot root;
    const char* subkey;
  } cases[] = {
      {"HKEY_CURRENT_USER\\Software\\Example", RegRoot::current_user, "Software\\Example"},
      {"hkey_local_machine\\Software\\Example", RegRoot::local_machine, "Software\\Example"},
      {"HKEY_CLASSES_ROOT\\.txt", RegRoot::classes_root, ".txt"},
      {"HKEY_USERS\\S-1-5", RegRoot::users, "S-1-5"},
      {"HKEY_CURRENT_CONFIG\\x", RegRoot::current_config, "x"},
      {"HKEY_PERFORMANCE_DATA", RegRoot::performance_data, ""},
      {"HKEY_DYN_DATA\\", RegRoot::dyn_data, ""},
      // No root name: below the current user, unchanged.
      {"Software\\Example", RegRoot::current_user, "Software\\Example"},
      // A root name counts only before a backslash or the end.
      {"HKEY_USERSX\\a", RegRoot::current_user, "HKEY_USERSX\\a"},
      {"HKEY_CURRENT_USER_OLD\\a", RegRoot::current_user, "HKEY_CURRENT_USER_OLD\\a"},
  };
  // The input string is streamed into each failure message, so a failing row names itself.
  for (const auto& c : cases) {
    RegPath p = split_registry_path(c.in);
    EXPECT_EQ(p.root, c.root) << c.in;
    EXPECT_EQ(p.subkey, c.subkey) << c.in;
  }
}

// Members are built in declaration order, so the temporary folder exists before the Registry that
// uses it is constructed, and each test starts with an empty store.
class RegistryTest : public ::testing::Test {
 protected:
  TempDir dir{"vp-reg"};
  Registry reg{location_in(dir.path)};
};

TEST_F(RegistryTest, TypedValuesRoundTripAndNamesIgnoreCase) {
  RegKey key;
  ASSERT_EQ(reg.create_key("HKEY_CURRENT_USER\\Software\\Velmar\\Test", key), RegStatus::ok);
  ASSERT_EQ(key.set_string("Path", "/srv/u/a b.txt"), RegStatus::ok);
  ASSERT_EQ(key.set_dword("Count", 0xDEADBEEF), RegStatus::ok);
  // The explicit length is needed because the literal holds NUL bytes; without it the string would
  // end at the first one and be empty.
  std::string bin("\x00\x01\xff\x00", 4);
  ASSERT_EQ(key.set_binary("Blob", bin), RegStatus::ok);
  ASSERT_EQ(key.set_binary("Empty", ""), RegStatus::ok);

  RegKey again;
  ASSERT_EQ(reg.open_key(RegRoot::current_user, "SOFTWARE\\velmar\\TEST", again), RegStatus::ok);
  std::string s;
  EXPECT_EQ(again.get_string("path", s), RegStatus::ok);
  EXPECT_EQ(s, "/srv/u/a b.txt");
  std::uint32_t n = 0;
  EXPECT_EQ(again.get_dword("COUNT", n), RegStatus::ok);
  EXPECT_EQ(n, 0xDEADBEEFu);
  RegValue v;
  ASSERT_EQ(again.query_value("blob", v), RegStatus::ok);
  EXPECT_EQ(v.type, RegType::binary);
  EXPECT_EQ(v.data, bin);
  ASSERT_EQ(again.query_value("Empty", v), RegStatus::ok);
  EXPECT_TRUE(v.data.empty());
  // A string value read as a dword is refused with wrong_type rather than converted.
  EXPECT_EQ(again.get_dword("Path", n), RegStatus::wrong_type);

  // Overwriting under another case keeps one value.
  ASSERT_EQ(again.set_string("PATH", "/x"), RegStatus::ok);
  // Enumerating through the first handle shows the write made through the second, so both handles
  // reach the same stored key; four values remain because "PATH" replaced "Path" and kept its
  // first spelling.
  std::vector<RegValue> values;
  ASSERT_EQ(key.enum_values(values), RegStatus::ok);
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0].name, "Path");
  EXPECT_EQ(values[0].data, "/x");

  // Creating a key under another case opens the existing one.
  RegKey sub1, sub2;
  // The second create names the same key in other letter case, so enum_subkeys still lists one
  // child, spelled as it was first created.
  ASSERT_EQ(reg.create_key(RegRoot::current_user, "Software\\Velmar\\Test\\Sub", sub1), RegStatus::ok);
  ASSERT_EQ(reg.create_key(RegRoot::current_user, "software\\VELMAR\\test\\SUB", sub2), RegStatus::ok);
  std::vector<std::string> names;
  ASSERT_EQ(key.enum_subkeys(names), RegStatus::ok);
  EXPECT_EQ(names, std::vector<std::string>{"Sub"});
}

// open_key, key_exists and delete_value on a missing path must not create it or any parent;
// "Software" staying absent shows no parent is made implicitly.
TEST_F(RegistryTest, OpenNeverCreatesAndDeletedKeysStayGone) {
  RegKey key;
  EXPECT_EQ(reg.open_key(RegRoot::current_user, "Software\\Missing", key), RegStatus::not_found);
  EXPECT_FALSE(key.valid());
  EXPECT_FALSE(reg.key_exists(RegRoot::current_user, "Software\\Missing"));
  EXPECT_FALSE(reg.key_exists(RegRoot::current_user, "Software"));
  EXPECT_EQ(reg.delete_value(RegRoot::current_user, "Software\\Missing", "Last"), RegStatus::not_found);
  EXPECT_FALSE(reg.key_exists(RegRoot::current_user, "Software\\Missing"));

  ASSERT_EQ(reg.create_key(RegRoot::current_user, "Software\\Example\\A\\B", key), RegStatus::ok);
  ASSERT_EQ(key.set_string("v", "1"), RegStatus::ok);
  RegKey example;
  ASSERT_EQ(reg.open_key(RegRoot::current_user, "Software\\Example", example), RegStatus::ok);
  ASSERT_EQ(example.set_string("Last", "x"), RegStatus::ok);
  ASSERT_EQ(example.set_string("Keep", "y"), RegStatus::ok);
  // Deleting through the Registry with a name in other case removes the value that the open handle
  // then no longer sees.
  EXPECT_EQ(reg.delete_value(RegRoot::current_user, "Software\\Example", "LAST"), RegStatus::ok);
  EXPECT_FALSE(example.value_exists("Last"));
  EXPECT_TRUE(example.value_exists("Keep"));
  EXPECT_EQ(example.delete_value("Last"), RegStatus::not_found);

  // Deleting the tree through the short form reaches the same key.
  ASSERT_EQ(reg.delete_tree("Software\\Example"), RegStatus::ok);
  EXPECT_FALSE(reg.key_exists(RegRoot::current_user, "Software\\Example\\A\\B"));
  EXPECT_TRUE(reg.key_exists(RegRoot::current_user, "Software"));
  // Once the tree is gone, a second delete of it reports not_found.
  EXPECT_EQ(reg.delete_tree("HKEY_CURRENT_USER\\Software\\Example"), RegStatus::not_found);
  // A handle on a deleted key fails, also once a namesake is created again
  // (key ids are never reused).
  EXPECT_EQ(key.set_string("v", "2"), RegStatus::not_found);
  RegKey fresh;
  ASSERT_EQ(reg.create_key(RegRoot::current_user, "Software\\Example\\A\\B", fresh), RegStatus::ok);
  EXPECT_EQ(key.set_string("v", "2"), RegStatus::not_found);
  std::string s;
  // The recreated key starts empty: the value set on the deleted key does not come back.
  EXPECT_EQ(fresh.get_string("v", s), RegStatus::not_found);
}

// The relative name "a" matches "A" regardless of case, only that branch with its deeper keys
// goes, and its sibling "B" stays.
TEST_F(RegistryTest, RelativeDeleteTreeRemovesOnlyTheSubtree) {
  RegKey base, a, b;
  ASSERT_EQ(reg.create_key(RegRoot::current_user, "Base", base), RegStatus::ok);
  ASSERT_EQ(reg.create_key(RegRoot::current_user, "Base\\A\\Deep\\Deeper", a), RegStatus::ok);
  ASSERT_EQ(reg.create_key(RegRoot::current_user, "Base\\B", b), RegStatus::ok);
  ASSERT_EQ(a.set_string("x", "1"), RegStatus::ok);
  EXPECT_EQ(base.delete_tree("a"), RegStatus::ok);
  // An empty relative path would name the base key itself, and it is refused instead of deleting
  // it.
  EXPECT_EQ(base.delete_tree(""), RegStatus::invalid_argument);
  std::vector<std::string> names;
  ASSERT_EQ(base.enum_subkeys(names), RegStatus::ok);
  EXPECT_EQ(names, std::vector<std::string>{"B"});
}

TEST_F(RegistryTest, RootKeysAreNeverDeleted) {
  RegKey key;
  ASSERT_EQ(reg.create_key("HKEY_CURRENT_USER\\Software\\Velmar Technologies", key), RegStatus::ok);
  // Each of these strings resolves to a bare root (empty and "\\" to the current user), and every
  // one is refused while the key below the root survives.
  for (const char* path : {"HKEY_CURRENT_USER", "HKEY_CURRENT_USER\\", "hkey_local_machine\\\\", "", "\\"}) {
    EXPECT_EQ(reg.delete_tree(path), RegStatus::invalid_argument) << path;
  }
  EXPECT_TRUE(reg.key_exists(RegRoot::current_user, "Software\\Velmar Technologies"));
}

// HKEY_CLASSES_ROOT lands under the machine's Software\Classes, not the user's; the empty value
// name addresses the key's default value.
TEST_F(RegistryTest, ClassesRootIsMachineSoftwareClassesAndOtherRootsHoldNothing) {
  RegKey key;
  ASSERT_EQ(reg.create_key("HKEY_CLASSES_ROOT\\.wjb", key), RegStatus::ok);
  ASSERT_EQ(key.set_string("", "Velmar.Job"), RegStatus::ok);
  RegKey same;
  ASSERT_EQ(reg.open_key(RegRoot::local_machine, "Software\\Classes\\.WJB", same), RegStatus::ok);
  std::string s;
  EXPECT_EQ(same.get_string("", s), RegStatus::ok);
  EXPECT_EQ(s, "Velmar.Job");
  EXPECT_FALSE(reg.key_exists(RegRoot::current_user, "Software\\Classes\\.wjb"));

  // The remaining roots hold nothing: opening and deleting report not_found, and creating is
  // refused with access_denied.
  for (RegRoot r : {RegRoot::users, RegRoot::current_config, RegRoot::performance_data, RegRoot::dyn_data}) {
    EXPECT_EQ(reg.open_key(r, "Software", key), RegStatus::not_found);
    EXPECT_EQ(reg.create_key(r, "Software", key), RegStatus::access_denied);
    EXPECT_EQ(reg.delete_tree(r, "Software"), RegStatus::not_found);
  }
}

// A single key name of 256 characters or one holding a NUL is refused while 255 characters is
// accepted; a 16384-character value name is refused, and so is any write through a
// default-constructed handle.
TEST_F(RegistryTest, BadNamesAreRefused) {
  RegKey key;
  EXPECT_EQ(reg.create_key(RegRoot::current_user, std::string(256, 'k'), key), RegStatus::invalid_argument);
  EXPECT_EQ(reg.create_key(RegRoot::current_user, std::string("a\0b", 3), key), RegStatus::invalid_argument);
  ASSERT_EQ(reg.create_key(RegRoot::current_user, std::string(255, 'k'), key), RegStatus::ok);
  EXPECT_EQ(key.set_string(std::string(16384, 'v'), "x"), RegStatus::invalid_argument);
  EXPECT_EQ(RegKey().set_string("a", "b"), RegStatus::invalid_argument);
}

// VP_REGISTRY_DIR moves the user's hive in any case and the machine's hive only when the effective
// user is root; once it is removed, XDG_CONFIG_HOME sets the user's folder, and the machine's
// folder falls back to its fixed default.
TEST(RegistryLocationTest, OneVariablePointsBothHivesElsewhere) {
  test_support::ScopedEnv vars("VP_REGISTRY_DIR", "/tmp/vp-reg-location");
  RegistryLocation loc = RegistryLocation::from_environment();
  EXPECT_EQ(loc.current_user_folder, "/tmp/vp-reg-location");
  // The machine's hive follows for root only: no store root made is there
  // (the account cases are in test_registry_override.cpp).
  EXPECT_EQ(loc.local_machine_folder, ::geteuid() == 0 ? "/tmp/vp-reg-location" : "/var/lib/velmar-purgo");
  ::unsetenv("VP_REGISTRY_DIR");
  vars.set("XDG_CONFIG_HOME", "/tmp/vp-xdg");
  loc = RegistryLocation::from_environment();
  EXPECT_EQ(loc.current_user_folder, "/tmp/vp-xdg/velmar-purgo");
  EXPECT_EQ(loc.local_machine_folder, "/var/lib/velmar-purgo");
}

TEST(RegistryStoreFailure, UnopenableStoresGiveAClearErrorAndKeepTheFile) {
  TempDir dir{"vp-reg"};
  // A folder that cannot be made (a read-only file system), a folder that is
  // a file, and a database file that is not a database.
  fs::path file_as_folder = dir.path / "plain-file";
  // The temporary stream writes "x" and closes at the end of the statement, leaving a plain file
  // where a folder is expected.
  std::ofstream(file_as_folder) << "x";
  fs::path corrupt = dir.path / "corrupt";
  fs::create_directory(corrupt);
  // The file is filled with repeated 'G' bytes, so it carries no database header and opening it as
  // a store fails.
  const std::string garbage(8192, 'G');
  std::ofstream(corrupt / "hkcu.db", std::ios::binary) << garbage;

  // A folder cannot be made under /proc, a path to a plain file cannot serve as a folder, and the
  // corrupt folder holds a file that is not a database; each must give store_unavailable on both
  // create and open.
  for (const fs::path& where : {fs::path("/proc/vp-no-such-folder"), file_as_folder, corrupt}) {
    Registry reg(location_in(where));
    RegKey key;
    EXPECT_EQ(reg.create_key(RegRoot::current_user, "Software", key), RegStatus::store_unavailable) << where;
    EXPECT_EQ(reg.open_key(RegRoot::current_user, "Software", key), RegStatus::store_unavailable) << where;
    EXPECT_NE(reg.last_error().find("registry store"), std::string::npos) << reg.last_error();
    // The message must run more than five characters past the label, so the label alone, with no
    // detail of the cause, fails.
    EXPECT_GT(reg.last_error().size(), std::string("registry store ").size() + 5) << reg.last_error();
  }
  // Reading the file back proves the failed open neither rewrote nor replaced the unreadable
  // database.
  std::ifstream in(corrupt / "hkcu.db", std::ios::binary);
  std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(after, garbage);
}

// The machine's hive cannot open under /proc, yet the same Registry still creates and writes keys
// in the user's hive, so one hive's failure stays with that hive.
TEST(RegistryStoreFailure, OneHiveFailingLeavesTheOtherWorking) {
  TempDir dir{"vp-reg"};
  Registry reg(RegistryLocation{dir.path.string(), "/proc/vp-no-such-folder"});
  RegKey key;
  EXPECT_EQ(reg.create_key(RegRoot::local_machine, "Software", key), RegStatus::store_unavailable);
  EXPECT_EQ(reg.create_key(RegRoot::current_user, "Software", key), RegStatus::ok);
  EXPECT_EQ(key.set_dword("n", 7), RegStatus::ok);
}

}  // namespace
}  // namespace vp
