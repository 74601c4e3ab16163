// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// FIND: the first item whose name matches, searched depth first below a
// folder (or below the root of every usable drive). The walk never follows a
// link and never leaves the file system it started on. The search window
// (or a test) watches through `FindWatch`: it is told each folder before it
// is searched and can stop the search.
#include <functional>
#include <string>
#include <vector>

namespace vp::helper {

struct FindWatch {
  // Called with each folder before it is searched; true stops the search.
  std::function<bool(const std::string& folder)> searching;
};

// `name` may hold wildcards; the first entry that matches wins, folders
// included. `folder` empty: the usable drives in order. Empty when nothing
// was found or the search was stopped.
std::string find_first(const std::string& name, const std::string& folder, const FindWatch& watch);

// The same over the given start folders.
std::string find_first_in(const std::string& name, const std::vector<std::string>& starts,
                          const FindWatch& watch);

}  // namespace vp::helper
