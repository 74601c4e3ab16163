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

namespace {

void save(QWidget& w, const QString& folder, const QString& name) {
  w.show();
  w.raise();
  w.activateWindow();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  const QString path = folder + "/" + name + ".png";
  if (!w.grab().save(path)) std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
  else std::printf("%s\n", qPrintable(path));
  w.hide();
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
#endif

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_gallery FOLDER [LANGUAGE_FILE] [PREFIX]\n");
    return 2;
  }
  QApplication app(argc, argv);
  vp::ui::apply_plain_look(app);
  if (argc >= 3) vp::load_language_file(argv[2], vp::string_table());
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString prefix = argc >= 4 ? QString::fromLocal8Bit(argv[3]) : QString();
  QDir().mkpath(folder);

  vp::ProgressWindow parent;
  vp::ErrorDialog error(&parent);
  vp::ui::translate_form(&error);
  error.fill(vp::ErrorQuestion{vp::silent_text("GUI_MSGWIPINGERROR") + "\r\n/srv/data/reports/2026/q3/" +
                                   std::string(300, 'x') + "-summary.ods",
                               vp::wipe_error_text(0), "Permission denied", vp::kDecisionRetry | vp::kDecisionAbort,
                               true});
  save(error, folder, prefix + "error-dialog");
  error.advanced_button()->setChecked(true);
  save(error, folder, prefix + "error-dialog-advanced");

  vp::AutomationWindow automation(&parent);
  vp::ui::translate_form(&automation);
  save(automation, folder, prefix + "automation-window");

  vp::ui::MessageDialog box(vp::ui::from_bytes(vp::silent_text("CONFIRMATION_EXITCONFIRM")),
                            vp::ui::MsgKind::confirmation, vp::ui::kMsgYes | vp::ui::kMsgNo, &parent);
  save(box, folder, prefix + "message-box");

  vp::RestartDialog restart(&parent);
  vp::ui::translate_form(&restart);
  restart.fill({{"/srv/data/mail/inbox.sqlite", false},
                {"/srv/data/" + std::string(3900, 'y') + "/locked.log", false},
                {"/srv/caf\xC3\xA9-\xFF\xFE-name.txt", false}});
  save(restart, folder, prefix + "restart-dialog-long-names");
  return 0;
}
