// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Binding the four exports of an EXTERNAL dialog component class. The
// library is found as for RUNDLL (lib<name>.so in the searched folders only),
// but an XCLASS value is split at its first dot (see split_xclass_spec).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "lang/dll_abi.h"

namespace vp {

class DllLoader;

struct XClassBinding {
  std::string library_file;  // "libpurgodll.so"
  std::string class_name;    // as written (upper case after normalization)
  XClassCreate create = nullptr;  // always set in a binding
  XClassDestroy destroy = nullptr;
  XClassGetValue get_value = nullptr;
  XClassSetValue set_value = nullptr;

  // Missing optional exports do nothing; a missing GETVALUE yields "".
  std::string value_of(void* control) const;
  void set(void* control, const std::string& value) const;
};

// Nothing when the library cannot be loaded or lacks its CREATE export (the
// descriptor then fails with code 45).
std::optional<XClassBinding> bind_xclass(DllLoader& loader, const std::string& spec);

// The reader's check for each XCLASS spec: 0, or 45 when it cannot be bound.
std::function<int32_t(const std::string&)> external_component_check(DllLoader& loader);

}  // namespace vp
