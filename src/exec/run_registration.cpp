// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/run_registration.h"

#include <cstdio>

#include "exec/autostart_entry.h"
#include "wipe/temp_records.h"

namespace vp {

namespace {

constexpr const char* kProductTitle = "Velmar Purgo 2006";
constexpr const char* kNetworkTitle = "Velmar Purgo for Networks 2006";

}  // namespace

// Both keys sit under the product configuration key that modes.network selects, and stealth
// appends "[V]" to them and to the RunOnce value name, so a stealth run and a normal run never
// share an entry.
RegistrationKeys RegistrationKeys::for_mode(const RunModes& modes) {
  RegistrationKeys k;
  const std::string base = product_configuration_key(modes.network);
  const std::string suffix = modes.stealth ? "[V]" : "";
  k.start_now = base + "\\StartNow" + suffix;
  k.safe_key = base + "\\SafeKey" + suffix;
  k.run_once_value = std::string(modes.network ? kNetworkTitle : kProductTitle) + suffix;
  return k;
}

// Two spaces come before /R; with stealth and network both set the result is "\"<path>\"  /R /V
// /N".
std::string restart_command(const std::string& silent_path, const RunModes& modes) {
  std::string cmd = "\"" + silent_path + "\"  /R";
  if (modes.stealth) cmd += " /V";
  if (modes.network) cmd += " /N";
  return cmd;
}

RunRegistration::RunRegistration(Registry& registry, RunModes modes, std::string silent_path, RandomBelow draw,
                                 std::string autostart_entry)
    : registry_(registry),
      modes_(modes),
      silent_path_(std::move(silent_path)),
      draw_(std::move(draw)),
      autostart_entry_(std::move(autostart_entry)),
      keys_(RegistrationKeys::for_mode(modes)) {}

void RunRegistration::write_start_now(const std::string& job_path) {
  RegKey key;
  // If the key cannot be created, nothing is written and nothing is reported.
  if (registry_.create_key(RegRoot::current_user, keys_.start_now, key) != RegStatus::ok) return;
  key.set_string("Run", job_path);
}

bool RunRegistration::take_start_now(std::string& job_path) {
  RegKey key;
  if (registry_.open_key(RegRoot::current_user, keys_.start_now, key) != RegStatus::ok) return false;
  const bool found = key.get_string("Run", job_path) == RegStatus::ok;
  // Deleted whether or not the read succeeded, so a stored path is taken at most once; an empty
  // path counts as none.
  key.delete_value("Run");
  return found && !job_path.empty();
}

void RunRegistration::register_job(const std::string& absolute_job_path, const std::string& listed_as) {
  // External mode writes nothing here, and unregister_job likewise returns at once in that mode.
  if (modes_.external) return;
  // A new registration is removed at the job's end unless keep_registration is called again; any
  // SafeKey value this object wrote earlier is deleted first.
  keep_ = false;
  if (!safe_value_.empty()) unregister_job();
  // The restart command goes in first: cut off between the two writes, a
  // command with no job to run does nothing, while a job with no command
  // would never be run again.
  const std::string command = restart_command(silent_path_, modes_);
  RegKey run_once;
  if (registry_.create_key(RegRoot::current_user, keys_.run_once, run_once) == RegStatus::ok) {
    if (run_once.value_exists(keys_.run_once_value)) {
      // Somebody else's restart entry (a locked-items restart): ours must
      // not remove it at the end of the job. A stealth run still needs its
      // own command there.
      run_once_ours_ = false;
      if (modes_.stealth) run_once.set_string(keys_.run_once_value, command);
    } else {
      run_once_ours_ = run_once.set_string(keys_.run_once_value, command) == RegStatus::ok;
    }
  }
  // The command only runs at the next log-on if the log-on entry is there.
  sync_autostart_entry(registry_, autostart_entry_, silent_path_);
  RegKey safe;
  if (registry_.create_key(RegRoot::current_user, keys_.safe_key, safe) != RegStatus::ok) return;
  if (!listed_as.empty()) {
    // The existing value already names the job, so it is adopted as ours and unregister_job
    // deletes it at the end.
    safe_value_ = listed_as;
    return;
  }
  // The name is "Safe" followed by eight hex digits from two 16-bit draws; a name already in use
  // is drawn again, up to 1000 tries. A failed write leaves safe_value_ empty, so registered()
  // reports false.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char name[16];
    std::snprintf(name, sizeof name, "Safe%04X%04X", draw_(0x10000) & 0xFFFFu, draw_(0x10000) & 0xFFFFu);
    if (safe.value_exists(name)) continue;
    if (safe.set_string(name, absolute_job_path) == RegStatus::ok) safe_value_ = name;
    return;
  }
}

void RunRegistration::unregister_job() {
  // Removal order is the SafeKey value, then the RunOnce value only when this object owns it, then
  // a resync of the log-on entry against what the RunOnce key still holds.
  if (modes_.external || keep_) return;
  if (!safe_value_.empty()) {
    RegKey safe;
    if (registry_.open_key(RegRoot::current_user, keys_.safe_key, safe) == RegStatus::ok)
      safe.delete_value(safe_value_);
    // Cleared even when the key could not be opened, so a second call does not try again.
    safe_value_.clear();
  }
  if (run_once_ours_) {
    RegKey run_once;
    if (registry_.open_key(RegRoot::current_user, keys_.run_once, run_once) == RegStatus::ok)
      run_once.delete_value(keys_.run_once_value);
    run_once_ours_ = false;
  }
  sync_autostart_entry(registry_, autostart_entry_, silent_path_);
}

std::vector<std::pair<std::string, std::string>> RunRegistration::safe_jobs() const {
  // A missing key or a failed enumeration gives an empty list, and values that are not strings are
  // skipped.
  std::vector<std::pair<std::string, std::string>> out;
  RegKey safe;
  if (registry_.open_key(RegRoot::current_user, keys_.safe_key, safe) != RegStatus::ok) return out;
  std::vector<RegValue> values;
  if (safe.enum_values(values) != RegStatus::ok) return out;
  for (const RegValue& v : values)
    if (auto s = v.as_string()) out.emplace_back(v.name, *s);
  return out;
}

}  // namespace vp
