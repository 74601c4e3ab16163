// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Privacy Guard's windows in Qt: the application object made only when
// the window is asked for and a display can be reached, the wizard over
// the catalog, and the programs' own message box.
#include <memory>

#include "app/guard_window.h"

class QApplication;

namespace vp {
class DllLoader;
}

namespace vp::purgo {

// purgo's application object: true when the process has a window
// application already (a test's) or one could be made on a reachable
// display (then kept in `app`); false with the reason in `why`.
bool open_purgo_application(std::unique_ptr<QApplication>& app, std::string& why);

class QtGuardFront : public GuardWindowFront {
 public:
  QtGuardFront();
  ~QtGuardFront() override;

  bool open(std::string& why) override;
  void message(const std::string& text, GuardMessageKind kind) override;
  bool run_wizard(guard::Package& package, GuardWindowChoices& choices) override;

 private:
  // Made here when the process has none (a test brings its own).
  std::unique_ptr<QApplication> app_;
  // Binds the library-made components of the areas' options dialogs.
  std::unique_ptr<DllLoader> loader_;
};

}  // namespace vp::purgo
