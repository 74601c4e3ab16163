// SPDX-License-Identifier: GPL-3.0-or-later
// Wipes the free space of the volume holding a folder once, for the
// free-space benchmark: `free_space_once FOLDER zero|random`. Prints the
// bytes written. Not a test: it fills a real volume.
#include <cstdio>
#include <cstring>
#include <string>

#include "wipe/erase_run.h"
#include "wipe/free_space.h"
#include "wipe/method.h"

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[2], "zero") != 0 && std::strcmp(argv[2], "random") != 0)) {
    std::fprintf(stderr, "usage: %s FOLDER zero|random\n", argv[0]);
    return 2;
  }
  vp::method m = vp::method::make_default();
  if (std::strcmp(argv[2], "random") == 0 && vp::parse_method_text("RAND=$00$FF\n", "bench", m)) {
    std::fprintf(stderr, "cannot make the random method\n");
    return 2;
  }
  vp::EraseRun run;
  vp::FreeSpaceResult r = vp::wipe_free_space(run, argv[1], m);
  std::printf("%llu\n", static_cast<unsigned long long>(r.bytes_written));
  return r.erased() ? 0 : 1;
}
