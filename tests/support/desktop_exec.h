// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Exec= value of a desktop entry read back the way a session manager
// reads it: the string-value escapes first, then the quoting, then "%%".
#include <string>
#include <vector>

namespace vp::test_support {

inline std::vector<std::string> desktop_exec_arguments(const std::string& value) {
  std::string unescaped;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char n = value[++i];
      unescaped += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
    } else {
      unescaped += value[i];
    }
  }
  std::vector<std::string> args;
  std::string cur;
  bool in = false, quoted = false;
  for (size_t i = 0; i < unescaped.size(); ++i) {
    const char c = unescaped[i];
    if (quoted) {
      if (c == '\\' && i + 1 < unescaped.size()) cur += unescaped[++i];
      else if (c == '"') quoted = false;
      else cur += c;
    } else if (c == ' ') {
      if (in) args.push_back(cur);
      cur.clear();
      in = false;
    } else {
      in = true;
      if (c == '"') quoted = true;
      else cur += c;
    }
  }
  if (in) args.push_back(cur);
  for (std::string& a : args) {
    std::string out;
    for (size_t i = 0; i < a.size(); ++i) {
      out += a[i];
      if (a[i] == '%' && i + 1 < a.size() && a[i + 1] == '%') ++i;
    }
    a = out;
  }
  return args;
}

}  // namespace vp::test_support
