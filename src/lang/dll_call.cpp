// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/dll_call.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>

#include "common/install_dirs.h"
#include "lang/dll_abi.h"
#include "job/purgo_msg.h"
#include "platform/folders.h"

namespace vp {

namespace {

// The library call's own report texts; the sink shows them beside the kind's
// string-table text (E_ERRORS_9/11/12), and they go unchanged into the log.
constexpr const char* kOpLoad = "Cannot loading dll";
constexpr const char* kOpFunction = "Cannot find function.";
constexpr const char* kOpCall = "Error in dll proc";
constexpr const char* kNoticeLoad = "Error loading dll : ";
constexpr const char* kNoticeFunction = "Cannot find function : ";
constexpr const char* kNoticeCall = "Error in dll proc : ";

// The library used when a RUNDLL name has no library part, or an empty one.
constexpr const char* kHelperLibrary = "purgodll";

// ASCII letters only; every other byte, including non-ASCII bytes, passes unchanged.
std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return s;
}

// `tail` must already be lower case, since only the end of `s` is lowered.
bool ends_with_ci(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && lower(s.substr(s.size() - tail.size())) == tail;
}

// With a sink, the failure goes through report_error offering only kDecisionNone, and its answer
// is not used; without one it becomes a notice line such as "Cannot find function : Wipe".
void report(DllLoader& loader, PurgoMsg* sink, DllErrorKind kind, const char* op,
            const char* notice_head, const std::string& object, uint32_t err) {
  if (sink != nullptr) {
    report_error(sink, kind, op, kDecisionNone, object, err);
  } else {
    loader.notice(std::string(notice_head) + object);
  }
}

}  // namespace

// The function is what follows the last dot and the library is the segment before it: "a.b.Wipe"
// gives library "b"; "Wipe" and ".Wipe" both give the helper library.
DllName split_rundll_name(const std::string& name) {
  DllName out;
  auto last = name.rfind('.');
  if (last == std::string::npos) {
    out.library = kHelperLibrary;
    out.function = name;
    return out;
  }
  out.function = name.substr(last + 1);
  std::string before = name.substr(0, last);
  auto prev = before.rfind('.');
  out.library = prev == std::string::npos ? before : before.substr(prev + 1);
  if (out.library.empty()) out.library = kHelperLibrary;
  return out;
}

// Splits at the first dot instead: "Lib.My.Class" gives library "Lib" and class "My.Class"; with
// no dot the library is PurgoDLL.
XClassName split_xclass_spec(const std::string& spec) {
  XClassName out;
  auto first = spec.find('.');
  if (first == std::string::npos) {
    out.library = "PurgoDLL";
    out.class_name = spec;
  } else {
    out.library = spec.substr(0, first);
    out.class_name = spec.substr(first + 1);
  }
  return out;
}

// A trailing ".dll" in any case is dropped, then empty, ".", any "..", slashes, backslashes and
// control bytes are refused; "PurgoDLL.dll" becomes "libpurgodll.so", while ".dll" alone gives
// nothing.
std::optional<std::string> library_file_name(const std::string& library) {
  std::string base = library;
  if (ends_with_ci(base, ".dll")) base.resize(base.size() - 4);
  if (base.empty() || base == "." || base.find("..") != std::string::npos) return std::nullopt;
  for (unsigned char c : base) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return std::nullopt;
  }
  return "lib" + lower(base) + ".so";
}

// Keeps only absolute folders, in the given order as the search order, with trailing slashes
// trimmed ("/usr/lib/" becomes "/usr/lib") except for "/" itself.
DllLoader::DllLoader(std::vector<std::string> folders) {
  for (auto& f : folders) {
    if (f.empty() || f.front() != '/') continue;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    folders_.push_back(std::move(f));
  }
}

DllLoader DllLoader::standard(const std::string& library_folder) {
  // The program folder, then the private library folder of an installed
  // system, then the configured one.
  std::vector<std::string> folders = helper_library_folders(system_folders().program);
  // Duplicates are found by exact string comparison.
  if (!library_folder.empty() && std::find(folders.begin(), folders.end(), library_folder) == folders.end())
    folders.push_back(library_folder);
  return DllLoader(std::move(folders));
}

