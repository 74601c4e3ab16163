// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/guard_front.h"

#include <QApplication>

#include "app/guard_choice.h"
#include "app/purgo_texts.h"
#include "guard/ui/guard_wizard.h"
#include "lang/dll_call.h"
#include "platform/display.h"
#include "ui/look.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

namespace vp::purgo {

// Defaulted here, not in the header, so the unique_ptr members can destroy QApplication and
// DllLoader, which the header only forward-declares.
QtGuardFront::QtGuardFront() = default;
QtGuardFront::~QtGuardFront() = default;

// Qt allows one application object per process. An existing QApplication is reused as it is; a
// plain QCoreApplication cannot show windows, so the call fails rather than making a second
// object.
bool open_purgo_application(std::unique_ptr<QApplication>& app, std::string& why) {
  QCoreApplication* existing = QCoreApplication::instance();
  if (existing != nullptr) {
    if (qobject_cast<QApplication*>(existing) != nullptr) return true;
    why = "no window application";
    return false;
  }
  if (!display_reachable(&why)) return false;
  // QApplication keeps references to argc and argv for its whole life, so they are static rather
  // than locals that would end on return.
  static int argc = 1;
  static char arg0[] = "purgo";
  static char* argv[] = {arg0, nullptr};
  app = std::make_unique<QApplication>(argc, argv);
  ui::apply_plain_look(*app);
  return true;
}

bool QtGuardFront::open(std::string& why) {
  return open_purgo_application(app_, why);
}

void QtGuardFront::message(const std::string& text, GuardMessageKind kind) {
  const ui::MsgKind k = kind == GuardMessageKind::error     ? ui::MsgKind::error
                        : kind == GuardMessageKind::warning ? ui::MsgKind::warning
                                                            : ui::MsgKind::information;
  ui::message_box(nullptr, ui::from_bytes(text), k, ui::kMsgOk);
}

bool QtGuardFront::run_wizard(guard::Package& package, GuardWindowChoices& choices) {
  // Built on the first wizard run and reused for later ones.
  if (!loader_) loader_ = std::make_unique<DllLoader>(DllLoader::standard());
  guard::GuardWindowSettings s;
  s.auto_restart = choices.auto_restart;
  s.scramble = choices.scramble;
  s.tabs = choices.tabs;
  s.last_tab = choices.last_tab;
  s.first_start = choices.first_start;
  dialogs::DialogEnv env;
  env.loader = loader_.get();
  guard::GuardWizard wizard(package, s, env, std::string(kProductTitle));
  wizard.set_preview_options(choices.job_options);
  wizard.set_preview_stages(silent_preview_stages());
  const bool start = wizard.exec() == QDialog::Accepted;
  // Settings are copied back whether the wizard was accepted or not; first_start and job_options
  // only go in.
  const guard::GuardWindowSettings& after = wizard.settings();
  choices.auto_restart = after.auto_restart;
  choices.scramble = after.scramble;
  choices.tabs = after.tabs;
  choices.last_tab = after.last_tab;
  return start;
}

}  // namespace vp::purgo
