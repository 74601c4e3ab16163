// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/deleted_email.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/purgo_texts.h"
#include "app/ui/good_texts.h"
#include "common/texts.h"
#include "ui/look.h"
#include "ui/text_fit.h"

namespace vp::purgo {

namespace {

// Looks up a deleted e-mail text by key and turns its bytes into a QString for the widgets.
QString dt(std::string_view key) { return ui::from_bytes(deleted_email_text(key)); }

// The two text keys each mail program needs: its name as listed on page one and named on page two,
// and its instructions.
struct ClientKeys {
  const char* name;
  const char* instructions;
};

// Thunderbird's keys also answer for any value the switch does not list, so every store gets a
// name and instructions.
ClientKeys keys_of(MailClient c) {
  switch (c) {
    case MailClient::evolution: return {"DeletedEmail_Evolution", "Evolution_Text"};
    case MailClient::kmail: return {"DeletedEmail_KMail", "KMail_Text"};
    case MailClient::claws: return {"DeletedEmail_Claws", "Claws_Text"};
    case MailClient::thunderbird: break;
  }
  return {"DeletedEmail_Thunderbird", "Thunderbird_Text"};
}

}  // namespace

// Builds both pages in one stacked widget: page 0 holds the program list, its instructions, the
// store's folder and the Trash box; page 1 holds the closing text and the Erase Deleted Data box.
// It ends on page 0 with the first program shown.
DeletedEmailWizard::DeletedEmailWizard(std::vector<MailStore> stores, QWidget* parent)
    : QDialog(parent), stores_(std::move(stores)) {
  setObjectName(QStringLiteral("TFDeletedEmail"));
  setWindowTitle(ui::from_bytes(fill(deleted_email_text("DeletedEmail_Caption"), {kProductTitle})));
  auto* layout = new QVBoxLayout(this);
  pages_ = new QStackedWidget(this);
  layout->addWidget(pages_, 1);

  auto* first = new QWidget(pages_);
  auto* one = new QVBoxLayout(first);
  one->setContentsMargins(0, 0, 0, 0);
  auto* client_label = new QLabel(dt("DeletedEmail_Client"), first);
  one->addWidget(client_label);
  // The mail programs whose local mail this account has.
  QStringList names;
  // The list rows follow stores_ in order, so row i is stores_[i]; chosen() and show_client() rely
  // on this.
  for (const MailStore& m : stores_) names << dt(keys_of(m.client).name);
  client_model_ = new QStringListModel(names, this);
  clients_ = new QListView(first);
  clients_->setObjectName(QStringLiteral("Clients"));
  clients_->setModel(client_model_);
  clients_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // With no stores, index(0) is invalid and no row is current. The row-changed signal is not
  // connected yet, so the first show_client call below is made by hand.
  clients_->setCurrentIndex(client_model_->index(0));
  // One row is the font height plus 6 pixels, and the list is capped at three rows plus its frame:
  // a 14-pixel font gives 20 × 3 = 60 pixels plus twice the frame width.
  const int line = clients_->fontMetrics().height() + 6;
  clients_->setMaximumHeight(line * 3 + 2 * clients_->frameWidth());
  client_label->setBuddy(clients_);
  one->addWidget(clients_);
  instructions_ = new QTextBrowser(first);
  instructions_->setObjectName(QStringLiteral("Instructions"));
  instructions_->setAccessibleName(dt("DeletedEmail_Instructions"));
  // At least about 60 average characters wide and eight list rows tall, so instructions read
  // without much scrolling.
  instructions_->setMinimumSize(instructions_->fontMetrics().averageCharWidth() * 60, line * 8);
  one->addWidget(instructions_, 1);
  profiles_ = new QLabel(first);
  profiles_->setWordWrap(true);
  // Selectable so the store's folder path can be copied out.
  profiles_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  one->addWidget(profiles_);
  // Messages in the Trash are ones a person may still take back: emptying
  // it is asked for, never assumed.
  trash_ = new QCheckBox(dt("DeletedEmail_Trash"), first);
  trash_->setChecked(false);
  // With no store there is nothing to compact, and empty_trash() also answers false then.
  trash_->setEnabled(!stores_.empty());
  one->addWidget(trash_);
  pages_->addWidget(first);

  auto* second = new QWidget(pages_);
  auto* two = new QVBoxLayout(second);
  two->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(dt("DeletedEmail_FinalStep"), second);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  two->addWidget(title);
  final_text_ = new QLabel(second);
  final_text_->setWordWrap(true);
  two->addWidget(final_text_);
  good_ = new QCheckBox(dt("DeletedEmail_RunGood"), second);
  // Erase Deleted Data starts ticked; the trash box above starts clear.
  good_->setChecked(true);
  two->addWidget(good_);
  two->addStretch(1);
  pages_->addWidget(second);

  auto* buttons = new QHBoxLayout;
  back_ = ui::make_button(dt("DeletedEmail_Back"), this);
  // Next also acts as Finish on page 1, because go() relabels it. Its minimum width is Finish's
  // text plus the padding its size hint adds around "Next": a hint of 90 with a 40-pixel "Next"
  // and a 60-pixel "Finish" gives max(90, 60 + 50) = 110.
  next_ = ui::make_button(dt("DeletedEmail_Next"), this);
  cancel_ = ui::make_button(dt("DeletedEmail_Cancel"), this);
  // The longer of Next and Finish fits the button on both pages.
  next_->setMinimumWidth(std::max(next_->sizeHint().width(),
                                  next_->fontMetrics().horizontalAdvance(ui::without_mnemonic(dt("DeletedEmail_Finish"))) +
                                      next_->sizeHint().width() -
                                      next_->fontMetrics().horizontalAdvance(ui::without_mnemonic(next_->text()))));
  buttons->addStretch(1);
  buttons->addWidget(back_);
  buttons->addWidget(next_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  // Each change of the current row refills the instructions, the folder and the closing text.
  connect(clients_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& now) { show_client(now.row()); });
  // With no stores, -1 takes the no-profile branch, which fills page 0 and page 1 alike.
  show_client(stores_.empty() ? -1 : 0);
  connect(back_, &QPushButton::clicked, this, [this] { go(0); });
  connect(next_, &QPushButton::clicked, this, &DeletedEmailWizard::next_or_finish);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Sets Back, the Next label and the default button for page 0.
  go(0);
  clients_->setFocus();
}

// 0 while choosing the program, 1 on the closing page.
int DeletedEmailWizard::page() const { return pages_->currentIndex(); }

// The store behind the current list row, or a default MailStore when no row is current (no stores
// were found).
MailStore DeletedEmailWizard::chosen() const {
  const int row = clients_->currentIndex().row();
  return row >= 0 && row < static_cast<int>(stores_.size()) ? stores_[static_cast<size_t>(row)] : MailStore{};
}

// Fills all three texts from the row's mail program. A row out of range shows the no-profile texts
// instead, and hides the folder label.
void DeletedEmailWizard::show_client(int row) {
  if (row < 0 || row >= static_cast<int>(stores_.size())) {
    instructions_->setPlainText(dt("DeletedEmail_NoProfile"));
    // The box above already says it.
    profiles_->setText(dt("DeletedEmail_NoProfile"));
    profiles_->hide();
    final_text_->setText(dt("DeletedEmail_FinalNone"));
    return;
  }
  const MailStore& m = stores_[static_cast<size_t>(row)];
  profiles_->show();
  const ClientKeys k = keys_of(m.client);
  instructions_->setPlainText(ui::from_bytes(fill(deleted_email_text(k.instructions), {kProductTitle})));
  // Thunderbird gets the profiles wording and every other program the store wording; both are
  // filled with the store's root folder.
  profiles_->setText(ui::from_bytes(fill(
      deleted_email_text(m.client == MailClient::thunderbird ? "DeletedEmail_Profiles" : "DeletedEmail_Store"),
      {m.root})));
  // The closing page names the chosen program by its listed name.
  final_text_->setText(ui::from_bytes(fill(deleted_email_text("DeletedEmail_FinalText"), {deleted_email_text(k.name)})));
}

// True only with a store to compact and the Trash box ticked.
bool DeletedEmailWizard::empty_trash() const { return compact_mail() && trash_->isChecked(); }

bool DeletedEmailWizard::run_erase_for_good() const { return good_->isChecked(); }

// Shows the page and resets Back, the Next/Finish label and the default button. Back is only
// enabled on page 1.
void DeletedEmailWizard::go(int page) {
  pages_->setCurrentIndex(page);
  back_->setEnabled(page == 1);
  next_->setText(dt(page == 0 ? "DeletedEmail_Next" : "DeletedEmail_Finish"));
  // Enter moves on through the first page; on the last one, where Finish
  // erases, it cancels.
  for (QPushButton* b : {back_, next_, cancel_}) b->setAutoDefault(false);
  (page == 0 ? next_ : cancel_)->setDefault(true);
  (page == 0 ? next_ : cancel_)->setAutoDefault(true);
  // Focus goes to the Erase Deleted Data box instead of to Finish.
  if (page == 1) good_->setFocus();
}

// Next on page 0 moves to page 1. Finish on page 1 accepts, and the owner then reads chosen(),
// empty_trash() and run_erase_for_good().
void DeletedEmailWizard::next_or_finish() {
  if (page() == 0) {
    go(1);
    return;
  }
  accept();
}

}  // namespace vp::purgo
