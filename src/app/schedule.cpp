// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/schedule.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "app/exit_codes.h"
#include "app/good_job.h"
#include "app/purgo_texts.h"
#include "platform/append_file.h"
#include "platform/durable_file.h"
#include "platform/folders.h"
#include "platform/fs_handle.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/small_file.h"

namespace vp::purgo {

namespace {

// Caps on what is read: 64 KiB for a unit file and 16 MiB for an erase list.
constexpr std::size_t kMaxUnit = 64u << 10;
constexpr std::size_t kMaxList = 16u << 20;

void say(const std::string& line) { std::cerr << "purgo: " << line << '\n'; }

// Checks the lead byte and continuation-byte shape only. "s.size() - i <= more" rejects a sequence
// cut off at the end, because the lead byte and its more followers need more + 1 bytes.
bool valid_utf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t more = c < 0x80 ? 0 : c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : 9;
    if (more == 9 || s.size() - i <= more) return false;
    for (std::size_t k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += more + 1;
  }
  return true;
}

const char* calendar(ScheduleWhen w) { return w == ScheduleWhen::daily ? "daily" : "weekly"; }

std::string description(const ScheduleJob& job) {
  const char* what = job.kind == ScheduleKind::erase_list      ? "the erase list"
                     : job.kind == ScheduleKind::privacy_guard ? "Privacy Guard"
                                                               : "Erase for Good";
  const char* when = job.when == ScheduleWhen::daily ? "daily" : job.when == ScheduleWhen::weekly ? "weekly" : "at log-on";
  return std::string("Velmar Purgo: ") + what + ", " + when;
}

// The value of `key=` in a unit's text; "" when it has none.
std::string unit_value(const std::string& unit, const std::string& key) {
  std::size_t start = 0;
  while (start < unit.size()) {
    std::size_t end = unit.find('\n', start);
    if (end == std::string::npos) end = unit.size();
    // Matches "key=" only at a line start. The rest of the line up to '\n' is the value, so
    // "OnCalendar=daily" gives "daily".
    if (unit.compare(start, key.size() + 1, key + "=") == 0) return unit.substr(start + key.size() + 1, end - start - key.size() - 1);
    start = end + 1;
  }
  return {};
}

// A file that cannot be read, or is larger than kMaxUnit, counts as unmarked.
bool marked(const std::string& path) {
  std::string body;
  return read_small_file(path, kMaxUnit, body) == 0 && body.starts_with(kScheduleMarker);
}

}  // namespace

// Each argument becomes one double-quoted word for ExecStart. Backslash and quote are escaped, '%'
// and '$' are doubled so systemd does not expand them (a%b becomes "a%%b"), and control bytes,
// invalid UTF-8 and empty arguments are refused.
std::optional<std::string> systemd_exec_arg(const std::string& arg) {
  if (arg.empty() || !valid_utf8(arg)) return std::nullopt;
  std::string out = "\"";
  for (char c : arg) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return std::nullopt;
    if (c == '\\' || c == '"') out += '\\';
    if (c == '%' || c == '$') out += c;
    out += c;
  }
  return out + "\"";
}

// erase_list and erase_for_good carry job.target inside their switch; privacy_guard takes no
// target.
std::vector<std::string> schedule_args(const ScheduleJob& job) {
  switch (job.kind) {
    case ScheduleKind::erase_list: return {"/B", "/A" + job.target};
    case ScheduleKind::privacy_guard: return {"/B", "/P"};
    case ScheduleKind::erase_for_good: return {"/B", "/GFS=" + job.target};
  }
  return {};
}

namespace {

// The command line a job runs: purgo's path, then its switches.
std::vector<std::string> schedule_argv(const std::string& purgo_path, const ScheduleJob& job) {
  std::vector<std::string> argv = {purgo_path};
  const std::vector<std::string> args = schedule_args(job);
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// The number of a job as its unit names and "--schedule remove" write it:
// one to four digits, no leading zero.
std::optional<int> schedule_id(const std::string& digits) {
  // Leading zeros are refused so that one job has only one spelling, and "01" counts as no number.
  if (digits.empty() || digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), ::isdigit) || digits[0] == '0')
    return std::nullopt;
  return std::atoi(digits.c_str());
}

}  // namespace

