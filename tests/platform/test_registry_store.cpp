// SPDX-License-Identifier: GPL-3.0-or-later
// Registry store durability across real processes, and erased values
// leaving no bytes behind in the store's files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/registry.h"

#include "../support/temp_dir.h"

namespace vp {
namespace {

namespace fs = std::filesystem;

using test_support::TempDir;

RegistryLocation location_in(const fs::path& dir) { return RegistryLocation{dir.string(), dir.string()}; }

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string integrity_check(const fs::path& db_file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(db_file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::string result = "no result";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
    result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return result;
}

// A writer child: opens its own store, waits for the start signal, then sets
// `count` values named <tag><n> in one shared key, each in its own
// transaction. Exits 0 only when every write was acknowledged.
pid_t start_writer(const fs::path& dir, char tag, int count, int start_fd) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  char go = 0;
  if (::read(start_fd, &go, 1) != 1) ::_exit(3);
  int failures = 0;
  {
    Registry reg(location_in(dir));
    RegKey key;
    if (reg.create_key("HKEY_CURRENT_USER\\Software\\Velmar Technologies\\Shared", key) != RegStatus::ok) {
      std::fprintf(stderr, "writer %c: %s\n", tag, reg.last_error().c_str());
      ::_exit(4);
    }
    for (int i = 0; i < count; ++i) {
      std::string name = std::string(1, tag) + std::to_string(i);
      if (key.set_string(name, name + "-data") != RegStatus::ok) {
        std::fprintf(stderr, "writer %c: %s\n", tag, reg.last_error().c_str());
        ++failures;
      }
      // Each writer also creates keys of its own under the shared parent.
      RegKey sub;
      if (i % 10 == 0 &&
          reg.create_key("HKEY_CURRENT_USER\\Software\\Velmar Technologies\\Shared\\" + name, sub) != RegStatus::ok) {
        ++failures;
      }
    }
  }
  ::_exit(failures == 0 ? 0 : 1);
}

TEST(RegistryConcurrency, TwoWriterProcessesLoseNothing) {
  TempDir dir{"vp-regstore"};
  constexpr int per_writer = 400;
  int start_pipe[2];
  ASSERT_EQ(::pipe(start_pipe), 0);
  pid_t a = start_writer(dir.path, 'A', per_writer, start_pipe[0]);
  pid_t b = start_writer(dir.path, 'B', per_writer, start_pipe[0]);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  // Release both at once so their transactions interleave.
  ASSERT_EQ(::write(start_pipe[1], "gg", 2), 2);
  ::close(start_pipe[0]);
  ::close(start_pipe[1]);
  int status_a = 0, status_b = 0;
  ASSERT_EQ(::waitpid(a, &status_a, 0), a);
  ASSERT_EQ(::waitpid(b, &status_b, 0), b);
  ASSERT_TRUE(WIFEXITED(status_a) && WEXITSTATUS(status_a) == 0) << "writer A failed writes";
  ASSERT_TRUE(WIFEXITED(status_b) && WEXITSTATUS(status_b) == 0) << "writer B failed writes";

  Registry reg(location_in(dir.path));
  RegKey key;
  ASSERT_EQ(reg.open_key("HKEY_CURRENT_USER\\Software\\Velmar Technologies\\Shared", key), RegStatus::ok);
  std::vector<RegValue> values;
  ASSERT_EQ(key.enum_values(values), RegStatus::ok);
  EXPECT_EQ(values.size(), 2u * per_writer);
  for (char tag : {'A', 'B'}) {
    for (int i = 0; i < per_writer; ++i) {
      std::string name = std::string(1, tag) + std::to_string(i);
      std::string s;
      ASSERT_EQ(key.get_string(name, s), RegStatus::ok) << name;
      EXPECT_EQ(s, name + "-data");
    }
  }
  std::vector<std::string> subkeys;
  ASSERT_EQ(key.enum_subkeys(subkeys), RegStatus::ok);
  EXPECT_EQ(subkeys.size(), 2u * (per_writer / 10));
  std::printf("two writers: %zu values, %zu subkeys, both writers saw every write acknowledged\n", values.size(),
              subkeys.size());
}

TEST(RegistryCrash, KilledWriterLeavesLastCommittedState) {
  TempDir dir{"vp-regstore"};
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    Registry reg(location_in(dir.path));
    RegKey key;
    if (reg.create_key(RegRoot::current_user, "Software\\Crash", key) != RegStatus::ok) ::_exit(4);
    // Large values span several pages, so a kill can land in the middle of
    // writing one; a committed value is reported only after its commit.
    for (int i = 0;; ++i) {
      std::string data(48 * 1024, static_cast<char>('a' + i % 26));
      if (key.set_binary("v" + std::to_string(i), data) != RegStatus::ok) ::_exit(5);
      if (::write(report[1], &i, sizeof i) != sizeof i) ::_exit(6);
    }
  }
  ::close(report[1]);
  int last = -1, n = 0;
  while (last < 60 && ::read(report[0], &n, sizeof n) == sizeof n) last = n;
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  while (::read(report[0], &n, sizeof n) == sizeof n) last = n;
  ::close(report[0]);
  ASSERT_GE(last, 60);

