// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/target_list.h"

#include "lang/normalize.h"
#include "lang/stack_obj.h"
#include "platform/paths.h"

namespace vp {

namespace {

// How check_entry treats an argument: kPath must be non-empty, absolute and stay below the root;
// kMask and kKey must be non-empty; kValueName may be empty; kIgnored skips every check, even the
// zero-byte check.
enum class ArgKind { kPath, kMask, kKey, kValueName, kIgnored };

// Argument kinds per type, in the argument order of the target table.
std::vector<ArgKind> arg_kinds(int32_t type) {
  switch (type) {
    case kTargetFiles:
    case kTargetSubFiles: return {ArgKind::kMask, ArgKind::kPath};
    case kTargetFolder:
    case kTargetFilesAndFolders:
    case kTargetSingleFile:
    case kTargetFileSlack:
    case kTargetFreeSpace:
    case kTargetFreeSpaceFull: return {ArgKind::kPath};
    case kTargetRegKey: return {ArgKind::kKey};
    case kTargetRegValue: return {ArgKind::kKey, ArgKind::kValueName};
    case kTargetEmptyRecycleBin: return {ArgKind::kIgnored};
    // An empty list makes check_entry treat every argument of the type as kIgnored.
    default: return {};
  }
}

}  // namespace

// Each argument goes through the checks in the order shown, and *arg_index is set before each one,
// so a refusal names the argument; it is -1 only on acceptance. Example: kTargetFiles with
// {"*.tmp", "cache"} passes the mask at index 0, then refuses "cache" as kRelativePath with
// arg_index 1.
RefuseReason check_entry(const eitem& item, int32_t* arg_index) {
  // A type outside this range is refused before any argument is looked at, and *arg_index is left
  // as the caller set it.
  if (item.type < kTargetFiles || item.type > kTargetEmptyRecycleBin) return RefuseReason::kUnknownType;
  auto kinds = arg_kinds(item.type);
  for (size_t i = 0; i < item.args.size(); ++i) {
    // Arguments past the type's kind list count as ignored, so an extra argument never causes a
    // refusal.
    ArgKind k = i < kinds.size() ? kinds[i] : ArgKind::kIgnored;
    const std::string& a = item.args[i];
    if (arg_index) *arg_index = static_cast<int32_t>(i);
    if (k == ArgKind::kIgnored) continue;
    if (!paths::is_passable(a)) return RefuseReason::kUnpassableByte;
    if (holds_var_ref(a)) return RefuseReason::kUnresolvedReference;
    // A value name only has to be passable and free of references; an empty one is accepted.
    if (k == ArgKind::kValueName) continue;
    if (a.empty()) return RefuseReason::kEmptyArgument;
    if (k != ArgKind::kPath) continue;
    // A Windows drive form ("C:\\...") is relative here and refused like any
    // other relative path: the engine never resolves against the cwd.
    if (!paths::is_absolute(a)) return RefuseReason::kRelativePath;
    // Only the refusal is used here; the resolved text is applied by resolve_entry_paths after
    // acceptance.
    if (!paths::resolve_dots(a)) return RefuseReason::kAboveRoot;
  }
  if (arg_index) *arg_index = -1;
  return RefuseReason::kNone;
}

void resolve_entry_paths(eitem& item) {
  const std::vector<ArgKind> kinds = arg_kinds(item.type);
  for (size_t i = 0; i < item.args.size() && i < kinds.size(); ++i) {
    if (kinds[i] != ArgKind::kPath) continue;
    // Only kPath arguments are rewritten; masks and keys stay as written, and a path that does not
    // resolve keeps its text.
    if (std::optional<std::string> resolved = paths::resolve_dots(item.args[i])) item.args[i] = std::move(*resolved);
  }
}

// The recycle bin's argument is never checked, so it is never refused for an empty reference
// either. References to a name with no variable are not reported here.
int32_t empty_reference_arg(int32_t type, const paramlist& raw, const StackOBJ& stack) {
  if (type == kTargetEmptyRecycleBin) return -1;
  static constexpr std::string_view kPair = "\\\\";
  for (size_t i = 0; i < raw.size(); ++i) {
    // The same scan as the expansion: pairs of backslashes around a name.
    std::string_view rest = raw[i];
    while (!rest.empty()) {
      size_t open = rest.find(kPair);
      if (open == std::string_view::npos) break;
      rest.remove_prefix(open + kPair.size());
      size_t close = rest.find(kPair);
      // An opening pair without a closing pair ends the scan of that argument.
      if (close == std::string_view::npos) break;
      // The name is normalized before the lookup, so "\\p\\" and "\\P\\" can find the same
      // variable.
      const t_variable* v = stack.find(normalize(rest.substr(0, close)));
      if (v != nullptr && v->value.empty()) return static_cast<int32_t>(i);
      rest.remove_prefix(close + kPair.size());
    }
  }
  return -1;
}

void TargetList::clear() {
  entries_.clear();
  refused_.clear();
}

bool TargetList::add(eitem item, int32_t empty_ref_arg) {
  // The area is set before the check, so refused entries carry it too.
  item.area = area_;
  int32_t arg = empty_ref_arg;
  RefuseReason why = RefuseReason::kEmptyReference;
  // A non-negative empty_ref_arg refuses the entry as kEmptyReference without running check_entry.
  if (empty_ref_arg < 0) why = check_entry(item, &arg);
  if (why != RefuseReason::kNone) {
    refused_.push_back(RefusedEntry{std::move(item), why, arg});
    return false;
  }
  resolve_entry_paths(item);
  entries_.push_back(std::move(item));
  return true;
}

bool TargetList::add_erase_entry(int32_t type, paramlist args, std::string method, bool forced,
                                 int32_t line_no, int32_t empty_ref_arg) {
  // `forced` is stored as 0 or 1; user target entries always store 0.
  return add(eitem{type, std::move(args), std::move(method), static_cast<uint8_t>(forced ? 1 : 0),
                   line_no},
             empty_ref_arg);
}

bool TargetList::add_user_target_entry(int32_t type, paramlist args, std::string method,
                                       int32_t line_no, int32_t empty_ref_arg) {
  return add(eitem{type, std::move(args), std::move(method), 0, line_no}, empty_ref_arg);
}

}  // namespace vp
