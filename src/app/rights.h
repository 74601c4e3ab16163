// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Users and permissions: six feature rights per account, added to by the
// rights of the account's groups, kept in the local machine's store (written
// by root), switched off by default.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/accounts.h"
#include "platform/registry.h"

namespace vp::purgo {

enum Right : uint32_t {
  kRightFileErasing = 1,
  kRightPrivacyGuard = 2,
  kRightEraseDeletedData = 4,
  kRightShellIntegration = 8,
  kRightOptions = 16,
  kRightScheduler = 32,
};
inline constexpr uint32_t kAllRights = 63;

inline constexpr std::string_view kRightsRoot = "SOFTWARE\\Velmar Technologies\\Purgo\\Users";

enum class RightsAnswer { allowed, refused, undecided };

struct GroupInfo {
  std::string id;
  std::string name;
  std::string rights;
};

class Rights {
 public:
  explicit Rights(Registry& registry) : registry_(registry) {}

  // Permissions switched on? Nothing when the store cannot be read.
  std::optional<bool> permissions_on();
  bool set_permissions_on(bool on);

  std::optional<std::vector<std::string>> list_users();
  std::optional<std::vector<std::string>> list_group_ids();
  std::optional<std::vector<std::string>> user_groups(const std::string& account);
  bool set_user_groups(const std::string& account, const std::vector<std::string>& group_ids);
  std::optional<std::string> user_rights(const std::string& account);
  bool set_user_rights(const std::string& account, const std::string& rights);
  std::optional<std::string> group_rights(const std::string& id);
  bool set_group_rights(const std::string& id, const std::string& rights);
  std::optional<std::string> group_name(const std::string& id);
  bool rename_group(const std::string& id, const std::string& name);
  // Ten decimal digits, drawn again while taken.
  std::string create_unique_group_id(const std::function<uint64_t()>& draw);
  bool add_new_group(const std::string& id, const std::string& name, const std::string& rights);
  // Removes the group and its id from every member, so that a new group
  // drawing the same id later hands them nothing.
  bool delete_group(const std::string& id);
  bool add_new_user(const std::string& account, const std::string& group, const std::string& rights);
  std::optional<bool> user_registered(const std::string& account);
  std::optional<std::vector<GroupInfo>> group_info_list();
  // Own rights OR each group's rights; an empty number counts 0.
  std::optional<uint32_t> collect_rights(const std::string& account);

  // The rights check: allowed when permissions are off or the account holds
  // every wanted bit; undecided when the store cannot answer (callers refuse
  // then, they never let the action run).
  RightsAnswer user_have_rights(const std::string& account, uint32_t wanted);

  // Registers every listed account that is not registered yet, as the
  // options page does when permissions are on: administrators get 63.
  bool register_accounts(const std::vector<std::pair<std::string, bool>>& accounts);
  bool register_accounts(const std::vector<LoginAccount>& accounts);

  std::string last_error() const { return registry_.last_error(); }

 private:
  std::optional<std::string> read(const std::string& path, const std::string& name);
  bool write(const std::string& path, const std::string& name, const std::string& value);
  std::optional<std::vector<std::string>> keys(const std::string& path);
  std::optional<std::vector<std::string>> values(const std::string& path);
  Registry& registry_;
};

// A stored rights number: blanks around it are tolerated; anything else,
// and an empty text, is no right.
uint32_t rights_number(const std::string& text);

// The refusal for a right: "You have no permission to this feature", ":",
// LF CR LF CR and the right's name.
std::string refusal_text(uint32_t right);
// The right's name (its text of the permissions page).
std::string right_name(uint32_t right);

// The rights check of a guarded action for the account this process runs
// as: "" when it may go on, else what to tell the person - the refusal, or
// why the store could not decide (which refuses too).
std::string current_account_refusal(Rights& rights, uint32_t right);

}  // namespace vp::purgo
