// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/erase_question.h"

#include <QApplication>

#include "app/ui/guard_front.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

namespace vp::purgo {

std::unique_ptr<ui::MessageDialog> make_erase_question(const std::string& text, QWidget* parent) {
  auto dialog = std::make_unique<ui::MessageDialog>(ui::from_bytes(text), ui::MsgKind::warning,
                                                    ui::kMsgYes | ui::kMsgNo, parent);
  dialog->set_default(ui::kMsgNo);
  return dialog;
}

namespace {

// Kept for the rest of the process, never torn down among the statics at
// exit: the job's own windows come after.
bool window_application() {
  static auto* app = new std::unique_ptr<QApplication>;
  std::string why;
  return open_purgo_application(*app, why);
}

}  // namespace

bool inform_in_window(const std::string& text) {
  if (!window_application()) return false;
  ui::message_box(nullptr, ui::from_bytes(text), ui::MsgKind::information, ui::kMsgOk);
  return true;
}

std::optional<bool> ask_erase_in_window(const std::string& text) {
  if (!window_application()) return std::nullopt;
  auto dialog = make_erase_question(text);
  dialog->exec();
  return dialog->pressed() == ui::kMsgYes;
}

}  // namespace vp::purgo
