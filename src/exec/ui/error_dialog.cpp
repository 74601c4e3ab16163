// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/ui/error_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "common/texts.h"
#include "exec/window_texts.h"
#include "job/purgo_msg.h"
#include "ui/look.h"
#include "ui/text_fit.h"

namespace vp {

namespace {
// Looks up a silent text by key and turns its bytes into a QString.
QString st(const char* key) { return ui::from_bytes(silent_text(key)); }

// Plain text, so a path containing markup characters is shown as written. The text can be selected
// with the mouse for copying.
QLabel* wrapped(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}
}  // namespace

ErrorDialog::ErrorDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TErrorDialog"));
  setWindowTitle(st("ERRORDLG_CAPTION"));
  auto* icon = new QLabel(this);
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(size, size));
  icon->setAlignment(Qt::AlignTop);
  intro_ = wrapped(this, "lblText");
  intro_->setText(st("ERRORDLG_TEXT"));
  error_ = wrapped(this, "lblError");
  QFont bold = error_->font();
  bold.setBold(true);
  error_->setFont(bold);
  kind_ = wrapped(this, "lblKind");
  system_ = wrapped(this, "lblSystem");
  const int avg = fontMetrics().averageCharWidth();
  // fill uses error_'s minimum width as the width it shortens path lines to.
  for (QLabel* l : {intro_, error_, kind_, system_}) l->setMinimumWidth(avg * 60);
  auto* fields = new QFormLayout;
  auto* kind_caption = new QLabel(ui::from_bytes(window_text("WIN_ERRORKIND")), this);
  kind_caption->setObjectName(QStringLiteral("lblKindCaption"));
  auto* system_caption = new QLabel(ui::from_bytes(window_text("WIN_SYSTEMMESSAGE")), this);
  system_caption->setObjectName(QStringLiteral("lblSystemCaption"));
  fields->addRow(kind_caption, kind_);
  fields->addRow(system_caption, system_);

  ignore_ = ui::make_button(st("GENERIC_BTN_IGNORECONTINUE"), this);
  ignore_->setObjectName(QStringLiteral("btnIgnore"));
  QFont bold_button = ignore_->font();
  bold_button.setBold(true);
  // Ignore and Continue is bold as the main action, yet fill keeps it from being the default.
  ignore_->setFont(bold_button);
  advanced_ = ui::make_button(st("ERRORDLG_SHOWADVANCED"), this);
  advanced_->setObjectName(QStringLiteral("btnAdvanced"));
  // Checkable, so its state lasts from one question to the next. fill reads it to decide whether
  // the panel shows.
  advanced_->setCheckable(true);
  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("pnlAdvanced"));
  retry_ = ui::make_button(st("GENERIC_BTN_RETRY"), panel_);
  retry_->setObjectName(QStringLiteral("btnRetry"));
  abort_ = ui::make_button(st("GENERIC_BTN_ABORT"), panel_);
  abort_->setObjectName(QStringLiteral("btnAbort"));
  auto* panel_row = new QHBoxLayout(panel_);
  panel_row->setContentsMargins(0, 0, 0, 0);
  panel_row->addStretch(1);
  panel_row->addWidget(retry_);
  panel_row->addWidget(abort_);
  panel_->hide();
  dont_show_ = new QCheckBox(st("ERRORDLG_DONTSHOW"), this);
  dont_show_->setObjectName(QStringLiteral("chkDontShow"));

  // Every button sets decision_ before accept. ask returns decision_, not exec's result code.
  connect(ignore_, &QPushButton::clicked, this, [this] {
    decision_ = kDecisionIgnore;
    accept();
  });
  connect(retry_, &QPushButton::clicked, this, [this] {
    decision_ = kDecisionRetry;
    accept();
  });
  connect(abort_, &QPushButton::clicked, this, [this] {
    decision_ = kDecisionAbort;
    accept();
  });
  // Shows or hides the panel and swaps the button text. adjustSize resizes the fixed-size dialog
  // to its new contents.
  connect(advanced_, &QPushButton::toggled, this, [this](bool on) {
    panel_->setVisible(on);
    advanced_->setText(on ? ui::from_bytes(window_text("WIN_HIDEADVANCED")) : st("ERRORDLG_SHOWADVANCED"));
    adjustSize();
  });

  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  auto* texts = new QVBoxLayout;
  texts->addWidget(intro_);
  texts->addSpacing(6);
  texts->addWidget(error_);
  texts->addLayout(fields);
  top->addLayout(texts, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(advanced_);
  buttons->addStretch(1);
  buttons->addWidget(ignore_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addSpacing(6);
  layout->addWidget(dont_show_);
  layout->addLayout(buttons);
  layout->addWidget(panel_);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ErrorDialog::fill(const ErrorQuestion& q) {
  // Reset for each question; abort_allowed_ is kept for reject.
  decision_ = kDecisionIgnore;
  abort_allowed_ = q.abort_allowed;
  // The object in the error text is a path of any length: each line is
  // shortened to the label's width, the whole text stays as the hint.
  const QString full = ui::from_bytes(q.error_text);
  QStringList lines = full.split(QChar('\n'));
  const QFontMetrics fm(error_->font());
  const int width = error_->minimumWidth();
  // The first line is the message and wraps; the lines after it name the object.
  for (qsizetype i = 1; i < lines.size(); ++i) lines[i] = ui::shorten_path(lines[i], fm, width);
  error_->setText(lines.join(QChar('\n')));
  error_->setToolTip(full.size() > 4096 ? full.left(4096) + QStringLiteral("...") : full);
  kind_->setText(ui::from_bytes(q.kind_text));
  system_->setText(ui::from_bytes(q.system_message));
  // Retry follows the retry bit of allowed. Abort follows abort_allowed, not the bits in allowed.
  retry_->setEnabled((q.allowed & kDecisionRetry) != 0);
  abort_->setEnabled(q.abort_allowed);
  // The box is cleared for every question, so the caller reads dont_show() for this question only.
  dont_show_->setChecked(false);
  // The advanced options stay open once a person opened them. Enter
  // chooses nothing: going on past an error is a choice made by click.
  panel_->setVisible(advanced_->isChecked());
  ignore_->setDefault(false);
  advanced_->setFocus();
}

// Blocks in exec until a button, Escape or the close box ends the dialog.
uint32_t ErrorDialog::ask(const ErrorQuestion& question) {
  fill(question);
  exec();
  return decision_;
}

bool ErrorDialog::dont_show() const { return dont_show_->isChecked(); }

// Returning without calling QDialog::reject keeps the dialog open, so Escape does nothing when
// abort is not allowed.
void ErrorDialog::reject() {
  // Escape and the close box are Cancel: Abort, and only while the job
  // lets the user interrupt.
  if (!abort_allowed_) return;
  decision_ = kDecisionAbort;
  QDialog::reject();
}

}  // namespace vp
