// SPDX-License-Identifier: GPL-3.0-or-later
// Shows each page of the Privacy Guard window over an example catalog, and
// its question before areas are removed, and saves a picture of each into a
// folder. scripts/window-shots.sh runs it.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>
#include <cstdio>

#include "common/language_load.h"
#include "common/string_table.h"
#include "guard/ui/guard_wizard.h"
#include "guard/ui/wizard_texts.h"
#include "support/gallery.h"
#include "guard_ui/guard_fixture.h"
#include "ui/look.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

int main(int argc, char** argv) {
  if (!vp::test::Gallery::usage_ok(argc, "guard_gallery")) return 2;
  QApplication app(argc, argv);
  const vp::test::Gallery gallery(app, argc, argv);

  vp::test::CatalogFolder catalog;
  vp::guard::Package package;
  for (const auto& p : package.load(catalog.path(), nullptr, true)) std::fprintf(stderr, "%s\n", vp::guard::describe(p).c_str());
  vp::guard::GuardWindowSettings settings;
  settings.tabs[3] = false;  // Peer2Peer off: its tab is hidden
  settings.last_tab = 1;
  vp::guard::GuardWizard w(package, settings, {}, "Velmar Purgo 2006");
  const char* names[] = {"mode", "start", "areas", "finish"};
  for (int page = 0; page < 4; ++page) {
    gallery.shot(w, QStringLiteral("guard-") + names[page], false);
    if (page == 2) {
      w.tab_widget()->setCurrentIndex(5);
      gallery.shot(w, "guard-areas-custom", false);
    }
    if (page < 3) w.next();
  }
  // The question before the user's own areas are removed.
  vp::ui::MessageDialog confirm(vp::ui::from_bytes(vp::guard::wizard_text("GUARDWIZ_REMOVECONFIRM")),
                                vp::ui::MsgKind::confirmation, vp::ui::kMsgYes | vp::ui::kMsgNo, &w);
  gallery.shot(confirm, "guard-remove-confirm");
  // The window saves the catalog as it closes; the scratch copy goes with it.
  w.reject();
  return 0;
}
