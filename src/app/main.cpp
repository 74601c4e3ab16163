// SPDX-License-Identifier: GPL-3.0-or-later
// purgo: the main program. Its main window (no arguments, the desktop menu
// entry, or paths to erase when a display is there), the command line, the
// file-manager entries and the jobs they start, and the Privacy Guard window
// ("--privacy-guard"); the window toolkit starts only for a window.
#include <memory>

#include "app/purgo_run.h"
#include "app/ui/erase_question.h"
#include "app/ui/guard_front.h"
#include "app/ui/main_run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  vp::purgo::PurgoWindows windows;
  windows.privacy_guard = [] { return std::make_unique<vp::purgo::QtGuardFront>(); };
  windows.main_window = [] { return std::make_unique<vp::purgo::QtMainFront>(); };
  windows.ask_erase = vp::purgo::ask_erase_in_window;
  windows.inform = vp::purgo::inform_in_window;
  return vp::purgo::purgo_main(args, windows);
}
