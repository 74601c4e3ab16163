// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small dialogs of the area editors: the add-target wizard (a single
// file, files of a folder, a whole folder, registry entries), the Add files
// and Add registry entry dialogs it leads to, and the dialog that names a
// new area. Each gives the text of a user target (what follows
// "USERTARGET "), with its arguments quoted, or nothing when cancelled.
#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/dialog_env.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vp::dialogs {

// `Taddtarget`: which kind of target to add.
class AddTargetDialog : public QDialog {
  Q_OBJECT
 public:
  enum Choice { kSingleFile = 0, kSomeFiles = 1, kFolder = 2, kRegistry = 3 };
  explicit AddTargetDialog(QWidget* parent = nullptr);
  Choice choice() const;
  const std::vector<QRadioButton*>& choices() const { return choices_; }

 private:
  std::vector<QRadioButton*> choices_;
};

// `TAddFiles`: all files and subfolders, all files, or the files matching a
// filter, of one folder (and its subfolders).
class AddFilesDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AddFilesDialog(DialogEnv env, QWidget* parent = nullptr);
  // The user target once accepted.
  const std::string& target_text() const { return text_; }
  void accept() override;

  QRadioButton* subfolder_choice() const { return subfolder_; }
  QRadioButton* all_files_choice() const { return all_files_; }
  QRadioButton* matching_choice() const { return matching_; }
  QLineEdit* filter_edit() const { return filter_; }
  QLineEdit* folder_edit() const { return folder_; }
  QCheckBox* subfolders_box() const { return subfolders_; }

 private:
  DialogEnv env_;
  QRadioButton* subfolder_ = nullptr;
  QRadioButton* all_files_ = nullptr;
  QRadioButton* matching_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QCheckBox* subfolders_ = nullptr;
  std::string text_;
};

// `TAddReg`: a whole registry key or one value of it.
class AddRegDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AddRegDialog(QWidget* parent = nullptr);
  const std::string& target_text() const { return text_; }
  void accept() override;

  QLineEdit* key_edit() const { return key_; }
  QRadioButton* key_choice() const { return whole_key_; }
  QRadioButton* value_choice() const { return one_value_; }
  QLineEdit* value_edit() const { return value_; }

 private:
  QLineEdit* key_ = nullptr;
  QRadioButton* whole_key_ = nullptr;
  QRadioButton* one_value_ = nullptr;
  QLineEdit* value_ = nullptr;
  std::string text_;
};

// `TNewArea`: the name of a new area of the user's own; an empty name is
// refused and the dialog stays open.
class NewAreaDialog : public QDialog {
  Q_OBJECT
 public:
  explicit NewAreaDialog(QWidget* parent = nullptr);
  std::string name() const;
  void accept() override;
  QLineEdit* name_edit() const { return name_; }

 private:
  QLineEdit* name_ = nullptr;
};

// The wizard: the choice, then the picker or dialog for it.
std::optional<std::string> ask_user_target(QWidget* parent, const DialogEnv& env);

// The new area's name (for new_user_area); nothing when cancelled.
std::optional<std::string> ask_area_name(QWidget* parent);

}  // namespace vp::dialogs
