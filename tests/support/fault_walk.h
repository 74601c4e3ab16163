// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The walk over the fault seam: the 1st, 2nd, ... call through the sys_calls
// table fails in turn, until a run passes without meeting the fault. At
// each step the test checks that the program told the truth and lost
// nothing; the walk keeps a table per kind of call: how many points were
// walked, and whether every one of them was answered honestly.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "platform/sys_calls.h"

namespace vp::test_support {

struct WalkCell {
  uint64_t points = 0;
  bool honest = true;
};

struct WalkTable {
  std::string program;
  std::map<std::string, WalkCell> by_call;  // kind of call -> its points
  uint64_t runs = 0;                       // runs that met the fault
  bool ended = false;                      // a run passed the last point

  // One line per kind of call, for the report of the walk.
  void print() const {
    for (const auto& [call, cell] : by_call)
      std::printf("fault walk | %-28s | %-12s | points %4llu | honest %s\n", program.c_str(), call.c_str(),
                  static_cast<unsigned long long>(cell.points), cell.honest ? "yes" : "NO");
    std::printf("fault walk | %-28s | %-12s | points %4llu | ended %s\n", program.c_str(), "(all)",
                static_cast<unsigned long long>(runs), ended ? "yes" : "NO");
  }
};

// What one step saw: whether the fault struck, on which call.
struct WalkStep {
  uint64_t n = 0;
  bool struck = false;
  std::string call;
  std::string path;
};

// Walks from the first call on. `run` makes one run of the program with the
// fault already set (it prepares its data first, with the fault cleared,
// by calling `arm()` once the data is ready) and answers whether what the
// run reported and left behind was honest; the step tells it what the
// fault met. The walk stops at the first run the fault does not reach, or
// at `limit`.
inline WalkTable walk_fault_seam(const std::string& program, sys::FaultMode mode, uint64_t limit,
                                 const std::function<bool(const std::function<void()>& arm, WalkStep& step)>& run,
                                 int error = EIO) {
  WalkTable table;
  table.program = program + (mode == sys::FaultMode::kOnce ? "" : " (persistent)");
  for (uint64_t n = 1; n <= limit; ++n) {
    WalkStep step;
    step.n = n;
    auto arm = [&] { sys::fail_call(n, error, mode); };
    bool honest = false;
    {
      SCOPED_TRACE(program + " N=" + std::to_string(n));
      honest = run(arm, step);
    }
    if (!step.struck) {
      table.ended = true;
      sys::clear_fault();
      break;
    }
    ++table.runs;
    WalkCell& cell = table.by_call[step.call];
    ++cell.points;
    if (!honest) {
      cell.honest = false;
      ADD_FAILURE() << program << ": not honest when call " << n << " (" << step.call << " of " << step.path
                    << ") failed";
    }
  }
  EXPECT_TRUE(table.ended) << program << ": the walk did not end within " << limit << " calls";
  return table;
}

// For use inside a run: ends the fault and notes what it met.
inline void end_fault(WalkStep& step) {
  step.struck = sys::fault_struck();
  step.call = sys::struck_call();
  step.path = sys::struck_path();
  sys::clear_fault();
}

}  // namespace vp::test_support
