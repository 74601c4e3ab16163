// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/target_guard.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "job/mask.h"
#include "lang/model.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace vp {

namespace {

constexpr std::array<std::string_view, 11> kTopFolders = {"/",     "/usr",  "/etc", "/bin", "/sbin", "/boot",
                                                          "/var",  "/proc", "/sys", "/dev", "/run"};
// Top folders that may exist as "/lib*" and are checked by identity too.
constexpr std::array<std::string_view, 4> kLibFolders = {"/lib", "/lib32", "/lib64", "/libx32"};

// `inner` is `outer` or lies below it, by the text of the two.
bool within(const std::string& inner, const std::string& outer) {
  if (inner == outer) return true;
  if (outer == "/") return paths::is_absolute(inner);
  return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
         paths::is_separator(inner[outer.size()]);
}

std::string tidy(const std::string& path) {
  std::optional<std::string> resolved = paths::resolve_dots(path);
  return resolved ? *resolved : path;
}

// The folder (or file) a target works on, and the mask when it has one.
struct Reach {
  bool applies = false;
  std::string path;
  std::string mask;
};

Reach reach_of(const eitem& e) {
  auto arg = [&](size_t i) { return i < e.args.size() ? e.args[i] : std::string(); };
  switch (e.type) {
    case kTargetFolder:
    case kTargetFilesAndFolders:
    case kTargetSingleFile:
      return {true, tidy(arg(0)), {}};
    case kTargetFiles:
    case kTargetSubFiles:
      return {true, tidy(arg(1)), arg(0)};
    default:
      // Free space, slack, registry and the bin: nothing of these removes
      // a file or folder by the path named ("FREESPACE /" is a normal job).
      return {};
  }
}

GuardVerdict check_path(int32_t type, const std::string& path, const std::string& mask, const GuardedPlaces& places,
                        const std::string& shown) {
  if (is_system_top_folder(path)) return {GuardReason::kSystemFolder, shown, path};
  for (const GuardedPlaces::Item& item : places.items) {
    bool hit = false;
    switch (type) {
      case kTargetFolder:
      case kTargetFilesAndFolders:
        hit = within(item.path, path);
        break;
      case kTargetSingleFile:
        hit = !item.folder && item.path == path;
        break;
      case kTargetFiles:
        hit = !item.folder && paths::parent(item.path) == path &&
              match_name_mask(mask, paths::last_component(item.path));
        break;
      case kTargetSubFiles:
        hit = !item.folder && within(paths::parent(item.path), path) &&
              match_name_mask(mask, paths::last_component(item.path));
        break;
      default:
        break;
    }
    if (hit) return {GuardReason::kHoldsGuarded, shown, item.path};
  }
  return {};
}

}  // namespace

void GuardedPlaces::add_file(const std::string& path) {
  if (!paths::is_absolute(path)) return;
  items.push_back({tidy(path), false});
  // The same file under its real name, when links lead to it.
  if (std::optional<std::string> real = real_path_of(path); real && *real != items.back().path)
    items.push_back({*real, false});
}

void GuardedPlaces::add_folder(const std::string& path) {
  if (!paths::is_absolute(path)) return;
  items.push_back({tidy(path), true});
  if (std::optional<std::string> real = real_path_of(path); real && *real != items.back().path)
    items.push_back({*real, true});
}

bool is_system_top_folder(const std::string& path) {
  for (std::string_view top : kTopFolders)
    if (path == top) return true;
  // "/lib", "/lib64", "/libx32" and whatever else a system keeps there.
  return path.size() >= 4 && path.compare(0, 4, "/lib") == 0 && path.find('/', 1) == std::string::npos;
}

GuardVerdict guard_entry_text(const eitem& entry, const GuardedPlaces& places) {
  const Reach r = reach_of(entry);
  if (!r.applies) return {};
  return check_path(entry.type, r.path, r.mask, places, r.path);
}

TargetGuard::TargetGuard(const GuardedPlaces& places) : places_(places) {
  auto add = [&](std::string_view top) {
    if (std::optional<PathIdentity> id = identity_of(std::string(top))) system_folders_.emplace_back(top, *id);
  };
  for (std::string_view top : kTopFolders) add(top);
  for (std::string_view top : kLibFolders) add(top);
}

GuardVerdict TargetGuard::check(const eitem& entry) const {
  const Reach r = reach_of(entry);
  if (!r.applies) return {};
  if (GuardVerdict v = check_path(entry.type, r.path, r.mask, places_, r.path)) return v;
  // Where the path really leads: a link to "/" or to the program's folder.
  if (std::optional<std::string> real = real_path_of(r.path); real && *real != r.path) {
    if (GuardVerdict v = check_path(entry.type, *real, r.mask, places_, r.path)) return v;
  }
  // The same folder reached another way (a bind mount of "/usr").
  if (std::optional<PathIdentity> id = identity_of(r.path)) {
    for (const auto& [top, top_id] : system_folders_)
      if (top_id == *id) return {GuardReason::kSystemFolder, r.path, top};
  }
  return {};
}

GuardedPlaces guarded_places_of_this_run(const std::vector<std::string>& method_folders, const Registry* registry) {
  GuardedPlaces places;
  for (const std::string& file : loaded_program_files()) places.add_file(file);
  places.add_file(self_executable_path());
  for (const std::string& folder : method_folders) {
    if (folder.empty()) continue;
    places.add_folder(paths::without_trailing_separator(folder));
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code sec;
      if (it->is_regular_file(sec)) places.add_file(it->path().string());
    }
  }
  if (registry != nullptr) {
    for (RegRoot root : {RegRoot::current_user, RegRoot::local_machine}) {
      const std::string hive = registry->hive_file(root);
      if (hive.empty()) continue;
      // SQLite keeps parts of a store beside it while it is written.
      for (const char* suffix : {"", "-wal", "-shm", "-journal"}) places.add_file(hive + suffix);
    }
  }
  return places;
}

}  // namespace vp

namespace vp {

std::vector<std::string> job_refusal_texts(const eitemlist& entries) {
  std::vector<std::string> out;
  const GuardedPlaces places = guarded_places_of_this_run({}, nullptr);
  const TargetGuard guard(places);
  for (const eitem& e : entries)
    if (const GuardVerdict v = guard.check(e)) out.push_back("\"" + v.target + "\" (" + v.guarded + ")");
  return out;
}

}  // namespace vp
