// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The private world a test gives a real `silent` it starts: its own registry
// store, XDG data and config folders, runtime folder (0700, where its named
// mutexes and sockets go) and final-action record (the machine is never
// switched off), all below `dir`, set in the environment the child inherits
// and put back when `vars` goes.
#include <sys/stat.h>

#include <filesystem>

#include "scoped_env.h"

namespace vp::test_support {

inline void enter_silent_sandbox(const std::filesystem::path& dir, ScopedEnv& vars) {
  std::filesystem::create_directories(dir / "registry");
  std::filesystem::create_directories(dir / "xdg");
  std::filesystem::create_directories(dir / "run");
  ::chmod((dir / "run").c_str(), 0700);
  vars.set("VP_REGISTRY_DIR", (dir / "registry").string());
  vars.set("XDG_DATA_HOME", (dir / "xdg").string());
  vars.set("XDG_CONFIG_HOME", (dir / "xdg").string());
  vars.set("XDG_RUNTIME_DIR", (dir / "run").string());
  vars.set("VP_FINAL_ACTIONS_RECORD", (dir / "final-actions").string());
}

}  // namespace vp::test_support
