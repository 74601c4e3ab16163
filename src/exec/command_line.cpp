// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/command_line.h"

#include <array>

#include "platform/paths.h"

namespace vp {
namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equals_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equals_nocase(text.substr(0, prefix.size()), prefix);
}

constexpr std::array<std::string_view, 4> prefixes = {"STATUSFILE:", "RESTARTERS:", "STATUSSHAREDMEM:", "JSONFILE:"};

bool is_switch(std::string_view arg) {
  return equals_nocase(arg, "/V") || equals_nocase(arg, "/E") || equals_nocase(arg, "/N");
}

// The switches that count only in first place; elsewhere they are ignored,
// but they are still switches, not a misplaced job path.
bool is_first_only_switch(std::string_view arg) {
  return arg == "/r" || arg == "/R" || arg == "-XP" || arg == "-xp";
}

bool is_prefixed(std::string_view arg) {
  for (auto p : prefixes) {
    if (starts_with_nocase(arg, p)) return true;
  }
  return false;
}

}  // namespace

CommandLineResult parse_command_line(const std::vector<std::string>& args, std::string_view current_folder) {
  CommandLineResult result;
  CommandLine& line = result.line;
  line.args = args;
  auto fail = [&](CommandLineError error, std::string_view arg) {
    result.error = error;
    result.bad_argument = std::string(arg.substr(0, 80));
    return result;
  };

  for (const std::string& arg : args) {
    if (equals_nocase(arg, "/V")) line.stealth = true;
    else if (equals_nocase(arg, "/E")) line.external_control = true;
    else if (equals_nocase(arg, "/N")) line.network = true;
    else {
      std::string* target[] = {&line.status_file, &line.restart_script_path, &line.status_record_name,
                               &line.result_file};
      for (std::size_t i = 0; i < prefixes.size(); ++i) {
        if (!starts_with_nocase(arg, prefixes[i])) continue;
        std::string_view value = std::string_view(arg).substr(prefixes[i].size());
        if (value.size() > max_argument_length) return fail(CommandLineError::argument_too_long, arg);
        // A later occurrence overrides an earlier one; the value keeps its case.
        *target[i] = std::string(value);
        break;
      }
    }
  }

  if (args.empty()) return result;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (is_switch(arg) || is_prefixed(arg)) continue;
    bool seen = false;
    for (const std::string& s : line.ignored) seen = seen || s == arg;
    if (!seen) line.ignored.push_back(arg);
  }
  const std::string& first = args.front();
  if (first == "-XP" || first == "-xp") {
    line.page_file_call = true;
  } else if (first == "/r" || first == "/R") {
    line.restart_mode = true;
  } else if (args.size() == 1 && (first == "--help" || first == "-h")) {
    // Only alone: any other use keeps the grammar, where a first argument
    // that is no switch names the job script.
    line.help_query = true;
  } else if (first == "--version") {
    line.version_query = true;
  } else if (is_switch(first) || is_prefixed(first)) {
    // A switch in first place is a switch, not a job script named "/V".
    // "silent /V job.wjb" reads as a stealth run of that job, but the job
    // path is only ever the first argument: run as given, the job would be
    // dropped and the run report success without erasing anything.
    for (std::size_t i = 1; i < args.size(); ++i) {
      const std::string& arg = args[i];
      if (!is_switch(arg) && !is_first_only_switch(arg) && !is_prefixed(arg))
        return fail(CommandLineError::job_not_first, arg);
    }
  } else {
    if (first.empty()) return fail(CommandLineError::empty_job_path, first);
    if (first.size() > max_argument_length) return fail(CommandLineError::argument_too_long, first);
    if (paths::is_absolute(first)) {
      line.job_path = first;
    } else {
      if (current_folder.empty() || !paths::is_absolute(current_folder)) {
        return fail(CommandLineError::relative_without_folder, first);
      }
      line.job_path = paths::join(current_folder, first);
      if (line.job_path.size() > max_argument_length) return fail(CommandLineError::argument_too_long, first);
    }
  }
  return result;
}

const char* command_line_error_key(CommandLineError error) {
  switch (error) {
    case CommandLineError::none: return "";
    case CommandLineError::empty_job_path: return "STARTUP_EMPTYJOBPATH";
    case CommandLineError::relative_without_folder: return "STARTUP_NOCURRENTFOLDER";
    case CommandLineError::argument_too_long: return "STARTUP_ARGTOOLONG";
    case CommandLineError::job_not_first: return "STARTUP_JOBNOTFIRST";
  }
  return "";
}

}  // namespace vp
