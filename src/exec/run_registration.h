// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The registry bookkeeping that lets a job survive an interruption:
//   StartNow  the job named on the command line, from process start until
//             the job begins (a start cut off while waiting resumes at the
//             next start of silent);
//   SafeKey   the job while it runs, together with a RunOnce entry that
//             starts "silent /R" at the next log-on, which runs every job
//             still listed there (a job cut off by a crash, a power loss or
//             a kill resumes).
// All below the current user's "Configurations" key of the product; a
// stealth run uses the key names with "[V]" appended, a network run the
// network product's key.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "wipe/temp_names.h"

namespace vp {

struct RunModes {
  bool stealth = false;
  bool network = false;
  bool external = false;  // external-control mode: no registry restart entries
};

struct RegistrationKeys {
  std::string start_now;  // below HKEY_CURRENT_USER
  std::string safe_key;
  std::string run_once = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
  std::string run_once_value;  // the product title, "[V]" in stealth mode

  static RegistrationKeys for_mode(const RunModes& modes);
};

// `"<silent>"  /R`, then " /V" in stealth mode, then " /N" in network mode.
std::string restart_command(const std::string& silent_path, const RunModes& modes);

class RunRegistration {
 public:
  // `autostart_entry`: the log-on entry kept in step with the RunOnce key
  // (empty: none).
  RunRegistration(Registry& registry, RunModes modes, std::string silent_path, RandomBelow draw,
                  std::string autostart_entry = {});

  // StartNow "Run": the job path (absolute) as given at start.
  void write_start_now(const std::string& job_path);
  // Reads and deletes StartNow "Run"; false when there is none.
  bool take_start_now(std::string& job_path);

  // Crash-recovery registration of a job about to run; replaces an earlier
  // registration of this object. `listed_as` takes over a SafeKey value that
  // already names the job (restart mode) instead of writing a new one.
  void register_job(const std::string& absolute_job_path, const std::string& listed_as = {});
  // Removes the registration, unless it is to be kept (a stealth run closed
  // by the session's end keeps it so the job resumes).
  void unregister_job();
  void keep_registration() { keep_ = true; }
  // The RunOnce command now also serves a locked-items restart: the end of
  // the job must not remove it.
  void run_once_taken() { run_once_ours_ = false; }
  bool kept() const { return keep_; }
  bool registered() const { return !safe_value_.empty(); }
  const std::string& safe_value() const { return safe_value_; }

  // Every job listed under SafeKey (restart mode), as value name and path.
  std::vector<std::pair<std::string, std::string>> safe_jobs() const;

  const RegistrationKeys& keys() const { return keys_; }

 private:
  Registry& registry_;
  RunModes modes_;
  std::string silent_path_;
  RandomBelow draw_;
  std::string autostart_entry_;
  RegistrationKeys keys_;
  std::string safe_value_;
  bool run_once_ours_ = false;
  bool keep_ = false;
};

}  // namespace vp