// Fails with why set to the argument that systemd could not be given, before any text is built.
std::optional<ScheduleUnits> schedule_units(int id, const std::string& purgo_path, const ScheduleJob& job,
                                            std::string* why) {
  std::string exec;
  for (const std::string& a : schedule_argv(purgo_path, job)) {
    const std::optional<std::string> quoted = systemd_exec_arg(a);
    if (!quoted) {
      if (why) *why = fill(text("SCHEDULE_UNWRITABLE"), {a});
      return std::nullopt;
    }
    exec += (exec.empty() ? "" : " ") + *quoted;
  }
  // The same header heads both files, so ours() finds the marker at the start of each.
  const std::string head = std::string(kScheduleMarker) + ", written by \"purgo --schedule add\"; \"purgo --schedule remove " +
                           std::to_string(id) + "\" removes it.\n[Unit]\nDescription=" + description(job) + "\n";
  ScheduleUnits u;
  u.service = head + "\n[Service]\nType=oneshot\nExecStart=" + exec + "\n";
  // A log-on job has no timer: its service is installed into default.target instead. Daily and
  // weekly jobs get a timer whose Persistent setting catches up runs missed while the machine was
  // off.
  if (job.when == ScheduleWhen::logon) {
    u.service += "\n[Install]\nWantedBy=default.target\n";
  } else {
    u.timer = head + "\n[Timer]\nOnCalendar=" + calendar(job.when) +
              "\nPersistent=true\nUnit=" + ScheduleStore::unit_base(id) + ".service\n\n[Install]\nWantedBy=timers.target\n";
  }
  return u;
}

// Offered only as text to copy when no user manager runs; log-on jobs have no cron form.
std::optional<std::string> schedule_crontab_line(const std::string& purgo_path, const ScheduleJob& job) {
  if (job.when == ScheduleWhen::logon) return std::nullopt;
  std::string line = job.when == ScheduleWhen::daily ? "@daily" : "@weekly";
  for (const std::string& a : schedule_argv(purgo_path, job)) {
    // cron hands the line to /bin/sh and ends the command at a bare '%'.
    std::string q = " '";
    for (char c : a) {
      if (c == '\n' || c == '\r' || c == '\0') return std::nullopt;
      // A quote ends the single-quoted word, adds an escaped quote and reopens it, so it's becomes
      // 'it'\''s'.
      if (c == '\'') q += "'\\''";
      else if (c == '%') q += "\\%";
      else q += c;
    }
    line += q + "'";
  }
  return line;
}

// Every failure to find or start systemctl is reported as -1, which callers treat like any nonzero
// exit.
Systemctl system_systemctl() {
  return [](const std::vector<std::string>& args) {
    const std::string program = systemctl_program();
    if (program.empty()) return -1;
    std::vector<std::string> argv = {"systemctl", "--user"};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child;
    if (!child.start(program, argv)) return -1;
    return child.wait();
  };
}

ScheduleStore::ScheduleStore(std::string unit_folder, std::string list_folder, std::string purgo_path,
                             Systemctl systemctl)
    : unit_folder_(std::move(unit_folder)), list_folder_(std::move(list_folder)), purgo_path_(std::move(purgo_path)),
      systemctl_(std::move(systemctl)) {}

std::string ScheduleStore::path(int id, const char* suffix) const {
  return paths::join(unit_folder_, unit_base(id) + suffix);
}

std::string ScheduleStore::list_copy(int id) const { return paths::join(list_folder_, unit_base(id) + ".list"); }

bool ScheduleStore::ours(int id) const {
  const std::string service = path(id, ".service");
  const std::string timer = path(id, ".timer");
  // A timer is optional, but if present it must carry the marker too, so a foreign timer sharing
  // the number is never touched.
  return marked(service) && (!item_exists(timer) || marked(timer));
}

