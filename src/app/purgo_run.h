// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// purgo's start without windows and its command-line run.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/exit_codes.h"

namespace vp {
struct SystemFolders;
}

namespace vp::purgo {

class GuardWindowFront;
class MainWindowFront;

// The windows purgo can open; main() fills them, so that purgo's library
// and its runs without a window need no window toolkit.
struct PurgoWindows {
  std::function<std::unique_ptr<GuardWindowFront>()> privacy_guard;
  std::function<std::unique_ptr<MainWindowFront>()> main_window;
  // A question that erases, in a window with No as the default answer:
  // true for Yes; nothing when no window can be shown.
  std::function<std::optional<bool>(const std::string& text)> ask_erase;
  // An information box with OK where a window can be shown; false when
  // none can (the text then goes to standard error only).
  std::function<bool(const std::string& text)> inform;
};

class Settings;

// Writes (or removes) the file-manager entries the shell settings ask for;
// what went wrong, empty when nothing did. The paths written and removed
// are added to the lists given.
std::string write_shell_entries(Settings& settings, const SystemFolders& folders,
                                std::vector<std::string>* wrote = nullptr, std::vector<std::string>* removed = nullptr);

int purgo_main(const std::vector<std::string>& args, const PurgoWindows& windows = {});

}  // namespace vp::purgo
