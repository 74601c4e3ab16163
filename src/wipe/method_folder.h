// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a program's method list comes from: the user's methods folder,
// created on first use and filled with the shipped methods then.
#include <optional>
#include <string>

#include "wipe/method.h"
#include "wipe/method_list.h"

namespace vp {

struct SystemFolders;

// Creates `folder` (with missing parents) when it does not exist and copies
// every shipped method file of `shipped` into it. An existing folder is left
// as the user keeps it. An empty `shipped`, or one that does not exist,
// copies nothing. Fails with METHOD_CANTOPEN naming the folder or the file
// that could not be created.
std::optional<MethodError> prepare_methods_folder(const std::string& folder, const std::string& shipped);

// Start-up of purgo and silent: the user's methods folder (the network
// agent's one with `network_agent`), prepared as above, then loaded into
// `list`. An error is the message the program ends with.
std::optional<MethodError> load_user_methods(MethodList& list, const SystemFolders& folders, bool network_agent);

}  // namespace vp
