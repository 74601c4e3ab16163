// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The accounts of this machine that people log on with, and who of them
// administers it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vp {

struct LoginAccount {
  std::string name;
  std::string full_name;  // the GECOS name, else the account name
  uint32_t uid = 0;
  bool administrator = false;
};

// The accounts people log on with: those AccountsService lists where it
// runs on the system bus, else password_database_accounts(); root first in
// either case (the service leaves it out). Sorted by uid.
std::vector<LoginAccount> login_accounts();

// One entry of the password database.
struct PasswordEntry {
  std::string name;
  std::string gecos;
  std::string shell;
  uint32_t uid = 0;
  uint32_t gid = 0;  // primary group
};

// A group: its id and the accounts listed as its members.
struct AccountGroup {
  uint32_t gid = 0;
  std::vector<std::string> members;
};
using GroupLookup = std::function<std::optional<AccountGroup>(const std::string& name)>;

// Where the login accounts are read from: the password database's entries,
// its groups by name, and the login.defs file that bounds the login UIDs.
struct AccountSource {
  std::function<std::vector<PasswordEntry>()> entries;
  GroupLookup group;
  std::string login_defs;
};

// The name service (NSS): every account and group the machine knows,
// whether from the files, LDAP, SSSD or systemd-homed.
AccountSource name_service_accounts();

// Password, group and login.defs files read directly (for tests; the
// programs ask the name service).
struct AccountFiles {
  std::string passwd;
  std::string group;
  std::string login_defs;
};
AccountSource account_files_source(const AccountFiles& files);

// Accounts of the source within the login UID range of login.defs
// (UID_MIN..UID_MAX, 1000..60000 when not set), without those whose shell
// refuses log-ons (nologin, false), and root. Administrator by administers().
// Sorted by uid; empty when the source lists no account.
std::vector<LoginAccount> password_database_accounts(const AccountSource& source = name_service_accounts());

// The one rule for who administers the machine: uid 0, or a member of the
// group sudo, wheel or admin (listed in the group, or having it as primary
// group), the groups as `group_named` knows them.
bool administers(const PasswordEntry& account, const GroupLookup& group_named);

// administers() for an account and groups as the name service knows them;
// false for an account it does not know.
bool is_administrator(const std::string& account);

// The name of the account this process runs as; nothing when the password
// database does not know it.
std::optional<std::string> current_account_name();

// The person behind a run as root through sudo or pkexec: the account that
// asked for it; else the account the process runs as. Empty when unknown.
std::string operator_account_name();

// Root's own run: the real and the effective user are root (a set-user-id
// start is not one).
bool running_as_root();

// A root run that pkexec started on behalf of another account.
bool started_by_pkexec();

// Whether this account may run `program` (a full path), as pkexec, to
// become root with.
bool can_run_program(const std::string& program);

// This machine's host name; empty when it cannot be read.
std::string this_host_name();

// The login UID range read from login.defs text (for tests).
void login_uid_range(const std::string& login_defs_text, uint32_t& min, uint32_t& max);

}  // namespace vp