std::string ScheduleStore::add(const ScheduleJob& asked, int* id_out, bool* no_manager) {
  // Without a user manager nothing is written: a unit nobody loads would
  // look like a schedule that never runs.
  if (systemctl_({"show-environment"}) != 0) {
    if (no_manager) *no_manager = true;
    std::string said = text("SCHEDULE_NO_SYSTEMD");
    if (const auto line = schedule_crontab_line(purgo_path_, asked)) said += "\n" + text("SCHEDULE_CRONTAB") + "\n" + *line;
    return said;
  }
  // Checked before the list is read, so a missing unit folder is reported first.
  if (const int e = make_folders(unit_folder_, 0755); e != 0) return fill(text("SCHEDULE_NOT_WRITTEN"), {unit_folder_, fs::error_message(e)});
  std::string list_text;
  if (asked.kind == ScheduleKind::erase_list) {
    if (const int e = read_small_file(asked.target, kMaxList, list_text); e != 0)
      return fill(text("CL_LIST_MISSING"), {asked.target, fs::error_message(e)});
    if (const int e = make_folders(list_folder_, 0700); e != 0)
      return fill(text("SCHEDULE_NOT_WRITTEN"), {list_folder_, fs::error_message(e)});
  }
  // Numbers 1 to 9999 are tried in order, matching the four-digit limit of schedule_id.
  for (int id = 1; id < 10000; ++id) {
    ScheduleJob job = asked;
    // The list as it is now: later changes to the file do not change what
    // the schedule erases.
    if (job.kind == ScheduleKind::erase_list) job.target = list_copy(id);
    std::string why;
    const std::optional<ScheduleUnits> units = schedule_units(id, purgo_path_, job, &why);
    if (!units) return why;
    // A leftover timer blocks the number even without a service, so an orphan is never paired with
    // a new service.
    if (item_exists(path(id, ".timer"))) continue;
    // The service is made new: a name taken meanwhile is passed over.
    int e = create_file_durably(path(id, ".service"), units->service, 0644);
    if (e == EEXIST) continue;
    // Removing files that were never made is harmless, since callers here ignore the result.
    auto undo = [&] {
      remove_regular_file(path(id, ".service"));
      remove_regular_file(path(id, ".timer"));
      remove_regular_file(list_copy(id));
    };
    if (e == 0 && !units->timer.empty()) e = create_file_durably(path(id, ".timer"), units->timer, 0644);
    if (e == 0 && job.kind == ScheduleKind::erase_list) e = create_file_durably(list_copy(id), list_text, 0600);
    if (e != 0) {
      undo();
      return fill(text("SCHEDULE_NOT_WRITTEN"), {unit_folder_, fs::error_message(e)});
    }
    const std::string unit = unit_base(id) + (units->timer.empty() ? ".service" : ".timer");
    // A log-on service is only enabled: starting it now would erase now.
    std::vector<std::string> enable = {"enable", unit};
    // Timer units get "--now" so counting starts at once, giving {"enable", "--now", unit}.
    if (!units->timer.empty()) enable.insert(enable.begin() + 1, "--now");
    if (systemctl_({"daemon-reload"}) != 0 || systemctl_(enable) != 0) {
      undo();
      // Reloaded again after undo so the manager forgets the removed units.
      systemctl_({"daemon-reload"});
      return fill(text("SCHEDULE_NOT_ENABLED"), {unit});
    }
    if (id_out) *id_out = id;
    return {};
  }
  return fill(text("SCHEDULE_NOT_WRITTEN"), {unit_folder_, "no free number"});
}

std::vector<ScheduleEntry> ScheduleStore::list() const {
  std::vector<ScheduleEntry> out;
  fs::Fd dir;
  std::vector<fs::DirEntry> entries;
  if (fs::open_folder(unit_folder_, dir) != 0 || fs::list_folder(dir.get(), entries) != 0) return out;
  for (const fs::DirEntry& entry : entries) {
    const std::string& name = entry.name;
    const std::string prefix = "velmar-purgo-";
    if (!name.starts_with(prefix) || !name.ends_with(".service")) continue;
    // The 8 is the length of ".service"; for the prefix followed by "12.service", the digits are
    // "12".
    const std::optional<int> number = schedule_id(name.substr(prefix.size(), name.size() - prefix.size() - 8));
    if (!number) continue;
    const int id = *number;
    // Unmarked files with our name pattern are left out, so only schedules written here are
    // listed.
    if (!ours(id)) continue;
    std::string service, timer;
    read_small_file(path(id, ".service"), kMaxUnit, service);
    read_small_file(path(id, ".timer"), kMaxUnit, timer);
    out.push_back({id, unit_value(service, "Description"), timer.empty() ? "logon" : unit_value(timer, "OnCalendar"),
                   unit_value(service, "ExecStart")});
  }
  // Folder order is not numeric, so entries are sorted by id.
  std::sort(out.begin(), out.end(), [](const ScheduleEntry& a, const ScheduleEntry& b) { return a.id < b.id; });
  return out;
}

