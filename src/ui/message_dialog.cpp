// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/message_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "common/texts.h"
#include "ui/look.h"
#include "ui/text_fit.h"

namespace vp::ui {

namespace {

// Pairs a button flag with the key of its text in the string table.
struct ButtonText {
  MsgButton button;
  const char* key;  // section "General"
};

// Table order is the left-to-right order of the offered buttons, and its first offered entry is
// the default: kMsgYes | kMsgNo | kMsgCancel gives Yes, No, Cancel with Yes as default.
constexpr ButtonText kButtons[] = {
    {kMsgYes, "ButtonYes"},       {kMsgYesToAll, "ButtonYesToAll"}, {kMsgNo, "ButtonNo"},
    {kMsgNoToAll, "ButtonNoToAll"}, {kMsgOk, "ButtonOK"},         {kMsgAll, "ButtonAll"},
    {kMsgRetry, "ButtonRetry"},   {kMsgIgnore, "ButtonIgnore"},     {kMsgAbort, "ButtonAbort"},
    {kMsgCancel, "ButtonCancel"}, {kMsgHelp, "ButtonHelp"},
};

const char* caption_key(MsgKind kind) {
  switch (kind) {
    case MsgKind::information: return "MsgBoxInformation";
    case MsgKind::confirmation: return "MsgBoxConfirmation";
    case MsgKind::warning: return "MsgBoxWarning";
    case MsgKind::error: return "MsgBoxError";
  }
  // Reached only for a value outside the four kinds, as is the return after the next switch.
  return "MsgBoxInformation";
}

QStyle::StandardPixmap icon_of(MsgKind kind) {
  switch (kind) {
    case MsgKind::information: return QStyle::SP_MessageBoxInformation;
    case MsgKind::confirmation: return QStyle::SP_MessageBoxQuestion;
    case MsgKind::warning: return QStyle::SP_MessageBoxWarning;
    case MsgKind::error: return QStyle::SP_MessageBoxCritical;
  }
  return QStyle::SP_MessageBoxInformation;
}

}  // namespace

MessageDialog::MessageDialog(const QString& text, MsgKind kind, unsigned buttons, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("MessageDialog"));
  setWindowTitle(from_bytes(general_text(caption_key(kind))));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* icon = new QLabel(this);
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(icon_of(kind), nullptr, this).pixmap(size, size));
  icon->setAlignment(Qt::AlignTop);
  text_ = new QLabel(text, this);
  text_->setObjectName(QStringLiteral("text"));
  text_->setWordWrap(true);
  // Plain text: a message holding "<" or a path is shown as written and never read as rich text.
  text_->setTextFormat(Qt::PlainText);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Wide enough for a sentence, never wider than a third of the screen:
  // long texts wrap instead of making a window larger than the screen.
  const int avg = text_->fontMetrics().averageCharWidth();
  int widest = 0;
  for (const QString& line : text.split(QChar('\n'))) widest = std::max(widest, text_->fontMetrics().horizontalAdvance(line));
  // With an average character width of 7 pixels the minimum lies between 280 and 840: a widest
  // line of 100 pixels gives 280, one of 1000 gives 840, and longer lines wrap.
  text_->setMinimumWidth(std::clamp(widest + avg * 2, avg * 40, avg * 120));
  text_->setMaximumWidth(avg * 120);

  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  top->addSpacing(8);
  top->addWidget(text_, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  QPushButton* first = nullptr;
  for (const ButtonText& b : kButtons) {
    if (!(buttons & b.button)) continue;
    auto* button = make_button(from_bytes(general_text(b.key)), this);
    buttons_.emplace_back(b.button, button);
    if (!first) first = button;
    const MsgButton which = b.button;
    // The flag is stored before accept, so pressed() already holds it when exec returns.
    connect(button, &QPushButton::clicked, this, [this, which] {
      pressed_ = which;
      accept();
    });
    row->addWidget(button);
  }
  // Plain button texts of "General" carry no mnemonic: each gets a free one.
  QString taken;
  // Letters already marked in any button text are collected first, so the letters handed out below
  // never clash with them.
  for (const auto& entry : buttons_) taken += mnemonic_of(entry.second->text());
  for (auto& entry : buttons_) {
    QPushButton* button = entry.second;
    if (mnemonic_of(button->text()).isEmpty()) button->setText(with_free_mnemonic(button->text(), taken));
  }
  if (first) {
    first->setDefault(true);
    first->setFocus();
  }
  // With neither Cancel nor No and more than one button, escape_ stays 0 and reject ignores Escape
  // and the close box.
  if (buttons & kMsgCancel) escape_ = kMsgCancel;
  else if (buttons & kMsgNo) escape_ = kMsgNo;
  else if (buttons_.size() == 1) escape_ = buttons_.front().first;
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addSpacing(12);
  layout->addLayout(row);
  // The dialog takes the size its layout asks for and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

QPushButton* MessageDialog::button(MsgButton which) const {
  for (const auto& [b, button] : buttons_)
    if (b == which) return button;
  return nullptr;
}

// A button not offered is ignored; all the others lose the default mark, so only one button
// answers Enter.
void MessageDialog::set_default(MsgButton which) {
  QPushButton* chosen = button(which);
  if (chosen == nullptr) return;
  for (const auto& entry : buttons_) entry.second->setDefault(false);
  chosen->setDefault(true);
  chosen->setFocus();
}

void MessageDialog::set_button_text(MsgButton which, const QString& text) {
  QPushButton* target = button(which);
  if (target == nullptr) return;
  QString taken;
  for (const auto& entry : buttons_)
    if (entry.second != target) taken += mnemonic_of(entry.second->text());
  // The target's own old letter was left out of taken, so the new text may take it again; a text
  // with its own "&" keeps it.
  target->setText(with_free_mnemonic(text, taken));
}

void MessageDialog::reject() {
  // A dialog with no safe answer for Escape stays open until a button is pressed.
  if (escape_ == 0) return;
  pressed_ = escape_;
  QDialog::reject();
}

unsigned message_box(QWidget* parent, const QString& text, MsgKind kind, unsigned buttons) {
  // The dialog lives on the stack; its answer is read after exec returns.
  MessageDialog dialog(text, kind, buttons, parent);
  dialog.exec();
  return dialog.pressed();
}

}  // namespace vp::ui
