// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// AOL Instant Messenger: the per-user settings string that scripts keep
// (name, zero byte, "1"/"0" cleaned, one "1"/"0" per option, zero byte) and
// the erase targets built from it and from the messenger's registry keys.
#include <string>
#include <string_view>
#include <vector>

namespace vp {
class Registry;
}

namespace vp::helper {

enum class AolFamily { kAol, kAol55 };  // 6 options, 7 options

int aol_option_count(AolFamily f);

struct AolUser {
  std::string name;
  bool cleaned = true;
  std::vector<bool> options;
};

// The records of a settings string, in order; the parse ends at a record
// with too few flag characters.
std::vector<AolUser> parse_aol_settings(std::string_view settings, AolFamily f);
std::string write_aol_settings(const std::vector<AolUser>& users);
// A listed user without a record: cleaned, and the options' defaults.
AolUser aol_default_user(const std::string& name, AolFamily f);

struct AolTarget {
  std::string type;  // the ERASE word followed by one blank, as stored
  std::string arg1;
  std::string arg2;
};

struct AolFolders {
  std::string windows;   // W
  std::string app_data;  // P
};

std::vector<AolTarget> aol_targets(std::string_view settings, AolFamily f, Registry& reg, const AolFolders& dirs);

// Subkey names of the messenger's Users key, each ended by a zero byte.
std::string aol_user_names(Registry& reg);

// The module-wide target list both families share, read one triple at a time.
class AolTargetList {
 public:
  void fill(std::vector<AolTarget> targets);
  std::string next_type();  // blanks trimmed; empty past the end (the list is then emptied)
  std::string arg1();
  std::string arg2();

 private:
  const AolTarget* current();
  std::vector<AolTarget> targets_;
  long position_ = -1;
};

}  // namespace vp::helper