  Registry reg(location_in(dir.path));
  RegKey key;
  ASSERT_EQ(reg.open_key(RegRoot::current_user, "Software\\Crash", key), RegStatus::ok);
  std::vector<RegValue> values;
  ASSERT_EQ(key.enum_values(values), RegStatus::ok);
  // Every acknowledged value is there; at most one more (committed, not yet
  // reported) may be; none is torn.
  EXPECT_GE(values.size(), static_cast<std::size_t>(last + 1));
  EXPECT_LE(values.size(), static_cast<std::size_t>(last + 2));
  for (const auto& v : values) {
    int i = std::stoi(v.name.substr(1));
    EXPECT_EQ(v.data, std::string(48 * 1024, static_cast<char>('a' + i % 26))) << v.name;
  }
  EXPECT_EQ(integrity_check(dir.path / "hkcu.db"), "ok");
}

// Searches every file of the store for the marker.
std::string files_holding(const fs::path& dir, const std::string& marker) {
  std::string found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (read_file(entry.path()).find(marker) != std::string::npos) found += entry.path().filename().string() + " ";
  }
  return found;
}

TEST(RegistryErasure, ErasedValuesLeaveNoBytesInTheStoreFiles) {
  struct Case {
    const char* what;
    bool erase_tree;
  } cases[] = {{"delete value", false}, {"delete tree", true}};
  for (const auto& c : cases) {
    TempDir dir{"vp-regstore"};
    const std::string marker = "VPMARK-secret-" + std::to_string(::getpid()) + "-" + c.what;
    Registry reg(location_in(dir.path));
    RegKey keep;
    ASSERT_EQ(reg.create_key(RegRoot::current_user, "Software\\Keep", keep), RegStatus::ok);
    ASSERT_EQ(keep.set_string("other", "still here"), RegStatus::ok);
    RegKey key;
    ASSERT_EQ(reg.create_key(RegRoot::current_user, "Software\\App\\" + marker + "-key", key), RegStatus::ok);
    ASSERT_EQ(key.set_string(marker + "-name", marker + "-string"), RegStatus::ok);
    ASSERT_EQ(key.set_binary("blob", std::string(20000, 'x') + marker + "-overflow"), RegStatus::ok);
    // The marker must really be in the files before the erase, or the search
    // below would prove nothing.
    ASSERT_NE(files_holding(dir.path, marker), "") << c.what;

    if (c.erase_tree) {
      ASSERT_EQ(reg.delete_tree("HKEY_CURRENT_USER\\Software\\App"), RegStatus::ok);
    } else {
      ASSERT_EQ(key.delete_value(marker + "-name"), RegStatus::ok);
      ASSERT_EQ(key.delete_value("blob"), RegStatus::ok);
      ASSERT_EQ(reg.delete_tree("HKEY_CURRENT_USER\\Software\\App"), RegStatus::ok);
    }
    // While the store is still open (another program may keep it open for hours).
    EXPECT_EQ(files_holding(dir.path, marker), "") << c.what;
    std::string s;
    EXPECT_EQ(keep.get_string("other", s), RegStatus::ok);
    EXPECT_EQ(s, "still here");
  }
}

}  // namespace
}  // namespace vp
