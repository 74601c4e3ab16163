// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `TStdAreaEditor`: the editor of an area that declares "STANDARD" - the
// list of its targets, with Add (the add-target wizard) and Remove.
#include <QDialog>
#include <cstdint>
#include <vector>

#include "dialogs/dialog_env.h"

class QPushButton;
class QTreeWidget;

namespace vp {
class Interpreter;
}

namespace vp::dialogs {

// A one-column list without header, read-only: the target lists of the
// standard editor and of a dialog's target editor.
QTreeWidget* make_target_list(QWidget* parent);
// Lists the area's exported, not removed targets by their descriptions
// (from empty), the column as wide as the widest text + 100 pixels; returns
// the target index of each row.
std::vector<int32_t> fill_target_list(QTreeWidget* list, const Interpreter& interp, int32_t area);
// The target index of the list's current row, or -1.
int32_t current_target(const QTreeWidget* list, const std::vector<int32_t>& rows);

class StdAreaEditor : public QDialog {
  Q_OBJECT
 public:
  StdAreaEditor(Interpreter& interp, int32_t area, DialogEnv env, QWidget* parent = nullptr);

  void refresh_list();
  void add_target();
  void remove_selected();

  QTreeWidget* list() const { return list_; }
  QPushButton* add_button() const { return add_; }
  QPushButton* remove_button() const { return remove_; }
  QPushButton* ok_button() const { return ok_; }

 private:
  Interpreter& interp_;
  int32_t area_;
  DialogEnv env_;
  QTreeWidget* list_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  QPushButton* ok_ = nullptr;
  std::vector<int32_t> rows_;
};

}  // namespace vp::dialogs
