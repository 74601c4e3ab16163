// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Scheduled runs of purgo: systemd user units (a service running purgo
// hidden, and a timer for daily and weekly runs; a log-on run is the
// service alone, wanted by the user manager's default target), written into
// $XDG_CONFIG_HOME/systemd/user under names of their own, so that listing
// and removing never touch another program's units.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vp::purgo {

enum class ScheduleKind { erase_list, privacy_guard, erase_for_good };
enum class ScheduleWhen { daily, weekly, logon };

struct ScheduleJob {
  ScheduleKind kind = ScheduleKind::privacy_guard;
  ScheduleWhen when = ScheduleWhen::daily;
  // The list file purgo reads at each run (erase list), or the mount point
  // whose deleted data is erased (Erase for Good); empty for Privacy Guard.
  std::string target;
};

// The first line of every unit purgo writes: what is not so marked is not ours.
inline constexpr std::string_view kScheduleMarker = "# Velmar Purgo schedule";

// One argument of an ExecStart line: double-quoted, '\' and '"' escaped,
// '%' (specifiers) and '$' (variables) doubled. Nothing for an argument
// that cannot be written so that systemd hands it over unchanged (a control
// character, a byte sequence that is not UTF-8, an empty argument).
std::optional<std::string> systemd_exec_arg(const std::string& arg);

// purgo's arguments for the job (without the program itself).
std::vector<std::string> schedule_args(const ScheduleJob& job);

struct ScheduleUnits {
  std::string service;
  std::string timer;  // empty for a log-on run
};

// The unit files of schedule `id`; nothing (and the text key of the reason
// in *why) when the program path or an argument cannot be written safely.
std::optional<ScheduleUnits> schedule_units(int id, const std::string& purgo_path, const ScheduleJob& job,
                                            std::string* why = nullptr);

// The crontab line that runs the same job where no systemd user manager is
// (nothing for a log-on run, which cron does not know).
std::optional<std::string> schedule_crontab_line(const std::string& purgo_path, const ScheduleJob& job);

// Runs "systemctl" with these arguments (after "--user"); its exit code,
// or -1 when it cannot be started.
using Systemctl = std::function<int(const std::vector<std::string>& args)>;

// systemctl found on PATH and run by argument list; -1 when there is none.
Systemctl system_systemctl();

struct ScheduleEntry {
  int id = 0;
  std::string description;
  std::string when;  // the timer's OnCalendar value, or "logon"
  std::string exec;  // the service's ExecStart value
};

class ScheduleStore {
 public:
  // `unit_folder`: $XDG_CONFIG_HOME/systemd/user; `list_folder`: where the
  // copies of scheduled erase lists are kept (purgo's data folder).
  ScheduleStore(std::string unit_folder, std::string list_folder, std::string purgo_path, Systemctl systemctl);

  // Schedules the job: "" with its id in *id, else the reason, already
  // filled in (and nothing is left written); *no_manager is set when the
  // reason is that no systemd user manager answers.
  std::string add(const ScheduleJob& job, int* id, bool* no_manager = nullptr);
  // Our schedules, by id.
  std::vector<ScheduleEntry> list() const;
  // Stops and removes schedule `id` (and its list copy): "" or the reason.
  std::string remove(int id);

  static std::string unit_base(int id) { return "velmar-purgo-" + std::to_string(id); }

 private:
  bool ours(int id) const;
  std::string path(int id, const char* suffix) const;
  std::string list_copy(int id) const;

  std::string unit_folder_;
  std::string list_folder_;
  std::string purgo_path_;
  Systemctl systemctl_;
};

// "purgo --schedule ..." (the words after the switch); purgo's exit code.
int run_schedule_command(const std::vector<std::string>& words, const std::string& config_home,
                         const std::string& data_folder, const std::string& purgo_path, const Systemctl& systemctl);

}  // namespace vp::purgo
