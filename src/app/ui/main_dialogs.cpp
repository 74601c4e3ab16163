// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/main_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/purgo_texts.h"
#include "app/ui/main_texts.h"
#include "platform/password_hash.h"
#include "ui/look.h"
#include "ui/text_fit.h"

namespace vp::purgo {

namespace {

// Every key-based text in these dialogs goes through here: it looks the key up with main_text and
// converts the bytes to a QString.
QString mt(std::string_view key) { return ui::from_bytes(main_text(key)); }

// A word-wrapped label can be squeezed very narrow in a layout, so callers give it a minimum width
// in average characters.
QLabel* wrapped(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  return l;
}

// A row of buttons at the bottom right.
QHBoxLayout* button_row(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  for (QPushButton* b : buttons) row->addWidget(b);
  return row;
}

}  // namespace

// choice_ stays kNone unless a button or menu entry picks something. Each pick sets choice_ before
// calling accept, so the caller reads choice() after exec returns Accepted. Close rejects and
// leaves kNone.
WelcomeDialog::WelcomeDialog(bool show_at_start, bool guard_enabled, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFWelcome"));
  setWindowTitle(ui::from_bytes(fill(main_text("WELCOME_CAPTION"), {kProductTitle})));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ui::make_header(mt("WELCOME_HEADER"), this));
  auto* grid = new QGridLayout;
  // Builds one grid row: the button with its theme icon in column 0, and a wrapped explanation in
  // column 1. The button is made 8 px taller than its size hint, and the label is at least 40
  // average characters wide.
  auto add = [&](int row, QPushButton*& b, const char* key, const char* text_key, const char* icon) {
    b = ui::make_button(mt(key), this);
    b->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
    b->setMinimumHeight(b->sizeHint().height() + 8);
    grid->addWidget(b, row, 0);
    auto* l = wrapped(mt(text_key), this);
    l->setMinimumWidth(l->fontMetrics().averageCharWidth() * 40);
    grid->addWidget(l, row, 1);
  };
  add(0, guard_, "WELCOME_GUARD", "WELCOME_GUARD_TEXT", "security-high");
  add(1, deleted_, "WELCOME_DELETED", "WELCOME_DELETED_TEXT", "edit-clear");
  add(2, specific_, "WELCOME_SPECIFIC", "WELCOME_SPECIFIC_TEXT", "edit-delete");
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);
  // When the guard is not available the button is disabled, so kPrivacyGuard cannot be chosen.
  guard_->setEnabled(guard_enabled);
  show_ = new QCheckBox(mt("WELCOME_SHOW"), this);
  show_->setChecked(show_at_start);
  layout->addWidget(show_);
  close_ = ui::make_button(mt("BTN_CLOSE"), this);
  close_->setDefault(true);
  layout->addLayout(button_row({close_}));
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  connect(guard_, &QPushButton::clicked, this, [this] {
    choice_ = kPrivacyGuard;
    accept();
  });
  connect(deleted_, &QPushButton::clicked, this, [this] {
    choice_ = kEraseDeleted;
    accept();
  });
  // The specific-items button opens this menu instead of accepting. Only its two entries end the
  // dialog, with kFiles or kFolders.
  auto* menu = new QMenu(this);
  menu->addAction(mt("WELCOME_FILES"), this, [this] {
    choice_ = kFiles;
    accept();
  });
  menu->addAction(mt("WELCOME_FOLDERS"), this, [this] {
    choice_ = kFolders;
    accept();
  });
  specific_->setMenu(menu);
  // The menu's arrow sits inside the button: room for it beside the text.
  specific_->setMinimumWidth(specific_->fontMetrics().horizontalAdvance(ui::without_mnemonic(specific_->text())) +
                             specific_->iconSize().width() + 48);
}

// Reads the check box at call time, so after exec it gives the state the person left it in.
bool WelcomeDialog::show_at_start() const { return show_->isChecked(); }

