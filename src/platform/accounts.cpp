// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/accounts.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <sstream>

#include "platform/accounts_service.h"
#include "platform/small_file.h"

namespace vp {

namespace {

constexpr const char* kAdminGroups[] = {"sudo", "wheel", "admin"};

bool shell_refuses_logon(const char* shell) {
  if (!shell || !*shell) return false;
  std::string s(shell);
  return s.ends_with("/nologin") || s.ends_with("/false");
}

}  // namespace

void login_uid_range(const std::string& text, uint32_t& min, uint32_t& max) {
  min = 1000;
  max = 60000;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key, value;
    if (!(words >> key >> value) || key.starts_with('#')) continue;
    char* end = nullptr;
    unsigned long v = std::strtoul(value.c_str(), &end, 10);
    if (end == value.c_str() || *end != '\0' || v > UINT32_MAX) continue;
    if (key == "UID_MIN") min = static_cast<uint32_t>(v);
    if (key == "UID_MAX") max = static_cast<uint32_t>(v);
  }
}

bool is_administrator(const std::string& account) {
  struct passwd pw{};
  struct passwd* found = nullptr;
  std::vector<char> buf(16384);
  if (getpwnam_r(account.c_str(), &pw, buf.data(), buf.size(), &found) != 0 || !found) return false;
  if (found->pw_uid == 0) return true;
  const gid_t primary = found->pw_gid;
  for (const char* g : kAdminGroups) {
    struct group gr{};
    struct group* gfound = nullptr;
    std::vector<char> gbuf(65536);
    if (getgrnam_r(g, &gr, gbuf.data(), gbuf.size(), &gfound) != 0 || !gfound) continue;
    if (gfound->gr_gid == primary) return true;
    for (char** m = gfound->gr_mem; m && *m; ++m)
      if (account == *m) return true;
  }
  return false;
}

namespace {

// The fields of one line of a colon-separated database file; a line with
// fewer than `wanted` fields is no entry.
std::vector<std::string> fields_of(const std::string& line, std::size_t wanted) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = line.find(':', start);
    out.push_back(line.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (out.size() < wanted) out.clear();
  return out;
}

std::optional<uint32_t> id_number(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 10)
    return std::nullopt;
  const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  if (v > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(v);
}

// Who the administrator groups of a group file hold: their ids (a primary
// group counts) and the members listed by name.
struct AdminGroups {
  std::vector<uint32_t> ids;
  std::vector<std::string> members;
  bool holds(const std::string& name, uint32_t gid) const {
    return std::find(ids.begin(), ids.end(), gid) != ids.end() ||
           std::find(members.begin(), members.end(), name) != members.end();
  }
};

AdminGroups admin_groups(const std::string& group_text) {
  AdminGroups out;
  std::istringstream in(group_text);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = fields_of(line, 4);
    if (f.empty() || std::find(std::begin(kAdminGroups), std::end(kAdminGroups), f[0]) == std::end(kAdminGroups))
      continue;
    if (auto gid = id_number(f[2])) out.ids.push_back(*gid);
    std::istringstream members(f[3]);
    std::string m;
    while (std::getline(members, m, ','))
      if (!m.empty()) out.members.push_back(m);
  }
  return out;
}

}  // namespace

std::vector<LoginAccount> password_database_accounts(const AccountFiles& files) {
  constexpr std::size_t kLimit = 64u << 20;
  uint32_t min = 1000, max = 60000;
  std::string defs, passwd, groups;
  if (read_small_file(files.login_defs, 1 << 20, defs) == 0) login_uid_range(defs, min, max);
  if (read_small_file(files.passwd, kLimit, passwd) != 0) return {};
  // Without the group file only root counts as administrator.
  if (read_small_file(files.group, kLimit, groups) != 0) groups.clear();
  const AdminGroups admins = admin_groups(groups);
  std::vector<LoginAccount> out;
  std::istringstream in(passwd);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = fields_of(line, 7);
    if (f.empty() || f[0].empty() || f[0].starts_with('+') || f[0].starts_with('-')) continue;
    const std::optional<uint32_t> uid = id_number(f[2]), gid = id_number(f[3]);
    if (!uid || !gid) continue;
    if (*uid != 0 && (*uid < min || *uid > max || shell_refuses_logon(f[6].c_str()))) continue;
    if (std::any_of(out.begin(), out.end(), [&](const LoginAccount& a) { return a.name == f[0]; })) continue;
    LoginAccount a;
    a.name = f[0];
    a.full_name = f[4].substr(0, f[4].find(','));
    if (a.full_name.empty()) a.full_name = a.name;
    a.uid = *uid;
    a.administrator = *uid == 0 || admins.holds(a.name, *gid);
    out.push_back(std::move(a));
  }
  std::stable_sort(out.begin(), out.end(), [](const LoginAccount& a, const LoginAccount& b) { return a.uid < b.uid; });
  return out;
}

std::vector<LoginAccount> login_accounts() {
  auto listed = accounts_service_accounts();
  if (!listed) return password_database_accounts();
  std::vector<LoginAccount> out;
  // The service lists no system account; root administers the machine and
  // is one of the accounts the permissions are set for.
  struct passwd pw{};
  struct passwd* found = nullptr;
  std::vector<char> buf(16384);
  if (getpwuid_r(0, &pw, buf.data(), buf.size(), &found) == 0 && found) {
    LoginAccount root;
    root.name = found->pw_name;
    const std::string gecos = found->pw_gecos ? found->pw_gecos : "";
    root.full_name = gecos.substr(0, gecos.find(','));
    if (root.full_name.empty()) root.full_name = root.name;
    root.administrator = true;
    out.push_back(std::move(root));
  }
  for (ServiceAccount& s : *listed) {
    if (s.uid == 0) continue;
    LoginAccount a;
    a.name = std::move(s.name);
    a.full_name = std::move(s.full_name);
    a.uid = s.uid;
    // One rule for who administers the machine, whoever lists the account.
    a.administrator = is_administrator(a.name);
    out.push_back(std::move(a));
  }
  return out;
}

std::optional<std::string> current_account_name() {
  struct passwd pw{};
  struct passwd* found = nullptr;
  std::vector<char> buf(16384);
  if (getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found) return std::nullopt;
  return std::string(found->pw_name);
}

std::string operator_account_name() {
  const std::optional<std::string> self = current_account_name();
  if (::geteuid() == 0) {
    if (const char* sudo = std::getenv("SUDO_USER"); sudo != nullptr && *sudo != '\0')
      return std::string(sudo) + " (sudo)";
    if (const char* uid = std::getenv("PKEXEC_UID"); uid != nullptr && *uid != '\0') {
      struct passwd pw{};
      struct passwd* found = nullptr;
      std::vector<char> buf(16384);
      char* end = nullptr;
      const unsigned long n = std::strtoul(uid, &end, 10);
      if (end != uid && *end == '\0' && getpwuid_r(static_cast<uid_t>(n), &pw, buf.data(), buf.size(), &found) == 0 && found)
        return std::string(found->pw_name) + " (pkexec)";
    }
  }
  return self.value_or("");
}

bool running_as_root() { return ::getuid() == 0 && ::geteuid() == 0; }

bool started_by_pkexec() {
  // pkexec names the account that asked; its environment is pkexec's own,
  // never the caller's.
  const char* caller = std::getenv("PKEXEC_UID");
  return caller != nullptr && *caller != '\0';
}

bool can_run_program(const std::string& program) {
  return !program.empty() && program.front() == '/' && ::access(program.c_str(), X_OK) == 0;
}

std::string this_host_name() {
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

}  // namespace vp
