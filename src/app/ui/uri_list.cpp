// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/uri_list.h"

#include <cctype>

namespace vp::purgo {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool equal_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The path of one URI, or false when it names no local file.
bool local_path(std::string_view uri, std::string_view local_host, std::string& out) {
  constexpr std::string_view scheme = "file://";
  if (uri.size() < scheme.size() || !equal_ci(uri.substr(0, scheme.size()), scheme)) return false;
  uri.remove_prefix(scheme.size());
  const std::size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view host = uri.substr(0, slash);
  if (!host.empty() && !equal_ci(host, "localhost") && !(local_host.size() > 0 && equal_ci(host, local_host)))
    return false;
  uri.remove_prefix(slash);
  // A query or fragment has no place in a file name sent by a file manager;
  // "?" and "#" of a name arrive escaped.
  if (uri.find_first_of("?#") != std::string_view::npos) return false;
  out.clear();
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] != '%') {
      out += uri[i];
      continue;
    }
    if (i + 2 >= uri.size()) return false;
    const int hi = hex_value(uri[i + 1]), lo = hex_value(uri[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  // A NUL cannot be in a file name; it would cut the path short.
  return !out.empty() && out.find('\0') == std::string::npos;
}

}  // namespace

DroppedPaths parse_uri_list(std::string_view data, std::string_view local_host) {
  DroppedPaths r;
  std::size_t start = 0;
  while (start < data.size()) {
    std::size_t end = data.find('\n', start);
    if (end == std::string_view::npos) end = data.size();
    std::string_view line = data.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    std::string path;
    if (local_path(line, local_host, path)) r.paths.push_back(std::move(path));
    else r.refused.emplace_back(line);
  }
  return r;
}

}  // namespace vp::purgo
