// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/ui/keep_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "helperlib/helper_texts.h"
#include "ui/look.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

namespace vp::helper {

namespace {

QString text_of(const char* key) { return ui::from_bytes(helper_text(key)); }
// The label keeps this width whatever the path; with the layout's fixed size constraint below, a
// long path is shortened to fit instead of widening the window.
constexpr int kFileLabelWidth = 480;

}  // namespace

KeepWindow::KeepWindow(const std::string& path, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("KeepWindow"));
  setWindowTitle(text_of("DLL_ADS_KEEP_CAPTION"));
  auto* layout = new QVBoxLayout(this);
  file_ = new QLabel(this);
  file_->setObjectName(QStringLiteral("file"));
  file_->setTextFormat(Qt::PlainText);
  file_->setFixedWidth(kFileLabelWidth);
  const QString full = ui::from_bytes(path);
  // The label shows the shortened path, and the hint set next carries the full one.
  file_->setText(ui::shorten_path(full, file_->fontMetrics(), kFileLabelWidth));
  ui::set_hint(file_, full);
  layout->addWidget(file_);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 100);
  progress_->setValue(0);
  layout->addWidget(progress_);
  auto* buttons = new QHBoxLayout;
  // `taken` collects the Alt letters already given out, so the two buttons get different
  // mnemonics.
  QString taken;
  stop_keeping_ = ui::make_button(ui::with_free_mnemonic(text_of("DLL_ADS_KEEP_STOPKEEPING"), taken), this);
  stop_keeping_->setObjectName(QStringLiteral("stopkeeping"));
  leave_intact_ = ui::make_button(ui::with_free_mnemonic(text_of("DLL_ADS_KEEP_LEAVEINTACT"), taken), this);
  leave_intact_->setObjectName(QStringLiteral("leaveintact"));
  buttons->addStretch();
  buttons->addWidget(stop_keeping_);
  buttons->addWidget(leave_intact_);
  buttons->addStretch();
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // Both buttons go through confirm: nothing changes until the user answers Yes.
  connect(stop_keeping_, &QPushButton::clicked, this,
          [this] { confirm("DLL_ADS_KEEP_ERASEALL", KeepQuestions::During::kEraseWhole); });
  connect(leave_intact_, &QPushButton::clicked, this,
          [this] { confirm("DLL_ADS_KEEP_DONTERASE", KeepQuestions::During::kLeave); });
  // Neither button is the default: Enter must not end a copy by accident.
  stop_keeping_->setAutoDefault(false);
  leave_intact_->setAutoDefault(false);
  leave_intact_->setFocus();
}

// Can be called from the copy's thread; the label itself is only touched on the window's thread by
// the queued call.
void KeepWindow::set_percent(int percent) {
  // Only a change is posted: a large file has thousands of blocks.
  if (percent_.exchange(percent) == percent) return;
  // The queued call reads percent_ when it runs, not when it was posted, so it shows the newest
  // value even if several posts are waiting.
  QMetaObject::invokeMethod(this, [this] { progress_->setValue(percent_.load()); }, Qt::QueuedConnection);
}

// One question at a time, and none once an answer other than kGoOn is set; exec runs a nested
// event loop in which a second click or Escape could otherwise stack another box.
void KeepWindow::confirm(const char* question_key, KeepQuestions::During on_yes) {
  if (asking_ || answer_.load() != KeepQuestions::During::kGoOn) return;
  asking_ = true;
  ui::MessageDialog box(text_of(question_key), ui::MsgKind::confirmation, ui::kMsgYes | ui::kMsgNo, this);
  if (on_yes == KeepQuestions::During::kEraseWhole) {
    // Enter keeps the copy going; erasing the whole file is a named choice.
    box.set_button_text(ui::kMsgYes, text_of("DLL_ADS_KEEP_ERASEBTN"));
    box.set_default(ui::kMsgNo);
  }
  // While the box is open the copy keeps going on its own thread, and answer() still reports
  // kGoOn.
  box.exec();
  const unsigned pressed = box.pressed();
  asking_ = false;
  // Only Yes sets the answer; the buttons then go dark, so no second answer can follow.
  if (pressed == ui::kMsgYes) {
    answer_ = on_yes;
    stop_keeping_->setEnabled(false);
    leave_intact_->setEnabled(false);
  }
}

// QDialog::reject is not called, so Escape and the close box never close the window; it stays
// until its owner destroys it.
void KeepWindow::reject() { confirm("DLL_ADS_KEEP_DONTERASE", KeepQuestions::During::kLeave); }

}  // namespace vp::helper
