// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/walk.h"

#include <cerrno>

namespace vp {

namespace {

// `parent`: the frame of the folder it was entered from, on the same mount
// (checked by the caller), whose volume it shares; nullptr for a root.
int finish_frame(WalkFrame& f, const fs::ItemInfo* known = nullptr, const WalkFrame* parent = nullptr) {
  // Reuses the caller's info when given, which saves a second lookup; otherwise a failed lookup
  // ends the frame with that error.
  fs::ItemInfo info;
  if (known != nullptr)
    info = *known;
  else if (int e = fs::info_of(f.dir.get(), info))
    return e;
  f.mount_id = info.mount_id;
  f.device = info.device;
  // A child on the same mount takes its parent's file-system kind instead of asking the volume
  // again.
  f.fs_kind = parent != nullptr ? parent->fs_kind : fs::volume_of(f.dir.get()).kind;
  // A listing error is kept in the frame, not returned, so the folder can still be handled as a
  // frame with no entries.
  f.list_error = fs::list_folder(f.dir.get(), f.entries);
  f.next = 0;
  return 0;
}

}  // namespace

std::string trim_path(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string join_path(const std::string& folder, const std::string& name) {
  // An empty folder or one ending in "/" gets no extra slash: "/" and "x" give "/x".
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

int open_root_frame(const std::string& path, WalkFrame& out) {
  out = WalkFrame{};
  out.path = trim_path(path);
  out.top = true;
  auto slash = out.path.rfind('/');
  // For the root "/" the last slash is at 0, so the name is empty.
  out.name = slash == std::string::npos ? out.path : out.path.substr(slash + 1);
  if (int e = fs::open_folder(out.path, out.dir)) return e;
  return finish_frame(out);
}

int resolve_named(const std::string& path, NamedItem& out) {
  out = NamedItem{};
  if (int e = fs::open_named_parent(path, out.parent, out.last, &out.foreign_link)) return e;
  if (int e = fs::info_of(out.parent.get(), out.parent_info)) return e;
  // A missing or unreadable entry is recorded in item_error, not returned, so the caller still
  // gets the parent.
  out.item_error = fs::info_at(out.parent.get(), out.last, out.info);
  return 0;
}

int open_named_frame(const NamedItem& item, const std::string& path, WalkFrame& out) {
  out = WalkFrame{};
  out.path = trim_path(path);
  out.top = true;
  out.name = item.last;
  if (int e = fs::open_folder_at(item.parent.get(), item.last, out.dir)) return e;
  return finish_frame(out);
}

int open_child_frame(const WalkFrame& parent, const std::string& name, WalkFrame& out) {
  out = WalkFrame{};
  out.path = join_path(parent.path, name);
  out.name = name;
  if (int e = fs::open_folder_at(parent.dir.get(), name, out.dir)) return e;
  fs::ItemInfo info;
  if (int e = fs::info_of(out.dir.get(), info)) return e;
  // Compares mount ids when both are known (nonzero); otherwise falls back to the device numbers.
  bool other_mount = (info.mount_id && parent.mount_id) ? info.mount_id != parent.mount_id
                                                        : info.device != parent.device;
  if (other_mount) {
    // The child's descriptor is closed before EXDEV is returned, so the caller keeps nothing open
    // for a folder it may not enter.
    out.dir.reset();
    return EXDEV;
  }
  return finish_frame(out, &info, &parent);
}

fs::ItemKind entry_kind(const WalkFrame& frame, const fs::DirEntry& e) {
  // The listing's kind is used when it gives one; a failed lookup is reported as kMissing.
  if (e.kind != fs::ItemKind::kMissing) return e.kind;
  fs::ItemInfo info;
  if (fs::info_at(frame.dir.get(), e.name, info) != 0) return fs::ItemKind::kMissing;
  return info.kind;
}

}  // namespace vp
