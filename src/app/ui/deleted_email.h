// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The deleted e-mail wizard: page one chooses the mail program (those
// people use here) and says what will happen to its deleted messages; page
// two asks whether Erase Deleted Data follows, for the copies in free space.
// The window only chooses; its owner writes the job and hands it to silent.
#include <QDialog>
#include <string>
#include <vector>

#include "app/mail_stores.h"

class QCheckBox;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QStringListModel;
class QTextBrowser;

namespace vp::purgo {

class DeletedEmailWizard : public QDialog {
  Q_OBJECT
 public:
  // `stores`: the mail programs' stores found for this account, offered in
  // this order; none leaves only Erase Deleted Data to follow.
  explicit DeletedEmailWizard(std::vector<MailStore> stores, QWidget* parent = nullptr);

  QListView* client_view() const { return clients_; }
  QTextBrowser* instructions() const { return instructions_; }
  QCheckBox* trash_box() const { return trash_; }
  QCheckBox* good_box() const { return good_; }
  QLabel* profiles_label() const { return profiles_; }
  QPushButton* back_button() const { return back_; }
  QPushButton* next_button() const { return next_; }
  QPushButton* cancel_button() const { return cancel_; }
  int page() const;

  // Finished with a store to be cleaned (one was found); `chosen` is the
  // one picked on the first page.
  bool compact_mail() const { return !stores_.empty(); }
  MailStore chosen() const;
  bool empty_trash() const;
  bool run_erase_for_good() const;

 private:
  void go(int page);
  void next_or_finish();
  void show_client(int row);

  std::vector<MailStore> stores_;
  QStackedWidget* pages_ = nullptr;
  QStringListModel* client_model_ = nullptr;
  QListView* clients_ = nullptr;
  QTextBrowser* instructions_ = nullptr;
  QCheckBox* trash_ = nullptr;
  QLabel* profiles_ = nullptr;
  QLabel* final_text_ = nullptr;
  QCheckBox* good_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace vp::purgo
