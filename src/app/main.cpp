// purgo: the main program. Without its windows yet: the command line, the
// file-manager entries and the jobs they start.
#include "app/purgo_run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return vp::purgo::purgo_main(args);
}
