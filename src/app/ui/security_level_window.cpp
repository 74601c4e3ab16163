// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/security_level_window.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "app/purgo_texts.h"
#include "app/ui/method_editor.h"
#include "app/ui/method_texts.h"
#include "platform/append_file.h"
#include "ui/look.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

namespace vp::purgo {

namespace {

// Looks up a text of the security level window by its key.
QString sl(std::string_view key) { return ui::from_bytes(security_text(key)); }

// Only the exact upper-case values of a method header have a text; any other value, lower case
// included, is shown as unknown.
QString level_text(const std::string& v) {
  if (v == "YES") return sl("Securitylevel_Yes");
  if (v == "NO") return sl("Securitylevel_No");
  if (v == "LOW") return sl("Securitylevel_Low");
  if (v == "NORMAL") return sl("Securitylevel_Normal");
  if (v == "HIGH") return sl("Securitylevel_High");
  return sl("Securitylevel_Unknown");
}

// Only ASCII letters are raised, and other bytes pass through. The file names are compared with
// this function, so the comparison ignores case.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

SecurityLevelWindow::SecurityLevelWindow(std::string folder, const std::string& current, QWidget* parent)
    : QDialog(parent), folder_(std::move(folder)), current_(upper(current)) {
  setObjectName(QStringLiteral("TFSecurityLevel"));
  setWindowTitle(sl("Securitylevel_Caption"));
  // Whatever folder the person browses to, only the file name is kept, so the method is saved in
  // folder_. A cancelled dialog gives an empty name.
  ask_file_name = [this](const std::string& suggested) {
    QFileDialog d(this, sl("Securitylevel_SaveCaption"), ui::from_bytes(folder_));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.selectFile(ui::from_bytes(suggested));
    d.setNameFilter(QStringLiteral("*.met"));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::string();
    // Only a name in the methods folder: the folder is where the programs look.
    return ui::to_bytes(QFileInfo(d.selectedFiles().front()).fileName());
  };
  // The editor counts as finished only when it was accepted. Like ask_file_name, this can be
  // replaced.
  run_editor = [](MethodEditor& editor) { return editor.exec() == QDialog::Accepted; };
  model_ = new QStandardItemModel(this);
  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("lvMethods"));
  list_->setAccessibleName(sl("Securitylevel_List"));
  list_->setModel(model_);
  // Rows cannot be edited in place; a double click chooses the method instead.
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  details_ = new QLabel(this);
  details_->setObjectName(QStringLiteral("lblDetails"));
  details_->setWordWrap(true);
  details_->setTextFormat(Qt::RichText);
  details_->setMinimumHeight(details_->fontMetrics().height() * 8);
  details_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  connect(list_, &QListView::doubleClicked, this, &SecurityLevelWindow::accept);
  // Moving the current row shows its details and also decides which buttons are enabled.
  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& now) { show_details(now.row()); });

  auto* side = new QVBoxLayout;
  // The side buttons are registered under their text keys, and button() finds them by those keys.
  // A button is never narrower than its own text.
  for (const char* key : {"Securitylevel_New", "Securitylevel_Edit", "Securitylevel_Delete"}) {
    QPushButton* b = ui::make_button(sl(key), this);
    // A narrow window shortens the list's rows, never these texts.
    b->setMinimumWidth(std::max(b->minimumWidth(), b->sizeHint().width()));
    b->setObjectName(QString::fromLatin1(key));
    buttons_.emplace_back(key, b);
    side->addWidget(b);
  }
  side->addStretch(1);
  connect(button("Securitylevel_New"), &QPushButton::clicked, this, &SecurityLevelWindow::new_method);
  connect(button("Securitylevel_Edit"), &QPushButton::clicked, this, &SecurityLevelWindow::edit_method);
  connect(button("Securitylevel_Delete"), &QPushButton::clicked, this, &SecurityLevelWindow::delete_method);
  auto* box = new QDialogButtonBox(this);
  QPushButton* ok = box->addButton(sl("Securitylevel_OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("btnOK"));
  // OK is registered so show_details can enable it. Cancel is not registered and always stays
  // enabled.
  buttons_.emplace_back("Securitylevel_OK", ok);
  QPushButton* cancel = box->addButton(sl("Securitylevel_Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  ok->setDefault(true);
  // Accepting goes through this class's accept, which refuses a row whose file did not load.
  connect(box, &QDialogButtonBox::accepted, this, &SecurityLevelWindow::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // The details under the list: long method names and the wider German
  // texts keep the window narrower than a small screen.
  auto* left = new QVBoxLayout;
  left->addWidget(list_, 3);
  left->addWidget(details_, 2);
  auto* body = new QHBoxLayout;
  body->addLayout(left, 1);
  body->addLayout(side);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addWidget(box);
  // The list opens with the current method selected, shown in bold.
  reload(current_);
}

// Searches linearly by key and returns nullptr for a key that was never registered.
QPushButton* SecurityLevelWindow::button(const char* key) const {
  for (const auto& [k, b] : buttons_)
    if (std::strcmp(k, key) == 0) return b;
  return nullptr;
}

void SecurityLevelWindow::reload(const std::string& select_name) {
  // The folder is scanned again and the model rebuilt, so model row i always describes files_[i].
  // select, show_details and the buttons rely on this.
  files_ = scan_method_files(folder_);
  model_->clear();
  for (const MethodFile& f : files_) {
    auto* item = new QStandardItem;
    if (f.loaded) {
      // A loaded method shows its own name, or its file name when that name is empty, followed by
      // the text for normal or compressed drives.
      const std::string& name = f.loaded->name.empty() ? f.file_name : f.loaded->name;
      item->setText(ui::from_bytes(name) + QStringLiteral("  ") +
                    sl(f.header.compressed == "YES" ? "Securitylevel_NormalCompressedDrives"
                                                    : "Securitylevel_NormalDrives"));
      item->setIcon(QIcon::fromTheme(f.header.security == "HIGH" ? QStringLiteral("security-high")
                                                                 : QStringLiteral("security-medium")));
      if (upper(f.file_name) == current_) {
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
      }
    } else {
      // A file that did not load shows only its name with an error icon.
      item->setText(ui::from_bytes(f.file_name));
      item->setIcon(QIcon::fromTheme(QStringLiteral("dialog-error")));
    }
    item->setToolTip(item->text());
    model_->appendRow(item);
  }
  // Rows are not cut: the list is as wide as its widest row.
  QFont bold = list_->font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  int widest = 0;
  for (int r = 0; r < model_->rowCount(); ++r)
    widest = std::max(widest, metrics.horizontalAdvance(model_->item(r)->text()));
  // Example: with an average character of 7 pixels, a wanted width of 600 and a screen 1000 pixels
  // wide, room is 500, so the minimum becomes max(224, min(600, 500)) = 500.
  const int wanted = widest + list_->style()->pixelMetric(QStyle::PM_SmallIconSize) +
                     4 * list_->fontMetrics().averageCharWidth() + list_->verticalScrollBar()->sizeHint().width();
  // On a small screen the rows are shortened with "..." and their tool tip
  // holds them whole; the buttons keep their room.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int room = screen ? screen->availableGeometry().width() / 2 : wanted;
  list_->setMinimumWidth(std::max(list_->fontMetrics().averageCharWidth() * 32, std::min(wanted, room)));
  // When the name is not found, the first row is chosen. An empty list leaves no current row, so
  // show_details gets -1 and clears the details.
  if (!select(select_name) && model_->rowCount() > 0) list_->setCurrentIndex(model_->index(0, 0));
  show_details(list_->currentIndex().row());
}

bool SecurityLevelWindow::select(const std::string& file_name) {
  for (std::size_t i = 0; i < files_.size(); ++i)
    if (upper(files_[i].file_name) == upper(file_name)) {
      list_->setCurrentIndex(model_->index(static_cast<int>(i), 0));
      return true;
    }
  return false;
}

void SecurityLevelWindow::show_details(int row) {
  // "own" means loaded and not built in. Only such methods can be edited or deleted, while any
  // loaded method can be chosen with OK.
  const bool valid = row >= 0 && static_cast<std::size_t>(row) < files_.size();
  const MethodFile* f = valid ? &files_[static_cast<std::size_t>(row)] : nullptr;
  const bool usable = f != nullptr && f->loaded.has_value();
  const bool own = usable && !is_builtin_method(f->file_name);
  button("Securitylevel_Edit")->setEnabled(own);
  button("Securitylevel_Delete")->setEnabled(own);
  button("Securitylevel_OK")->setEnabled(usable);
  if (f == nullptr) {
    details_->clear();
    return;
  }
  if (!usable) {
    // The label shows rich text, so every name, message and line is HTML-escaped before it is
    // added.
    details_->setText(QStringLiteral("<b>") + ui::from_bytes(f->file_name).toHtmlEscaped() + QStringLiteral("</b><br>") +
                      ui::from_bytes(fill(security_text("Securitylevel_Refused"), {f->error})).toHtmlEscaped());
    return;
  }
  const method& m = *f->loaded;
  QString t = QStringLiteral("<b>") + ui::from_bytes(m.name.empty() ? f->file_name : m.name).toHtmlEscaped() +
              QStringLiteral("</b>");
  // Empty description lines are skipped.
  for (const std::string& line : m.description)
    if (!line.empty()) t += QStringLiteral("<br>") + ui::from_bytes(line).toHtmlEscaped();
  t += QStringLiteral("<br>");
  const std::pair<const char*, const std::string*> rows[] = {
      {"Securitylevel_Securitytext", &f->header.security},
      {"Securitylevel_SoftwareRecovertext", &f->header.softrecover},
      {"Securitylevel_HardWareRecovertext", &f->header.hardrecover},
      {"Securitylevel_CompressedDivestext", &f->header.compressed}};
  // Each of the four header values is shown after its label and mapped through level_text.
  for (const auto& [key, value] : rows)
    t += QStringLiteral("<br>") + sl(key).toHtmlEscaped() + level_text(*value).toHtmlEscaped();
  if (!own) t += QStringLiteral("<br><br><i>") + sl("Securitylevel_Builtin").toHtmlEscaped() + QStringLiteral("</i>");
  details_->setText(t);
}

void SecurityLevelWindow::say(const std::string& text) {
  ui::message_box(this, ui::from_bytes(text), ui::MsgKind::warning, ui::kMsgOk);
}

// Asks for a name until a save succeeds or the person cancels. A failed save shows its reason and
// asks again. The result is the saved file name, or empty when cancelled.
std::string SecurityLevelWindow::save_as(EditMethod& m) {
  for (;;) {
    const std::string typed = ask_file_name(m.file_name);
    if (typed.empty()) return {};
    const std::string file = method_file_name(typed);
    auto why = save_edit_method(folder_, file, m, false, files_, new_method_text("PageNameDescription_descriptiond"));
    if (!why) return file;
    say(*why);
  }
}

void SecurityLevelWindow::new_method() {
  // The editor starts from a new method with the default name and description texts.
  MethodEditor editor(new_edit_method(new_method_text("PageNameDescription_named"),
                                      new_method_text("PageNameDescription_descriptiond")),
                      this);
  if (!run_editor(editor)) return;
  EditMethod m = editor.method();
  const std::string file = save_as(m);
  // After a cancelled save the list keeps the current method selected.
  reload(file.empty() ? current_ : file);
}

void SecurityLevelWindow::edit_method() {
  const int row = list_->currentIndex().row();
  if (row < 0 || static_cast<std::size_t>(row) >= files_.size()) return;
  // The entry is copied because reload replaces files_.
  const MethodFile f = files_[static_cast<std::size_t>(row)];
  if (!f.loaded || is_builtin_method(f.file_name)) return;
  MethodEditor editor(edit_method_from(f), this);
  std::string select_name = f.file_name;
  // Nothing is asked unless the editor was accepted with changes.
  if (run_editor(editor) && editor.changed()) {
    EditMethod m = editor.method();
    QString question = ui::from_bytes(message_text("COnfirmMethodOverWriteing"));
    // The message text has its carriage returns turned into line feeds and a trailing ']' dropped.
    question.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (question.endsWith(QLatin1Char(']'))) question.chop(1);
    ui::MessageDialog ask(question, ui::MsgKind::confirmation, ui::kMsgYes | ui::kMsgNo | ui::kMsgCancel, this);
    ask.set_default(ui::kMsgCancel);
    ask.exec();
    // Yes overwrites the same file. No saves under a new name, which then becomes the selected
    // row. Cancel, the default, saves nothing.
    if (ask.pressed() == ui::kMsgYes) {
      if (auto why = save_edit_method(folder_, f.file_name, m, true, files_,
                                      new_method_text("PageNameDescription_descriptiond")))
        say(*why);
    } else if (ask.pressed() == ui::kMsgNo) {
      const std::string file = save_as(m);
      if (!file.empty()) select_name = file;
    }
  }
  // Whatever the outcome, the folder as it is now.
  reload(select_name);
}

void SecurityLevelWindow::delete_method() {
  const int row = list_->currentIndex().row();
  if (row < 0 || static_cast<std::size_t>(row) >= files_.size()) return;
  // The entry is copied before reload replaces files_. Built-in and unloaded methods cannot be
  // deleted.
  const MethodFile f = files_[static_cast<std::size_t>(row)];
  if (!f.loaded || is_builtin_method(f.file_name)) return;
  ui::MessageDialog ask(ui::from_bytes(message_text("msg_ConfirmMethodDeletion")), ui::MsgKind::confirmation,
                        ui::kMsgYes | ui::kMsgNo, this);
  ask.set_default(ui::kMsgNo);
  ask.exec();
  if (ask.pressed() != ui::kMsgYes) return;
  // A failed removal is reported with the path and the system's error text, and the list is then
  // rebuilt either way.
  if (int e = remove_regular_file(f.path); e != 0)
    say(fill(security_text("Securitylevel_DeleteFailed"), {f.path, std::strerror(e)}));
  reload({});
  const int rows = model_->rowCount();
  // The same row number is selected again, clamped to the last row. Example: deleting row 3 of 4
  // leaves 3 rows, and min(3, 2) selects row 2.
  if (rows > 0) list_->setCurrentIndex(model_->index(std::min(row, rows - 1), 0));
}

void SecurityLevelWindow::accept() {
  const int row = list_->currentIndex().row();
  // Without a current row, or on a file that did not load, the window stays open.
  if (row < 0 || static_cast<std::size_t>(row) >= files_.size() || !files_[static_cast<std::size_t>(row)].loaded)
    return;
  // The choice is the method's file name, not its displayed name.
  chosen_ = files_[static_cast<std::size_t>(row)].file_name;
  QDialog::accept();
}

}  // namespace vp::purgo
