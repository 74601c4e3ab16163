// SPDX-License-Identifier: GPL-3.0-or-later
// The wizard's finish page shows what the run would find now, for targets
// a definition computes while it runs (paths made by library calls, rows a
// store function would take out), as "purgo /P --preview" finds them, and
// changes nothing while it looks.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "app/guard_choice.h"
#include "exec_ui/qt_app.h"
#include "guard/guard_preview.h"
#include "guard/ui/guard_wizard.h"
#include "guard/ui/wizard_texts.h"
#include "guard_ui/guard_fixture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "ui/text_fit.h"
#include "ui/units.h"

namespace vp::guard {
namespace {

namespace sfs = std::filesystem;

QString wt(const char* key) { return ui::from_bytes(wizard_text(key)); }

std::string read_all(const sfs::path& p) {
  std::string out;
  if (FILE* f = std::fopen(p.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

// A definition whose places exist only once its AREAMAIN has run: the home
// folder comes from the helper library, the cookie store's backup from the
// store function.
constexpr const char* kComputed = R"def(FILEVERSION 3
AREA JUNK
   CHECKED
   FILTER APPLICATION
   FULLNAME "Computed junk"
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
   FULLNAME "Computed cookies"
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
)def";

TEST(GuardWizardPreview, TheFinishPageCountsComputedTargetsAndChangesNothing) {
  test::qt_app();
  test_support::TempDir home("vp-wizard-preview");
  test_support::ScopedEnv env;
  env.set("HOME", home.path.string());
  sfs::create_directories(home.path / "junk" / "deep");
  test::write_text((home.path / "junk" / "a.bin").string(), std::string(1500, 'a'));
  test::write_text((home.path / "junk" / "deep" / "b.bin").string(), std::string(548, 'b'));
  sfs::create_directories(home.path / "profile");
  ASSERT_EQ(std::system(("sqlite3 '" + (home.path / "profile" / "cookies.sqlite").string() +
                         "' \"CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, name TEXT, value TEXT, host TEXT);"
                         "INSERT INTO moz_cookies (name, value, host) VALUES ('a','1','.shop.example'),"
                         "('b','2','.shop.example'),('c','3','news.example');\"")
                            .c_str()),
            0)
      << "sqlite3 writes the store";
  const std::string store_before = read_all(home.path / "profile" / "cookies.sqlite");
  test_support::TempDir defs("vp-wizard-preview-defs");
  test::write_text((defs.path / "computed.def").string(), kComputed);
  Package package;
  ASSERT_TRUE(package.load(defs.path.string(), nullptr, true).empty());

  GuardWizard w(package, {}, {}, "Velmar Purgo 2006");
  w.set_preview_stages(purgo::silent_preview_stages());
  w.show();
  w.next();
  w.next();
  w.next();
  ASSERT_EQ(w.page(), GuardWizard::kFinishPage);
  EXPECT_EQ(w.next_button()->text(), wt("GUARDWIZ_ERASE"));
  // Area rows keep their captions; the first line under each says what the
  // run would find, then the store rows and the files.
  std::map<QString, QStringList> under;
  for (int g = 0; g < w.erase_list()->topLevelItemCount(); ++g)
    for (int a = 0; a < w.erase_list()->topLevelItem(g)->childCount(); ++a) {
      QTreeWidgetItem* area = w.erase_list()->topLevelItem(g)->child(a);
      for (int t = 0; t < area->childCount(); ++t) under[area->text(0)] << area->child(t)->text(0);
    }
  ASSERT_EQ(under.size(), 2u);
  const QStringList junk = under["Computed junk"];
  ASSERT_FALSE(junk.isEmpty());
  EXPECT_EQ(junk.front(), wt("GUARDWIZ_FOUND").arg(2).arg(ui::size_text(2048)));
  EXPECT_TRUE(junk.contains(ui::from_bytes((home.path / "junk" / "a.bin").string()) + " (" + ui::size_text(1500) + ")"))
      << junk.join("\n").toStdString();
  const QStringList cookies = under["Computed cookies"];
  ASSERT_FALSE(cookies.isEmpty());
  const uint64_t store_size = store_before.size();
  EXPECT_EQ(cookies.front(), wt("GUARDWIZ_FOUNDONE").arg(ui::size_text(store_size)) + ", " +
                                 wt("GUARDWIZ_FOUNDROWS").arg(3));
  const QString store = ui::from_bytes((home.path / "profile" / "cookies.sqlite").string());
  EXPECT_TRUE(cookies.contains(wt("GUARDWIZ_ROWS").arg(2).arg(wt("GUARDWIZ_ROWS_COOKIES")).arg(".shop.example").arg(store)))
      << cookies.join("\n").toStdString();
  EXPECT_TRUE(cookies.contains(wt("GUARDWIZ_ROWS").arg(1).arg(wt("GUARDWIZ_ROWS_COOKIES")).arg("news.example").arg(store)));
  // Looking changed nothing: the store is byte for byte what it was, the
  // junk is all there.
  EXPECT_EQ(read_all(home.path / "profile" / "cookies.sqlite"), store_before);
  EXPECT_TRUE(sfs::exists(home.path / "junk" / "deep" / "b.bin"));
  w.reject();
}

}  // namespace
}  // namespace vp::guard
