// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/rights.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "app/purgo_texts.h"
#include "platform/accounts.h"

namespace vp::purgo {

namespace {

// Joins rel below kRightsRoot with a backslash, so under("Users") is the root followed by
// "\Users"; an empty rel gives the root key itself.
std::string under(std::string_view rel) {
  std::string p(kRightsRoot);
  if (!rel.empty()) p += "\\" + std::string(rel);
  return p;
}

}  // namespace

// Only spaces are trimmed, and the rest must be all digits: from_chars rejects signs, trailing
// text and values too large for uint32_t, and each of these gives 0. Bits above the six rights are
// dropped, so " 70 " gives 70 & 63 = 6.
uint32_t rights_number(const std::string& text) {
  std::size_t b = text.find_first_not_of(' ');
  std::size_t e = text.find_last_not_of(' ');
  if (b == std::string::npos) return 0;
  uint32_t n = 0;
  auto r = std::from_chars(text.data() + b, text.data() + e + 1, n);
  if (r.ec != std::errc() || r.ptr != text.data() + e + 1) return 0;
  return n & kAllRights;
}

// A missing key or value reads as "", which rights_number counts as no right. Only other store
// failures give nullopt, so callers can tell "nothing set" apart from "could not read".
std::optional<std::string> Rights::read(const std::string& path, const std::string& name) {
  RegKey key;
  RegStatus st = registry_.open_key(RegRoot::local_machine, path, key);
  if (st == RegStatus::not_found) return std::string();
  if (st != RegStatus::ok) return std::nullopt;
  std::string out;
  st = key.get_string(name, out);
  if (st == RegStatus::not_found) return std::string();
  if (st != RegStatus::ok) return std::nullopt;
  return out;
}

// create_key opens the key or makes it, so writing to a new account or group also creates its key;
// the value is only set once the key is there.
bool Rights::write(const std::string& path, const std::string& name, const std::string& value) {
  RegKey key;
  return registry_.create_key(RegRoot::local_machine, path, key) == RegStatus::ok &&
         key.set_string(name, value) == RegStatus::ok;
}

// A key that does not exist lists as empty. An open key whose subkeys cannot be listed is a
// failure.
std::optional<std::vector<std::string>> Rights::keys(const std::string& path) {
  RegKey key;
  RegStatus st = registry_.open_key(RegRoot::local_machine, path, key);
  if (st == RegStatus::not_found) return std::vector<std::string>{};
  std::vector<std::string> names;
  if (st != RegStatus::ok || key.enum_subkeys(names) != RegStatus::ok) return std::nullopt;
  return names;
}

// Only value names are returned, because group membership is kept as names with empty data (see
// set_user_groups).
std::optional<std::vector<std::string>> Rights::values(const std::string& path) {
  RegKey key;
  RegStatus st = registry_.open_key(RegRoot::local_machine, path, key);
  if (st == RegStatus::not_found) return std::vector<std::string>{};
  std::vector<RegValue> vals;
  if (st != RegStatus::ok || key.enum_values(vals) != RegStatus::ok) return std::nullopt;
  std::vector<std::string> names;
  for (const RegValue& v : vals) names.push_back(v.name);
  return names;
}

std::optional<bool> Rights::permissions_on() {
  // Permissions are switched on by writing the machine's store; where that
  // store was never made they are off. Asking the store itself would try to
  // make it, which an ordinary account may not: no answer, and every
  // feature refused, on a machine where nobody ever switched anything on.
  const std::string hive = registry_.hive_file(RegRoot::local_machine);
  std::error_code ec;
  // The shortcut applies only when the platform names a hive file and the existence check itself
  // succeeded; an empty path or a check error falls through to reading the store.
  if (!hive.empty() && !std::filesystem::exists(hive, ec) && !ec) return false;
  auto v = read(under(""), "ExistsRights");
  if (!v) return std::nullopt;
  std::string t = *v;
  // Blanks around the flag are ignored, so " 1 " means on; "0", "" and a missing value all mean
  // off.
  t.erase(0, t.find_first_not_of(' '));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t == "1";
}

bool Rights::set_permissions_on(bool on) {
  // Every account must read its rights, and none but root may change them:
  // the store is opened for reading by everybody before the switch is set.
  RegKey root;
  // The switch is written last, so if sharing fails the previous state of the switch stays as it
  // was.
  if (registry_.create_key(RegRoot::local_machine, under(""), root) != RegStatus::ok) return false;
  if (registry_.share_for_reading(RegRoot::local_machine) != RegStatus::ok) return false;
  return root.set_string("ExistsRights", on ? "1" : "0") == RegStatus::ok;
}

std::optional<std::vector<std::string>> Rights::list_users() { return keys(under("Users")); }
std::optional<std::vector<std::string>> Rights::list_group_ids() { return keys(under("Groups")); }

std::optional<std::vector<std::string>> Rights::user_groups(const std::string& account) {
  return values(under("Users\\" + account + "\\Groups"));
}

// Replaces the whole membership: the old Groups key is dropped, and not_found is accepted for an
// account that never had one. A write failing part way leaves only the groups written so far.
bool Rights::set_user_groups(const std::string& account, const std::vector<std::string>& group_ids) {
  const std::string path = under("Users\\" + account + "\\Groups");
  RegStatus st = registry_.delete_tree(RegRoot::local_machine, path);
  if (st != RegStatus::ok && st != RegStatus::not_found) return false;
  for (const std::string& g : group_ids)
    if (!write(path, g, "")) return false;
  return true;
}

std::optional<std::string> Rights::user_rights(const std::string& account) {
  return read(under("Users\\" + account), "Rights");
}
bool Rights::set_user_rights(const std::string& account, const std::string& rights) {
  return write(under("Users\\" + account), "Rights", rights);
}
std::optional<std::string> Rights::group_rights(const std::string& id) { return read(under("Groups\\" + id), "Rights"); }
bool Rights::set_group_rights(const std::string& id, const std::string& rights) {
  return write(under("Groups\\" + id), "Rights", rights);
}
std::optional<std::string> Rights::group_name(const std::string& id) { return read(under("Groups\\" + id), "Name"); }
bool Rights::rename_group(const std::string& id, const std::string& name) {
  return write(under("Groups\\" + id), "Name", name);
}

std::string Rights::create_unique_group_id(const std::function<uint64_t()>& draw) {
  // A list that cannot be read counts as empty, and it is read once, so ids are only checked
  // against what was read then.
  auto ids = list_group_ids().value_or(std::vector<std::string>{});
  for (;;) {
    char buf[16];
    // Drawn numbers are reduced below 10^10 and zero-padded, so a draw of 42 becomes "0000000042".
    std::snprintf(buf, sizeof buf, "%010llu", static_cast<unsigned long long>(draw() % 10000000000ULL));
    if (std::find(ids.begin(), ids.end(), buf) == ids.end()) return buf;
  }
}

bool Rights::add_new_group(const std::string& id, const std::string& name, const std::string& rights) {
  // The name is written before the rights; if the second write fails, the group exists with a name
  // and no rights, which count as 0.
  return write(under("Groups\\" + id), "Name", name) && write(under("Groups\\" + id), "Rights", rights);
}

bool Rights::delete_group(const std::string& id) {
  auto users = list_users();
  if (!users) return false;
  for (const std::string& u : *users) {
    // Members are cleared before the group key goes, so on a failure the group still exists and
    // the call can be repeated.
    if (registry_.delete_value(RegRoot::local_machine, under("Users\\" + u + "\\Groups"), id) != RegStatus::ok) {
      // A member whose value was already gone is fine; a store failure is not.
      auto still = user_groups(u);
      if (!still || std::find(still->begin(), still->end(), id) != still->end()) return false;
    }
  }
  RegStatus st = registry_.delete_tree(RegRoot::local_machine, under("Groups\\" + id));
  return st == RegStatus::ok || st == RegStatus::not_found;
}

bool Rights::add_new_user(const std::string& account, const std::string& group, const std::string& rights) {
  const std::string path = under("Users\\" + account);
  // No Groups subkey is made here; user_groups then reads the missing key as an empty list.
  return write(path, "GroupID", group) && write(path, "GroupName", "") && write(path, "Rights", rights);
}

std::optional<bool> Rights::user_registered(const std::string& account) {
  auto users = list_users();
  if (!users) return std::nullopt;
  return std::find(users->begin(), users->end(), account) != users->end();
}

// Any group whose name or rights cannot be read fails the whole list, not just that entry.
std::optional<std::vector<GroupInfo>> Rights::group_info_list() {
  auto ids = list_group_ids();
  if (!ids) return std::nullopt;
  std::vector<GroupInfo> out;
  for (const std::string& id : *ids) {
    auto n = group_name(id);
    auto r = group_rights(id);
    if (!n || !r) return std::nullopt;
    out.push_back({id, *n, *r});
  }
  return out;
}

// Own "1" with groups "2" and "8" gives 1|2|8 = 11. A membership naming a group that no longer
// exists reads "" and adds 0.
std::optional<uint32_t> Rights::collect_rights(const std::string& account) {
  auto own = user_rights(account);
  auto groups = user_groups(account);
  if (!own || !groups) return std::nullopt;
  uint32_t all = rights_number(*own);
  for (const std::string& g : *groups) {
    auto r = group_rights(g);
    if (!r) return std::nullopt;
    all |= rights_number(*r);
  }
  return all;
}

// With permissions off, the account is never looked up. Wanted bits must all be held: for held
// rights 11, wanted 8 is allowed and wanted 4 is refused; a wanted value of 0 is always allowed.
RightsAnswer Rights::user_have_rights(const std::string& account, uint32_t wanted) {
  auto on = permissions_on();
  if (!on) return RightsAnswer::undecided;
  if (!*on) return RightsAnswer::allowed;
  auto r = collect_rights(account);
  if (!r) return RightsAnswer::undecided;
  return (*r & wanted) == wanted ? RightsAnswer::allowed : RightsAnswer::refused;
}

bool Rights::register_accounts(const std::vector<std::pair<std::string, bool>>& accounts) {
  // Accounts already registered are skipped untouched, even administrators. The first failure
  // stops the loop, and earlier accounts stay registered.
  for (const auto& [name, admin] : accounts) {
    auto known = user_registered(name);
    if (!known) return false;
    if (*known) continue;
    if (!add_new_user(name, "", "")) return false;
    // Non-administrators keep empty rights, which count as 0.
    if (admin && !set_user_rights(name, std::to_string(kAllRights))) return false;
  }
  return true;
}

bool Rights::register_accounts(const std::vector<LoginAccount>& accounts) {
  std::vector<std::pair<std::string, bool>> list;
  list.reserve(accounts.size());
  for (const LoginAccount& a : accounts) list.emplace_back(a.name, a.administrator);
  return register_accounts(list);
}

// Any value besides the five named, including a mix of bits, gets the scheduler's name.
std::string right_name(uint32_t right) {
  switch (right) {
    case kRightFileErasing: return right_text("PagePermission_Constans_FileEraseing");
    case kRightPrivacyGuard: return right_text("PagePermission_Constans_PrivacyGuard");
    case kRightEraseDeletedData: return right_text("PagePermission_Constans_EraseBeyondRecovery");
    case kRightShellIntegration: return right_text("PagePermission_Constans_ShellIntegration");
    case kRightOptions: return right_text("PagePermission_Constans_OptionsMenu");
    default: return right_text("PagePermission_Constans_Scheduler");
  }
}

std::string refusal_text(uint32_t right) {
  return message_text("UserHaveNoPermission") + ":\n\r\n\r" + right_name(right);
}

std::string current_account_refusal(Rights& rights, uint32_t right) {
  // An unknown account name is undecided without asking the store, and the message then falls back
  // to the store's last error or an empty name.
  const std::string account = current_account_name().value_or("");
  const RightsAnswer a = account.empty() ? RightsAnswer::undecided : rights.user_have_rights(account, right);
  if (a == RightsAnswer::allowed) return {};
  if (a == RightsAnswer::refused) return refusal_text(right);
  return fill(text("RIGHTS_UNDECIDED"), {rights.last_error().empty() ? account : rights.last_error()}) +
         ":\n\r\n\r" + right_name(right);
}

}  // namespace vp::purgo
