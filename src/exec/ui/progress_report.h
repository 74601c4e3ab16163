// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One progress report as the window gets it: the sink's fields and the run's
// statistics at the moment of the report, copied so that the window can be
// painted on its own thread while the engine goes on.
#include <cstdint>
#include <string>

#include "exec/run_state.h"
#include "job/purgo_msg.h"

namespace vp {

struct ProgressReport {
  std::string stage_text;
  std::string current_object;
  uint32_t operation_code = kOpIdle;
  double item_fraction = 0.0;
  uint64_t byte_count = 0;
  double overall_fraction = 0.0;
  int32_t pass_number = 0;
  int32_t pass_count = 0;
  RunStats stats;
  bool stopped = false;
};

// The 100 ms refresh rule: a report with the same operation code as the
// previous one is dropped when less than 100 ms passed since the last full
// refresh; a new operation code always refreshes.
class RefreshThrottle {
 public:
  static constexpr int64_t kIntervalMs = 100;
  bool accept(uint32_t operation_code, int64_t now_ms) {
    if (has_last_ && operation_code == last_op_ && now_ms - last_ms_ < kIntervalMs) return false;
    has_last_ = true;
    last_op_ = operation_code;
    last_ms_ = now_ms;
    return true;
  }

 private:
  bool has_last_ = false;
  uint32_t last_op_ = 0;
  int64_t last_ms_ = 0;
};

}  // namespace vp
