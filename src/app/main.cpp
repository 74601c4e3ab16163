// purgo: the main program. Its main window is not built yet: the command
// line, the file-manager entries and the jobs they start, and the Privacy
// Guard window ("--privacy-guard"), whose window toolkit starts only then.
#include <memory>

#include "app/purgo_run.h"
#include "app/ui/guard_front.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  vp::purgo::PurgoWindows windows;
  windows.privacy_guard = [] { return std::make_unique<vp::purgo::QtGuardFront>(); };
  return vp::purgo::purgo_main(args, windows);
}
