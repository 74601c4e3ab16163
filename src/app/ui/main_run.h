// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's start in Qt: the application object made only when the
// window is asked for and a display can be reached, then the start sequence
// (entry password, command-line paths, welcome page, the add dialog asked
// for) and the window until it is closed.
#include <memory>

#include "app/main_front.h"

class QApplication;

namespace vp::purgo {

class QtMainFront : public MainWindowFront {
 public:
  QtMainFront();
  ~QtMainFront() override;

  bool open(std::string& why) override;
  int run(MainStart& start) override;
  int run_erase_for_good(MainStart& start) override;

 private:
  std::unique_ptr<QApplication> app_;
};

}  // namespace vp::purgo
