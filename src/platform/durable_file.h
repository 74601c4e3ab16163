// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small files replaced as a whole (settings, job scripts, method files,
// autostart entries): written beside the target under a fresh temporary
// name, flushed, renamed over the target, and the folder flushed so that the
// new name itself survives a crash. Anyone reading the file meanwhile, and
// anyone reading it after a crash or a full volume, sees the old content or
// the new one, never half of either.
#include <string>
#include <string_view>

namespace vp {

// Replaces (or creates) the file at `path` with `bytes`. An existing file's
// permission bits are kept; a new one gets `new_mode`. The folder is reached
// as write_place.h says: a link of another account on the way gives EPERM. Returns 0 or the
// system's error number; on an error the target is as it was and no
// temporary file is left behind.
int replace_file_durably(const std::string& path, std::string_view bytes, unsigned new_mode = 0644);

// The same inside a folder already opened (see write_place.h), for a
// writer that reached the folder itself; `name` is one component.
int replace_file_durably_in(int dir, const std::string& name, std::string_view bytes, unsigned new_mode = 0644);

// The same for a file that must be new: EEXIST when the name is taken
// (by anything, a link included), and nothing is changed then.
int create_file_durably(const std::string& path, std::string_view bytes, unsigned mode = 0600);

// The temporary names this writer uses end with this, so that a test (or a
// person) can tell a left-over one from the user's own files.
inline constexpr std::string_view durable_temp_marker = ".vp-new-";

}  // namespace vp
