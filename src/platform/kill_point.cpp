// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kill_point.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace vp {

namespace {

struct KillAt {
  std::string step;
  long count = 0;  // 0: never
  long seen = 0;
};

KillAt& kill_at() {
  static KillAt at = [] {
    KillAt k;
    const char* v = std::getenv("VP_KILL_AT");
    if (v == nullptr) return k;
    const char* colon = std::strrchr(v, ':');
    if (colon == nullptr || colon == v) return k;
    char* end = nullptr;
    const long n = std::strtol(colon + 1, &end, 10);
    if (end == colon + 1 || *end != '\0' || n <= 0) return k;
    k.step.assign(v, static_cast<size_t>(colon - v));
    k.count = n;
    return k;
  }();
  return at;
}

}  // namespace

void kill_point(const char* step) {
#ifndef VP_KILL_POINTS
  // Only the builds that carry the tests stop at a kill point: an installed
  // program never kills itself, whatever its environment says.
  (void)step;
  (void)kill_at;
  return;
#else
  KillAt& k = kill_at();
  if (k.count == 0 || k.step != step) return;
  if (++k.seen == k.count) ::kill(::getpid(), SIGKILL);
#endif
}

}  // namespace vp
