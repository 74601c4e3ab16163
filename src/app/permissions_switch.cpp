// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/permissions_switch.h"

#include <chrono>
#include <iostream>
#include <optional>

#include "app/exit_codes.h"
#include "app/purgo_texts.h"
#include "app/rights.h"
#include "platform/accounts.h"
#include "platform/process.h"
#include "platform/machine_store.h"
#include "platform/registry.h"

namespace vp::purgo {

std::optional<bool> permissions_argument(std::string_view value) {
  if (value == "on") return true;
  if (value == "off") return false;
  return std::nullopt;
}

int run_permissions_switch(bool on) {
  // A set-user-id start or a changed effective user is not root's own run.
  if (!running_as_root()) {
    std::cerr << "purgo: " << text("PERMISSIONS_NOT_ROOT") << '\n';
    return kExitRefusedRight;
  }
  // Asked for by another account: the rights it is to be held to are the
  // ones in the machine's own store, never in one its environment names.
  // (sudo resets the environment itself.)
  Registry registry(started_by_pkexec() ? machine_store_location() : RegistryLocation::from_environment());
  Rights rights(registry);
  if (!rights.set_permissions_on(on)) {
    std::cerr << "purgo: " << fill(text("PERMISSIONS_STORE_FAILED"), {rights.last_error()}) << '\n';
    return kExitStore;
  }
  if (on) {
    if (!rights.register_accounts(login_accounts())) {
      std::cerr << "purgo: " << fill(text("PERMISSIONS_NOT_REGISTERED"), {rights.last_error()}) << '\n';
      return kExitStore;
    }
  }
  std::cout << text(on ? "PERMISSIONS_ON" : "PERMISSIONS_OFF") << '\n';
  return kExitOk;
}

ElevatedSwitch elevated_outcome(int exit_code) {
  if (exit_code == 0) return {ElevatedSwitch::done, {}};
  if (exit_code == 126 || exit_code == 127) return {ElevatedSwitch::cancelled, {}};
  return {ElevatedSwitch::failed, "exit code " + std::to_string(exit_code)};
}

ElevatedSwitch switch_permissions_elevated(bool on, const ElevatedPrograms& programs,
                                           const std::function<void()>& pump) {
  if (!can_run_program(programs.pkexec)) return {ElevatedSwitch::no_pkexec, {}};
  ChildProcess child;
  std::string error;
  if (!child.start(programs.pkexec,
                   {"pkexec", programs.purgo, on ? "--permissions=on" : "--permissions=off"}, &error))
    return {ElevatedSwitch::failed, error};
  for (;;) {
    if (std::optional<int> code = child.wait_for(std::chrono::milliseconds(50))) return elevated_outcome(*code);
    if (pump) pump();
  }
}

}  // namespace vp::purgo
