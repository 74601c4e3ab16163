// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/ui/restart_dialog.h"

#include <QFileIconProvider>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "common/texts.h"
#include "exec/window_texts.h"
#include "platform/file_holders.h"
#include "ui/look.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

namespace vp {

namespace {
// Looks up a text by its key through silent_text and turns its bytes into a QString.
QString st(const char* key) { return ui::from_bytes(silent_text(key)); }

// The minimum width is in pixels. Callers pass a multiple of the font's average character width,
// so the text widths follow the font.
QLabel* wrapped(const QString& text, QWidget* parent, const char* name, int min_width) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  label->setMinimumWidth(min_width);
  return label;
}
}  // namespace

RestartDialog::RestartDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TRestartWinDlg"));
  setWindowTitle(st("RSTDLG_CAPTION"));
  // Widths below are given in average characters: 70 for the full-width texts and 45 for the text
  // beside each button.
  const int avg = fontMetrics().averageCharWidth();
  auto* layout = new QVBoxLayout(this);
  auto* head = wrapped(st("RSTDLG_UNABLETOERASE"), this, "lblUnable", avg * 70);
  QFont bold = head->font();
  bold.setBold(true);
  head->setFont(bold);
  layout->addWidget(head);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("lstFiles"));
  list_->setTextElideMode(Qt::ElideMiddle);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Shows about five rows. Longer lists scroll vertically, and long paths are shortened in the
  // middle instead of scrolling sideways.
  list_->setFixedHeight(fontMetrics().lineSpacing() * 5 + 8);
  layout->addWidget(list_);
  layout->addWidget(wrapped(st("RSTDLG_WINDOWSSWAPFILE"), this, "lblSwap", avg * 70));
  auto* grid = new QGridLayout;
  now_ = ui::make_button(st("RSTDLG_RESTARTNOW"), this);
  now_->setObjectName(QStringLiteral("btnRestartNow"));
  later_ = ui::make_button(st("RSTDLG_RESTARTLATER"), this);
  later_->setObjectName(QStringLiteral("btnRestartLater"));
  ignore_ = ui::make_button(st("RSTDLG_IGNOREANDCONTINUE"), this);
  ignore_->setObjectName(QStringLiteral("btnIgnore"));
  grid->addWidget(now_, 0, 0, Qt::AlignTop);
  grid->addWidget(wrapped(st("RSTDLG_RESTARTNOWTEXT"), this, "lblRestartNow", avg * 45), 0, 1);
  grid->addWidget(later_, 1, 0, Qt::AlignTop);
  grid->addWidget(wrapped(st("RSTDLG_RESTARTLATERTEXT"), this, "lblRestartLater", avg * 45), 1, 1);
  grid->addWidget(ignore_, 2, 0, Qt::AlignTop);
  grid->addWidget(wrapped(st("RSTDLG_INGNOREANDCONTINUE"), this, "lblIgnore", avg * 45), 2, 1);
  grid->setColumnStretch(1, 1);
  grid->setVerticalSpacing(10);
  layout->addLayout(grid);
  // The dialog's size is fixed at its layout's size hint, so the user cannot resize it and it
  // grows with the wrapped texts.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Only Yes lets Ignore go through. This is a public member, so it can be replaced; when it is
  // empty, Ignore accepts without asking.
  confirm_ignore = [this] {
    return ui::message_box(this, st("SOFTID_DONOTRESTARTMSG"), ui::MsgKind::warning, ui::kMsgYes | ui::kMsgNo) ==
           ui::kMsgYes;
  };
  connect(now_, &QPushButton::clicked, this, [this] {
    answer_ = RestartAnswer::now;
    accept();
  });
  connect(later_, &QPushButton::clicked, this, [this] {
    answer_ = RestartAnswer::later;
    accept();
  });
  connect(ignore_, &QPushButton::clicked, this, [this] {
    // No keeps the dialog open as it was.
    if (!confirm_ignore || confirm_ignore()) {
      answer_ = RestartAnswer::ignore;
      accept();
    }
  });
}

// The answer is reset on every fill so an earlier showing's choice cannot carry over. The list is
// rebuilt from nothing each time.
void RestartDialog::fill(const std::vector<RestartItem>& items) {
  answer_ = RestartAnswer::ignore;
  list_->clear();
  QFileIconProvider icons;
  for (const RestartItem& item : items) {
    const QString path = ui::from_bytes(item.path);
    // The page file gets a drive icon and the WIN_PAGEFILE text instead of its own icon and path.
    const QIcon icon = item.page_file ? style()->standardIcon(QStyle::SP_DriveHDIcon)
                                      : icons.icon(QFileInfo(path));
    QString text = item.page_file ? ui::from_bytes(window_text("WIN_PAGEFILE")) : path;
    // Who holds it: the program to close for the file to go now.
    if (!item.page_file) {
      QStringList names;
      // The names of the holding programs are joined with ", " and put into the WIN_HELDBY text,
      // in parentheses after the path. When no holder is found, the row is the bare path.
      for (const std::string& n : programs_holding(item.path)) names << ui::from_bytes(n);
      if (!names.isEmpty())
        text += QStringLiteral("  (") + ui::from_bytes(window_text("WIN_HELDBY")).arg(names.join(QStringLiteral(", "))) +
                QChar(')');
    }
    auto* row = new QListWidgetItem(icon, text);
    // Tooltips are cut to 4096 characters plus "...", so a very long entry cannot make a huge
    // tooltip.
    row->setToolTip(text.size() > 4096 ? text.left(4096) + QStringLiteral("...") : text);
    list_->addItem(row);
  }
  // Restart later is the default button and has focus, so Enter chooses it.
  later_->setDefault(true);
  later_->setFocus();
}

RestartAnswer RestartDialog::ask(const std::vector<RestartItem>& items) {
  fill(items);
  // The modal loop returns once a button accepts or reject runs; answer_ then holds what that path
  // set.
  exec();
  return answer_;
}

// Escape and the close box come here. They give ignore directly, without asking confirm_ignore.
void RestartDialog::reject() {
  // Closing the dialog otherwise leaves the items.
  answer_ = RestartAnswer::ignore;
  QDialog::reject();
}

}  // namespace vp
