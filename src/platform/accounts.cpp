// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/accounts.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "platform/accounts_service.h"
#include "platform/small_file.h"

namespace vp {

namespace {

// Looked up in this order; groups the source does not know are skipped.
constexpr const char* kAdminGroups[] = {"sudo", "wheel", "admin"};

bool shell_refuses_logon(const char* shell) {
  // A missing or empty shell counts as one that allows logon.
  if (!shell || !*shell) return false;
  std::string s(shell);
  // Only a shell path ending in "/nologin" or "/false" refuses logon.
  return s.ends_with("/nologin") || s.ends_with("/false");
}

}  // namespace

// Starts from 1000..60000; each valid UID_MIN or UID_MAX line overrides its bound, and later lines
// win. Example: "UID_MIN 500" sets min to 500, while "UID_MIN 5x", "#UID_MIN 500" or a line with
// one word changes nothing.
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
    // Only a whole decimal word that fits in 32 bits is taken.
    if (end == value.c_str() || *end != '\0' || v > UINT32_MAX) continue;
    if (key == "UID_MIN") min = static_cast<uint32_t>(v);
    if (key == "UID_MAX") max = static_cast<uint32_t>(v);
  }
}

namespace {

// getgrnam_r and getpwnam_r answer ERANGE while the buffer is too small for
// the entry (a group with many members); grow it and ask again.
template <typename Entry, typename Call>
bool nss_lookup(Call call, Entry& entry, std::vector<char>& buf) {
  Entry* found = nullptr;
  for (;;) {
    const int rc = call(&entry, buf.data(), buf.size(), &found);
    // The buffer doubles on each ERANGE until it reaches 64 MiB; an ERANGE at that size ends the
    // lookup as not found.
    if (rc == ERANGE && buf.size() < (64u << 20)) {
      buf.resize(buf.size() * 2);
      continue;
    }
    // A zero result with no entry found means the name is unknown.
    return rc == 0 && found != nullptr;
  }
}

std::optional<AccountGroup> nss_group(const std::string& name) {
  struct group gr{};
  std::vector<char> buf(65536);
  if (!nss_lookup<struct group>([&](struct group* g, char* b, std::size_t n, struct group** f) {
        return getgrnam_r(name.c_str(), g, b, n, f);
      }, gr, buf))
    return std::nullopt;
  AccountGroup out;
  out.gid = gr.gr_gid;
  // gr_mem is a null-terminated array of member names.
  for (char** m = gr.gr_mem; m && *m; ++m) out.members.emplace_back(*m);
  return out;
}

PasswordEntry entry_of(const struct passwd& pw) {
  // A missing GECOS field or shell becomes an empty string.
  return {pw.pw_name, pw.pw_gecos ? pw.pw_gecos : "", pw.pw_shell ? pw.pw_shell : "", pw.pw_uid, pw.pw_gid};
}

std::vector<PasswordEntry> nss_password_entries() {
  std::vector<PasswordEntry> out;
  struct passwd pw{};
  struct passwd* found = nullptr;
  std::vector<char> buf(16384);
  ::setpwent();
  for (;;) {
    const int rc = getpwent_r(&pw, buf.data(), buf.size(), &found);
    if (rc == ERANGE && buf.size() < (16u << 20)) {
      buf.resize(buf.size() * 2);
      continue;
    }
    // The end of the list or any error other than ERANGE stops the loop; entries read so far are
    // kept.
    if (rc != 0 || !found) break;
    out.push_back(entry_of(*found));
  }
  ::endpwent();
  return out;
}

// The groups whose members administer the machine, those that exist; looked
// up once for a whole list of accounts.
std::vector<AccountGroup> admin_groups(const GroupLookup& group_named) {
  std::vector<AccountGroup> out;
  for (const char* g : kAdminGroups)
    if (std::optional<AccountGroup> group = group_named(g)) out.push_back(std::move(*group));
  return out;
}

bool administers(const PasswordEntry& account, const std::vector<AccountGroup>& groups) {
  // Root always administers; otherwise the primary group or membership in one of `groups` decides.
  if (account.uid == 0) return true;
  for (const AccountGroup& group : groups) {
    if (group.gid == account.gid) return true;
    if (std::find(group.members.begin(), group.members.end(), account.name) != group.members.end()) return true;
  }
  return false;
}

// The name service's entry of an account, looked up by `call`
// (getpwnam_r, getpwuid_r).
template <typename Call>
std::optional<PasswordEntry> nss_password_entry(Call call) {
  struct passwd pw{};
  std::vector<char> buf(16384);
  if (!nss_lookup<struct passwd>(call, pw, buf)) return std::nullopt;
  return entry_of(pw);
}

std::optional<PasswordEntry> nss_entry_named(const std::string& account) {
  return nss_password_entry([&](struct passwd* p, char* b, std::size_t n, struct passwd** f) {
    return getpwnam_r(account.c_str(), p, b, n, f);
  });
}

std::optional<PasswordEntry> nss_entry_of_uid(uid_t uid) {
  return nss_password_entry([&](struct passwd* p, char* b, std::size_t n, struct passwd** f) {
    return getpwuid_r(uid, p, b, n, f);
  });
}

// The full name is the GECOS field's first part, else the account name.
LoginAccount login_account_of(const PasswordEntry& e) {
  LoginAccount a;
  a.name = e.name;
  // Example: GECOS "Build Bot,Room 2,," gives "Build Bot"; an empty first part falls back to the
  // account name.
  a.full_name = e.gecos.substr(0, e.gecos.find(','));
  if (a.full_name.empty()) a.full_name = a.name;
  a.uid = e.uid;
  return a;
}

bool is_administrator(const std::string& account, const std::vector<AccountGroup>& groups) {
  const std::optional<PasswordEntry> e = nss_entry_named(account);
  // An account the name service does not know is never an administrator.
  return e && administers(*e, groups);
}

}  // namespace

