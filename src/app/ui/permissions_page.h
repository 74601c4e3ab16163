// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The permissions page of the options dialog (TFRightframe). An
// administrator switches the permissions on and off and, as root, sets the
// rights of the accounts and of the permission groups; any other account
// sees its own groups and rights, read only.
//
// Who counts as administrator here: the process runs as root, or the
// account administers the machine (root's groups sudo, wheel, admin) and
// pkexec is there to become root with. Only root writes the store, so the
// switch of such an account runs "pkexec /usr/bin/purgo --permissions=..."
// and polkit asks for the administrator's password; users and groups are
// changed by root alone (purgo started as root), and the others see them.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/permissions_switch.h"
#include "platform/accounts.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTabWidget;
class QTreeView;

namespace vp::purgo {

class Rights;

class PermissionsPage : public QWidget {
  Q_OBJECT
 public:
  // What the page needs to know of this process and the machine; tests
  // give their own.
  struct Facts {
    std::string account;        // the account this process runs as
    bool root = false;          // it runs as root: it writes the store
    bool can_switch = false;    // root, or an administrator with pkexec
    std::function<std::vector<LoginAccount>()> accounts = login_accounts;
    // The switch for an account that is not root (pkexec).
    std::function<ElevatedSwitch(bool on)> elevate;
    std::function<uint64_t()> draw;  // a random number for new group ids
    static Facts of_this_process();
  };

  PermissionsPage(Rights& rights, Facts facts, QWidget* parent = nullptr);

  // Reads the store again and shows what it holds.
  void refresh();

  QCheckBox* enable_box() const { return enable_; }
  QTabWidget* tabs() const { return tabs_; }
  QTreeView* users_view() const { return users_view_; }
  QTreeView* groups_view() const { return groups_view_; }
  QLabel* comment() const { return comment_; }
  QLabel* have_permissions() const { return have_; }
  QStandardItemModel* users_model() const { return users_; }
  QStandardItemModel* groups_model() const { return groups_; }

  // The actions behind the buttons, on the current entry of their list.
  void configure_user_groups();
  void configure_user_permissions();
  void add_group();
  void remove_group();
  void rename_group();
  void configure_group_permissions();

 private:
  void switch_permissions(bool on);
  void fill_users();
  void fill_groups();
  void fill_own_view();
  // The machine's accounts, read once for the page's life.
  const std::vector<LoginAccount>& accounts();
  bool register_accounts();
  bool editable() const;
  QString rights_names(uint32_t rights) const;
  QString group_names(const std::string& account) const;
  void say_store_failed();
  std::string current_account() const;
  std::string current_group() const;

  Rights& rights_;
  Facts facts_;
  bool on_ = false;
  std::optional<std::vector<LoginAccount>> accounts_;
  QCheckBox* enable_ = nullptr;
  QLabel* comment_ = nullptr;
  QLabel* root_note_ = nullptr;
  QLabel* have_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QTreeView* users_view_ = nullptr;
  QTreeView* groups_view_ = nullptr;
  QTreeView* own_view_ = nullptr;
  QWidget* filler_ = nullptr;
  QStandardItemModel* users_ = nullptr;
  QStandardItemModel* groups_ = nullptr;
  std::vector<QPushButton*> edit_buttons_;
};

}  // namespace vp::purgo
