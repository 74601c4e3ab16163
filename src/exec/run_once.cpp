// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/run_once.h"

#include <cerrno>
#include <cstdio>

#include "exec/autostart_entry.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace vp {

int run_once_commands(Registry& registry, const std::string& silent_path,
                      const std::function<void(const std::vector<std::string>&)>& run) {
  std::vector<RegValue> values;
  {
    RegKey key;
    if (registry.open_key(RegRoot::current_user, kRunOnceKey, key) == RegStatus::ok) key.enum_values(values);
  }
  int started = 0;
  for (const RegValue& v : values) {
    {
      RegKey key;
      if (registry.open_key(RegRoot::current_user, kRunOnceKey, key) != RegStatus::ok) break;
      // Gone meanwhile (another log-on ran it): not run twice.
      if (!key.value_exists(v.name) || key.delete_value(v.name) != RegStatus::ok) continue;
    }
    sync_autostart_entry(registry, autostart_entry_path(), silent_path);
    std::optional<std::string> command = v.as_string();
    if (!command) continue;
    std::vector<std::string> args = split_run_once_command(*command);
    // Only a program named by its full path: a bare name would be looked
    // up wherever the session happens to search.
    if (args.empty() || args[0].empty() || args[0][0] != '/') {
      std::fprintf(stderr, "%s: %s\n", v.name.c_str(), command->c_str());
      continue;
    }
    ++started;
    run(args);
  }
  return started;
}

int run_once_main() {
  Registry registry(RegistryLocation::from_environment());
  run_once_commands(registry, self_executable_path(), [](const std::vector<std::string>& args) {
    // One after the other: each command finishes before the next starts.
    ChildProcess child;
    if (child.start(args[0], args)) child.wait();
  });
  return 0;
}

}  // namespace vp
