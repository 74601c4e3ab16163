// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Names of the temporary files and folders that free-space wiping leaves on a
// volume while it runs. Every such name carries a check value, so that a
// cleanup after a crash can tell our own leftovers from a user's files that
// merely look alike; nothing that fails the check is ever deleted.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vp {

// Draws a uniform integer in [0, bound). The wipe engine passes the process's
// standard generator; tests pass a fixed sequence.
using RandomBelow = std::function<uint32_t(uint32_t bound)>;

// Upper bound of the random part: six hex digits, never FFFFFF itself.
inline constexpr uint32_t kTempNameRandomBound = 16777215;

// "<check><six hex digits>.<extension>": the check is the sum of the bytes of
// everything after it, modulo 256, as two upper-case hex digits.
std::string make_temp_name(std::string_view extension, const RandomBelow& draw);

// True for a name made by make_temp_name (any extension).
bool is_temp_name(std::string_view name);

// True when `name` ends in "." + mask and passes the check: the test the
// cleanups apply before deleting a file in a recorded place.
bool is_own_temp_file(std::string_view name, std::string_view mask);

// Folders that free-space wiping creates hold their own tree of fill files
// and are named "Erase" + three hex digits + ".tmp". Only a folder whose last
// component has this form is ever removed by a cleanup.
bool is_fill_folder_name(std::string_view last_component);

// Makes a fresh fill-folder name ("Erase" + three upper-case hex digits + ".tmp").
std::string make_fill_folder_name(const RandomBelow& draw);

}  // namespace vp
