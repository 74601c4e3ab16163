// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a path leads to, as the system sees it: the identity (device and
// inode) of the object at the end of it and its full path with every link
// followed, and the program files this process runs from. Used to tell that
// two differently written paths name one folder (a link to "/", a bind
// mount of "/usr") before anything is done to it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vp {

struct PathIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const PathIdentity&) const = default;
};

// Identity of what the path leads to, links followed; nothing when it does
// not exist or cannot be reached.
std::optional<PathIdentity> identity_of(const std::string& path);

// The path with every link followed and "." and ".." taken away as the
// system does; nothing when some part of it does not exist.
std::optional<std::string> real_path_of(const std::string& path);

// The files mapped executable into this process: the program itself and
// the shared libraries it has loaded (from /proc/self/maps), each once.
std::vector<std::string> loaded_program_files();

// The same list out of the text of a maps file (for tests).
std::vector<std::string> program_files_from_maps(const std::string& maps_text);

}  // namespace vp
