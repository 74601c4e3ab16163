// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// silent.ini: section "File erasing settings", keys "Wipe system files slack"
// and "Fill file system reserve" (booleans, default false).
//
// Where it is read depends on where the program is:
// - a program in a build tree or an unpacked copy keeps the file beside
//   itself, reads it and writes the keys back (so they are there after the
//   first start);
// - an installed program (its folder is one the system keeps, such as
//   /usr/bin) reads the system-wide file (/etc/velmar-purgo/silent.ini),
//   then the user's ($XDG_CONFIG_HOME/velmar-purgo/silent.ini), a key of the
//   user's file taking the place of the same key of the system's. It writes
//   neither: the system-wide file belongs to the package (it lists both
//   keys) and the user's file to the user, and a key copied from /etc into
//   the user's file would hide every later change an administrator makes.
//
// The value read is kept even when writing it back fails: the program folder
// is usually not writable, and a failed write must not turn a setting the
// user made into false.
#include <string>
#include <string_view>
#include <vector>

#include "platform/folders.h"

namespace vp {

inline constexpr std::string_view silent_ini_name = "silent.ini";
inline constexpr std::string_view silent_ini_section = "File erasing settings";
inline constexpr std::string_view silent_ini_key = "Wipe system files slack";
// Lets the free-space wipe, run as administrator, take the clusters ext4
// holds back for itself (a live setting of the mounted volume).
inline constexpr std::string_view silent_ini_fill_reserve_key = "Fill file system reserve";

struct SilentIniResult {
  bool wipe_system_files_slack = false;
  bool fill_file_system_reserve = false;
  bool read_ok = false;     // the file was there and readable
  bool written = false;     // the keys now stand in the file with these values
};

// Reads a boolean key of the section from the file text; a missing key or a
// value that is not a number gives false (a number other than 0 is true).
bool parse_silent_ini_flag(std::string_view ini_text, std::string_view key, bool* found = nullptr);

// The file text with the key set to the value ("1"/"0"); every other line,
// section and line ending kept.
std::string with_silent_ini_flag(std::string_view ini_text, std::string_view key, bool value);

inline bool parse_wipe_system_files_slack(std::string_view ini_text, bool* found = nullptr) {
  return parse_silent_ini_flag(ini_text, silent_ini_key, found);
}
inline std::string with_wipe_system_files_slack(std::string_view ini_text, bool value) {
  return with_silent_ini_flag(ini_text, silent_ini_key, value);
}

// Reads <folder>/silent.ini and writes the values back, best effort.
SilentIniResult load_silent_ini(const std::string& program_folder);

struct SilentIniPlaces {
  std::vector<std::string> read_only_files;  // read in order, a later key over an earlier one
  std::string own_folder;                     // read last and written back; empty when installed
};

// The places for a program in `program_folder` (rules above); the user's
// configuration folder from XDG_CONFIG_HOME (absolute only) or HOME.
SilentIniPlaces silent_ini_places(const std::string& program_folder, const EnvLookup& env);

SilentIniResult load_silent_ini(const SilentIniPlaces& places);

}  // namespace vp
