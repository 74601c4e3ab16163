// SPDX-License-Identifier: GPL-3.0-or-later
// The boxes purgo's Privacy Guard window adds to the program's own message
// dialog: the limited-account warning before a job and the refusal of the
// right; and the question before the Trash is emptied. scripts/window-shots.sh
// runs it.
#include <QApplication>

#include "app/purgo_texts.h"
#include "app/rights.h"
#include "app/ui/erase_question.h"
#include "support/gallery.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

int main(int argc, char** argv) {
  if (!vp::test::Gallery::usage_ok(argc, "purgo_gallery")) return 2;
  QApplication app(argc, argv);
  const vp::test::Gallery gallery(app, argc, argv);
  using vp::purgo::fill;
  vp::ui::MessageDialog warning(
      vp::ui::from_bytes(fill(vp::purgo::message_text("msg_PrivacyWarning"), {vp::purgo::kProductTitle})),
      vp::ui::MsgKind::warning, vp::ui::kMsgOk);
  gallery.shot(warning, "purgo-guard-limited-account");
  vp::ui::MessageDialog refusal(vp::ui::from_bytes(vp::purgo::refusal_text(vp::purgo::kRightPrivacyGuard)),
                                vp::ui::MsgKind::information, vp::ui::kMsgOk);
  gallery.shot(refusal, "purgo-guard-refused");
  auto trash = vp::purgo::make_erase_question(fill(vp::purgo::message_text("msg_RecycleWarning"), {"Purgo", "Purgo"}));
  gallery.shot(*trash, "purgo-trash-question");
  return 0;
}
