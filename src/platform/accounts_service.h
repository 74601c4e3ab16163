// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// AccountsService (org.freedesktop.Accounts) on the system bus.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vp {

struct ServiceAccount {
  std::string name;
  std::string full_name;  // RealName, else the account name
  uint32_t uid = 0;
};

// The accounts the service lists (its cached users), without locked and
// system accounts, sorted by uid. Nothing when there is no system bus, the
// service does not run (and cannot be started) or its answer cannot be read:
// the caller then asks the password database.
std::optional<std::vector<ServiceAccount>> accounts_service_accounts();

}  // namespace vp
