// SPDX-License-Identifier: GPL-3.0-or-later
// The variables that move the machine's store (root's rights policy) are for
// tests: root may point them at a folder root keeps; an ordinary account only
// at a store root made there. An account pointing them at its own folder, at
// a root folder with no store, or through a folder it may change keeps the
// machine's real store. Each case runs in a child that became the account.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../support/scoped_env.h"
#include "../support/temp_dir.h"
#include "platform/registry.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;

constexpr uid_t kOther = 65534;  // nobody
const std::string kDefault = "/var/lib/velmar-purgo";

void make(const sfs::path& p, mode_t mode, uid_t owner) {
  sfs::create_directories(p);
  ASSERT_EQ(::chmod(p.c_str(), mode), 0);
  ASSERT_EQ(::chown(p.c_str(), owner, owner), 0);
}

void hive(const sfs::path& folder, mode_t mode, uid_t owner) {
  const sfs::path f = folder / "hklm.db";
  std::ofstream(f) << "";
  ASSERT_EQ(::chmod(f.c_str(), mode), 0);
  ASSERT_EQ(::chown(f.c_str(), owner, owner), 0);
}

// The two folders as account `uid` computes them with `machine` in
// VP_MACHINE_REGISTRY_DIR and `both` in VP_REGISTRY_DIR (either may be "").
RegistryLocation location_as(uid_t uid, const std::string& machine, const std::string& both) {
  int fds[2];
  if (::pipe(fds) != 0) return {"pipe failed", ""};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const bool become = uid == 0 || (::setgroups(0, nullptr) == 0 && ::setresgid(uid, uid, uid) == 0 &&
                                     ::setresuid(uid, uid, uid) == 0);
    if (!become) ::_exit(2);
    ::unsetenv("VP_MACHINE_REGISTRY_DIR");
    ::unsetenv("VP_REGISTRY_DIR");
    if (!machine.empty()) ::setenv("VP_MACHINE_REGISTRY_DIR", machine.c_str(), 1);
    if (!both.empty()) ::setenv("VP_REGISTRY_DIR", both.c_str(), 1);
    const RegistryLocation loc = RegistryLocation::from_environment();
    const std::string out = loc.current_user_folder + '\n' + loc.local_machine_folder;
    (void)!::write(fds[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"child failed", ""};
  const std::size_t nl = out.find('\n');
  return {out.substr(0, nl), nl == std::string::npos ? "" : out.substr(nl + 1)};
}

struct OverrideCase {
  const char* name;
  uid_t runner;
  std::function<void(const sfs::path&)> make;
  const char* machine;  // relative to the scratch folder; "" unset
  const char* both;
  const char* expect;   // the machine's folder, relative; "" = the real one
};

class MachineStoreOverride : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(MachineStoreOverride, MovesOnlyToAStoreRootKeeps) {
  const OverrideCase& c = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  test_support::TempDir dir("vp-reg-override");
  ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
  c.make(dir.path);
  auto at = [&](const char* rel) { return *rel ? (dir.path / rel).string() : std::string(); };
  const RegistryLocation loc = location_as(c.runner, at(c.machine), at(c.both));
  EXPECT_EQ(loc.local_machine_folder, *c.expect ? at(c.expect) : kDefault);
  // The account's own hive goes where it asked: that is its own business.
  if (*c.both) {
    EXPECT_EQ(loc.current_user_folder, at(c.both));
  }
}

// Root that pkexec started for another account: the variables do not move
// the machine's store, whichever of them names root's own folder.
TEST(MachineStoreOverridePkexec, RootStartedByPkexecKeepsTheMachinesStore) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to keep a folder as root";
  test_support::TempDir dir("vp-reg-override");
  ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
  make(dir.path / "m", 0700, 0);
  const std::string m = (dir.path / "m").string();
  test_support::ScopedEnv env("PKEXEC_UID", "65534");
  EXPECT_EQ(location_as(0, m, "").local_machine_folder, kDefault);
  EXPECT_EQ(location_as(0, "", m).local_machine_folder, kDefault);
  env.set("PKEXEC_UID", "");
  EXPECT_EQ(location_as(0, m, "").local_machine_folder, m);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MachineStoreOverride,
    ::testing::Values(
        OverrideCase{"RootWithItsOwnFolder", 0, [](const sfs::path& b) { make(b / "m", 0700, 0); }, "m", "", "m"},
        OverrideCase{"RootWithAFolderNotMadeYet", 0, [](const sfs::path&) {}, "m", "", "m"},
        OverrideCase{"RootWithBothHivesInItsFolder", 0, [](const sfs::path& b) { make(b / "r", 0700, 0); }, "", "r",
                     "r"},
        OverrideCase{"RootWithAnotherAccountsFolder", 0, [](const sfs::path& b) { make(b / "m", 0700, kOther); }, "m",
                     "", ""},
        OverrideCase{"AccountAtAStoreRootMade", kOther,
                     [](const sfs::path& b) {
                       make(b / "m", 0755, 0);
                       hive(b / "m", 0644, 0);
                     },
                     "m", "", "m"},
        OverrideCase{"AccountAtItsOwnFolder", kOther,
                     [](const sfs::path& b) {
                       make(b / "m", 0700, kOther);
                       hive(b / "m", 0600, kOther);
                     },
                     "m", "", ""},
        OverrideCase{"AccountWithBothHivesInItsOwnFolder", kOther,
                     [](const sfs::path& b) {
                       make(b / "r", 0700, kOther);
                       hive(b / "r", 0600, kOther);
                     },
                     "", "r", ""},
        OverrideCase{"AccountAtARootFolderWithoutAStore", kOther, [](const sfs::path& b) { make(b / "m", 0755, 0); },
                     "m", "", ""},
        OverrideCase{"AccountAtAStoreItOwnsInRootsFolder", kOther,
                     [](const sfs::path& b) {
                       make(b / "m", 0755, 0);
                       hive(b / "m", 0644, kOther);
                     },
                     "m", "", ""},
        OverrideCase{"AccountAtAWorldWritableStore", kOther,
                     [](const sfs::path& b) {
                       make(b / "m", 0755, 0);
                       hive(b / "m", 0666, 0);
                     },
                     "m", "", ""},
        OverrideCase{"AccountAtRootsStoreBelowItsOwnFolder", kOther,
                     [](const sfs::path& b) {
                       make(b / "own", 0755, kOther);
                       make(b / "own/m", 0755, 0);
                       hive(b / "own/m", 0644, 0);
                     },
                     "own/m", "", ""},
        OverrideCase{"AccountAtRootsStoreInAWorldWritableFolder", kOther,
                     [](const sfs::path& b) {
                       make(b / "m", 0777, 0);
                       hive(b / "m", 0644, 0);
                     },
                     "m", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vp
