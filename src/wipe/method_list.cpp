// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/method_list.h"

#include <algorithm>
#include <system_error>

#include "platform/code_file.h"
#include "wipe/wipe_texts.h"

namespace vp {

namespace {

std::string upper_ascii(std::string_view s) {
  std::string r(s);
  for (char& c : r) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return r;
}

}  // namespace

bool is_method_file_name(std::string_view name) {
  // The shipped files include upper-case names (NAVSOMF.MET); a
  // case-sensitive match would silently leave them out.
  return name.size() > 4 && upper_ascii(name.substr(name.size() - 4)) == ".MET";
}

MethodList::MethodList() {
  methods_.push_back(method::make_default());
  names_.emplace_back();
}

std::optional<MethodError> MethodList::load_folder(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  methods_.resize(1);
  names_.assign(1, std::string());
  std::vector<fs::path> files;
  // A method decides what a pass writes: one that another account could
  // have put there is not read, nor anything in its folder.
  if (auto bad = untrusted_folder(folder.string()))
    return MethodError{"WIPE_UNTRUSTEDCODE", bad->path, untrusted_code_text(*bad), false};
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return MethodError{"METHOD_CANTOPEN", folder.string(), {}, false};
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.' || !is_method_file_name(name)) continue;
    std::error_code sec;
    // symlink_status: a link is not one of our method files, and following
    // it would read a file from anywhere.
    if (!fs::is_regular_file(it->symlink_status(sec))) continue;
    files.push_back(it->path());
  }
  if (ec) return MethodError{"METHOD_CANTOPEN", folder.string(), {}, false};
  // A fixed reading order keeps equal method numbers in one order from run to run.
  std::sort(files.begin(), files.end());

  std::vector<method> loaded;
  for (const auto& p : files) {
    if (auto bad = untrusted_code_file(p.string()))
      return MethodError{"WIPE_UNTRUSTEDCODE", bad->path, untrusted_code_text(*bad), false};
    method m;
    if (auto e = read_method_file(p, m)) return e;
    m.filename = p.filename().string();
    loaded.push_back(std::move(m));
  }
  for (auto& m : loaded) methods_.push_back(std::move(m));
  sort_and_index();
  return std::nullopt;
}

void MethodList::add(method m) {
  methods_.push_back(std::move(m));
  sort_and_index();
}

void MethodList::sort_and_index() {
  std::stable_sort(methods_.begin() + 1, methods_.end(),
                   [](const method& a, const method& b) { return a.number < b.number; });
  names_.assign(1, std::string());
  for (std::size_t i = 0; i < methods_.size(); ++i) {
    methods_[i].index = static_cast<int32_t>(i);
    if (i > 0) names_.push_back(methods_[i].name);
  }
}

const method* MethodList::lookup(std::string_view file_name) const {
  const std::string wanted = upper_ascii(file_name);
  for (std::size_t i = 1; i < methods_.size(); ++i) {
    if (upper_ascii(methods_[i].filename) == wanted) return &methods_[i];
  }
  return nullptr;
}

method* MethodList::lookup(std::string_view file_name) {
  return const_cast<method*>(static_cast<const MethodList*>(this)->lookup(file_name));
}

method& MethodList::find(std::string_view file_name) {
  method* m = lookup(file_name);
  return m ? *m : methods_[0];
}

}  // namespace vp
