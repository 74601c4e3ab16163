// SPDX-License-Identifier: GPL-3.0-or-later
// Named mutexes: acquire-if-free, existence, release by a dying holder, and
// the private folder they live in.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "../support/scoped_env.h"
#include "../support/temp_dir.h"
#include "platform/named_mutex.h"

namespace vp {
namespace {

namespace fs = std::filesystem;

// Points the runtime folder at a fresh temporary folder for one test.
class NamedMutexTest : public ::testing::Test {
 protected:
  test_support::TempDir temp{"vp-mutex"};
  const fs::path dir = temp.path;
  // Members start in declaration order, so dir exists before ScopedEnv points XDG_RUNTIME_DIR at
  // it; the mutex folder is then expected at dir/velmar-purgo.
  test_support::ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.string()};
};

// Letters, digits, '-' and '_' pass unchanged; every other byte becomes '%' and two upper-case hex
// digits. Escaping '.' and '/' keeps ".." or a slash from ever forming a path, and escaping '%'
// keeps the mapping one-to-one.
TEST(NamedObjectName, EscapesEveryByteOutsideOneSafeSet) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Velmar Purgo 2006 execution module[V]", "Velmar%20Purgo%202006%20execution%20module%5BV%5D"},
      {"KILL PURGO STEALTH MODE", "KILL%20PURGO%20STEALTH%20MODE"},
      {"../x/y", "%2E%2E%2Fx%2Fy"},
      {"a%b", "a%25b"},
      {"ok-name_9", "ok-name_9"},
      {"\xff", "%FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_object_name(c.in), c.out) << c.in;
  // Names differing only in case stay different, as Windows object names do.
  EXPECT_NE(escape_object_name("Mutex"), escape_object_name("MUTEX"));
}

TEST_F(NamedMutexTest, CreateExistsRelease) {
  const std::string name = "Velmar Purgo 2006 execution module";
  // exists must be false before any create, so the fixture's folder starts empty.
  EXPECT_FALSE(NamedMutex::exists(name));
  NamedMutex first;
  ASSERT_EQ(first.create(name), NamedMutex::Result::acquired);
  EXPECT_TRUE(first.held());
  EXPECT_TRUE(NamedMutex::exists(name));
  // exists matches the whole escaped name, not a prefix of a longer one.
  EXPECT_FALSE(NamedMutex::exists(name + "[V]"));
  NamedMutex second;
  EXPECT_EQ(second.create(name), NamedMutex::Result::exists);
  EXPECT_FALSE(second.held());
  // Asking does not take it.
  EXPECT_TRUE(NamedMutex::exists(name));
  // A refused create holds nothing and can be retried later with the same object.
  EXPECT_EQ(second.create(name), NamedMutex::Result::exists);
  first.release();
  EXPECT_FALSE(NamedMutex::exists(name));
  EXPECT_EQ(second.create(name), NamedMutex::Result::acquired);
  {
    // Moving hands the hold over; once moved is destroyed the name is free, so the moved-from
    // second no longer releases or holds it.
    NamedMutex moved = std::move(second);
    EXPECT_TRUE(NamedMutex::exists(name));
  }
  EXPECT_FALSE(NamedMutex::exists(name));
}

TEST_F(NamedMutexTest, FolderIsPrivate) {
  NamedMutex m;
  ASSERT_EQ(m.create("x"), NamedMutex::Result::acquired);
  struct stat st{};
  ASSERT_EQ(::lstat((dir / "velmar-purgo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  m.release();
  // A folder opened to others is closed again.
  ASSERT_EQ(::chmod((dir / "velmar-purgo").c_str(), 0777), 0);
  ASSERT_EQ(m.create("x"), NamedMutex::Result::acquired);
  ASSERT_EQ(::lstat((dir / "velmar-purgo").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A symlink planted at velmar-purgo must be refused with a "not a folder" error, and nothing may
// be created in its target.
TEST_F(NamedMutexTest, PlantedLinkOrBadNamesAreRefused) {
  fs::create_directory(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", dir / "velmar-purgo");
  NamedMutex m;
  std::string error;
  EXPECT_EQ(m.create("x", &error), NamedMutex::Result::failed);
  EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
  // The link is removed so the later creates in this test can make the real folder.
  fs::remove(dir / "velmar-purgo");

  // An empty name and one longer than max_object_name both fail with a message; a name of exactly
  // max_object_name is accepted below.
  for (const std::string& bad : {std::string(), std::string(max_object_name + 1, 'n')}) {
    error.clear();
    EXPECT_EQ(m.create(bad, &error), NamedMutex::Result::failed);
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(m.create(std::string(max_object_name, 'n')), NamedMutex::Result::acquired);
}

TEST_F(NamedMutexTest, KilledHolderFreesTheMutex) {
  const std::string name = "KILL PURGO STEALTH MODE";
  int ready[2];
  // The pipe lets the parent wait until the child holds the mutex. Once the parent closes its
  // write end, a child that dies without writing ends the read with 0 and fails the assert, so the
  // test cannot hang.
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    NamedMutex held;
    char r = held.create(name) == NamedMutex::Result::acquired ? 'y' : 'n';
    // _exit leaves the child without running atexit handlers or destructors.
    if (::write(ready[1], &r, 1) != 1) ::_exit(2);
    // The child holds the mutex until it is killed.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char r = 0;
  ASSERT_EQ(::read(ready[0], &r, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(r, 'y');
  NamedMutex mine;
  EXPECT_TRUE(NamedMutex::exists(name));
  EXPECT_EQ(mine.create(name), NamedMutex::Result::exists);
  // SIGKILL runs no destructor in the child, so only the holder's death can free the name.
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  // Reaping the child first means the check below sees a holder that is really gone.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(NamedMutex::exists(name));
  EXPECT_EQ(mine.create(name), NamedMutex::Result::acquired);
}

}  // namespace
}  // namespace vp
