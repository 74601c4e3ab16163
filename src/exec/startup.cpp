// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/startup.h"

#include <cstdio>

#include "common/product_version.h"
#include "common/texts.h"
#include "exec/exit_codes.h"
#include "exec/silent_ini.h"
#include "exec/startup_texts.h"
#include "platform/process.h"
#include "platform/terminal.h"

namespace vp {
namespace {

constexpr std::string_view memory_management_key =
    "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Session Manager\\Memory Management";

void print_error(const std::string& text, std::string_view detail = {}) {
  if (detail.empty()) {
    std::fprintf(stderr, "%s\n", text.c_str());
  } else {
    std::fprintf(stderr, "%s %.*s\n", text.c_str(), static_cast<int>(detail.size()), detail.data());
  }
}

}  // namespace

std::string ProcessSettings::product_key_name() const {
  return network() ? "Purgo for Networks 2006" : "Velmar Purgo 2006";
}

std::string ProcessSettings::configuration_key(std::string_view subkey) const {
  std::string key = "HKEY_CURRENT_USER\\Software\\Velmar Technologies\\" + product_key_name() + "\\Configurations\\";
  key += subkey;
  if (stealth()) key += stealth_suffix;
  return key;
}

std::string ProcessSettings::run_once_value_name() const {
  std::string name = network() ? "Velmar Purgo for Networks 2006" : "Velmar Purgo 2006";
  if (stealth()) name += stealth_suffix;
  return name;
}

int StartupHooks::run_jobs(ProcessSettings& settings, SingleInstance&) {
  const CommandLine& c = settings.command_line;
  std::printf("%s\n", startup_text("STARTUP_PARSED").c_str());
  std::printf("job=%s\n", c.job_path.empty() ? "(none)" : c.job_path.c_str());
  std::printf("stealth=%d external=%d network=%d restart=%d\n", c.stealth, c.external_control, c.network,
              c.restart_mode);
  std::printf("statusfile=%s\nrestarters=%s\nstatussharedmem=%s\n", c.status_file.c_str(),
              c.restart_script_path.c_str(), c.status_record_name.c_str());
  std::printf("wipe_system_files_slack=%d\n", settings.wipe_system_files_slack);
  // Nothing named was erased: a job that was asked for is not reported done.
  return c.job_path.empty() && !c.restart_mode ? exit_code::ok : exit_code::items_not_erased;
}

bool StartupHooks::relaunch(const std::vector<std::string>& argv, std::string* error) {
  return start_self_again(argv, error);
}

void page_file_maintenance(Registry& registry) {
  // No page file is cleared at shutdown here; the value is kept in step with
  // what a job script may have set, and that is all.
  print_error(startup_text("STARTUP_NOPAGEFILE"));
  RegKey key;
  if (registry.create_key(memory_management_key, key) == RegStatus::ok) {
    key.set_dword("ClearPageFileAtShutdown", 0);
  }
}

int run_silent(const std::vector<std::string>& argv, const StartupEnvironment& env, StartupHooks& hooks) {
  ProcessSettings settings;
  settings.program_folder = env.program_folder;
  settings.program_path = argv.empty() ? std::string() : argv.front();

  // 1. The command line.
  std::vector<std::string> args(argv.size() > 1 ? argv.begin() + 1 : argv.end(), argv.end());
  CommandLineResult parsed = parse_command_line(args, env.current_folder);
  if (parsed.error != CommandLineError::none) {
    print_error(startup_text(command_line_error_key(parsed.error)), parsed.bad_argument);
    if (parsed.error == CommandLineError::job_not_first) print_error(startup_text(command_line_usage_key));
    return exit_code::bad_command_line;
  }
  settings.command_line = parsed.line;
  if (settings.command_line.help_query) {
    // In the user's language, before anything else of the start is done.
    hooks.load_texts(settings);
    std::fputs(help_text().c_str(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? exit_code::ok : exit_code::bad_command_line;
  }
  if (settings.command_line.version_query) {
    std::printf("%s\n", version_line("silent").c_str());
    return exit_code::ok;
  }

  // From here on every end leaves the result the command line asked for.
  const auto end = [&hooks, &settings](int code) {
    hooks.write_result(settings, code);
    return code;
  };

  // 2. Job options to their defaults, stealth overrides on top.
  settings.job_options.reset();
  if (settings.stealth()) settings.job_options.apply_stealth();

  // 3. and 4. The status channel.
  if (!hooks.open_status_channel(settings)) return end(exit_code::status_record_failed);
  StatusPoster& status = hooks.status();
  status.post_status("START");

  // 5. and 6. Texts.
  hooks.load_texts(settings);
  // What the command line ignores is named, in the user's language.
  for (const std::string& arg : settings.command_line.ignored)
    print_error(startup_text("STARTUP_IGNOREDARG"), arg);

  // 7. Network mode; the product key switch is in the settings' key helpers.
  if (settings.network()) {
    settings.job_options.net_task_id = "ERROR";
    hooks.set_up_network(settings);
  }

  // 8. The "[V]" suffixes follow from the stealth flag (key helpers, mutex name).

  // 9. The page-file maintenance call, and nothing else.
  if (settings.command_line.page_file_call) {
    if (env.registry) {
      page_file_maintenance(*env.registry);
    } else {
      Registry registry(RegistryLocation::from_environment());
      page_file_maintenance(registry);
    }
    return end(exit_code::ok);
  }

  // 10. Run-time flags, silent.ini.
  settings.yield = StealthYieldState{};
  const SilentIniResult ini = load_silent_ini(silent_ini_places(settings.program_folder, process_environment()));
  settings.wipe_system_files_slack = ini.wipe_system_files_slack;
  settings.fill_file_system_reserve = ini.fill_file_system_reserve;

  // 11. The single-instance wait. A stop signal ends it like Cancel, and the
  // process returns normally so that its status record goes with it.
  install_stop_signals();
  EventLoop loop;
  SingleInstance instance(loop, status, settings.stealth(), env.timing);
  ConsoleWaitNotice console_notice;
  WaitWindow* window = hooks.wait_window();
  if (!window) window = &console_notice;
  if (!instance.wait(true, window)) {
    status.post_status("ABORT USER");
    if (instance.gave_up()) print_error(startup_text("STARTUP_GAVEUP"));
    if (!instance.failure().empty()) print_error(startup_text("STARTUP_NOLOCK"), instance.failure());
    return end(exit_code::aborted);
  }

  // 12. to 14.
  hooks.remove_leftovers(settings);
  hooks.create_windows(settings);
  int code = hooks.run_jobs(settings, instance);

  // 15. A stealth instance that yielded starts itself again once it is out
  // of the way; the new process waits for the normal one to finish.
  if (settings.yield.relaunch_pending) {
    instance.release();
    std::string error;
    if (!hooks.relaunch(argv, &error)) {
      print_error(startup_text("STARTUP_RELAUNCHFAILED"), error);
      if (code == exit_code::ok) code = exit_code::aborted;
    }
  }
  // 16.
  return end(code);
}

}  // namespace vp
