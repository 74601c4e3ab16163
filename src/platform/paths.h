// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one place that knows how paths are spelled on this system: what
// separates components, what makes a path absolute, how to join and split.
// Everything above the platform layer asks here instead of looking for
// drive letters or backslashes itself.
#include <optional>
#include <string>
#include <string_view>

namespace vp::paths {

// Characters that separate path components on this system.
inline constexpr std::string_view kSeparators = "/";
inline constexpr char kSeparator = '/';
// Used only inside Windows file formats (INFO2 records, cookie files); never
// a separator of a real path here, where it is an ordinary name byte.
inline constexpr char kWindowsFormatSeparator = '\\';

bool is_separator(char c);

// A path is absolute when it starts at the root. Relative paths are never
// resolved against the current folder by the engine.
bool is_absolute(std::string_view path);

// base + one separator + name. An empty base gives name, an empty name gives
// base; surplus separators at the seam are dropped ("a/" + "/b" -> "a/b").
std::string join(std::string_view base, std::string_view name);

// The folder holding the last component: "/a/b" -> "/a", "/a" -> "/",
// "/" -> "/", "a" -> "", "a/b/" -> "a". Trailing separators are ignored.
std::string parent(std::string_view path);

// The last component, trailing separators ignored: "/a/b/" -> "b", "/" -> "".
std::string last_component(std::string_view path);

// Exactly one trailing separator (an empty path stays empty).
std::string with_trailing_separator(std::string_view path);
// No trailing separator, except for the root itself.
std::string without_trailing_separator(std::string_view path);

// True when any component is "..": such a path can step out of the folder
// it seems to name.
bool has_parent_reference(std::string_view path);

// The path as its text reads: "." components dropped, each ".." takes away
// the component before it, runs of separators become one, trailing
// separators go (the root stays "/"). "/srv/x/lnk/.." is "/srv/x" whatever
// "lnk" is; the system would go to the parent of the link's destination.
// Nothing when a ".." climbs above the start (above "/" for an absolute path).
std::optional<std::string> resolve_dots(std::string_view path);

// True when the system can take the path as it is: a zero byte would end it
// early, and the shorter path names another file.
bool is_passable(std::string_view path);

}  // namespace vp::paths
