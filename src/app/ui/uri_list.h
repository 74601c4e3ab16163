// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dropped files arrive as text/uri-list: one "file://" URI a line, each
// byte of the name that is not plain ASCII %-escaped. The names are taken
// back as the bytes the file system holds (a name need not be UTF-8), so
// that the row names the file that was dropped and no other.
#include <string>
#include <string_view>
#include <vector>

namespace vp::purgo {

struct DroppedPaths {
  std::vector<std::string> paths;    // absolute paths, as bytes
  std::vector<std::string> refused;  // URIs that name no local file (another host, another scheme, bad escapes)
};

// `local_host` is this machine's name: "file://<local_host>/..." is local
// like "file:///..." and "file://localhost/...".
DroppedPaths parse_uri_list(std::string_view data, std::string_view local_host = {});

}  // namespace vp::purgo
