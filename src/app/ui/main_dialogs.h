// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small windows of purgo's main window: the welcome page, the entry
// password, the question before an erase (confirmation and data
// retention), the exception list, and add by mask. Each is its own dialog
// so that a test drives it as a person does.
#include <QDialog>
#include <QString>
#include <vector>

#include "app/ui/erase_list_model.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;

namespace vp::purgo {

// "Quick Start": three ways in, and whether it shows at the next start.
class WelcomeDialog : public QDialog {
  Q_OBJECT
 public:
  enum Choice { kNone, kPrivacyGuard, kEraseDeleted, kFiles, kFolders };
  WelcomeDialog(bool show_at_start, bool guard_enabled, QWidget* parent = nullptr);
  Choice choice() const { return choice_; }
  bool show_at_start() const;
  QPushButton* guard_button() const { return guard_; }
  QPushButton* deleted_button() const { return deleted_; }
  QPushButton* specific_button() const { return specific_; }
  QCheckBox* show_box() const { return show_; }
  QPushButton* close_button() const { return close_; }

 private:
  Choice choice_ = kNone;
  QPushButton* guard_ = nullptr;
  QPushButton* deleted_ = nullptr;
  QPushButton* specific_ = nullptr;
  QCheckBox* show_ = nullptr;
  QPushButton* close_ = nullptr;
};

// The entry password: OK checks it against the stored hash (a wrong one
// is said and may be typed again); Cancel ends the start.
class PasswordDialog : public QDialog {
  Q_OBJECT
 public:
  PasswordDialog(std::string stored_hash, QWidget* parent = nullptr);
  QLineEdit* edit() const { return edit_; }
  QPushButton* ok_button() const { return ok_; }
  QLabel* error_label() const { return error_; }
  void accept() override;

 private:
  std::string stored_;
  QLineEdit* edit_ = nullptr;
  QPushButton* ok_ = nullptr;
  QLabel* error_ = nullptr;
};

// A question before an erase: its text, the button that erases (named for
// what it does) and Cancel, which is the default button and the answer of
// Escape and the close box. An optional check box below the text.
class EraseQuestion : public QDialog {
  Q_OBJECT
 public:
  EraseQuestion(const QString& title, const QString& text, const QString& erase_text, const QString& box_text,
                bool box_checked, QWidget* parent = nullptr);
  QPushButton* erase_button() const { return erase_; }
  QPushButton* cancel_button() const { return cancel_; }
  QCheckBox* box() const { return box_; }
  QLabel* text_label() const { return text_; }

 private:
  QLabel* text_ = nullptr;
  QPushButton* erase_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QCheckBox* box_ = nullptr;
};

// "The Main List Box": the paths that were not added, with the reason.
class ExceptionListDialog : public QDialog {
  Q_OBJECT
 public:
  ExceptionListDialog(const std::vector<EraseListModel::Refusal>& refused, QWidget* parent = nullptr);
  QTreeWidget* list() const { return list_; }
  QPushButton* ok_button() const { return ok_; }

 private:
  QTreeWidget* list_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// Add by mask: a folder, a mask, and whether its subfolders count.
class MaskDialog : public QDialog {
  Q_OBJECT
 public:
  MaskDialog(const QString& folder, QWidget* parent = nullptr);
  // The text for the list's add by mask ("-" before it: the folder only);
  // empty when the fields make no mask.
  std::string mask_text() const;
  QLineEdit* folder_edit() const { return folder_; }
  QLineEdit* mask_edit() const { return mask_; }
  QCheckBox* subfolders_box() const { return subfolders_; }
  QPushButton* ok_button() const { return ok_; }

 private:
  QLineEdit* folder_ = nullptr;
  QLineEdit* mask_ = nullptr;
  QCheckBox* subfolders_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace vp::purgo
