#include "wipe/trash.h"

#include <algorithm>
#include <cstdlib>

#include "platform/fs_handle.h"
#include "platform/fs_volume.h"

namespace vp {

namespace {

bool is_folder(const std::string& path) {
  fs::Fd fd;
  return fs::open_folder(path, fd) == 0;
}

}  // namespace

std::vector<std::string> recycle_bin_folders() {
  std::vector<std::string> out;
  auto add = [&](const std::string& p) {
    if (std::find(out.begin(), out.end(), p) == out.end() && is_folder(p)) out.push_back(p);
  };
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    add(std::string(xdg) + "/Trash");
  } else if (home != nullptr && home[0] == '/') {
    add(std::string(home) + "/.local/share/Trash");
  }
  const std::string uid = std::to_string(fs::current_user_id());
  for (const auto& m : fs::list_mounts()) {
    std::string top = m.mount_point == "/" ? "" : m.mount_point;
    add(top + "/.Trash-" + uid);
    // $topdir/.Trash must be a real folder (not a link): open_folder refuses links.
    if (is_folder(top + "/.Trash")) add(top + "/.Trash/" + uid);
  }
  return out;
}

}  // namespace vp
