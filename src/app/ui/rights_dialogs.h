// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialogs of the permissions page: the groups of an account, the
// rights of an account, a new group, the rights of a group, and a group's
// new name. Every check list holds the six rights in bit order; what OK
// keeps is the sum of the checked bits. A dialog opened for looking only
// (permissions off, or an account that may not change them) has OK off.
#include <QDialog>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QDialogButtonBox;
class QFormLayout;
class QLineEdit;
class QListView;
class QPushButton;
class QStandardItemModel;

namespace vp::purgo {

// A check list of items (the rights, or the groups) shown in a list view.
class CheckList {
 public:
  CheckList(QWidget* parent, const QString& accessible_name);
  void add(const QString& text, bool checked);
  std::vector<bool> checked() const;
  void set_read_only(bool read_only);
  QListView* view() const { return view_; }
  QStandardItemModel* model() const { return model_; }

 private:
  QListView* view_ = nullptr;
  QStandardItemModel* model_ = nullptr;
};

// Base of the five: rows of facts above, the list, OK and Cancel below.
class RightsDialogBase : public QDialog {
  Q_OBJECT
 public:
  QPushButton* ok_button() const { return ok_; }
  QPushButton* cancel_button() const { return cancel_; }

 protected:
  RightsDialogBase(const char* object_name, const char* caption_key, bool editable, QWidget* parent);
  void add_fact(const char* label_key, const QString& value);
  void add_list(const char* label_key, CheckList& list);
  void finish();
  QFormLayout* form_ = nullptr;
  bool editable_ = true;

 private:
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QDialogButtonBox* box_ = nullptr;
};

// The six rights checked as `rights` holds them.
class RightsList : public CheckList {
 public:
  RightsList(QWidget* parent, uint32_t rights);
  uint32_t rights() const;
};

// "Configure User Groups": every group by its name, checked where the
// account is a member.
class UserGroupsDialog : public RightsDialogBase {
  Q_OBJECT
 public:
  UserGroupsDialog(const QString& account, const QString& type,
                   const std::vector<std::pair<std::string, std::string>>& groups,  // id, name
                   const std::vector<std::string>& member_of, bool editable, QWidget* parent = nullptr);
  std::vector<std::string> checked_groups() const;
  CheckList& list() { return list_; }

 private:
  std::vector<std::string> ids_;
  CheckList list_;
};

// "Configure User Permissions": the account's own rights.
class UserPermissionsDialog : public RightsDialogBase {
  Q_OBJECT
 public:
  UserPermissionsDialog(const QString& account, const QString& type, const QString& groups, uint32_t rights,
                        bool editable, QWidget* parent = nullptr);
  uint32_t rights() const { return list_.rights(); }
  RightsList& list() { return list_; }

 private:
  RightsList list_;
};

// "Configure Group": a new group's name and rights. OK needs a name.
class GroupDialog : public RightsDialogBase {
  Q_OBJECT
 public:
  GroupDialog(const QString& name, uint32_t rights, QWidget* parent = nullptr);
  std::string name() const;
  uint32_t rights() const { return list_.rights(); }
  QLineEdit* name_edit() const { return name_; }
  RightsList& list() { return list_; }

 private:
  QLineEdit* name_ = nullptr;
  RightsList list_;
};

// "Configure Group Permissions": a group's rights.
class GroupPermissionsDialog : public RightsDialogBase {
  Q_OBJECT
 public:
  GroupPermissionsDialog(const QString& group, uint32_t rights, bool editable, QWidget* parent = nullptr);
  uint32_t rights() const { return list_.rights(); }
  RightsList& list() { return list_; }

 private:
  RightsList list_;
};

// A group's new name. OK needs a name.
class GroupNameDialog : public RightsDialogBase {
  Q_OBJECT
 public:
  GroupNameDialog(const QString& preset, QWidget* parent = nullptr);
  std::string name() const;
  QLineEdit* name_edit() const { return name_; }

 private:
  QLineEdit* name_ = nullptr;
};

// The longest group name the page stores: a name is shown in lists and
// dialogs, never a document.
inline constexpr int kGroupNameMax = 100;

}  // namespace vp::purgo
