// SPDX-License-Identifier: GPL-3.0-or-later
// Shows each page of the Privacy Guard window over an example catalog, and
// its question before areas are removed, and saves a picture of each into a
// folder. scripts/window-shots.sh runs it.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <string>

#include "app/guard_choice.h"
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
  // Areas whose places exist only once they run, over a home with files and
  // a cookie store, so that the finish page shows what a run would find.
  const QString home = QDir(QString::fromStdString(catalog.path())).filePath("home");
  QDir().mkpath(home + "/junk/deep");
  QDir().mkpath(home + "/profile");
  vp::test::write_text((home + "/junk/report-draft.odt").toStdString(), std::string(48213, 'a'));
  vp::test::write_text((home + "/junk/deep/cache.bin").toStdString(), std::string(1500, 'b'));
  const std::string store = (home + "/profile/cookies.sqlite").toStdString();
  const std::string make = "sqlite3 '" + store +
                           "' \"CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, name TEXT, value TEXT, host TEXT);"
                           "INSERT INTO moz_cookies (name, value, host) VALUES ('a','1','.shop.example'),"
                           "('b','2','.shop.example'),('c','3','news.example');\"";
  if (std::system(make.c_str()) != 0) std::fprintf(stderr, "guard_gallery: sqlite3 did not make the cookie store\n");
  ::setenv("HOME", home.toUtf8().constData(), 1);
  vp::test::write_text(catalog.path() + "/computed.def", R"def(FILEVERSION 3
AREA JUNK
   CHECKED
   FILTER APPLICATION
   FULLNAME "Drafts and caches"
   DEFVAR H
   DEFVAR P
   AREAMAIN
      RUNDLL EXPANDENVIROMENTSTRINGS("%HOME%")
      GETRES H
      RUNDLL CONCATSTR(H,"/junk")
      GETRES P
      ERASE FILES&FOLDERS(P)
   ENDMAIN
ENDAREA
AREA JARCOOKIES
   CHECKED
   FILTER BROWSER
   FULLNAME "Firefox: cookies"
   DEFVAR H
   DEFVAR P
   DEFVAR R
   AREAMAIN
      RUNDLL EXPANDENVIROMENTSTRINGS("%HOME%")
      GETRES H
      RUNDLL CONCATSTR(H,"/profile")
      GETRES P
      RUNDLL FIREFOX_COOKIES_DELETE(P,"")
      GETRES R
      ERASE SINGLEFILE(R)
   ENDMAIN
ENDAREA
)def");
  vp::guard::Package package;
  for (const auto& p : package.load(catalog.path(), nullptr, true)) std::fprintf(stderr, "%s\n", vp::guard::describe(p).c_str());
  vp::guard::GuardWindowSettings settings;
  settings.tabs[3] = false;  // Peer2Peer off: its tab is hidden
  settings.last_tab = 1;
  vp::guard::GuardWizard w(package, settings, {}, "Velmar Purgo 2006");
  w.set_preview_stages(vp::purgo::silent_preview_stages());
  const char* names[] = {"mode", "start", "areas", "finish"};
  for (int page = 0; page < 4; ++page) {
    gallery.shot(w, QStringLiteral("guard-") + names[page], false);
    if (page == 2) {
      w.tab_widget()->setCurrentIndex(5);
      gallery.shot(w, "guard-areas-custom", false);
    }
    if (page < 3) w.next();
  }
  // The areas of the shipped definition files, whose names are the longest
  // the lists show.
  {
    vp::test_support::TempDir shipped("vp-guard-shipped");
    for (const auto& f : std::filesystem::directory_iterator(VP_SHIPPED_DEFFILES))
      if (f.path().extension() == ".def") std::filesystem::copy_file(f.path(), shipped.path / f.path().filename());
    vp::guard::Package all;
    all.load(shipped.path.string(), nullptr, true);
    vp::guard::GuardWizard areas(all, vp::guard::GuardWindowSettings{}, {}, "Velmar Purgo 2006");
    areas.next();
    areas.next();
    for (const auto& [tab, name] : {std::pair{1, "browsers"}, std::pair{2, "applications"}, std::pair{0, "windows"}}) {
      areas.tab_widget()->setCurrentIndex(tab);
      gallery.shot(areas, QStringLiteral("guard-areas-shipped-") + name, false);
    }
    areas.reject();
  }
  // The question before the user's own areas are removed.
  vp::ui::MessageDialog confirm(vp::ui::from_bytes(vp::guard::wizard_text("GUARDWIZ_REMOVECONFIRM")),
                                vp::ui::MsgKind::confirmation, vp::ui::kMsgYes | vp::ui::kMsgNo, &w);
  gallery.shot(confirm, "guard-remove-confirm");
  // The window saves the catalog as it closes; the scratch copy goes with it.
  w.reject();
  return 0;
}
