// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Folder constants in braces ("{app}\language.lng"), the environment
// substitution applied to folder values, and the built-in folder variables of
// the definition language.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folders.h"

namespace vp {

struct TConstantType {
  std::string name;   // with its braces, matched case-sensitively
  std::string value;
};
using TConstantTypes = std::vector<TConstantType>;

class TExpand {
 public:
  // "{app}", "{windows}", "{system}", "{temp}", "{appdata}" from the
  // process's folders.
  TExpand();
  explicit TExpand(const SystemFolders& folders);

  void add(TConstantType constant);
  int count() const { return static_cast<int>(constants_.size()); }
  const TConstantTypes& constants() const { return constants_; }

  // Replaces every constant name in one pass from left to right; where two
  // names start at one place the earlier table entry wins. Replaced text is
  // not searched again, so a value that itself holds a constant name (folder
  // values come from the environment) cannot make the expansion run forever.
  std::string expand(std::string_view text) const;

  // Exact match, the last match wins; -1 when absent.
  int index_of(std::string_view name) const;

 private:
  TConstantTypes constants_;
};

// Longest environment value taken into a folder value.
inline constexpr size_t kEnvValueLimit = 260;

// Substitutes the variable of the last pair of "%" signs when it is set;
// everything else stays. A value longer than kEnvValueLimit is not cut to
// fit (a cut folder would name another folder): the result is empty, i.e.
// the folder is unknown.
std::string substitute_environment(std::string_view text, const EnvLookup& env);

struct SystemVariable {
  std::string name;
  std::string value;
};

// WINDIR, SYSTEMDIR, EXEDIR and WIN32_PLATFORM as measured at start. An
// unknown program folder gives an empty EXEDIR, never the current folder.
std::vector<SystemVariable> system_variables(const SystemFolders& folders);
std::vector<SystemVariable> system_variables();

}  // namespace vp
