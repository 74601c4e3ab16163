// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's side of purgo's start: what purgo hands over once the
// store, the data folder and the methods are ready. The windows themselves
// live in app/ui; this header needs no window toolkit.
#include <string>

#include "app/command_line.h"
#include "app/settings.h"
#include "platform/folders.h"
#include "platform/registry.h"

namespace vp {
class MethodList;
}

namespace vp::purgo {

struct MainStart {
  Registry& registry;
  Settings& settings;
  const SystemFolders& folders;
  const MethodList& methods;
  // The paths (and the switches beside them) purgo was started with: they
  // land in the erase list once the window is up.
  const CommandLine& command_line;
  bool first_start = false;
};

class MainWindowFront {
 public:
  virtual ~MainWindowFront() = default;
  // Windows can be shown from here on; false with the reason when there is
  // no display to show them on.
  virtual bool open(std::string& why) = 0;
  // The rest of the start (entry password, command-line paths, welcome
  // page, the add dialog asked for) and the window until it is closed.
  // Returns purgo's exit code.
  virtual int run(MainStart& start) = 0;
  // The Erase Deleted Data window alone (the file manager's entries), with
  // what the command line ticked; purgo ends when it closes. Returns
  // purgo's exit code.
  virtual int run_erase_for_good(MainStart& start) = 0;
};

// Whether this command line is one for the main window when a display is
// there: no arguments, the menu entry's "/X" without files, or paths to
// erase (from the file manager's "/X" or typed) without "/B" and without
// other jobs.
bool wants_main_window(const std::vector<std::string>& args, const CommandLine& cl);

}  // namespace vp::purgo
