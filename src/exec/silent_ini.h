#pragma once
// silent.ini beside the program: section "File erasing settings", key
// "Wipe system files slack" (boolean, default false).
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

struct SilentIniResult {
  bool wipe_system_files_slack = false;
  bool read_ok = false;     // the file was there and readable
  bool written = false;     // the key now stands in the file with this value
};

// Reads the key from the file text; a missing key or a value that is not a
// number gives false (a number other than 0 is true).
bool parse_wipe_system_files_slack(std::string_view ini_text, bool* found = nullptr);

// The file text with the key set to the value ("1"/"0"); every other line,
// section and line ending kept.
std::string with_wipe_system_files_slack(std::string_view ini_text, bool value);

// Reads <folder>/silent.ini and writes the value back, best effort.
SilentIniResult load_silent_ini(const std::string& program_folder);

}  // namespace vp
