// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Automation Options: what the running job does when it needs a restart and
// when it does not. OK applies to the running job only.
#include <QDialog>

#include "lang/options.h"

class QCheckBox;
class QRadioButton;

namespace vp {

// The automation options a window may change, laid over job options.
struct AutomationChoice {
  bool auto_restart = false;
  bool sl_files = false;
  bool nsl_files = false;
  bool shutdown_instead_restart = false;
  bool auto_shutdown = false;
  bool auto_close = false;

  static AutomationChoice of(const JobOptions& o);
  void apply(JobOptions& o) const;
};

class AutomationWindow : public QDialog {
  Q_OBJECT
 public:
  explicit AutomationWindow(QWidget* parent = nullptr);
  // Sets the buttons from the options; where several are on, the later
  // rows win within a group.
  void load(const AutomationChoice& choice);
  // The choice the buttons show.
  AutomationChoice choice() const;

  QRadioButton* restart_now = nullptr;
  QRadioButton* restart_later = nullptr;
  QRadioButton* no_restart = nullptr;
  QRadioButton* restart_dialog = nullptr;
  QCheckBox* shutdown_instead = nullptr;
  QRadioButton* shutdown = nullptr;
  QRadioButton* auto_close = nullptr;
  QRadioButton* nothing = nullptr;
};

}  // namespace vp
