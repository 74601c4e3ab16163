// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The process-wide list of erase methods: entry 0 is the built-in zero
// method, entries 1 .. n the method files of the methods folder sorted by
// method number.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wipe/method.h"

namespace vp {

class MethodList {
 public:
  // A list holding only the default method.
  MethodList();

  // Loads every "*.met" file (extension in any case) directly in `folder`:
  // hidden names, folders and anything that is not a regular file are
  // skipped. The folder must exist. On the first file that fails to parse
  // the list keeps only the default method and the error is returned; the
  // programs end with its message (standard error when headless) and a
  // non-zero exit code.
  std::optional<MethodError> load_folder(const std::filesystem::path& folder);

  // Appends a parsed method and re-sorts; for tests and the disk wiper.
  void add(method m);

  // Entries 0 .. n.
  std::size_t size() const { return methods_.size(); }
  method& at(std::size_t i) { return methods_.at(i); }
  const method& at(std::size_t i) const { return methods_.at(i); }

  // Names list: position i (1 .. n) holds the name of entry i; position 0
  // is the default method's empty name.
  const std::vector<std::string>& names() const { return names_; }
  int32_t count() const { return static_cast<int32_t>(methods_.size()) - 1; }

  // The first method whose upper-cased file name equals `file_name`
  // upper-cased; nullptr when none was loaded, so that callers can say that
  // the default method is used instead.
  method* lookup(std::string_view file_name);
  const method* lookup(std::string_view file_name) const;

  // As lookup(), falling back to the default method (entry 0).
  method& find(std::string_view file_name);

 private:
  void sort_and_index();

  std::vector<method> methods_;
  std::vector<std::string> names_;
};

// True when `name` ends in ".met" in any letter case.
bool is_method_file_name(std::string_view name);

}  // namespace vp