// The stored hash is kept for accept(). The error label stays hidden until a wrong password is
// tried.
PasswordDialog::PasswordDialog(std::string stored_hash, QWidget* parent) : QDialog(parent), stored_(std::move(stored_hash)) {
  setObjectName(QStringLiteral("TFPassword"));
  setWindowTitle(mt("PASSWORD_CAPTION"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(ui::from_bytes(fill(main_text("PASSWORD_TEXT"), {kProductTitle})), this));
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(mt("PASSWORD_LABEL"), this);
  edit_ = new QLineEdit(this);
  edit_->setEchoMode(QLineEdit::Password);
  edit_->setMinimumWidth(edit_->fontMetrics().averageCharWidth() * 28);
  label->setBuddy(edit_);
  row->addWidget(label);
  row->addWidget(edit_, 1);
  layout->addLayout(row);
  error_ = new QLabel(this);
  error_->setVisible(false);
  QPalette p = error_->palette();
  // WindowText is the role a QLabel draws its text with, so only the error line turns red.
  p.setColor(QPalette::WindowText, QColor(0xC0, 0x1C, 0x28));
  error_->setPalette(p);
  layout->addWidget(error_);
  ok_ = ui::make_button(mt("BTN_OK"), this);
  auto* cancel = ui::make_button(mt("BTN_CANCEL"), this);
  ok_->setDefault(true);
  layout->addLayout(button_row({ok_, cancel}));
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  edit_->setFocus();
}

// OK is connected here and is the default button, so Enter comes here too. Only a password that
// verify_password accepts closes the dialog as Accepted. A wrong one keeps it open for another
// try.
void PasswordDialog::accept() {
  const std::string typed = ui::to_bytes(edit_->text());
  if (verify_password(typed, stored_)) {
    QDialog::accept();
    return;
  }
  // This message comes from text(), not mt, so its key lives in that other table.
  error_->setText(ui::from_bytes(text("PASSWORD_WRONG")));
  error_->setVisible(true);
  // The error line was hidden until now, so the dialog grows to make room for it.
  adjustSize();
  // Selecting the typed password means the next keystrokes replace it.
  edit_->selectAll();
  edit_->setFocus();
}

EraseQuestion::EraseQuestion(const QString& title, const QString& text, const QString& erase_text,
                             const QString& box_text, bool box_checked, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("TFBeforeErasing"));
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* icon = new QLabel(this);
  // The icon uses the style's message-box size and sits at the top beside text that may run to
  // several lines.
  const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side, side));
  icon->setAlignment(Qt::AlignTop);
  top->addWidget(icon);
  // The Part's lines end in blanks before their breaks: one paragraph a
  // sentence reads better and still fits any width.
  QString joined = text;
  // Example: "items \nfrom the list" becomes "items from the list", while
  // "recovery?\n\n\nWarning:" keeps its breaks because no blank comes before them.
  joined.replace(QStringLiteral(" \n"), QStringLiteral(" "));
  text_ = wrapped(joined, this);
  text_->setMinimumWidth(text_->fontMetrics().averageCharWidth() * 48);
  top->addWidget(text_, 1);
  layout->addLayout(top);
  // Without box text no check box is made, and box() then returns nullptr, so callers must check
  // it.
  if (!box_text.isEmpty()) {
    box_ = new QCheckBox(box_text, this);
    box_->setChecked(box_checked);
    layout->addWidget(box_);
  }
  erase_ = ui::make_button(erase_text, this);
  cancel_ = ui::make_button(mt("BTN_CANCEL"), this);
  // Enter or a stray click on the default never erases.
  erase_->setAutoDefault(false);
  cancel_->setAutoDefault(true);
  cancel_->setDefault(true);
  layout->addLayout(button_row({erase_, cancel_}));
  connect(erase_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Focus starts on Cancel, so Space on the keyboard also cancels.
  cancel_->setFocus();
}

