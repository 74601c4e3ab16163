// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files and folders as the wipe engine sees them: every item is reached
// through the descriptor of the folder it lives in, never by re-resolving a
// path, so that a name swapped for a link between listing and opening cannot
// redirect a write. Functions return 0 or the system's error number.
#include <cstdint>
#include <string>
#include <vector>

namespace vp::fs {

// One owned descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset(int fd = -1);
  // Closes now and reports the error: on some file systems a failed write
  // only shows up here.
  int close_checked();

 private:
  int fd_ = -1;
};

enum class ItemKind { kMissing, kFile, kFolder, kLink, kSpecial };

struct ItemInfo {
  ItemKind kind = ItemKind::kMissing;
  uint64_t size = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t mount_id = 0;  // 0 where the system cannot tell
  uint32_t links = 0;
  uint32_t mode = 0;
  uint32_t owner = 0;
  int64_t modified = 0;  // seconds since the epoch
  int64_t accessed = 0;
  int64_t created = 0;  // 0 where the file system does not keep it
};

// Folder descriptor by path; the last component is never followed when it
// is a link (ELOOP / ENOTDIR then).
int open_folder(const std::string& path, Fd& out);
// Folder `name` inside `dir`, never followed.
int open_folder_at(int dir, const std::string& name, Fd& out);
// The parent folder of `path` and its last component, for items named by a
// full path. The parent is opened as named (links in it followed: the caller
// chose that path), the last component is left to the *_at calls.
int open_parent(const std::string& path, Fd& out, std::string& last);

// The same for a path named by a job, resolved component by component from
// "/" instead of by the system in one go. Symbolic links on the way are
// followed (the path was chosen with them) only when they belong to the user
// this process runs as or to root: a link of another user may have been put
// there to lead the job elsewhere. Such a link gives EPERM and its path in
// `foreign_link`.
int open_named_parent(const std::string& path, Fd& out, std::string& last, std::string* foreign_link = nullptr);

// Regular file `name` in `dir` for overwriting: never follows a link, never
// blocks on a FIFO, and refuses anything that is not a regular file
// (ENODEV for device nodes, FIFOs and sockets, ELOOP for links, EISDIR).
// Read-only files get the owner's write bit before the writable descriptor
// is made. An immutable or append-only file is refused with EPERM and its
// flag left alone; `immutable` (when given) tells that this was the reason.
// A file another process holds open for writing is EBUSY. With `expect`, the opened file must be that inode
// (device and number), else ESTALE before anything about it is changed. A
// file mounted on the name (it lies on another mount than `dir`) is EXDEV.
int open_for_overwrite(int dir, const std::string& name, Fd& out, bool* immutable = nullptr,
                       const ItemInfo* expect = nullptr);
// Same checks, read access only (counting, listing streams).
int open_for_reading(int dir, const std::string& name, Fd& out);
// The checks all of these share: `name` in `dir` opened with `access`
// (O_RDONLY, O_RDWR) without following a link or waiting on a FIFO, EISDIR
// for a folder, ENODEV for anything else that is not a regular file; with
// `blocking` the descriptor does blocking I/O from then on.
int open_regular(int dir, const std::string& name, int access, Fd& out, bool blocking);
// A second descriptor on the same open file that bypasses the page cache
// (EINVAL where the file system cannot do that).
int reopen_uncached(int fd, Fd& out);
// A second descriptor of the same open file or folder (its own lifetime,
// the same position and flags), not inherited by programs started later.
int duplicate(int fd, Fd& out);

int info_at(int dir, const std::string& name, ItemInfo& out);  // the link itself
int info_of(int fd, ItemInfo& out);

// Whole-buffer positional I/O.
int write_at(int fd, const void* data, size_t n, uint64_t offset);
// Reads up to n bytes; `got` < n only at the end of the file.
int read_at(int fd, void* data, size_t n, uint64_t offset, size_t& got);
int flush_to_device(int fd);  // fsync
int drop_cached(int fd);      // page cache of the file dropped after a flush
int cut_to(int fd, uint64_t size);
int set_all_times(int fd, int64_t seconds);
int file_size(int fd, uint64_t& out);

// Rename inside one folder without ever replacing an existing name
// (EEXIST). Where the file system refuses the no-replace flag (some FUSE
// file systems) a file gets its new name by a hard link and loses the old
// one, a folder is renamed over an empty folder made first under the new
// name; where neither is offered, ENOTSUP.
int rename_no_replace(int dir, const std::string& from, const std::string& to);
int remove_file_at(int dir, const std::string& name);
int remove_folder_at(int dir, const std::string& name);

struct DirEntry {
  std::string name;
  ItemKind kind = ItemKind::kMissing;  // kMissing: not known from the listing
  uint64_t inode = 0;                  // as the listing gives it
};
// Every entry of the open folder except "." and "..", hidden ones included.
int list_folder(int dir, std::vector<DirEntry>& out);

// Items that are busy and may be erasable at the next start: running
// programs (ETXTBSY), busy items and files open for writing elsewhere
// (EBUSY). Protected (immutable) files are not: a restart changes nothing.
bool is_locked_error(int err);
// The system's message for an error number.
std::string error_message(int err);

// The user this process runs as, the one "who am I" of the programs: the
// owner of Trash folders, of files whose slack may be wiped, of locks,
// shared records and bus peers (the effective user; see fs_handle.cpp).
uint32_t current_user_id();

// The path of a descriptor for library calls that only take paths; it
// always leads to the very object the descriptor holds.
std::string descriptor_path(int fd);

// The components of `path`, "" and "." dropped, pushed onto `todo` so that
// the next one to walk is at its back (the walks resolve links by pushing
// a link's target the same way).
void push_components(const std::string& path, std::vector<std::string>& todo);

}  // namespace vp::fs
