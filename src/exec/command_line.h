// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// silent's command line: switches, prefixed arguments and the job path.
//
// Every argument is looked at whole; nothing is found by "contains", since on
// this system "/var/..." or ".../velmar-purgo/..." are paths, not switches.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vp {

struct CommandLine {
  std::vector<std::string> args;  // as given, without the program name

  bool stealth = false;            // /V
  bool external_control = false;   // /E
  bool network = false;            // /N
  bool restart_mode = false;       // /r or /R, first argument only
  bool page_file_call = false;     // -XP or -xp, first argument only
  bool version_query = false;      // --version, first argument only
  bool help_query = false;         // --help or -h, as the only argument

  std::string status_file;          // STATUSFILE:<path>
  std::string restart_script_path;  // RESTARTERS:<path>
  std::string status_record_name;   // STATUSSHAREDMEM:<name>
  std::string result_file;          // JSONFILE:<path>, the run's result for machines

  // Arguments that change nothing (a second path, an unknown word, a
  // first-only switch in a later place), each once, in their order: said to
  // the person, so that nobody believes they were obeyed.
  std::vector<std::string> ignored;

  // Absolute path of the job script; empty when the command line names none
  // (then the run controller looks for a job left by an interrupted start).
  std::string job_path;
};

enum class CommandLineError {
  none,
  empty_job_path,     // the first argument is ""
  relative_without_folder,  // a relative job path, and the current folder is unknown
  argument_too_long,  // a job path or prefixed value longer than a path may be
  job_not_first,      // a switch comes first and a job path later: it would be ignored
};

// Longest job path or prefixed value accepted.
constexpr std::size_t max_argument_length = 4095;

struct CommandLineResult {
  CommandLine line;
  CommandLineError error = CommandLineError::none;
  std::string bad_argument;  // the argument the error is about (cut to 80 bytes)
};

// `current_folder` makes a relative job path absolute (empty: unknown).
CommandLineResult parse_command_line(const std::vector<std::string>& args, std::string_view current_folder);

// Text key of an error, for the message shown.
const char* command_line_error_key(CommandLineError error);

// Text key of the line that says how silent is called.
inline constexpr const char* command_line_usage_key = "STARTUP_USAGE";

}  // namespace vp
