// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// purgo's start without windows and its command-line run.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/exit_codes.h"

namespace vp::purgo {

class GuardWindowFront;
class MainWindowFront;

// The windows purgo can open; main() fills them, so that purgo's library
// and its runs without a window need no window toolkit.
struct PurgoWindows {
  std::function<std::unique_ptr<GuardWindowFront>()> privacy_guard;
  std::function<std::unique_ptr<MainWindowFront>()> main_window;
};

int purgo_main(const std::vector<std::string>& args, const PurgoWindows& windows = {});

}  // namespace vp::purgo