// One row per refusal: the path is converted from bytes, and the reason is already a QString.
ExceptionListDialog::ExceptionListDialog(const std::vector<EraseListModel::Refusal>& refused, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("TFExceptItemList"));
  setWindowTitle(mt("EXCEPT_CAPTION"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(wrapped(mt("EXCEPT_TEXT"), this));
  list_ = new QTreeWidget(this);
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels({mt("EXCEPT_PATH"), mt("EXCEPT_REASON")});
  list_->setAccessibleName(mt("EXCEPT_CAPTION"));
  for (const auto& r : refused)
    new QTreeWidgetItem(list_, {ui::from_bytes(r.path), r.reason});
  list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  // With last-section stretch off, the path column takes the spare width and the reason column
  // only needs its contents.
  list_->header()->setStretchLastSection(false);
  // The list is at least 70 average characters wide and 10 lines high.
  list_->setMinimumSize(list_->fontMetrics().averageCharWidth() * 70, list_->fontMetrics().height() * 10);
  layout->addWidget(list_, 1);
  ok_ = ui::make_button(mt("BTN_OK"), this);
  ok_->setDefault(true);
  layout->addLayout(button_row({ok_}));
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

MaskDialog::MaskDialog(const QString& folder, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TFAddMask"));
  setWindowTitle(mt("MASK_CAPTION"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QGridLayout;
  auto* folder_label = new QLabel(mt("MASK_FOLDER"), this);
  folder_ = new QLineEdit(folder, this);
  folder_->setMinimumWidth(folder_->fontMetrics().averageCharWidth() * 40);
  folder_label->setBuddy(folder_);
  auto* browse = ui::make_button(mt("MASK_BROWSE"), this);
  form->addWidget(folder_label, 0, 0);
  form->addWidget(folder_, 0, 1);
  form->addWidget(browse, 0, 2);
  auto* mask_label = new QLabel(mt("MASK_MASK"), this);
  mask_ = new QLineEdit(QStringLiteral("*.*"), this);
  mask_label->setBuddy(mask_);
  form->addWidget(mask_label, 1, 0);
  form->addWidget(mask_, 1, 1, 1, 2);
  form->setColumnStretch(1, 1);
  layout->addLayout(form);
  subfolders_ = new QCheckBox(mt("MASK_SUBFOLDERS"), this);
  subfolders_->setChecked(true);
  layout->addWidget(subfolders_);
  ok_ = ui::make_button(mt("BTN_OK"), this);
  auto* cancel = ui::make_button(mt("BTN_CANCEL"), this);
  ok_->setDefault(true);
  layout->addLayout(button_row({ok_, cancel}));
  // OK is enabled only while mask_text() gives a mask. It is checked again on every edit of either
  // field and once now. The subfolders box only adds or drops the leading "-", so it is not
  // connected.
  auto update = [this] { ok_->setEnabled(!mask_text().empty()); };
  connect(folder_, &QLineEdit::textChanged, this, update);
  connect(mask_, &QLineEdit::textChanged, this, update);
  update();
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(browse, &QPushButton::clicked, this, [this] {
    // The folder browser starts at the typed folder. Cancelling returns an empty string, which
    // leaves the field as it is.
    const QString chosen = QFileDialog::getExistingDirectory(this, mt("ADD_FOLDER_CAPTION"), folder_->text());
    if (!chosen.isEmpty()) folder_->setText(chosen);
  });
}

// Both fields are trimmed before use. The folder must be absolute, and the mask must be non-empty
// and hold no '/'; otherwise the result is empty.
std::string MaskDialog::mask_text() const {
  std::string folder = ui::to_bytes(folder_->text().trimmed());
  const std::string mask = ui::to_bytes(mask_->text().trimmed());
  if (folder.empty() || !folder.starts_with('/') || mask.empty() || mask.find('/') != std::string::npos) return {};
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Without a wildcard the text names one item, as a typed path does.
  return (subfolders_->isChecked() ? "" : "-") + (folder == "/" ? "" : folder) + "/" + mask;
}

}  // namespace vp::purgo
