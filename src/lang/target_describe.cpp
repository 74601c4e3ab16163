// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/target_describe.h"

#include <initializer_list>

#include "common/texts.h"
#include "lang/stack_obj.h"

namespace vp {

namespace {

// Wraps the text in double quotes with no escaping, so a quote inside s shows as it is.
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Puts one blank between consecutive parts, even empty ones, so an empty last part leaves a
// trailing blank.
std::string join(std::initializer_list<std::string> parts) {
  std::string out;
  bool first = true;
  for (const auto& p : parts) {
    if (!first) out += ' ';
    out += p;
    first = false;
  }
  return out;
}

std::string t(const char* key) { return silent_text(key); }

}  // namespace

// a1 and a2 are the target's first two arguments. A type not listed returns an empty string.
std::string describe_user_target(int32_t type, const std::string& a1, const std::string& a2) {
  switch (type) {
    case kTargetFiles:
      return join({t("TARGETNAME_FILES"), quoted(a1), t("TARGETNAME_FROMFOLDER"), quoted(a2)});
    case kTargetFolder:
      // Ends with a blank, as the list has always shown it.
      return join({t("TARGETNAME_FOLDER"), quoted(a1), t("TARGETNAME_ALLITSFILES"), ""});
    case kTargetRegKey:
      return join({t("TARGETNAME_REGKEY"), quoted(a1)});
    case kTargetRegValue:
      // The value (a2) is shown before its key (a1), the reverse of the argument order.
      return join({t("TARGETNAME_THEVALUE"), quoted(a2), t("TARGETNAME_FROMKEY"), quoted(a1)});
    case kTargetFilesAndFolders:
      return join({t("TARGETNAME_ALLFILES"), quoted(a1)});
    case kTargetSingleFile:
      return join({t("TARGETNAME_THEFILE"), quoted(a1)});
    case kTargetSubFiles:
      return join({t("TARGETNAME_FILES"), quoted(a1), t("TARGETNAME_FROMFOLDER"), quoted(a2),
                   t("TARGETNAME_FROMALLSUBFOLDERS")});
    // A drive is a mount point here: shown as it is spelled, since the
    // upper-cased path would name another folder.
    case kTargetFreeSpace:
      return join({t("TARGETNAME_FREESPACE"), a1});
    case kTargetFreeSpaceFull:
      return join({t("TARGETNAME_FREESPACE"), a1, t("TARGETNAME_DELETEDFILESPROPERTIES")});
    case kTargetFileSlack:
      return join({t("TARGETNAME_FILESLACK"), a1});
    case kTargetEmptyRecycleBin:
      return t("TARGETNAME_EMPTYRECYCLE");
    default:
      return {};
  }
}

// Returns empty for an area or target index out of range. A target that is not user-defined shows
// its stored display_name, and a user target shows its arguments with variable references
// expanded.
std::string describe_target(const Program& program, int32_t area, int32_t target,
                            const std::array<std::string, 4>& builtins) {
  if (area < 0 || area > program.last_area()) return {};
  const t_area& a = program.areas[static_cast<size_t>(area)];
  if (target < 0 || target > a.target_high()) return {};
  const t_target& tg = a.targets[static_cast<size_t>(target)];
  if (!tg.user) return tg.display_name;

  StackOBJ stack;
  // The i-th built-in value goes with the i-th built-in name.
  for (size_t i = 0; i < kBuiltinVariableNames.size(); ++i) {
    stack.push_var(t_variable{std::string(kBuiltinVariableNames[i]), builtins[i], "", 0});
  }
  // Built-ins are pushed first, then area parameters, then area variables. Lookup goes from the
  // top, so an area variable hides a parameter or built-in of the same name.
  for (const auto& p : a.params) stack.push_var(p);
  for (const auto& v : a.vars) stack.push_var(v);
  return describe_user_target(tg.type, expand_refs(tg.args[0], stack),
                              expand_refs(tg.args[1], stack));
}

}  // namespace vp
