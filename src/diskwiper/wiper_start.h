// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the wiper needs at start from the account that runs it: its erase
// methods and a place for its options. An account without a usable home
// (none set, a folder that is missing or that it may not write, as for
// system accounts) still wipes: the methods come from the system folder
// and the options hold for this run only, and the person is told where
// they could not be kept.
#include <optional>
#include <string>

#include "wipe/method.h"

namespace vp {
class MethodList;
class Registry;
struct SystemFolders;
}  // namespace vp

namespace vp::disk {

// The user's methods folder (made and filled from the shipped methods on
// first use, as purgo and silent do); when that folder cannot be made, the
// shipped methods themselves, and `note` says so. A method file that does
// not read, or a folder another account may change, stays an error.
std::optional<MethodError> load_wiper_methods(MethodList& list, const SystemFolders& folders, std::string& note);

// Empty when the options can be kept in `reg`; else the sentence that says
// where they cannot be kept and why.
std::string options_store_problem(Registry& reg);

}  // namespace vp::disk
