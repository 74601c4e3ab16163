// SPDX-License-Identifier: GPL-3.0-or-later
// silentctl: watch and steer a running silent.
#include <csignal>
#include <string>
#include <vector>

#include "common/language_load.h"
#include "common/string_table.h"
#include "exec/control_tool.h"
#include "platform/folders.h"

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  // The user's language where it is installed; the built-in texts otherwise.
  vp::load_language_file(vp::language_file_path(vp::system_folders()), vp::string_table());
  return vp::control_tool_main(std::vector<std::string>(argv + 1, argv + argc));
}