bool administers(const PasswordEntry& account, const GroupLookup& group_named) {
  // Looks the admin groups up on each call; the private overload takes them already looked up.
  return administers(account, admin_groups(group_named));
}

bool is_administrator(const std::string& account) { return is_administrator(account, admin_groups(nss_group)); }

AccountSource name_service_accounts() { return {nss_password_entries, nss_group, "/etc/login.defs"}; }

namespace {

// The fields of one line of a colon-separated database file; a line with
// fewer than `wanted` fields is no entry.
std::vector<std::string> fields_of(const std::string& line, std::size_t wanted) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = line.find(':', start);
    // Every colon starts a field, so "a:b::" gives {"a", "b", "", ""}.
    out.push_back(line.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  if (out.size() < wanted) out.clear();
  return out;
}

std::optional<uint32_t> id_number(const std::string& text) {
  // Digits only and at most 10 of them, so strtoull cannot overflow; "4294967296" still fails the
  // 32-bit test below.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 10)
    return std::nullopt;
  const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  if (v > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(v);
}

std::vector<std::vector<std::string>> file_lines(const std::string& path, std::size_t wanted) {
  std::string text;
  std::vector<std::vector<std::string>> out;
  // When read_small_file reports an error, the result is no lines.
  if (read_small_file(path, 64u << 20, text) != 0) return out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (auto f = fields_of(line, wanted); !f.empty() && !f[0].empty()) out.push_back(std::move(f));
  return out;
}

}  // namespace

AccountSource account_files_source(const AccountFiles& files) {
  AccountSource source;
  source.login_defs = files.login_defs;
  // The path is captured by value and the file is read again on each call.
  source.entries = [passwd = files.passwd] {
    std::vector<PasswordEntry> out;
    for (const auto& f : file_lines(passwd, 7)) {
      // NIS compat lines (+name, -name) are no accounts of their own.
      if (f[0].starts_with('+') || f[0].starts_with('-')) continue;
      const std::optional<uint32_t> uid = id_number(f[2]), gid = id_number(f[3]);
      // Fields 0, 2, 3, 4 and 6 are name, uid, gid, GECOS and shell; a line whose uid or gid is
      // not a valid number is dropped.
      if (uid && gid) out.push_back({f[0], f[4], f[6], *uid, *gid});
    }
    return out;
  };
  source.group = [group = files.group](const std::string& name) -> std::optional<AccountGroup> {
    for (const auto& f : file_lines(group, 4)) {
      // The first matching line with a valid gid answers; a match with a bad gid is passed over.
      if (f[0] != name) continue;
      const std::optional<uint32_t> gid = id_number(f[2]);
      if (!gid) continue;
      AccountGroup out{*gid, {}};
      std::istringstream members(f[3]);
      std::string m;
      // Empty names from ",," or a trailing comma are skipped.
      while (std::getline(members, m, ','))
        if (!m.empty()) out.members.push_back(m);
      return out;
    }
    return std::nullopt;
  };
  return source;
}

std::vector<LoginAccount> password_database_accounts(const AccountSource& source) {
  uint32_t min = 1000, max = 60000;
  std::string defs;
  // The defaults stay when login_defs cannot be read.
  if (read_small_file(source.login_defs, 1 << 20, defs) == 0) login_uid_range(defs, min, max);
  std::vector<LoginAccount> out;
  const std::vector<AccountGroup> groups = admin_groups(source.group);
  for (const PasswordEntry& e : source.entries()) {
    if (e.name.empty()) continue;
    // Root is kept whatever its shell or uid range; any other account needs a uid in [min, max]
    // and a shell that allows logon, so uid 999 with the default range is dropped.
    if (e.uid != 0 && (e.uid < min || e.uid > max || shell_refuses_logon(e.shell.c_str()))) continue;
    // NSS lists an account once per source that knows it; the first wins.
    if (std::any_of(out.begin(), out.end(), [&](const LoginAccount& a) { return a.name == e.name; })) continue;
    LoginAccount a = login_account_of(e);
    a.administrator = administers(e, groups);
    out.push_back(std::move(a));
  }
  // Stable, so accounts with the same uid keep their listed order.
  std::stable_sort(out.begin(), out.end(), [](const LoginAccount& a, const LoginAccount& b) { return a.uid < b.uid; });
  return out;
}

std::vector<LoginAccount> login_accounts() {
  auto listed = accounts_service_accounts();
  // Without a list from the accounts service, the password database is used.
  if (!listed) return password_database_accounts();
  std::vector<LoginAccount> out;
  // The service lists no system account; root administers the machine and
  // is one of the accounts the permissions are set for.
  if (const std::optional<PasswordEntry> e = nss_entry_of_uid(0)) {
    LoginAccount root = login_account_of(*e);
    root.administrator = true;
    out.push_back(std::move(root));
  }
  const std::vector<AccountGroup> groups = admin_groups(nss_group);
  for (ServiceAccount& s : *listed) {
    // Root was already added from the name service entry, so a uid 0 from the service is skipped
    // to avoid listing it twice.
    if (s.uid == 0) continue;
    LoginAccount a;
    a.name = std::move(s.name);
    a.full_name = std::move(s.full_name);
    a.uid = s.uid;
    // One rule for who administers the machine, whoever lists the account.
    a.administrator = is_administrator(a.name, groups);
    out.push_back(std::move(a));
  }
  return out;
}

std::optional<std::string> current_account_name() {
  struct passwd pw{};
  struct passwd* found = nullptr;
  std::vector<char> buf(16384);
  // Looked up by effective uid, so under sudo this is root's name.
  if (getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found) return std::nullopt;
  return std::string(found->pw_name);
}

std::string operator_account_name() {
  const std::optional<std::string> self = current_account_name();
  // Only when running as effective root is the invoking account looked for: SUDO_USER first, then
  // a numeric PKEXEC_UID resolved to its name, each marked with how the program was started.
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
  // Without sudo or pkexec information, the account's own name, or an empty string when the lookup
  // fails.
  return self.value_or("");
}

// Both the real and the effective uid must be 0.
bool running_as_root() { return ::getuid() == 0 && ::geteuid() == 0; }

bool started_by_pkexec() {
  // pkexec names the account that asked; its environment is pkexec's own,
  // never the caller's.
  const char* caller = std::getenv("PKEXEC_UID");
  return caller != nullptr && *caller != '\0';
}

bool can_run_program(const std::string& program) {
  // Only an absolute path counts; access checks execute permission for the real uid.
  return !program.empty() && program.front() == '/' && ::access(program.c_str(), X_OK) == 0;
}

std::string this_host_name() {
  char buf[256] = {};
  // Passing one byte less than the buffer keeps a terminating zero even when the name is cut
  // short.
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

}  // namespace vp
