#pragma once
// silent.ini beside the program: section "File erasing settings", keys
// "Wipe system files slack" and "Fill file system reserve" (booleans,
// default false).
//
// The value read is kept even when writing it back fails: the program folder
// is usually not writable, and a failed write must not turn a setting the
// user made into false.
#include <string>
#include <string_view>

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

}  // namespace vp
