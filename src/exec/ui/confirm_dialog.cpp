// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/ui/confirm_dialog.h"

#include <QDateTime>
#include <QFileIconProvider>
#include <QLocale>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <vector>

#include "common/texts.h"
#include "exec/window_texts.h"
#include "ui/look.h"
#include "ui/text_fit.h"
#include "ui/units.h"

namespace vp {

namespace {
// Looks up a silent text by key and turns its bytes into a QString.
QString st(const char* key) { return ui::from_bytes(silent_text(key)); }
}  // namespace

ConfirmDialog::ConfirmDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TConfirmationDlg"));
  setWindowTitle(st("CONFIRMATION_CAPTION"));
  icon_ = new QLabel(this);
  icon_->setObjectName(QStringLiteral("imgIcon"));
  icon_->setAlignment(Qt::AlignTop);
  question_ = new QLabel(this);
  question_->setObjectName(QStringLiteral("lblQuestion"));
  question_->setWordWrap(true);
  question_->setTextFormat(Qt::PlainText);
  // Two columns, label and value, with headers, editing, selection and focus all off, so the table
  // only displays details. Eliding in the middle keeps both ends of a long path visible.
  table_ = new QTableWidget(0, 2, this);
  table_->setObjectName(QStringLiteral("tblDetails"));
  table_->horizontalHeader()->hide();
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->setFocusPolicy(Qt::NoFocus);
  table_->setShowGrid(false);
  table_->setWordWrap(false);
  table_->setTextElideMode(Qt::ElideMiddle);
  // The label column fits its contents and the value column takes the rest.
  table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setStretchLastSection(true);
  // No scroll bars: fill sizes the table to hold all of its rows.
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  // The answers that erase name their action; Enter means No.
  yes_ = ui::make_button(ui::from_bytes(window_text("WIN_ERASE")), this);
  yes_->setObjectName(QStringLiteral("btnYes"));
  yes_all_ = ui::make_button(ui::from_bytes(window_text("WIN_ERASEALL")), this);
  yes_all_->setObjectName(QStringLiteral("btnYesToAll"));
  no_ = ui::make_button(st("GENERIC_BTN_NO"), this);
  no_->setObjectName(QStringLiteral("btnNo"));
  no_all_ = ui::make_button(st("GENERIC_BTN_NOTOALL"), this);
  no_all_->setObjectName(QStringLiteral("btnNoToAll"));
  // The four fixed buttons claim their letters first, and Cancel then gets one that none of them
  // uses.
  QString taken;
  for (QPushButton* b : {yes_, yes_all_, no_, no_all_}) taken += ui::mnemonic_of(b->text());
  cancel_ = ui::make_button(ui::with_free_mnemonic(ui::from_bytes(general_text("ButtonCancel")), taken), this);
  cancel_->setObjectName(QStringLiteral("btnCancel"));
  for (auto [button, answer] : {std::pair{yes_, int(kConfirmYes)}, {yes_all_, int(kConfirmYesToAll)},
                                {no_, int(kConfirmNo)}, {no_all_, int(kConfirmNoToAll)},
                                {cancel_, int(kConfirmCancel)}}) {
    // Copied into a plain int so the lambda captures an ordinary variable instead of a structured
    // binding. Each button stores its answer and also ends exec with it as the result code.
    const int a = answer;
    connect(button, &QPushButton::clicked, this, [this, a] {
      answer_ = a;
      done(a);
    });
  }
  auto* top = new QHBoxLayout;
  top->addWidget(icon_);
  top->addWidget(question_, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  for (QPushButton* b : {yes_, yes_all_, no_, no_all_, cancel_}) row->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(table_);
  layout->addLayout(row);
}

// Any value other than the four answers maps to the Cancel button.
QPushButton* ConfirmDialog::button(int answer) const {
  switch (answer) {
    case kConfirmYes: return yes_;
    case kConfirmYesToAll: return yes_all_;
    case kConfirmNo: return no_;
    case kConfirmNoToAll: return no_all_;
    default: return cancel_;
  }
}

void ConfirmDialog::fill(const ConfirmQuestion& q) {
  // Reset on every fill, so a dialog closed without a button reports Cancel.
  answer_ = kConfirmCancel;
  question_->setText(ui::from_bytes(q.question));
  const int size = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
  QFileIconProvider icons;
  // A generic folder or file icon, sized to the style's large icon metric.
  const QIcon icon = icons.icon(q.is_folder ? QFileIconProvider::Folder : QFileIconProvider::File);
  icon_->setPixmap(icon.pixmap(size, size));
  // A short "DOS name" means nothing on this system: its row is left out.
  // Sizes and times are written as every window writes them, times in the
  // user's locale.
  std::vector<std::pair<QString, QString>> rows;
  const QLocale locale;
  // row_bytes and row_times are keyed by the index in q.rows, not in the filtered list, so i must
  // stay the source index. When a row has both, the time overrides the byte size.
  for (size_t i = 0; i < q.rows.size(); ++i) {
    if (q.rows[i].first == silent_text("GENERIC_DOSNAME")) continue;
    QString value = ui::from_bytes(q.rows[i].second);
    if (auto b = q.row_bytes.find(i); b != q.row_bytes.end()) value = ui::size_text(b->second);
    if (auto t = q.row_times.find(i); t != q.row_times.end())
      value = locale.toString(QDateTime::fromSecsSinceEpoch(t->second), QLocale::ShortFormat);
    rows.emplace_back(ui::from_bytes(q.rows[i].first), value);
  }
  table_->setRowCount(static_cast<int>(rows.size()));
  const QFontMetrics fm = table_->fontMetrics();
  int widest_value = 0;
  int widest_label = 0;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const QString& label = rows[i].first;
    const QString& value = rows[i].second;
    auto* l = new QTableWidgetItem(label);
    QFont bold = table_->font();
    bold.setBold(true);
    l->setFont(bold);
    auto* v = new QTableWidgetItem(value);
    // The hint is capped at 4096 characters plus "...".
    v->setToolTip(value.size() > 4096 ? value.left(4096) + QStringLiteral("...") : value);
    table_->setItem(i, 0, l);
    table_->setItem(i, 1, v);
    widest_value = std::max(widest_value, fm.horizontalAdvance(value));
    widest_label = std::max(widest_label, QFontMetrics(bold).horizontalAdvance(label));
  }
  table_->resizeRowsToContents();
  // The value column widens to its longest value plus 20 pixels, within a
  // width that stays on the screen; longer values are cut in the middle and
  // shown whole as a hint.
  const int avg = fm.averageCharWidth();
  // For example, with an average character width of 7 px the value column is between 210 and 560
  // px. A widest value of 100 px gives 210 px, and one of 600 px gives 560 px.
  const int value_width = std::clamp(widest_value + 20, avg * 30, avg * 80);
  // Starts at 4 px for the frame, then adds every row's height, so all rows show without
  // scrolling.
  int height = 4;
  for (int i = 0; i < table_->rowCount(); ++i) height += table_->rowHeight(i);
  // The 24 px leaves room between the bold label column and the value column.
  table_->setFixedSize(widest_label + 24 + value_width, height);
  adjustSize();
  // Fixed at the size hint for this question, so every question lays the dialog out anew.
  setFixedSize(sizeHint());
  no_->setDefault(true);
  no_->setFocus();
}

// exec blocks in a local event loop. answer_ is set either by a button's lambda or by reject.
int ConfirmDialog::ask(const ConfirmQuestion& question) {
  fill(question);
  exec();
  return answer_;
}

// Escape and the close box both count as Cancel.
void ConfirmDialog::reject() {
  answer_ = kConfirmCancel;
  QDialog::reject();
}

}  // namespace vp
