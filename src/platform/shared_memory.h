// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Named shared memory of this user: the status record, the window-handle
// mapping and the network mailboxes live in it.
//
// Objects are POSIX shared memory. Their names are shared by every user of
// the machine, so each name is made private to the user by his id and to
// his session by the folder of named objects, where the named mutexes are
// ("/velmar-purgo-<uid>-<folder hash>-<escaped name>"), objects are made with mode 0600,
// and an object opened by name is used only when it belongs to this user:
// another user's object never passes for ours.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vp {

// The system's name of an object name (see above; escape_object_name rules).
std::string shared_memory_system_name(std::string_view name);

class SharedMemory {
 public:
  enum class Result {
    ok,
    exists,   // create: the name is taken already
    missing,  // open: nothing of that name
    foreign,  // open: the object belongs to another user, or is too small
    failed,   // see the error text
  };

  SharedMemory() = default;
  ~SharedMemory() { close(); }
  SharedMemory(SharedMemory&& other) noexcept;
  SharedMemory& operator=(SharedMemory&& other) noexcept;
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  // Makes a new object of exactly `size` zero bytes; never opens an
  // existing one. The object is removed again when this one is closed.
  Result create(std::string_view name, std::size_t size, std::string* error = nullptr);
  // Opens an object made by another process of this user; at least
  // `size` bytes of it are mapped. read_only maps it for reading only.
  Result open(std::string_view name, std::size_t size, bool read_only, std::string* error = nullptr);
  // Removes an object of this name left by a process that is gone (only
  // an object of this user; nothing happens to another user's). True when
  // nothing of the name is left of ours.
  static bool remove_stale(std::string_view name);

  uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool is_open() const { return data_ != nullptr; }
  // Unmaps; removes the name too when this object created it.
  void close();

 private:
  uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::string system_name_;
  bool owner_ = false;
};

// Names of this user's objects that start with `prefix` (the names as
// given to create, not the system names). For finding running programs.
std::vector<std::string> list_shared_memory(std::string_view prefix);

}  // namespace vp
