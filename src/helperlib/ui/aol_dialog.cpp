// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/ui/aol_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "helperlib/helper_texts.h"
#include "helperlib/registry_queries.h"
#include "helperlib/ui/gui_host.h"
#include "helperlib/ui/ok_cancel_row.h"
#include "helperlib/ui/library_windows.h"
#include "ui/text_fit.h"

namespace vp::helper {

namespace {

QString text_of(const char* key) { return ui::from_bytes(helper_text(key)); }

// The text key is the family's prefix plus the 1-based option number, so option 3 uses
// DLL_AOL_OPT3.
QString option_text(AolFamily family, int option) {
  const std::string key =
      std::string(family == AolFamily::kAol ? "DLL_AOL_OPT" : "DLL_AOL55_OPT") + std::to_string(option);
  return text_of(key.c_str());
}

QListWidget* check_list(const char* name, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setUniformItemSizes(true);
  return list;
}

// Items are checkable but not editable; the check state is the item's whole value.
QListWidgetItem* check_item(const QString& text, bool checked, QListWidget* list) {
  auto* item = new QListWidgetItem(text, list);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return item;
}

}  // namespace

AolDialog::AolDialog(std::vector<AolUser> users, AolFamily family, QWidget* parent)
    : QDialog(parent), users_(std::move(users)) {
  setObjectName(family == AolFamily::kAol ? QStringLiteral("TAOLdialog") : QStringLiteral("TAOL55dialog"));
  setWindowTitle(text_of("DLL_AOL_CAPTION"));
  auto* layout = new QVBoxLayout(this);
  auto* lists = new QGridLayout;
  auto* users_heading = new QLabel(text_of("DLL_AOL_USERS"), this);
  users_list_ = check_list("Users", this);
  users_heading->setBuddy(users_list_);
  heading_ = new QLabel(this);
  heading_->setObjectName(QStringLiteral("optiontxt"));
  heading_->setTextFormat(Qt::PlainText);
  options_ = check_list("Options", this);
  heading_->setBuddy(options_);
  lists->addWidget(users_heading, 0, 0);
  lists->addWidget(users_list_, 1, 0);
  lists->addWidget(heading_, 0, 1);
  lists->addWidget(options_, 1, 1);
  lists->setColumnStretch(0, 2);
  lists->setColumnStretch(1, 3);
  layout->addLayout(lists, 1);

  const OkCancel buttons = add_ok_cancel_row(this, layout);
  ok_ = buttons.ok;
  cancel_ = buttons.cancel;

  // While filling_ is set, the itemChanged handlers ignore the new items, so filling the lists
  // writes nothing back into users_.
  filling_ = true;
  for (const AolUser& u : users_) check_item(ui::from_bytes(u.name), u.cleaned, users_list_);
  // Option i appears in row i - 1, and that row is the index into a user's options vector.
  for (int i = 1; i <= aol_option_count(family); ++i) check_item(option_text(family, i), false, options_);
  filling_ = false;

  // A user's check is their cleaned flag; the rows match users_ one to one, in order.
  connect(users_list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    const int row = users_list_->row(item);
    if (!filling_ && row >= 0 && static_cast<size_t>(row) < users_.size())
      users_[static_cast<size_t>(row)].cleaned = item->checkState() == Qt::Checked;
  });
  connect(users_list_, &QListWidget::itemSelectionChanged, this, [this] {
    const QList<QListWidgetItem*> picked = users_list_->selectedItems();
    show_user(picked.isEmpty() ? -1 : users_list_->row(picked.front()));
  });
  // Writes an option's check into the selected user. With no selection nothing changes, and a row
  // past that user's options vector is dropped.
  connect(options_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    const QList<QListWidgetItem*> picked = users_list_->selectedItems();
    if (filling_ || picked.isEmpty()) return;
    AolUser& u = users_[static_cast<size_t>(users_list_->row(picked.front()))];
    const int option = options_->row(item);
    if (option >= 0 && static_cast<size_t>(option) < u.options.size())
      u.options[static_cast<size_t>(option)] = item->checkState() == Qt::Checked;
  });

  // Selecting row 0 fires the selection handler. The direct call also covers the empty list, where
  // the options stay disabled under the generic heading.
  if (users_list_->count() > 0) users_list_->setCurrentRow(0);
  show_user(users_list_->count() > 0 ? 0 : -1);
  resize(474, 314);
  users_list_->setFocus();
}

// Shows one user's options; with no valid row, it disables the list and clears every check.
// filling_ keeps these check changes from being written back as the user's choices, and options
// past the vector show unchecked.
void AolDialog::show_user(int row) {
  filling_ = true;
  const bool picked = row >= 0 && static_cast<size_t>(row) < users_.size();
  options_->setEnabled(picked);
  if (picked) {
    const AolUser& u = users_[static_cast<size_t>(row)];
    heading_->setText(text_of("DLL_AOL_OPTIONSFORUSERS") + QChar(' ') + ui::from_bytes(u.name));
    for (int i = 0; i < options_->count(); ++i) {
      const bool on = static_cast<size_t>(i) < u.options.size() && u.options[static_cast<size_t>(i)];
      options_->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
  } else {
    heading_->setText(text_of("DLL_AOL_OPTIONS"));
    for (int i = 0; i < options_->count(); ++i) options_->item(i)->setCheckState(Qt::Unchecked);
  }
  filling_ = false;
}

// Splits names at zero bytes, and a last name with no zero after it is dropped: "ann" and "bob",
// each followed by a zero byte, give two users. A settings record replaces every user of the same
// name, and a record naming no listed user is ignored.
std::vector<AolUser> aol_dialog_users(const std::string& names, const std::string& settings, AolFamily family) {
  std::vector<AolUser> users;
  size_t pos = 0;
  for (size_t z; (z = names.find('\0', pos)) != std::string::npos; pos = z + 1)
    users.push_back(aol_default_user(names.substr(pos, z - pos), family));
  for (const AolUser& record : parse_aol_settings(settings, family))
    for (AolUser& u : users)
      if (u.name == record.name) u = record;
  return users;
}

// With no registry the name list is empty, so the no-users message shows and the result is empty.
// The dialog takes the users by move, and on Cancel the result keeps settings.
std::string show_aol_settings(const std::string& settings, AolFamily family) {
  Registry* reg = library_registry();
  std::vector<AolUser> users = aol_dialog_users(reg ? aol_user_names(*reg) : std::string(), settings, family);
  if (users.empty()) {
    show_message_window(MessageKind::kInformation, helper_text("DLL_AOL_NOUSERS"));
    return {};
  }
  if (!windows_available()) return settings;
  std::string result = settings;
  run_on_window_thread([&] {
    AolDialog dialog(std::move(users), family);
    if (dialog.exec() == QDialog::Accepted) result = write_aol_settings(dialog.users());
  });
  return result;
}

}  // namespace vp::helper
