// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The waiting window: another wiping process runs, this one starts when it
// ends, unless the user cancels.
#include <QDialog>

#include "exec/instance.h"

class QPushButton;

namespace vp {

class WaitWindowQt : public QDialog, public WaitWindow {
  Q_OBJECT
 public:
  explicit WaitWindowQt(bool network, QWidget* parent = nullptr);
  void show() override;
  bool keep_waiting() override;
  void destroy() override;
  QPushButton* cancel_button() const { return cancel_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void cancel();
  QPushButton* cancel_ = nullptr;
  bool network_ = false;
  bool keep_waiting_ = true;
};

}  // namespace vp
