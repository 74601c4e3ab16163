// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Named mutexes shared between processes of this user.
//
// A mutex is a lock on a file named after it in the folder of named objects.
// The kernel drops the lock when its holder ends, however it ends, so a
// crashed holder never leaves the name taken.

#include <cstddef>
#include <string>
#include <string_view>

namespace vp {

// The folder that holds this user's named objects (lock files, sockets):
// $XDG_RUNTIME_DIR/velmar-purgo, or /tmp/velmar-purgo-<uid> without one.
// Only a private folder of ours is used (ours, a real folder, mode 0700;
// made so when missing). When another account took the /tmp name (a
// folder, a link), the next private place is used instead:
// /run/velmar-purgo for root, else $HOME/.velmar-purgo-run. Empty when
// there is none, with the reasons in *error: the caller refuses, it never
// waits on a foreign lock.
std::string named_object_folder(std::string* error = nullptr);

// The file name for an object name: letters, digits, '-' and '_' stay, every
// other byte becomes %XX (upper-case hex). Object names are case-sensitive.
std::string escape_object_name(std::string_view name);

// Longest object name accepted (its escaped form must fit a file name).
constexpr std::size_t max_object_name = 200;

class NamedMutex {
 public:
  enum class Result {
    acquired,  // the mutex did not exist; this object now holds it
    exists,    // another holder has it; nothing is held
    failed,    // the lock file could not be made (see the error text)
  };

  NamedMutex() = default;
  ~NamedMutex() { release(); }
  NamedMutex(NamedMutex&& other) noexcept;
  NamedMutex& operator=(NamedMutex&& other) noexcept;
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Creates the mutex when nobody holds it (acquire-if-free). Whatever this
  // object held before is released first.
  Result create(std::string_view name, std::string* error = nullptr);

  // Whether anybody (this process included) holds the mutex. Asking takes
  // nothing, so it never makes another process's create fail.
  static bool exists(std::string_view name);

  bool held() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }
  void release();

 private:
  int fd_ = -1;
  std::string name_;
};

}  // namespace vp
