// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/accounts.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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

std::vector<LoginAccount> password_database_accounts() {
  uint32_t min = 1000, max = 60000;
  std::string defs;
  if (read_small_file("/etc/login.defs", 1 << 20, defs) == 0) login_uid_range(defs, min, max);
  std::vector<LoginAccount> out;
  setpwent();
  while (struct passwd* p = getpwent()) {
    if (p->pw_uid < min || p->pw_uid > max || shell_refuses_logon(p->pw_shell)) continue;
    LoginAccount a;
    a.name = p->pw_name;
    std::string gecos = p->pw_gecos ? p->pw_gecos : "";
    a.full_name = gecos.substr(0, gecos.find(','));
    if (a.full_name.empty()) a.full_name = a.name;
    a.uid = p->pw_uid;
    out.push_back(std::move(a));
  }
  endpwent();
  for (LoginAccount& a : out) a.administrator = is_administrator(a.name);
  std::sort(out.begin(), out.end(), [](const LoginAccount& a, const LoginAccount& b) { return a.uid < b.uid; });
  return out;
}

std::vector<LoginAccount> login_accounts() {
  auto listed = accounts_service_accounts();
  if (!listed) return password_database_accounts();
  std::vector<LoginAccount> out;
  for (ServiceAccount& s : *listed) {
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

std::string this_host_name() {
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

}  // namespace vp
