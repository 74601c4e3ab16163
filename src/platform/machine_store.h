// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the machine's hive always lives, whatever the environment says.
#include "platform/registry.h"

namespace vp {

// The machine's hive in its own folder and no current user's hive: for a
// run that root was asked for by another account (pkexec), whose choice of
// store must not pick the rights root writes.
RegistryLocation machine_store_location();

}  // namespace vp
