// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// purgo's command line. Switches are recognised only in their whole known
// forms, letter case ignored; everything that is a path keeps its own case.
// On this system "/home/..." or "/var/..." are paths, never "/H" or "/V".
#include <optional>
#include <string>
#include <vector>

namespace vp::purgo {

enum class JobKind { privacy_guard, erase_for_good, erase_list };

enum class SettingGroup { configurations, erase_options };

struct SettingChange {
  enum class Kind { set, erase_defaults, method_number };
  Kind kind = Kind::set;
  SettingGroup group = SettingGroup::erase_options;
  std::string name;
  std::string value;
  int number = 0;  // method_number
};

struct ListSource {
  bool list_file = false;
  bool delete_after = false;  // "*" before a list file's name
  std::string text;           // path, mask ("-" prefix: no subfolders) or list file path
};

struct CommandLine {
  std::vector<JobKind> queue;
  bool good_recycle = false;
  bool good_free_space = false;
  bool good_properties = false;
  bool good_slack = false;
  bool drives_given = false;
  std::vector<std::string> drives;  // mount points
  bool privacy_scramble = false;
  bool shell_mode = false;
  bool no_config = false;
  bool keep_hidden = false;
  bool quiet = false;
  bool kill_stealth = false;
  bool help = false;
  bool version = false;
  bool shell_integration = false;  // --shell-integration: write the file-manager entries
  bool options_window = false;  // --options: the options dialog alone
  bool privacy_guard_window = false;  // --privacy-guard: the Privacy Guard window
  std::string json_file;  // --json=FILE: the run's result for machines
  std::optional<bool> permissions;    // --permissions=on|off: root switches the permissions
  // --schedule and the words after it: scheduled runs (list, add, remove).
  std::optional<std::vector<std::string>> schedule;
  std::vector<SettingChange> changes;
  std::vector<ListSource> sources;
  // The Privacy Guard's areas chosen without a window (with /P only).
  bool guard_preview = false;            // --preview: what it would erase; nothing erased
  bool guard_list = false;               // --list: the areas and their check marks
  bool guard_areas_given = false;        // --areas ID,...: exactly these areas, this run only
  std::vector<std::string> guard_areas;
  std::vector<std::string> guard_check;    // --check ID: stored check marks
  std::vector<std::string> guard_uncheck;  // --uncheck ID

  bool queued(JobKind k) const;
};

// Reads the arguments (without argv[0]). `exists` answers whether an
// absolute path names an existing item (links not followed). On a bad
// argument returns false with a message in `error`; nothing has been done.
bool parse_command_line(const std::vector<std::string>& args, CommandLine& out, std::string& error,
                        bool (*exists)(const std::string&));

// What a path given for erasing must not be: answers the key of the refusal
// text, or "" when it is acceptable. Relative paths, the root folder, ".."
// components, double quotes, line breaks and doubled backslashes are refused.
std::string path_refusal(std::string_view path);

}  // namespace vp::purgo
