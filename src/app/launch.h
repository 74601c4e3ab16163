// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting silent on a job script and waiting for it; stopping a stealth run.
#include <functional>
#include <optional>
#include <string>

#include "platform/registry.h"

namespace vp::purgo {

struct LaunchResult {
  enum class State { finished, started_stealth, missing, not_started };
  State state = State::not_started;
  int exit_code = -1;  // silent's code when finished
  std::string detail;  // why it could not start
  std::string output;  // what silent wrote, when it was asked to be kept
  bool ok() const { return (state == State::finished && exit_code == 0) || state == State::started_stealth; }
};

// Starts `<program folder>/silent <script>` (with "/V" for stealth) by
// argument list and waits for it to end; a stealth run is left running.
// With `keep_output` (a new file in a folder of ours), silent's standard
// output and error go there instead of ours and come back in `output`; the
// file is removed afterwards.
// With `result_file`, silent writes its result for machines there
// (JSONFILE:); not for a stealth run, which nobody waits for.
LaunchResult launch_silent(const std::string& program_folder, const std::string& script, bool stealth,
                           const std::string& keep_output = {}, const std::string& result_file = {});

// A launch as purgo reports it: the exit code purgo ends with (0, silent's
// own failure code, or kExitNoSilent) and the line that says what happened.
struct LaunchReport {
  int exit_code = 0;
  std::string message;
  std::string output;  // silent's own lines, where launch_job kept them
  bool failed() const { return exit_code != 0; }
};

// What purgo says of a job silent ended with a failure code: the job file
// named only while it is there (a job that destroys itself is gone after
// its run, and the lines silent printed say what was not erased).
std::string silent_failed_text(int exit_code, const std::string& script);

// launch_silent, then the report. A job that silent never started is
// removed: nobody will run it, and it names what was to be erased.
LaunchReport launch_job(const std::string& program_folder, const std::string& script, bool stealth,
                        const std::string& keep_output = {}, const std::string& result_file = {});

// The reason silent gave for leaving `path` ("Not erased: PATH (reason)" in
// its output), empty when its output has no such line for the path.
std::optional<std::string> not_erased_reason_for(const std::string& output, const std::string& path);

struct KillStealthResult {
  bool was_running = false;
  bool still_running = false;
  bool had_records = false;
};

// Holds the kill mutex (up to four rounds of `hold`) while a stealth run
// lives, then drops the stealth run's pending restart work: only its "[V]"
// records, never a normal run's scheduled items.
KillStealthResult kill_stealth(Registry& registry, const std::function<void()>& hold);

}  // namespace vp::purgo
