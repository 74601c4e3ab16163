// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskwiper/wiper_start.h"

#include "diskwiper/disk_texts.h"
#include "diskwiper/options.h"
#include "platform/append_file.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "wipe/method_folder.h"
#include "wipe/method_list.h"

namespace vp::disk {

std::optional<MethodError> load_wiper_methods(MethodList& list, const SystemFolders& folders, std::string& note) {
  note.clear();
  const std::string own = folders.user_methods_folder(false);
  const std::string shipped = folders.shipped_methods_folder();
  // Only a folder that cannot be made is passed over; what it says about a
  // shipped file or another account's folder still ends the start.
  std::optional<MethodError> e = load_user_methods(list, folders, false);
  if (!e || e->key != "METHOD_CANTOPEN" || e->path != own) return e;
  const std::string where = own.empty() ? blankora_text("START_NOHOME") : own;
  if (shipped.empty() || !path_exists(shipped)) {
    note = fill(blankora_text("START_BUILTINMETHODS"), where);
    return std::nullopt;
  }
  note = fill(fill(blankora_text("START_SYSTEMMETHODS"), shipped), where);
  return list.load_folder(shipped);
}

std::string options_store_problem(Registry& reg) {
  RegKey key;
  if (reg.create_key(RegRoot::current_user, kOptionsKey, key) == RegStatus::ok) return {};
  return blankora_text("START_OPTIONSNOTKEPT") + " " + reg.last_error();
}

}  // namespace vp::disk