std::string ScheduleStore::remove(int id) {
  // Rejects numbers whose files are missing or lack the marker, so nothing written by others is
  // removed.
  if (id < 1 || !ours(id)) return fill(text("SCHEDULE_NOT_OURS"), {std::to_string(id)});
  const bool has_timer = item_exists(path(id, ".timer"));
  // Stopped and disabled first; a manager that is gone does not keep the
  // files from going.
  systemctl_({"disable", "--now", unit_base(id) + (has_timer ? ".timer" : ".service")});
  for (const std::string& p : {path(id, ".timer"), path(id, ".service"), list_copy(id)}) {
    // ENOENT is expected: log-on jobs have no timer and only erase-list jobs have a list copy.
    if (const int e = remove_regular_file(p); e != 0 && e != ENOENT)
      return fill(text("SCHEDULE_NOT_REMOVED"), {p, fs::error_message(e)});
  }
  systemctl_({"daemon-reload"});
  return {};
}

int run_schedule_command(const std::vector<std::string>& words, const std::string& config_home,
                         const std::string& data_folder, const std::string& purgo_path, const Systemctl& systemctl) {
  ScheduleStore store(paths::join(config_home, "systemd/user"), paths::join(data_folder, "schedules"), purgo_path,
                      systemctl);
  // Accepted forms are "list", "remove N", "add list FILE WHEN", "add good FOLDER WHEN" and "add
  // guard WHEN", where WHEN is daily, weekly or logon.
  const std::string verb = words.empty() ? "" : words[0];
  if (verb == "list" && words.size() == 1) {
    const std::vector<ScheduleEntry> all = store.list();
    if (all.empty()) std::cout << text("SCHEDULE_NONE") << '\n';
    for (const ScheduleEntry& e : all)
      std::cout << e.id << '\t' << e.when << '\t' << e.description << "\n\t" << e.exec << '\n';
    return kExitOk;
  }
  if (verb == "remove" && words.size() == 2) {
    const std::string& n = words[1];
    const std::optional<int> number = schedule_id(n);
    // Text that is not a valid number gets the same reply as a number that is not ours.
    const std::string err = number ? store.remove(*number) : fill(text("SCHEDULE_NOT_OURS"), {n});
    if (!err.empty()) {
      say(err);
      return kExitBadInput;
    }
    std::cout << fill(text("SCHEDULE_REMOVED"), {n}) << '\n';
    return kExitOk;
  }
  if (verb == "add" && words.size() >= 3) {
    ScheduleJob job;
    const std::string& what = words[1];
    std::size_t at = 2;
    if (what == "list" || what == "good") {
      job.kind = what == "list" ? ScheduleKind::erase_list : ScheduleKind::erase_for_good;
      job.target = words[at++];
    } else if (what != "guard") {
      say(text("SCHEDULE_USAGE"));
      return kExitBadInput;
    }
    // For "add guard daily", at is 2 and words has 3 entries; for "add list F daily", at is 3 and
    // words has 4. An extra or missing word fails this check.
    if (at + 1 != words.size()) {
      say(text("SCHEDULE_USAGE"));
      return kExitBadInput;
    }
    const std::string& when = words[at];
    if (when == "daily") job.when = ScheduleWhen::daily;
    else if (when == "weekly") job.when = ScheduleWhen::weekly;
    else if (when == "logon") job.when = ScheduleWhen::logon;
    else {
      say(text("SCHEDULE_USAGE"));
      return kExitBadInput;
    }
    // Jobs run later from another directory, so relative targets are refused; guard jobs have an
    // empty target and pass.
    if (!job.target.empty() && job.target.front() != '/') {
      say(fill(text("CL_RELATIVE_PATH"), {job.target}));
      return kExitBadInput;
    }
    if (job.kind == ScheduleKind::erase_for_good) {
      fs::Fd dir;
      // The folder must open now; a missing folder is reported before any unit is written.
      if (fs::open_folder(job.target, dir) != 0) {
        say(fill(text("CL_NOT_A_FOLDER"), {job.target}));
        return kExitBadInput;
      }
    }
    int id = 0;
    bool no_manager = false;
    const std::string err = store.add(job, &id, &no_manager);
    if (!err.empty()) {
      say(err);
      // A missing user manager gets its own exit code, apart from files that could not be written
      // or enabled.
      return no_manager ? kExitNotAvailable : kExitStore;
    }
    std::cout << fill(text("SCHEDULE_ADDED"), {std::to_string(id), ScheduleStore::unit_base(id)}) << '\n';
    return kExitOk;
  }
  say(text("SCHEDULE_USAGE"));
  return kExitBadInput;
}

}  // namespace vp::purgo
