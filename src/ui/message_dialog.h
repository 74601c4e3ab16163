// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The programs' own message dialog: an icon for the kind, the text, and any
// of the standard buttons with the texts of the string table.
#include <QDialog>
#include <QString>
#include <vector>

class QLabel;
class QPushButton;

namespace vp::ui {

enum class MsgKind { information, confirmation, warning, error };

enum MsgButton : unsigned {
  kMsgOk = 1u << 0,
  kMsgCancel = 1u << 1,
  kMsgYes = 1u << 2,
  kMsgNo = 1u << 3,
  kMsgYesToAll = 1u << 4,
  kMsgNoToAll = 1u << 5,
  kMsgIgnore = 1u << 6,
  kMsgRetry = 1u << 7,
  kMsgAbort = 1u << 8,
  kMsgAll = 1u << 9,
  kMsgHelp = 1u << 10,
};

class MessageDialog : public QDialog {
  Q_OBJECT
 public:
  // `buttons` is a set of MsgButton; the first of them in table order is
  // the default button. Escape and the close box answer Cancel when it is
  // offered, else No, else the only button.
  MessageDialog(const QString& text, MsgKind kind, unsigned buttons, QWidget* parent = nullptr);

  // The button pressed (one MsgButton), 0 before any.
  unsigned pressed() const { return pressed_; }
  QPushButton* button(MsgButton which) const;
  // Makes `which` the button Enter presses (a question that erases has
  // the safe answer there) and gives it the focus.
  void set_default(MsgButton which);
  // A button that names its action ("Erase Whole File") instead of "Yes".
  void set_button_text(MsgButton which, const QString& text);
  QLabel* text_label() const { return text_; }

  void reject() override;

 private:
  QLabel* text_ = nullptr;
  unsigned pressed_ = 0;
  unsigned escape_ = 0;
  std::vector<std::pair<MsgButton, QPushButton*>> buttons_;
};

// Shows the dialog modally and returns the pressed button.
unsigned message_box(QWidget* parent, const QString& text, MsgKind kind, unsigned buttons);

}  // namespace vp::ui
