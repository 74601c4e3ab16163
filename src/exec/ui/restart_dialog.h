// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The question about items that could not be erased now: erase them after a
// restart now, at the next start, or leave them.
#include <QDialog>
#include <functional>
#include <vector>

#include "exec/run_front_end.h"

class QListWidget;
class QPushButton;

namespace vp {

class RestartDialog : public QDialog {
  Q_OBJECT
 public:
  explicit RestartDialog(QWidget* parent = nullptr);
  void fill(const std::vector<RestartItem>& items);
  RestartAnswer ask(const std::vector<RestartItem>& items);
  RestartAnswer answer() const { return answer_; }

  // The warning after "Ignore and continue": true when the user confirms
  // leaving the items (Yes). Replaced by tests.
  std::function<bool()> confirm_ignore;

  QPushButton* now_button() const { return now_; }
  QPushButton* later_button() const { return later_; }
  QPushButton* ignore_button() const { return ignore_; }
  QListWidget* list() const { return list_; }

  void reject() override;

 private:
  QListWidget* list_ = nullptr;
  QPushButton* now_ = nullptr;
  QPushButton* later_ = nullptr;
  QPushButton* ignore_ = nullptr;
  RestartAnswer answer_ = RestartAnswer::ignore;
};

}  // namespace vp
