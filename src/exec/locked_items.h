// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Items that could not be erased while the system runs (a running program,
// a file another program is writing, a busy item): decided, renamed, written
// into a restart job script and registered so that "silent /R" erases them
// at the next log-on of this user.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exec/run_registration.h"
#include "lang/options.h"
#include "wipe/temp_names.h"

namespace vp {

class Registry;
class RunFrontEnd;

inline constexpr int32_t kLockedFile = 0;
inline constexpr int32_t kLockedFolder = 1;
inline constexpr int32_t kLockedPageFile = 240;

struct LockedCandidate {
  int32_t kind = kLockedFile;
  std::string path;
  bool schedulable = false;
  int32_t reason = 4;  // 4: could not be opened for erasing; 6: erased but not removed
};

// The candidates worth a restart, in order, each once: a path is kept byte
// for byte (names differ by case here), an item inside a listed folder is
// left to that folder.
std::vector<LockedCandidate> normalise_locked(const std::vector<LockedCandidate>& candidates);

// now: the job's own automatic restart; log_off_now: a person's "now"
// (ending the session is enough, the items go at the next log-on).
enum class LockedChoice { ignore, later, now, log_off_now };

// AUTORESTART, SLFILES, NSLFILES in that order; else the question to a
// person who can answer; else (stealth, nobody at a terminal) the answer of
// a dialog closed unanswered: nothing is scheduled.
LockedChoice decide_locked(const JobOptions& options, RunFrontEnd* front, bool stealth,
                           const std::vector<LockedCandidate>& items);

struct LockedSetup {
  Registry* registry = nullptr;
  RunModes modes;
  std::string silent_path;
  std::string autostart_entry;  // the log-on entry file; empty: none kept
  std::string restarters_path;  // external-control mode: where the script goes
  std::string app_data;         // otherwise below <app_data>/Velmar Technologies/Temp
  RandomBelow draw;
  std::function<void(const std::string&)> log_info;
  std::function<void(const std::string&)> log_error;  // also shown on standard error
};

struct LockedResult {
  bool scheduled = false;
  bool restart_now = false;
  std::string script;  // the restart job script written
  std::vector<std::string> items;  // the names the items have now
};

// Renames, writes the restart job script and registers it. A failure on the
// way gives every item its old name back and schedules nothing.
LockedResult schedule_locked(const LockedSetup& setup, const JobOptions& options, bool restart_now,
                             std::vector<LockedCandidate> items);

// The restart job script's lines before the option block, written by the
// one script writer (ScriptTextError for a path that cannot be written).
std::vector<std::string> restart_script_lines(const std::vector<LockedCandidate>& items);

// Is `command` the stealth restart command of the program at `silent_path`
// (whole arguments compared: "/var/..." is a path, not "/V")?
bool is_stealth_restart_command(const std::string& command, const std::string& silent_path);

}  // namespace vp
