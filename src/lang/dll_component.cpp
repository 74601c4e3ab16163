// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/dll_component.h"

#include "lang/dll_call.h"
#include "lang/reader_errors.h"

namespace vp {

// Splits the spec at its first dot, maps the library part to a file name, loads it through the
// loader and looks up "XCLASS_" + class + "_CREATE", "_DESTROY", "_GETVALUE" and "_SETVALUE";
// "PURGODLL.EDIT" looks for XCLASS_EDIT_CREATE in libpurgodll.so.
std::optional<XClassBinding> bind_xclass(DllLoader& loader, const std::string& spec) {
  XClassName split = split_xclass_spec(spec);
  auto file = library_file_name(split.library);
  if (!file || split.class_name.empty()) return std::nullopt;
  const DynLib* lib = loader.load(*file);
  if (lib == nullptr) return std::nullopt;
  const std::string prefix = "XCLASS_" + split.class_name;
  XClassBinding b;
  b.library_file = *file;
  b.class_name = split.class_name;
  b.create = reinterpret_cast<XClassCreate>(lib->symbol(prefix + "_CREATE"));
  // Only CREATE is required; the other three may stay null, which value_of and set check for.
  if (b.create == nullptr) return std::nullopt;
  b.destroy = reinterpret_cast<XClassDestroy>(lib->symbol(prefix + "_DESTROY"));
  b.get_value = reinterpret_cast<XClassGetValue>(lib->symbol(prefix + "_GETVALUE"));
  b.set_value = reinterpret_cast<XClassSetValue>(lib->symbol(prefix + "_SETVALUE"));
  return b;
}

std::string XClassBinding::value_of(void* control) const {
  if (get_value == nullptr || control == nullptr) return {};
  // An export that writes nothing leaves length 0 and null data, which gives "".
  DllResult r{0, nullptr};
  try {
    get_value(control, &r);
  } catch (...) {
    return {};
  }
  // A length of zero or less, or null data, gives "" instead of a string built from them.
  if (r.length <= 0 || r.data == nullptr) return {};
  return std::string(r.data, static_cast<size_t>(r.length));
}

void XClassBinding::set(void* control, const std::string& value) const {
  if (set_value == nullptr || control == nullptr) return;
  try {
    // An empty value is passed as length 0 with a null pointer.
    set_value(control, static_cast<int32_t>(value.size()), value.empty() ? nullptr : value.data());
  } catch (...) {
  }
}

std::function<int32_t(const std::string&)> external_component_check(DllLoader& loader) {
  // The lambda holds a reference to the loader, so the loader must outlive the returned check.
  return [&loader](const std::string& spec) {
    return bind_xclass(loader, spec) ? kErrNone : kErrExternalComponent;
  };
}

}  // namespace vp
