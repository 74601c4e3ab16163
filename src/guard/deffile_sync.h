// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeping the user's working copies of the definition files in step with
// the shipped ones: missing files are copied, older versions replaced by a
// newer shipped one (keeping the user's check marks), files that are no
// longer shipped removed. The user's
// own areas live in User.Def, which is never shipped and never removed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vp::guard {

inline constexpr std::string_view kUserDefinitionName = "User.Def";

// True for a "*.def" name (letter case ignored).
bool is_definition_file_name(std::string_view name);

// The file's version: the rest of the first line whose first word is
// FILEVERSION (any case), read as an integer; -1 when no line says so;
// nothing when the line's value is not an integer.
std::optional<long long> definition_file_version(std::string_view text);

struct SyncReport {
  std::vector<std::string> copied;    // names copied because the user had none
  std::vector<std::string> updated;   // names replaced by a newer shipped version
  std::vector<std::string> removed;   // working files no longer shipped
  std::vector<std::string> kept;      // working files not shipped and kept (User.Def)
  // Why the synchronisation stopped early (a version that is no number, a
  // file that cannot be read or written); empty when it ran to its end.
  std::string error;
};

// A newer shipped file with the user's check marks of the working copy it
// replaces: each area both have keeps the user's choice, an area new in
// the shipped file its shipped default. The shipped text as it stands when
// either text does not read as a program, or the marks cannot be carried
// exactly.
std::string carry_check_marks(const std::string& working_text, const std::string& shipped_text);

// `shipped`: the program's definition folder; `working`: the user's one,
// created when missing. Files are replaced as a whole (never half written).
SyncReport synchronize_definition_files(const std::string& shipped, const std::string& working);

}  // namespace vp::guard
