// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// silent from process start until the run controller takes over, and the
// process end: the settings fixed at start-up and the start-up order.

#include <memory>
#include <string>
#include <vector>

#include "exec/command_line.h"
#include "exec/instance.h"
#include "lang/options.h"
#include "platform/event_loop.h"
#include "platform/registry.h"

namespace vp {

// Process-wide settings fixed at start-up; they live for the whole process.
struct ProcessSettings {
  CommandLine command_line;
  std::string program_folder;
  std::string program_path;  // argv[0] as started, given back on a re-launch

  bool wipe_system_files_slack = false;  // silent.ini
  bool fill_file_system_reserve = false;  // silent.ini
  StealthYieldState yield;               // re-launch pending, yielded

  JobOptions job_options;  // reset at start; stealth overrides applied

  bool stealth() const { return command_line.stealth; }
  bool network() const { return command_line.network; }

  // "Velmar Purgo 2006", or "Purgo for Networks 2006" in network mode.
  std::string product_key_name() const;
  // HKEY_CURRENT_USER\Software\Velmar Technologies\<product>\Configurations\<subkey>,
  // with "[V]" appended to the subkey in stealth mode.
  std::string configuration_key(std::string_view subkey) const;
  // The RunOnce value name: product title, network title, "[V]" in stealth mode.
  std::string run_once_value_name() const;
};

// The later subsystems start-up hands over to. Each default does what a
// run without them can honestly do.
class StartupHooks {
 public:
  virtual ~StartupHooks() = default;
  // Step 3: false ends the process with the status-record exit code.
  virtual bool open_status_channel(const ProcessSettings&) { return true; }
  virtual StatusPoster& status() { return null_status_; }
  // Steps 5 and 6: language file into the string table, product texts.
  virtual void load_texts(const ProcessSettings&) {}
  // Step 7: network set-up beyond the settings (method folder, agent).
  virtual void set_up_network(ProcessSettings&) {}
  // The waiting window for a normal instance (nullptr: console notice).
  virtual WaitWindow* wait_window() { return nullptr; }
  // Step 12: leftovers of an interrupted earlier run.
  virtual void remove_leftovers(const ProcessSettings&) {}
  // Step 13: windows.
  virtual void create_windows(const ProcessSettings&) {}
  // Step 14: the jobs and final actions; returns the exit code. The default
  // reports what the command line asked for and erases nothing.
  virtual int run_jobs(ProcessSettings& settings, SingleInstance& instance);
  // Step 15: start the same program again (argv[0] included).
  virtual bool relaunch(const std::vector<std::string>& argv, std::string* error);
  // Step 16: the run's machine-readable result, at every end once the
  // command line was read (JSONFILE:), with the exit code the process returns.
  virtual void write_result(const ProcessSettings&, int /*exit_code*/) {}

 private:
  NullStatusPoster null_status_;
};

struct StartupEnvironment {
  std::string program_folder;   // silent.ini lives here
  std::string current_folder;   // relative job paths are made absolute here
  Registry* registry = nullptr;  // for -XP; nullptr: the default store
  InstanceTiming timing;
};

// The -XP call: HKEY_LOCAL_MACHINE\...\Memory Management
// "ClearPageFileAtShutdown" = 0; failures ignored.
void page_file_maintenance(Registry& registry);

// The start-up order, steps 1 to 16; returns the process exit code.
// argv[0] is the program as started.
int run_silent(const std::vector<std::string>& argv, const StartupEnvironment& env, StartupHooks& hooks);

}  // namespace vp
