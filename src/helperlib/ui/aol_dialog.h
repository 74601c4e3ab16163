// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The messenger dialog of both AOL families: the users on the left (checked
// = the user's traces are wiped), the options of the selected user on the
// right. It works on a copy of the users it is given; the caller writes
// them back as the settings string on OK.
#include <QDialog>
#include <string>
#include <vector>

#include "helperlib/traces/aol_targets.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace vp::helper {

class AolDialog : public QDialog {
  Q_OBJECT
 public:
  AolDialog(std::vector<AolUser> users, AolFamily family, QWidget* parent = nullptr);

  const std::vector<AolUser>& users() const { return users_; }
  QListWidget* users_list() const { return users_list_; }
  QListWidget* options_list() const { return options_; }
  QLabel* options_heading() const { return heading_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* cancel_button() const { return cancel_; }

 private:
  void show_user(int row);

  std::vector<AolUser> users_;
  QListWidget* users_list_ = nullptr;
  QListWidget* options_ = nullptr;
  QLabel* heading_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool filling_ = false;
};

// The dialog's users: each user the messenger lists (`names`, each ended by
// a zero byte), in that order, with the defaults, then with the values of
// the settings' record of the same name.
std::vector<AolUser> aol_dialog_users(const std::string& names, const std::string& settings, AolFamily family);

// AOL_SHOW and AOL55_SHOW: the new settings after OK, `settings` as given
// after Cancel; with no user, the message "No users found!" and an empty
// result. Without windows the message goes to standard error and, with
// users, `settings` comes back as given: nobody can confirm a change.
std::string show_aol_settings(const std::string& settings, AolFamily family);

}  // namespace vp::helper
