// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Define Wipe method": the name and description of a method on one tab,
// its passes on the other; every change goes into the method at once. OK
// is refused (and said) while the method is one the readers would refuse.
// The character table picks a byte by its character.
#include <QDialog>
#include <functional>
#include <string>

#include "app/method_edit.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QStringListModel;
class QTabWidget;
class QTableView;

namespace vp::purgo {

class CharTable : public QDialog {
  Q_OBJECT
 public:
  explicit CharTable(int code, QWidget* parent = nullptr);
  int code() const;
  QTableView* table() const { return table_; }

 private:
  QTableView* table_ = nullptr;
};

class MethodEditor : public QDialog {
  Q_OBJECT
 public:
  MethodEditor(EditMethod method, QWidget* parent = nullptr);

  const EditMethod& method() const { return method_; }
  bool changed() const { return changed_; }
  QTabWidget* tabs() const { return tabs_; }
  void accept() override;

  // Replaceable for tests: the character table run; -1 when cancelled.
  std::function<int(int code)> pick_char;

 private:
  void select_pass(int index);
  void show_pass();
  void store_pass();
  void set_pass_count(int n);
  void refresh_list();
  void touch() { changed_ = true; }

  EditMethod method_;
  bool changed_ = false;
  bool loading_ = false;
  int pass_ = 0;
  QTabWidget* tabs_ = nullptr;
  QLineEdit* name_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  QComboBox* security_ = nullptr;
  QComboBox* soft_ = nullptr;
  QComboBox* hard_ = nullptr;
  QComboBox* compressed_ = nullptr;
  QSpinBox* count_ = nullptr;
  QListView* passes_ = nullptr;
  QStringListModel* pass_names_ = nullptr;
  QRadioButton* byte_ = nullptr;
  QRadioButton* text_ = nullptr;
  QRadioButton* random_ = nullptr;
  QRadioButton* random_char_ = nullptr;
  QRadioButton* complement_ = nullptr;
  QSpinBox* byte_value_ = nullptr;
  QLineEdit* text_value_ = nullptr;
  QSpinBox* random_low_ = nullptr;
  QSpinBox* random_high_ = nullptr;
  QSpinBox* char_low_ = nullptr;
  QSpinBox* char_high_ = nullptr;
  QCheckBox* check_ = nullptr;
  QCheckBox* shuffle_ = nullptr;
  QSpinBox* shuffle_first_ = nullptr;
  QSpinBox* shuffle_last_ = nullptr;
};

}  // namespace vp::purgo
