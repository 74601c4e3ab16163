// SPDX-License-Identifier: GPL-3.0-or-later
// The registry store: keys opened by path, trees deleted, hives mapped from
// root keys.
#include "platform/registry_store.h"

#include <fcntl.h>

namespace vp {
Registry::Registry(RegistryLocation location) : impl_(std::make_unique<Impl>(std::move(location))) {}
Registry::~Registry() {
  // Before Impl goes away with the unique_ptr, scrub_wal is called for each hive whose database is
  // open.
  for (auto& h : impl_->hives) {
    if (h.db) impl_->scrub_wal(h);
  }
}

std::unique_ptr<Registry> Registry::open_default() {
  return std::make_unique<Registry>(RegistryLocation::from_environment());
}

void Registry::set_look_only() { impl_->look_only = true; }

std::string Registry::last_error() const { return impl_->last_error; }
uint64_t Registry::write_failures() const { return impl_->write_failures; }

// The prefix from map_root is not needed here; an unmapped root gives an empty file name.
std::string Registry::hive_file(RegRoot root) const {
  int index = 0;
  std::vector<std::string> prefix;
  if (!Impl::map_root(root, index, prefix)) return {};
  return impl_->hives[index].file;
}

RegStatus Registry::share_for_reading(RegRoot root) {
  int index = 0;
  std::vector<std::string> prefix;
  if (!Impl::map_root(root, index, prefix)) return RegStatus::not_found;
  Hive* h = impl_->hive(index);
  if (!h) return RegStatus::store_unavailable;
  // A hive opened read-only is refused before any mode is touched.
  if (h->read_only) return RegStatus::access_denied;
  // Through descriptors opened without following links, so that a link put
  // in place of a file never hands its target to everybody.
  auto reshape = [&](const std::string& path, bool folder) {
    int fd = sys::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    // A missing file is no error, since "-wal" and "-shm" need not exist yet; a missing folder is.
    if (fd < 0) return errno == ENOENT && !folder ? 0 : errno;
    struct stat st{};
    int err = 0;
    if (::fstat(fd, &st) != 0) {
      err = errno;
    } else {
      // The owner's bits are kept. A file gets read for group and others and nothing else: 0600
      // and 0666 both become 0644. A folder keeps its group and others read bits and gains search:
      // 0700 becomes 0711, 0750 becomes 0751. Setuid, setgid and sticky bits are cleared.
      mode_t mode = (st.st_mode & S_IRWXU) | (folder ? (st.st_mode & (S_IRGRP | S_IROTH)) | S_IXGRP | S_IXOTH
                                                       : S_IRGRP | S_IROTH);
      if ((st.st_mode & 07777) != mode && sys::fchmod(fd, mode) != 0) err = errno;
    }
    sys::close(fd);
    return err;
  };
  // The hive file and its "-wal" and "-shm" companions are changed in turn. The first failure
  // stops the loop: EACCES or EPERM gives access_denied, any other error io_error.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    if (int err = reshape(h->file + suffix, false); err != 0) {
      impl_->fail(*h, h->file + suffix + ": " + std::strerror(err));
      return err == EACCES || err == EPERM ? RegStatus::access_denied : RegStatus::io_error;
    }
  }
  // The folder is changed only when it is not the folder of the current-user hive, which keeps its
  // mode.
  if (h->folder != impl_->hives[hive_current_user].folder) {
    if (int err = reshape(h->folder, true); err != 0) {
      impl_->fail(*h, h->folder + ": " + std::strerror(err));
      return err == EACCES || err == EPERM ? RegStatus::access_denied : RegStatus::io_error;
    }
  }
  return RegStatus::ok;
}

RegStatus Registry::reach_key(RegRoot root, std::string_view subkey, bool create, RegStatus unmapped,
                              RegKey& out) {
  // out is reset first, so a failing call leaves an empty key, and its fields are set only on
  // success.
  out = RegKey();
  int index = 0;
  std::vector<std::string> parts, rest;
  // map_root supplies the hive index and the components the root stands for; the subkey's
  // components are appended after them.
  if (!Impl::map_root(root, index, parts)) return unmapped;
  if (!split_subkey(subkey, rest)) return RegStatus::invalid_argument;
  parts.insert(parts.end(), rest.begin(), rest.end());
  std::int64_t id = 0;
  // create is passed both to in_transaction and to resolve.
  RegStatus status = in_transaction<Impl, Hive>(*impl_, index, create,
                                                [&](Hive& h) { return impl_->resolve(h, parts, create, id); });
  if (status != RegStatus::ok) return status;
  out.registry_ = this;
  out.hive_ = index;
  out.id_ = id;
  out.path_ = join_subkey(parts);
  return RegStatus::ok;
}

RegStatus Registry::open_key(RegRoot root, std::string_view subkey, RegKey& out) {
  // Opening under a root with no hive behind it gives not_found.
  return reach_key(root, subkey, false, RegStatus::not_found, out);
}

// A root with no hive behind it cannot take keys.
RegStatus Registry::create_key(RegRoot root, std::string_view subkey, RegKey& out) {
  return reach_key(root, subkey, true, RegStatus::access_denied, out);
}

RegStatus Registry::open_key(std::string_view long_path, RegKey& out) {
  RegPath p = split_registry_path(long_path);
  return open_key(p.root, p.subkey, out);
}

RegStatus Registry::create_key(std::string_view long_path, RegKey& out) {
  RegPath p = split_registry_path(long_path);
  return create_key(p.root, p.subkey, out);
}

bool Registry::key_exists(RegRoot root, std::string_view subkey) {
  // Any status other than ok, errors included, reads as "does not exist".
  RegKey key;
  return open_key(root, subkey, key) == RegStatus::ok;
}

RegStatus Registry::delete_tree(RegRoot root, std::string_view subkey) {
  std::vector<std::string> rest;
  if (!split_subkey(subkey, rest)) return RegStatus::invalid_argument;
  // An empty subkey names the root key itself: that would wipe a whole hive,
  // settings and restart bookkeeping included.
  if (rest.empty()) return RegStatus::invalid_argument;
  int index = 0;
  std::vector<std::string> parts;
  if (!Impl::map_root(root, index, parts)) return RegStatus::not_found;
  parts.insert(parts.end(), rest.begin(), rest.end());
  // resolve runs with create false, so a missing key returns resolve's status and nothing is
  // created.
  RegStatus status = in_transaction<Impl, Hive>(*impl_, index, true, [&](Hive& h) {
    std::int64_t id = 0;
    RegStatus s = impl_->resolve(h, parts, false, id);
    return s == RegStatus::ok ? impl_->erase_tree(h, id) : s;
  });
  // The hive's write-ahead log is scrubbed only after a successful delete.
  if (status == RegStatus::ok) impl_->scrub_wal(impl_->hives[index]);
  return status;
}

RegStatus Registry::delete_tree(std::string_view long_path) {
  RegPath p = split_registry_path(long_path);
  return delete_tree(p.root, p.subkey);
}

RegStatus Registry::delete_value(RegRoot root, std::string_view subkey, std::string_view name) {
  RegKey key;
  RegStatus status = open_key(root, subkey, key);
  if (status != RegStatus::ok) return status;
  // The key is opened without creating it, so a missing key returns open_key's status.
  return key.delete_value(name);
}

}  // namespace vp
