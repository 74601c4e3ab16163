// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/display.h"

#include <dlfcn.h>

#include <cstdlib>

namespace vp {

namespace {

// The display library is loaded at run time: the engine and the programs
// without windows do not link it, and a machine without X runs headless.
struct Xcb {
  using connect_fn = void* (*)(const char*, int*);
  using has_error_fn = int (*)(void*);
  using disconnect_fn = void (*)(void*);
  void* lib = nullptr;
  connect_fn connect = nullptr;
  has_error_fn has_error = nullptr;
  disconnect_fn disconnect = nullptr;
  Xcb() {
    lib = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    connect = reinterpret_cast<connect_fn>(::dlsym(lib, "xcb_connect"));
    has_error = reinterpret_cast<has_error_fn>(::dlsym(lib, "xcb_connection_has_error"));
    disconnect = reinterpret_cast<disconnect_fn>(::dlsym(lib, "xcb_disconnect"));
  }
  ~Xcb() {
    if (lib) ::dlclose(lib);
  }
  bool usable() const { return connect && has_error && disconnect; }
};

}  // namespace

bool display_reachable(std::string* why) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0') return true;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    if (why) *why = "DISPLAY is not set";
    return false;
  }
  Xcb xcb;
  if (!xcb.usable()) {
    if (why) *why = "libxcb.so.1 cannot be loaded";
    return false;
  }
  void* connection = xcb.connect(display, nullptr);
  const bool ok = connection != nullptr && xcb.has_error(connection) == 0;
  if (connection) xcb.disconnect(connection);
  if (!ok && why) *why = std::string("cannot connect to display ") + display;
  return ok;
}

}  // namespace vp
