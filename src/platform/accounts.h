// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The accounts of this machine that people log on with, and who of them
// administers it.
#include <cstdint>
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

// The files the password database is read from.
struct AccountFiles {
  std::string passwd = "/etc/passwd";
  std::string group = "/etc/group";
  std::string login_defs = "/etc/login.defs";
};

// Accounts of the password file within the login UID range of login.defs
// (UID_MIN..UID_MAX, 1000..60000 when not set), without those whose shell
// refuses log-ons (nologin, false), and root. Administrator as below, by the
// group file given. Sorted by uid; empty when the password file cannot be
// read.
std::vector<LoginAccount> password_database_accounts(const AccountFiles& files = {});

// Administrator: uid 0, or a member of the group sudo, wheel or admin
// (listed in the group, or having it as primary group).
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
