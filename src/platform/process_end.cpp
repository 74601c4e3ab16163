// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process_end.h"

#include <unistd.h>

#include <cstdio>

namespace vp {

void end_process_now(int code) {
  // _exit does not flush stdio buffers, so they are written out here.
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(code);
}

void park_thread_forever() {
  // pause returns after each handled signal; the loop puts the thread back to sleep.
  for (;;) ::pause();
}

}  // namespace vp
