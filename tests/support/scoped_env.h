// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Environment variables set for one test and put back as they were when it
// ends: the old value again, or unset when there was none.
#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vp::test_support {

class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const char* name, const std::string& value) { set(name, value); }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  // Sets `name`; the value it had before this object first set it comes
  // back at the end.
  void set(const char* name, const std::string& value) {
    bool known = false;
    for (const auto& s : saved_) known = known || s.first == name;
    if (!known) {
      const char* old = ::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    ::setenv(name, value.c_str(), 1);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace vp::test_support
