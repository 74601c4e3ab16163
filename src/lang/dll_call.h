// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// RUNDLL: binding a script's "LIBRARY.FUNCTION" name to a helper library
// export and calling it with the parameter and result blocks of dll_abi.h.
//
// A name from a script never chooses where a library is searched: it is
// mapped to "lib" + lower-case name + ".so" and looked up by full path in the
// program folder, the private library folder of an installed system and the
// configured library folder only; a library part that
// holds a path separator or ".." is refused.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "job/purgo_msg.h"
#include "lang/dll_abi.h"
#include "platform/dynlib.h"

namespace vp {

class PurgoMsg;

// Library-call error kinds (reported through the sink, texts E_ERRORS_n).
enum DllErrorKind : int32_t {
  kDllErrorLoad = kErrorLoadLibrary,
  kDllErrorFunction = kErrorFindFunction,
  kDllErrorCall = kErrorCallFunction,
};

struct DllName {
  std::string library;   // as written, without ".DLL"; the helper library when none
  std::string function;  // as written
};

// RUNDLL names: split at dots; the last part is the function, the part
// before the last dot the library; no dot or an empty library part means the
// helper library.
DllName split_rundll_name(const std::string& name);

// EXTERNAL component specs: the library is the part before the first dot and
// the class the rest; with no dot the helper library and the whole spec.
struct XClassName {
  std::string library;
  std::string class_name;
};
XClassName split_xclass_spec(const std::string& spec);

// "PURGODLL", "PurgoDLL.dll", "purgodll.DLL" -> "libpurgodll.so". Nothing
// when the name is empty, holds "/", "\", "..", a control byte, or is "."
// (names that could lead the lookup out of the searched folders).
std::optional<std::string> library_file_name(const std::string& library);

// What a preview does with the calls it does not make (see dll_abi.h).
struct PreviewCalls {
  // A call that would change something and has no counting twin: not made.
  std::function<void(const std::string& library, const std::string& function)> refused;
  // The text a TELLS export would have shown.
  std::function<void(const std::string& text)> told;
};

class DllLoader {
 public:
  // `folders` are searched in order; relative or empty entries are dropped.
  explicit DllLoader(std::vector<std::string> folders);
  // The program folder first, then the private library folder
  // (install_dirs.h), then `library_folder` when it is set.
  static DllLoader standard(const std::string& library_folder = {});

  // Loads (once) the library file `file_name` ("libx.so") from the first
  // folder that holds it. Null when none does; `why` gets the reason.
  const DynLib* load(const std::string& file_name, std::string* why = nullptr);

  const std::vector<std::string>& folders() const { return folders_; }

  // From now on only exports that declare they read are called; each export
  // that changes something is replaced by its counting twin or not called
  // at all. There is no way back: a loader made for a preview stays one.
  void set_preview(PreviewCalls calls);
  bool preview() const { return preview_; }
  const PreviewCalls& preview_calls() const { return preview_calls_; }

  // Where reports go when a call has no sink: a headless program cannot ask,
  // so by default the line goes to standard error.
  void set_notice(std::function<void(const std::string&)> notice) { notice_ = std::move(notice); }
  void notice(const std::string& line) const;

 private:
  std::vector<std::string> folders_;
  std::map<std::string, DynLib> loaded_;  // by file name; kept until the loader ends
  std::function<void(const std::string&)> notice_;
  bool preview_ = false;
  PreviewCalls preview_calls_;
};

// The declared effect of `function` in `lib` (kExportEffectQuery); a
// library without the query or a name it does not declare: kChanges with
// no twin.
struct DeclaredEffect {
  ExportEffectKind kind = ExportEffectKind::kChanges;
  std::string twin;
  bool declared = false;
};
DeclaredEffect declared_effect(const DynLib& lib, const std::string& function);

// Runs one RUNDLL: loads the library, finds the function, calls it with the
// values and returns its result bytes. Every failure is reported (kinds 9,
// 11, 12 through `sink`, or a notice line without one) and gives "".
std::string call_library(DllLoader& loader, PurgoMsg* sink, const std::string& name,
                         const std::vector<std::string>& values);

}  // namespace vp
