// SPDX-License-Identifier: GPL-3.0-or-later
// The Privacy Guard window over a real catalog: each category's tab lists
// its areas (installed ones first, the others marked), a tick checks the
// area and opens its options, tabs can be switched off but not all of them,
// the pages go forward and back to Start, the user's own areas are added and
// removed, and what the window changed is in the definition files when it
// closes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <map>
#include <set>

#include "app/guard_choice.h"
#include "dialogs/descriptor_dialog.h"
#include "dialogs/std_area_editor.h"
#include "dialogs/target_dialogs.h"
#include "exec_ui/qt_app.h"
#include "guard/ui/guard_wizard.h"
#include "guard/guard_texts.h"
#include "guard/ui/wizard_texts.h"
#include "dialogs/language_scope.h"
#include "dialogs/modal_wait.h"
#include "guard_ui/guard_fixture.h"
#include "ui/message_dialog.h"
#include "ui/look.h"
#include "ui/text_fit.h"
#include "ui/units.h"
#include "support/temp_dir.h"
#include "dialogs/area_targets.h"
#include "lang/interp.h"
#include <filesystem>

// Failures show texts, not their bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace vp {
namespace {

using guard::GuardWizard;

QString wt(const char* key) { return ui::from_bytes(guard::wizard_text(key)); }
using guard::Package;

constexpr int kWindows = 0, kBrowsers = 1, kCustom = 5;

using test::when_modal_is;

QStringList rows(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

struct Catalog {
  test::CatalogFolder folder;
  Package package;
  Catalog() {
    test::qt_app();
    EXPECT_TRUE(package.load(folder.path(), nullptr, true).empty());
  }
  // The check mark an area has in its file now.
  bool checked_on_disk(const std::string& caption) {
    Package reread;
    reread.load(folder.path(), nullptr, false);
    for (const auto& c : guard::categories())
      for (const auto& item : reread.list_category(c.filter))
        if (item.caption == caption) return reread.area_of(item).checked != 0;
    ADD_FAILURE() << "no area " << caption << " on disk";
    return false;
  }
  bool on_disk(const std::string& caption) {
    Package reread;
    reread.load(folder.path(), nullptr, false);
    for (const auto& c : guard::categories())
      for (const auto& item : reread.list_category(c.filter))
        if (item.caption == caption) return true;
    return false;
  }
};

TEST(GuardWizard, EachTabListsItsAreasInstalledFirstWithTheirMarks) {
  Catalog cat;
  GuardWizard w(cat.package, {}, {}, "Velmar Purgo 2006");
  EXPECT_EQ(w.windowTitle(), wt("GUARDWIZ_CAPTION").replace("%s", "Velmar Purgo 2006"));
  EXPECT_EQ(w.tab_widget()->count(), 6);
  EXPECT_EQ(w.tab_widget()->tabText(4), wt("GUARDWIZ_TAB_NewsAndEmail"));
  EXPECT_EQ(rows(w.list(kWindows)), (QStringList{"Recent documents", "Thumbnail cache"}));
  EXPECT_EQ(w.list(kWindows)->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(w.list(kWindows)->item(1)->checkState(), Qt::Unchecked);
  EXPECT_EQ(rows(w.list(kBrowsers)), (QStringList{"Alpha browser", "Zeta browser " + wt("GUARDWIZ_NOTINSTALLED")}));
  EXPECT_EQ(rows(w.list(kCustom)), QStringList{"My drafts"});
  for (int c : {2, 3, 4}) EXPECT_EQ(w.list(c)->count(), 0);
}

TEST(GuardWizard, TickingAnAreaChecksItOpensItsOptionsAndClosingSavesIt) {
  Catalog cat;
  bool options_shown = false;
  {
    GuardWizard w(cat.package, {}, {}, "Velmar Purgo 2006");
    w.show();
    when_modal_is<dialogs::DescriptorDialog>([&](dialogs::DescriptorDialog* d) {
      options_shown = d->windowTitle() == QStringLiteral("Alpha browser options");
      QTest::keyClick(d, Qt::Key_Escape);
    });
    w.list(kBrowsers)->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(options_shown);
    // Unticking opens nothing.
    w.list(kWindows)->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(cat.checked_on_disk("Alpha browser"));  // not saved before the window closes
    w.reject();
  }
  EXPECT_TRUE(cat.checked_on_disk("Alpha browser"));
  EXPECT_FALSE(cat.checked_on_disk("Recent documents"));
}

TEST(GuardWizard, TabsCanBeSwitchedOffButNotAllOfThem) {
  Catalog cat;
  GuardWizard w(cat.package, {}, {}, "Velmar Purgo 2006");
  for (int c = 0; c < 6; ++c) w.tab_switch(c)->setChecked(false);
  // The last one springs back on.
  EXPECT_TRUE(w.tab_switch(5)->isChecked());
  for (int c = 0; c < 5; ++c) {
    EXPECT_FALSE(w.tab_widget()->isTabVisible(c)) << c;
  }
  EXPECT_TRUE(w.tab_widget()->isTabVisible(5));
  w.tab_switch(kBrowsers)->setChecked(true);
  const std::set<std::string> excluded = w.excluded_categories();
  EXPECT_EQ(excluded, (std::set<std::string>{"WINDOWS", "APPLICATION", "PEER2PEER", "NEWS&EMAILREADERS"}));
  w.reject();
  EXPECT_EQ(w.settings().tabs, (std::array<bool, 6>{false, true, false, false, false, true}));
}

TEST(GuardWizard, PagesGoForwardAndBackToStartAndBasicStartsAtOnce) {
  Catalog cat;
  guard::GuardWindowSettings s;
  s.scramble = true;
  GuardWizard w(cat.package, s, {}, "Velmar Purgo 2006");
  w.show();
  EXPECT_EQ(w.page(), GuardWizard::kModePage);
  EXPECT_FALSE(w.back_button()->isEnabled());
  QTest::mouseClick(w.next_button(), Qt::LeftButton);
  EXPECT_EQ(w.page(), GuardWizard::kStartPage);
  QTest::mouseClick(w.next_button(), Qt::LeftButton);
  EXPECT_EQ(w.page(), GuardWizard::kAreasPage);
  QTest::mouseClick(w.back_button(), Qt::LeftButton);
  EXPECT_EQ(w.page(), GuardWizard::kStartPage);
  w.next();
  w.next();
  EXPECT_EQ(w.page(), GuardWizard::kFinishPage);
  EXPECT_EQ(w.next_button()->text(), wt("GUARDWIZ_ERASE"));
  // The focus is on the list of what will be erased, never on the box that
  // restarts the machine; Enter does not start the erase.
  EXPECT_NE(QApplication::focusWidget(), static_cast<QWidget*>(w.auto_restart_box()));
  EXPECT_FALSE(w.auto_restart_box()->hasFocus());
  EXPECT_FALSE(w.next_button()->isDefault());
  QStringList listed;
  for (int g = 0; g < w.erase_list()->topLevelItemCount(); ++g)
    for (int i = 0; i < w.erase_list()->topLevelItem(g)->childCount(); ++i)
      listed << w.erase_list()->topLevelItem(g)->child(i)->text(0);
  EXPECT_EQ(listed, (QStringList{"Recent documents", "My drafts"}));
  // Recent documents and My drafts are checked.
  EXPECT_TRUE(w.checked_count_label()->text().endsWith(" 2"));
  EXPECT_TRUE(w.scramble_box()->isChecked());
  QTest::mouseClick(w.auto_restart_box(), Qt::LeftButton, {}, QPoint(6, w.auto_restart_box()->height() / 2));
  QTest::mouseClick(w.next_button(), Qt::LeftButton);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_TRUE(w.settings().auto_restart);

  // Basic shows what it will erase before it does: the finish page, then Erase.
  GuardWizard basic(cat.package, {}, {}, "Velmar Purgo 2006");
  basic.show();
  basic.basic_choice()->setChecked(true);
  QTest::mouseClick(basic.next_button(), Qt::LeftButton);
  EXPECT_EQ(basic.page(), GuardWizard::kFinishPage);
  EXPECT_TRUE(basic.isVisible());
  EXPECT_GT(basic.erase_list()->topLevelItemCount(), 0);
  QTest::keyClick(basic.erase_list(), Qt::Key_Return);
  EXPECT_TRUE(basic.isVisible());
  QTest::mouseClick(basic.back_button(), Qt::LeftButton);
  EXPECT_EQ(basic.page(), GuardWizard::kModePage);
  QTest::mouseClick(basic.next_button(), Qt::LeftButton);
  QTest::mouseClick(basic.next_button(), Qt::LeftButton);
  EXPECT_EQ(basic.result(), QDialog::Accepted);
}

// The last page lists each checked area with its targets and, where a
// target is a plain path, the files it finds there now and their size.
TEST(GuardWizard, TheLastPageListsTheAreasTargetsFilesAndSizes) {
  Catalog cat;
  test_support::TempDir data("vp-guard-found");
  test::write_text((data.path / "a.txt").string(), std::string(1500, 'a'));
  std::filesystem::create_directories(data.path / "sub");
  test::write_text((data.path / "sub" / "b.txt").string(), std::string(548, 'b'));
  for (const auto& item : cat.package.list_category("")) {
    Interpreter& in = *cat.package.definitions().at(static_cast<size_t>(item.def)).program;
    ASSERT_EQ(dialogs::append_user_target(in.program(), item.area, "FOLDER \"" + data.path.string() + "\""), 0);
  }
  GuardWizard w(cat.package, {}, {}, "Velmar Purgo 2006");
  w.set_preview_stages(purgo::silent_preview_stages());
  w.next();
  w.next();
  w.next();
  ASSERT_EQ(w.page(), GuardWizard::kFinishPage);
  QStringList targets;
  for (int g = 0; g < w.erase_list()->topLevelItemCount(); ++g)
    for (int a = 0; a < w.erase_list()->topLevelItem(g)->childCount(); ++a)
      for (int t = 0; t < w.erase_list()->topLevelItem(g)->child(a)->childCount(); ++t)
        targets << w.erase_list()->topLevelItem(g)->child(a)->child(t)->text(0);
  const QString found = wt("GUARDWIZ_FOUND").arg(2).arg(ui::size_text(2048));
  EXPECT_EQ(targets.filter(found).size(), 1) << targets.join("\n").toStdString();
  // The fixture's own places do not exist here: said so, not guessed.
  EXPECT_FALSE(targets.filter(wt("GUARDWIZ_NOTHINGFOUND")).isEmpty()) << targets.join("\n").toStdString();
  w.reject();
}

TEST(GuardWizard, AFirstStartTicksNothingAndNothingNotInstalledIsTicked) {
  Catalog cat;
  // Zeta browser is not installed; ticked in its file, it opens unticked.
  for (const auto& item : cat.package.list_category("BROWSER"))
    if (item.caption.rfind("Zeta", 0) == 0) cat.package.set_checked(item, true);
  {
    GuardWizard w(cat.package, {}, {}, "Velmar Purgo 2006");
    EXPECT_EQ(w.list(kBrowsers)->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(w.list(kWindows)->item(0)->checkState(), Qt::Checked);  // chosen before: kept
    w.reject();
  }
  guard::GuardWindowSettings first;
  first.first_start = true;
  GuardWizard w(cat.package, first, {}, "Velmar Purgo 2006");
  for (int c = 0; c < 6; ++c)
    for (int i = 0; i < w.list(c)->count(); ++i) EXPECT_EQ(w.list(c)->item(i)->checkState(), Qt::Unchecked) << c << " " << i;
  w.next();
  w.next();
  w.next();
  ASSERT_EQ(w.page(), GuardWizard::kFinishPage);
  EXPECT_FALSE(w.next_button()->isEnabled());  // nothing to erase
  w.reject();
}

// Every Alt+letter of a page reaches one control, and no caption or label
// of a page is cut off, in each shipped language.
class GuardWizardInLanguage : public ::testing::TestWithParam<const char*> {};

TEST_P(GuardWizardInLanguage, NoTwoControlsOfAPageShareAMnemonicAndNoTextIsCutOff) {
  Catalog cat;
  const test::LanguageScope language(GetParam());
  GuardWizard w(cat.package, {}, {}, "Velmar Purgo 2006");
  w.show();
  for (int page = GuardWizard::kModePage; page <= GuardWizard::kFinishPage; ++page) {
    if (page == GuardWizard::kAreasPage) w.tab_widget()->setCurrentIndex(kCustom);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(test::text_problems(&w), "") << "page " << page;
    if (page < GuardWizard::kFinishPage) w.next();
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, GuardWizardInLanguage, ::testing::ValuesIn(test::kLanguageSources),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param).substr(0, std::string(p.param).find('.'));
                         });

// Each text of the window reads German in the German language file; only
// the feature's name and the file-sharing tab's stay as they are.
TEST(GuardWizardTexts, EveryTextHasItsGermanTranslation) {
  const std::set<std::string_view> same = {"GUARDWIZ_CAPTION", "GUARDWIZ_TAB_Peer2Peer"};
  std::vector<std::string> names;
  for (const KeyDefault& k : guard::wizard_text_keys())
    if (!same.count(k.key)) names.push_back(std::string(guard::kGuardSection) + "." + std::string(k.key));
  for (const char* k : {"GENERIC_BTN_NEXT_NN", "GENERIC_BTN_CANCEL"}) names.push_back(std::string("SILENT.") + k);
  EXPECT_EQ(test::still_english(names), "") << "(data/language/tools/german.py writes german.txt)";
}

TEST(GuardWizard, UsersOwnAreasAreAddedAndRemovedAfterAYes) {
  Catalog cat;
  GuardWizard w(cat.package, {}, {}, "Velmar Purgo 2006");
  w.show();
  when_modal_is<dialogs::NewAreaDialog>([](dialogs::NewAreaDialog* d) {
    d->name_edit()->setText("Scanner output");
    d->accept();
  });
  when_modal_is<dialogs::StdAreaEditor>([](dialogs::StdAreaEditor* e) { e->accept(); });
  QTest::mouseClick(w.add_button(), Qt::LeftButton);
  ASSERT_EQ(rows(w.list(kCustom)), (QStringList{"My drafts", "Scanner output"}));
  EXPECT_EQ(w.list(kCustom)->currentRow(), 1);
  EXPECT_EQ(w.list(kCustom)->item(1)->checkState(), Qt::Checked);

  // No: nothing goes.
  w.list(kCustom)->setCurrentRow(0);
  when_modal_is<ui::MessageDialog>([](ui::MessageDialog* box) { box->button(ui::kMsgNo)->click(); });
  QTest::mouseClick(w.remove_button(), Qt::LeftButton);
  EXPECT_EQ(w.list(kCustom)->count(), 2);
  // Yes: the area goes, from the list and from User.Def at once.
  when_modal_is<ui::MessageDialog>([](ui::MessageDialog* box) { box->button(ui::kMsgYes)->click(); });
  QTest::mouseClick(w.remove_button(), Qt::LeftButton);
  EXPECT_EQ(rows(w.list(kCustom)), QStringList{"Scanner output"});
  EXPECT_FALSE(cat.on_disk("My drafts"));
  EXPECT_TRUE(cat.on_disk("Scanner output"));
}

}  // namespace
}  // namespace vp
