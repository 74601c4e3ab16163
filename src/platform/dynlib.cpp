// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dynlib.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace vp {

// Closes the library through close(), so a handle still held is released once when the object
// goes.
DynLib::~DynLib() { close(); }

// The source is left with a null handle, so its destructor does not release the library now owned
// here.
DynLib::DynLib(DynLib&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

DynLib& DynLib::operator=(DynLib&& other) noexcept {
  if (this != &other) {
    // The library held before is released first; the self-move check keeps a move onto itself from
    // closing its own handle.
    close();
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

void DynLib::close() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

DynLib DynLib::open(const std::string& full_path, std::string* error) {
  DynLib lib;
  // dlopen searches LD_LIBRARY_PATH, the cache and the default folders for a
  // name without '/': only an absolute path keeps the lookup where we put it.
  if (full_path.empty() || full_path.front() != '/') {
    if (error) *error = "not an absolute path";
    return lib;
  }
  if (!regular_file_exists(full_path)) {
    if (error) *error = "no such file";
    return lib;
  }
  // Clears any earlier loader message, so the text read after a failed dlopen belongs to this
  // call.
  dlerror();
  // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than at a later
  // call; RTLD_LOCAL keeps this library's symbols from serving later loads.
  void* h = dlopen(full_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) {
    const char* why = dlerror();
    if (error) *error = why ? why : "cannot load";
    return lib;
  }
  lib.handle_ = h;
  lib.path_ = full_path;
  return lib;
}

void* DynLib::symbol(const std::string& name) const {
  if (handle_ == nullptr) return nullptr;
  // Clears a pending message, so dlerror() read after this lookup speaks only of it.
  dlerror();
  return dlsym(handle_, name.c_str());
}

std::string executable_folder() {
  std::string buf(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  // readlink does not add a terminator and cuts silently; a result that fills the whole buffer may
  // be cut, so it is treated as unknown.
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return {};
  buf.resize(static_cast<size_t>(n));
  auto slash = buf.rfind('/');
  if (slash == std::string::npos) return {};
  // An executable at the root, such as "/prog", gives "/" rather than an empty string.
  if (slash == 0) return "/";
  return buf.substr(0, slash);
}

bool regular_file_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace vp