// With no notice callback set, the line goes to standard error.
void DllLoader::notice(const std::string& line) const {
  if (notice_) {
    notice_(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

// Every later call_library on this loader runs in preview mode.
void DllLoader::set_preview(PreviewCalls calls) {
  preview_ = true;
  preview_calls_ = std::move(calls);
}

namespace {
// The parameters as the library takes them: pointers into `values`, which
// must outlive the call.
std::vector<DllParam> params_of(const std::vector<std::string>& values) {
  // Empty values, and values too long for an int32 length, go as (0, null), following the
  // null-when-zero layout rule.
  std::vector<DllParam> params;
  params.reserve(values.size());
  for (const auto& v : values) {
    if (v.empty() || v.size() > static_cast<size_t>(INT32_MAX)) {
      params.push_back(DllParam{0, nullptr});
    } else {
      params.push_back(DllParam{static_cast<int32_t>(v.size()), v.data()});
    }
  }
  return params;
}

// Passes last_index as the count minus one, with a cleared result; the result bytes are copied at
// once because they stay valid only until the library's next call.
std::string call_raw(DllFunction fn, PurgoMsg* sink, const std::vector<std::string>& values) {
  const std::vector<DllParam> params = params_of(values);
  DllResult result{0, nullptr};
  fn(sink, static_cast<int32_t>(values.size()) - 1, params.empty() ? nullptr : params.data(), &result);
  if (result.length <= 0 || result.data == nullptr) return {};
  return std::string(result.data, static_cast<size_t>(result.length));
}
}  // namespace

// Undeclared (declared false) when the query export or the name is missing, when the query throws,
// or when the answer is not one of the declared forms; "CHANGES Twin" keeps "Twin", the text after
// the 8-byte prefix. The query is called without a sink.
DeclaredEffect declared_effect(const DynLib& lib, const std::string& function) {
  DeclaredEffect out;
  void* query = lib.symbol(kExportEffectQuery);
  if (query == nullptr || function.empty()) return out;
  std::string answer;
  try {
    answer = call_raw(reinterpret_cast<DllFunction>(query), nullptr, {function});
  } catch (...) {
    return out;
  }
  if (answer == "READS") {
    out.kind = ExportEffectKind::kReads;
  } else if (answer == "TELLS") {
    out.kind = ExportEffectKind::kTells;
  } else if (answer.starts_with("CHANGES ")) {
    out.twin = answer.substr(8);
  } else if (answer != "CHANGES") {
    return out;
  }
  out.declared = true;
  return out;
}

// Cached by file name, so each library is opened once per loader; the folders are tried in order,
// an open failure lets the search go on, and `why` gets the last failure's reason.
const DynLib* DllLoader::load(const std::string& file_name, std::string* why) {
  auto it = loaded_.find(file_name);
  if (it != loaded_.end()) return &it->second;
  std::string last_reason = "not found in the library folders";
  for (const auto& folder : folders_) {
    std::string path = folder == "/" ? "/" + file_name : folder + "/" + file_name;
    if (!regular_file_exists(path)) continue;
    std::string reason;
    DynLib lib = DynLib::open(path, &reason);
    if (lib.loaded()) {
      auto [pos, inserted] = loaded_.emplace(file_name, std::move(lib));
      (void)inserted;
      return &pos->second;
    }
    last_reason = reason;
  }
  if (why) *why = last_reason;
  return nullptr;
}

// The checks run in order: name safety, loading, symbol lookup, preview gating, then the call.
// Each failure is reported and returns an empty string, the same as a function that returns
// nothing.
std::string call_library(DllLoader& loader, PurgoMsg* sink, const std::string& name,
                         const std::vector<std::string>& values) {
  DllName split = split_rundll_name(name);
  // A name that would leave the library folders is reported like a library
  // that cannot be loaded; the object shown is what the script asked for.
  auto file = library_file_name(split.library);
  if (!file) {
    report(loader, sink, kDllErrorLoad, kOpLoad, kNoticeLoad, split.library, EINVAL);
    return {};
  }
  // "a..Wipe" splits into the helper library and "Wipe", which passes the check above, so the
  // whole name is checked here and shown as the object.
  if (name.find("..") != std::string::npos) {
    report(loader, sink, kDllErrorLoad, kOpLoad, kNoticeLoad, name, EINVAL);
    return {};
  }
  const DynLib* lib = loader.load(*file);
  if (lib == nullptr) {
    report(loader, sink, kDllErrorLoad, kOpLoad, kNoticeLoad, *file, ENOENT);
    return {};
  }
  // A name ending in "." has an empty function, which is reported as not found, with error 0.
  void* sym = split.function.empty() ? nullptr : lib->symbol(split.function);
  if (sym == nullptr) {
    report(loader, sink, kDllErrorFunction, kOpFunction, kNoticeFunction, split.function, 0);
    return {};
  }
  if (loader.preview()) {
    // Only what declares it reads is called; a twin must declare that of
    // itself, or the change it stands for is not made and not counted.
    const DeclaredEffect effect = declared_effect(*lib, split.function);
    const PreviewCalls& calls = loader.preview_calls();
    // A TELLS export is not called: its first parameter, or an empty string, goes to calls.told.
    if (effect.kind == ExportEffectKind::kTells) {
      if (calls.told) calls.told(values.empty() ? std::string() : values.front());
      return {};
    }
    // A changing export is replaced by its twin only when the twin itself answers READS; otherwise
    // calls.refused gets the file and function, and nothing runs. READS exports fall through and
    // are called as they are.
    if (effect.kind == ExportEffectKind::kChanges) {
      void* twin = nullptr;
      if (!effect.twin.empty() && declared_effect(*lib, effect.twin).kind == ExportEffectKind::kReads)
        twin = lib->symbol(effect.twin);
      if (twin == nullptr) {
        if (calls.refused) calls.refused(*file, split.function);
        return {};
      }
      sym = twin;
    }
  }
  DllFunction fn = reinterpret_cast<DllFunction>(sym);

  // The copies live in `values` itself: the bytes stay put for the call and
  // are released by the caller's vector, also when the call throws.
  const std::vector<DllParam> params = params_of(values);
  DllResult result{0, nullptr};
  // catch (...) takes only C++ exceptions thrown through the call; they are reported as a call
  // error with "file.function" as the object.
  try {
    fn(sink, static_cast<int32_t>(values.size()) - 1, params.empty() ? nullptr : params.data(),
       &result);
  } catch (...) {
    report(loader, sink, kDllErrorCall, kOpCall, kNoticeCall, *file + "." + split.function, 0);
    return {};
  }
  // A non-positive length or a null pointer counts as an empty result; otherwise the library-owned
  // bytes are copied out before any later call can invalidate them.
  if (result.length <= 0 || result.data == nullptr) return {};
  return std::string(result.data, static_cast<size_t>(result.length));
}

}  // namespace vp
