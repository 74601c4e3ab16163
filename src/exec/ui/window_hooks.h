// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// silent with windows: where a display is reachable and the run is not a
// stealth run, the waiting window, the progress window and the dialogs take
// the console's place. Without a display, or with /V, nothing changes.
#include <memory>

#include "exec/run_hooks.h"

class QApplication;

namespace vp {

class ProgressWindow;
class ConfirmDialog;
class ErrorDialog;
class RestartDialog;
class AutomationWindow;
class WaitWindowQt;

class WindowRunHooks : public RunHooks {
 public:
  WindowRunHooks();
  ~WindowRunHooks() override;

  void load_texts(const ProcessSettings& settings) override;
  WaitWindow* wait_window() override;
  void create_windows(const ProcessSettings& settings) override;
  int run_jobs(ProcessSettings& settings, SingleInstance& instance) override;

 protected:
  RunOutcome run_controller(RunEnvironment env, const ProcessSettings& settings, const MethodName& method_name) override;

 private:
  bool open_windows();

  bool stealth_ = true;
  bool network_ = false;
  bool tried_ = false;
  SingleInstance* instance_ = nullptr;
  std::unique_ptr<QApplication> app_;
  std::unique_ptr<WaitWindowQt> wait_;
  std::unique_ptr<ProgressWindow> progress_;
  std::unique_ptr<ConfirmDialog> confirm_;
  std::unique_ptr<ErrorDialog> error_;
  std::unique_ptr<RestartDialog> restart_;
  std::unique_ptr<AutomationWindow> automation_;
};

}  // namespace vp
