// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Run-time loading of shared libraries. Callers hand over full paths only:
// which folders may be searched is decided above this layer, so that a name
// coming from a script can never make the loader look anywhere else.
#include <string>
#include <vector>

namespace vp {

class DynLib {
 public:
  DynLib() = default;
  ~DynLib();
  DynLib(const DynLib&) = delete;
  DynLib& operator=(const DynLib&) = delete;
  DynLib(DynLib&& other) noexcept;
  DynLib& operator=(DynLib&& other) noexcept;

  // Loads the library at `full_path` (which must be absolute). On failure
  // the object stays empty and `error` (when given) receives the loader's
  // reason.
  static DynLib open(const std::string& full_path, std::string* error = nullptr);

  bool loaded() const { return handle_ != nullptr; }
  const std::string& path() const { return path_; }

  // Address of the exported symbol `name`, or null.
  void* symbol(const std::string& name) const;

 private:
  void close();
  void* handle_ = nullptr;
  std::string path_;
};

// The folder of the running executable, without a trailing separator; empty
// when it cannot be determined.
std::string executable_folder();

// True when `path` names an existing regular file (links followed).
bool regular_file_exists(const std::string& path);

}  // namespace vp
