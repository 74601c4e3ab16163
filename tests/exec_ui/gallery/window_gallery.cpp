// SPDX-License-Identifier: GPL-3.0-or-later
// Shows each of silent's dialogs with realistic contents on the current
// display and saves a picture of each into a folder: the dialogs a real run
// cannot easily be made to show on demand (an error, the automation window,
// a message box). scripts/window-shots.sh uses it beside a real run.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <string>

#include "common/language_load.h"
#include "common/string_table.h"
#include "common/texts.h"
#include "exec/ui/automation_window.h"
#include "exec/ui/error_dialog.h"
#include "exec/ui/progress_window.h"
#include "exec/ui/restart_dialog.h"
#include "exec/ui/confirm_dialog.h"
#include "job/purgo_msg.h"
#include "ui/look.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"
#include "ui/translate.h"
#include "support/gallery.h"

int main(int argc, char** argv) {
  if (!vp::test::Gallery::usage_ok(argc, "window_gallery")) return 2;
  QApplication app(argc, argv);
  const vp::test::Gallery gallery(app, argc, argv);

  vp::ProgressWindow parent;
  vp::ErrorDialog error(&parent);
  vp::ui::translate_form(&error);
  error.fill(vp::ErrorQuestion{vp::silent_text("GUI_MSGWIPINGERROR") + "\r\n/srv/data/reports/2026/q3/" +
                                   std::string(300, 'x') + "-summary.ods",
                               vp::wipe_error_text(0), "Permission denied", vp::kDecisionRetry | vp::kDecisionAbort,
                               true});
  gallery.shot(error, "error-dialog");
  error.advanced_button()->setChecked(true);
  gallery.shot(error, "error-dialog-advanced");

  vp::AutomationWindow automation(&parent);
  vp::ui::translate_form(&automation);
  gallery.shot(automation, "automation-window");

  vp::ui::MessageDialog box(vp::ui::from_bytes(vp::silent_text("CONFIRMATION_EXITCONFIRM")),
                            vp::ui::MsgKind::confirmation, vp::ui::kMsgYes | vp::ui::kMsgNo, &parent);
  gallery.shot(box, "message-box");

  vp::RestartDialog restart(&parent);
  vp::ui::translate_form(&restart);
  restart.fill({{"/srv/data/mail/inbox.sqlite", false},
                {"/srv/data/" + std::string(3900, 'y') + "/locked.log", false},
                {"/srv/caf\xC3\xA9-\xFF\xFE-name.txt", false}});
  gallery.shot(restart, "restart-dialog-long-names");
  return 0;
}
