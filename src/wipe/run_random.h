// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Random draws of one erase run: its own generator where the caller gave
// one (tests make runs repeatable that way), else the process-wide one.
#include <chrono>
#include <cstdint>

#include "wipe/erase_run.h"
#include "wipe/random.h"

namespace vp {

inline StandardGenerator& rng_of(EraseRun& run) { return run.rng ? *run.rng : standard_generator(); }

// A moment up to about five years back, for the times left on a file or
// entry before it goes, so that they do not tell when the erase ran.
inline int64_t random_past_time(EraseRun& run) {
  using namespace std::chrono;
  double u = static_cast<double>(rng_of(run).next32()) / 4294967296.0;
  int64_t now = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  return now - static_cast<int64_t>(u * 1860.0 * 86400.0);
}

}  // namespace vp
