// SPDX-License-Identifier: GPL-3.0-or-later
// Users and permissions: the store, the check (a check that cannot decide
// refuses), groups, the refusal text, and the entry password's hash.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "../support/temp_dir.h"
#include "app/rights.h"
#include "platform/accounts.h"
#include "platform/password_hash.h"

namespace vp::purgo {
namespace {

using test_support::TempDir;

struct Store {
  TempDir dir{"vp-purgo-rights"};
  Registry registry{RegistryLocation{dir.path.string(), dir.path.string()}};
  Rights rights{registry};
};

TEST(PurgoRights, OffByDefaultEverythingAllowed) {
  Store s;
  EXPECT_EQ(s.rights.permissions_on(), std::optional<bool>(false));
  EXPECT_EQ(s.rights.user_have_rights("nobody-registered", kAllRights), RightsAnswer::allowed);
}

TEST(PurgoRights, OwnAndGroupRightsAddUp) {
  Store s;
  ASSERT_TRUE(s.rights.set_permissions_on(true));
  ASSERT_TRUE(s.rights.add_new_user("ann", "", "1"));
  const std::string g = s.rights.create_unique_group_id([] { return 77u; });
  EXPECT_EQ(g, "0000000077");
  ASSERT_TRUE(s.rights.add_new_group(g, "Cleaners", "4"));
  ASSERT_TRUE(s.rights.set_user_groups("ann", {g}));
  EXPECT_EQ(s.rights.collect_rights("ann"), std::optional<uint32_t>(5));
  EXPECT_EQ(s.rights.user_have_rights("ann", kRightFileErasing), RightsAnswer::allowed);
  EXPECT_EQ(s.rights.user_have_rights("ann", kRightEraseDeletedData), RightsAnswer::allowed);
  EXPECT_EQ(s.rights.user_have_rights("ann", kRightPrivacyGuard), RightsAnswer::refused);
  // Not registered while permissions are on: no right at all.
  EXPECT_EQ(s.rights.user_have_rights("bob", kRightFileErasing), RightsAnswer::refused);
  // " 1 " with blanks still counts as on.
  ASSERT_TRUE(s.rights.set_permissions_on(false));
  EXPECT_EQ(s.rights.user_have_rights("bob", kRightFileErasing), RightsAnswer::allowed);
}

// A deleted group's id must not stay on its members: a new group drawing the
// same id would hand them its rights.
TEST(PurgoRights, DeletingAGroupRemovesItFromEveryMember) {
  Store s;
  ASSERT_TRUE(s.rights.set_permissions_on(true));
  ASSERT_TRUE(s.rights.add_new_user("ann", "", "0"));
  ASSERT_TRUE(s.rights.add_new_group("0000000001", "Old", "1"));
  ASSERT_TRUE(s.rights.set_user_groups("ann", {"0000000001"}));
  ASSERT_TRUE(s.rights.delete_group("0000000001"));
  EXPECT_EQ(s.rights.user_groups("ann"), std::optional<std::vector<std::string>>(std::vector<std::string>{}));
  ASSERT_TRUE(s.rights.add_new_group("0000000001", "New", "63"));
  EXPECT_EQ(s.rights.user_have_rights("ann", kRightFileErasing), RightsAnswer::refused);
}

TEST(PurgoRights, RegisteringAccountsGivesAdministratorsAllRights) {
  Store s;
  ASSERT_TRUE(s.rights.set_permissions_on(true));
  ASSERT_TRUE(s.rights.register_accounts({{"root-like", true}, {"limited", false}}));
  EXPECT_EQ(s.rights.user_rights("root-like"), std::optional<std::string>("63"));
  EXPECT_EQ(s.rights.user_rights("limited"), std::optional<std::string>(""));
  EXPECT_EQ(s.rights.user_have_rights("limited", kRightOptions), RightsAnswer::refused);
  auto users = s.rights.list_users();
  ASSERT_TRUE(users);
  EXPECT_EQ(users->size(), 2u);
}

// A store that cannot be read gives no decision, and no decision refuses.
TEST(PurgoRights, AStoreThatCannotBeReadDecidesNothing) {
  TempDir dir("vp-purgo-rights");
  std::FILE* f = std::fopen((dir.path / "hklm.db").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("this is not a database, whatever its name says; it is long enough to be read as one", f);
  std::fclose(f);
  Registry reg(RegistryLocation{dir.path.string(), dir.path.string()});
  Rights rights(reg);
  EXPECT_EQ(rights.permissions_on(), std::nullopt);
  EXPECT_EQ(rights.user_have_rights("ann", kRightFileErasing), RightsAnswer::undecided);
}

// The machine's store was never made (nobody switched permissions on): off,
// and the store is not made just by asking (an ordinary account could not).
TEST(PurgoRights, AStoreNeverMadeMeansOffAndIsNotMade) {
  TempDir dir("vp-purgo-rights");
  const std::string machine = (dir.path / "machine" / "never-made").string();
  Registry reg(RegistryLocation{dir.path.string(), machine});
  Rights rights(reg);
  EXPECT_EQ(rights.permissions_on(), std::optional<bool>(false));
  EXPECT_EQ(rights.user_have_rights("ann", kRightFileErasing), RightsAnswer::allowed);
  EXPECT_FALSE(std::filesystem::exists(dir.path / "machine"));
}

// Runs `body` in a child process as the account nobody and hands back what
// it answered: the rights must be read by accounts that cannot write them.
std::string as_ordinary_account(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string answer = "could not become nobody";
    if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) answer = body();
    (void)!::write(fds[1], answer.data(), answer.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string answer;
  char buf[256];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return answer;
}

const char* answer_name(RightsAnswer a) {
  return a == RightsAnswer::allowed ? "allowed" : a == RightsAnswer::refused ? "refused" : "undecided";
}

// Root switches permissions on (with a umask that keeps new files to
// itself); an ordinary account then reads its rights from the store, whether
// root still has it open or not, and cannot give itself more.
TEST(PurgoRights, AnOrdinaryAccountReadsTheRightsRootWroteAndCannotChangeThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to write the machine's store and to become another account";
  TempDir dir("vp-purgo-rights");
  ::chmod(dir.path.c_str(), 0711);
  const std::string machine = (dir.path / "machine").string();
  const mode_t old_mask = ::umask(077);
  auto root_registry = std::make_unique<Registry>(RegistryLocation{(dir.path / "root-user").string(), machine});
  {
    Rights rights(*root_registry);
    ASSERT_TRUE(rights.set_permissions_on(true)) << rights.last_error();
    ASSERT_TRUE(rights.add_new_user("ann", "", "1"));
  }
  ::umask(old_mask);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    struct stat st{};
    ASSERT_EQ(::stat((machine + "/hklm.db" + suffix).c_str(), &st), 0) << suffix;
    EXPECT_EQ(st.st_mode & 0777, 0644u) << "hklm.db" << suffix;
  }
  auto check = [&] {
    return as_ordinary_account([&] {
      Registry reg(RegistryLocation{"/nonexistent/vp-nobody-user", machine});
      Rights rights(reg);
      std::string out = answer_name(rights.user_have_rights("ann", kRightFileErasing));
      out += std::string(" ") + answer_name(rights.user_have_rights("ann", kRightPrivacyGuard));
      out += rights.set_user_rights("ann", "63") ? " wrote" : " write-refused";
      if (!rights.permissions_on().has_value()) out += " (" + rights.last_error() + ")";
      return out;
    });
  };
  struct Case {
    const char* when;
    bool root_keeps_it_open;
  };
  for (const Case& c : {Case{"while root has the store open", true}, Case{"after root closed it", false}}) {
    if (!c.root_keeps_it_open) root_registry.reset();
    EXPECT_EQ(check(), "allowed refused write-refused") << c.when;
  }
  Registry reg(RegistryLocation{(dir.path / "root-user").string(), machine});
  EXPECT_EQ(Rights(reg).user_rights("ann"), std::optional<std::string>("1"));
}

TEST(PurgoRights, RefusalTextNamesTheRight) {
  EXPECT_EQ(refusal_text(kRightPrivacyGuard).substr(refusal_text(kRightPrivacyGuard).find(":")),
            ":\n\r\n\r" + right_name(kRightPrivacyGuard));
  EXPECT_NE(right_name(kRightFileErasing), right_name(kRightOptions));
}

TEST(PurgoAccounts, LoginRangeFromLoginDefs) {
  uint32_t lo = 0, hi = 0;
  login_uid_range("# comment\nUID_MIN\t 2000\nUID_MAX 3000\nGID_MIN 5\n", lo, hi);
  EXPECT_EQ(lo, 2000u);
  EXPECT_EQ(hi, 3000u);
  login_uid_range("UID_MIN x\n", lo, hi);
  EXPECT_EQ(lo, 1000u);
  EXPECT_EQ(hi, 60000u);
  EXPECT_TRUE(is_administrator("root"));
}

// The password database as files: the login range of login.defs, shells
// that refuse log-ons left out, root always in, the GECOS name before its
// first comma, administrators by the sudo, wheel and admin groups (listed
// there or having one as primary group).
TEST(PurgoAccounts, ThePasswordFileGivesTheLoginAccounts) {
  TempDir dir("vp-purgo-passwd");
  AccountFiles files{(dir.path / "passwd").string(), (dir.path / "group").string(),
                     (dir.path / "login.defs").string()};
  std::FILE* f = std::fopen(files.passwd.c_str(), "w");
  std::fputs("root:x:0:0:root:/root:/bin/bash\n"
             "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n"
             "zoe:x:2002:2002:Zoe Zed,Room 1,,:/home/zoe:/bin/bash\n"
             "ann:x:2001:27:Ann Example:/home/ann:/bin/sh\n"
             "bob:x:2003:2003::/home/bob:/bin/bash\n"
             "locked:x:2004:2004:Locked:/home/l:/bin/false\n"
             "svc:x:2005:2005:Service:/:/usr/sbin/nologin\n"
             "low:x:1500:1500:Below:/home/low:/bin/bash\n"
             "high:x:70000:70000:Above:/home/high:/bin/bash\n"
             "broken:x:abc:1::/:/bin/sh\n"
             "short:x:2006\n"
             "+nis::::::\n",
             f);
  std::fclose(f);
  f = std::fopen(files.group.c_str(), "w");
  std::fputs("root:x:0:\nsudo:x:27:\nwheel:x:10:bob,other\nusers:x:100:zoe\n", f);
  std::fclose(f);
  f = std::fopen(files.login_defs.c_str(), "w");
  std::fputs("UID_MIN 2000\nUID_MAX 60000\n", f);
  std::fclose(f);
  std::vector<std::string> got;
  for (const LoginAccount& a : password_database_accounts(account_files_source(files)))
    got.push_back(a.name + "|" + a.full_name + "|" + std::to_string(a.uid) + (a.administrator ? "|admin" : ""));
  EXPECT_EQ(got, (std::vector<std::string>{"root|root|0|admin", "ann|Ann Example|2001|admin", "zoe|Zoe Zed|2002",
                                           "bob|bob|2003|admin"}));
  // Without login.defs the range is 1000..60000; without a password file
  // there is no account at all.
  files.login_defs = (dir.path / "none").string();
  EXPECT_EQ(password_database_accounts(account_files_source(files)).size(), 5u);
  files.passwd = (dir.path / "none").string();
  EXPECT_TRUE(password_database_accounts(account_files_source(files)).empty());
}

// The accounts come from whatever the source lists (the name service in the
// programs: LDAP, SSSD and systemd-homed accounts are in no file), and the
// administrators by the groups that source knows, by the same rule that
// is_administrator() applies.
TEST(PurgoAccounts, TheAccountsAndTheirAdministratorsComeFromTheSource) {
  TempDir dir("vp-purgo-source");
  AccountSource source;
  source.login_defs = (dir.path / "none").string();
  source.entries = [] {
    return std::vector<PasswordEntry>{{"ldap-ann", "Ann Directory,,", "/bin/bash", 5001, 5001},
                                      {"homed-bo", "", "/bin/zsh", 60001, 60001},
                                      {"sssd-cy", "Cy", "/bin/bash", 5002, 990},
                                      {"sssd-di", "Di", "/bin/bash", 5003, 5003},
                                      {"ldap-ann", "Second source", "/bin/sh", 5001, 5001},
                                      {"svc", "", "/usr/sbin/nologin", 5004, 5004}};
  };
  source.group = [](const std::string& name) -> std::optional<AccountGroup> {
    if (name == "wheel") return AccountGroup{990, {}};
    if (name == "admin") return AccountGroup{991, {"sssd-di", "nobody-here"}};
    return std::nullopt;
  };
  std::vector<std::string> got;
  for (const LoginAccount& a : password_database_accounts(source))
    got.push_back(a.name + "|" + a.full_name + "|" + std::to_string(a.uid) + (a.administrator ? "|admin" : ""));
  EXPECT_EQ(got, (std::vector<std::string>{"ldap-ann|Ann Directory|5001", "sssd-cy|Cy|5002|admin",
                                           "sssd-di|Di|5003|admin"}));
  EXPECT_FALSE(administers({"ldap-ann", "", "", 5001, 5001}, source.group));
  EXPECT_TRUE(administers({"anyone", "", "", 0, 5001}, source.group));
  EXPECT_TRUE(administers({"anyone", "", "", 0, 5001}, [](const std::string&) { return std::nullopt; }));
}

// The programs list the accounts of the name service, and each carries the
// administrator mark is_administrator() gives it: one rule for the options
// page, the permissions page and the switch.
TEST(PurgoAccounts, TheNameServiceAccountsAgreeWithIsAdministrator) {
  std::vector<std::string> listed;
  for (const LoginAccount& a : password_database_accounts()) {
    listed.push_back(a.name);
    const struct passwd* pw = ::getpwnam(a.name.c_str());
    ASSERT_NE(pw, nullptr) << a.name;
    EXPECT_EQ(pw->pw_uid, a.uid) << a.name;
    EXPECT_EQ(a.administrator, is_administrator(a.name)) << a.name;
  }
  EXPECT_NE(std::find(listed.begin(), listed.end(), "root"), listed.end());
}

// Administrators: uid 0, and the members of sudo, wheel or admin (listed in
// the group, or having it as their primary group); nobody else.
TEST(PurgoAccounts, AdministratorsAreRootAndTheAdminGroups) {
  EXPECT_TRUE(is_administrator("root"));
  EXPECT_FALSE(is_administrator("nobody"));
  EXPECT_FALSE(is_administrator("vp-no-such-account"));
  EXPECT_FALSE(is_administrator(""));
  for (const char* name : {"sudo", "wheel", "admin"}) {
    const struct group* g = ::getgrnam(name);
    if (!g) continue;
    for (char** m = g->gr_mem; *m; ++m) EXPECT_TRUE(is_administrator(*m)) << *m << " of " << name;
  }
}

TEST(PurgoPassword, SaltedSlowHashNeverTheOldDigest) {
  auto a = hash_password("correct horse");
  auto b = hash_password("correct horse");
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->starts_with("$y$"));
  EXPECT_NE(*a, *b);  // salted: the same password is stored differently
  EXPECT_TRUE(verify_password("correct horse", *a));
  EXPECT_TRUE(verify_password("correct horse", *b));
  EXPECT_FALSE(verify_password("correct hors", *a));
  EXPECT_FALSE(verify_password("", *a));
  // The old form: MD5("secret") in upper-case hex never opens anything.
  EXPECT_FALSE(verify_password("secret", "5EBE2294ECD0E0F08EAB7690D2A6EE69"));
  EXPECT_FALSE(is_password_hash("5EBE2294ECD0E0F08EAB7690D2A6EE69"));
}

}  // namespace
}  // namespace vp::purgo
