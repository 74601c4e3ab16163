// SPDX-License-Identifier: GPL-3.0-or-later
// The messenger dialogs of both AOL families, driven through AOL_SHOW and
// AOL55_SHOW of the built library: the users from the messenger's registry
// key with their settings, selecting a user, checking users and options, OK
// and Cancel, and the message when the messenger has no user.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "helperlib/ui/window_test_support.h"
#include "platform/registry.h"
#include "support/temp_dir.h"

namespace vp {
namespace {

using namespace std::string_literals;

const std::string kUsers =
    "HKEY_CURRENT_USER\\Software\\America Online\\AOL Instant Messenger (TM)\\CurrentVersion\\Users";

// The library opens its registry store once, where VP_REGISTRY_DIR points
// at that moment: one folder for the whole test program, set before the
// first call. Each test writes the messenger's users there afresh.
Registry& messenger_registry(const std::vector<std::string>& users) {
  static test_support::TempDir dir("vp-dll-aoldlg-registry");
  static const bool pointed = ::setenv("VP_REGISTRY_DIR", dir.path.c_str(), 1) == 0;
  static Registry reg(RegistryLocation{dir.path.string(), dir.path.string()});
  EXPECT_TRUE(pointed);
  reg.delete_tree(kUsers);
  for (const std::string& u : users) {
    RegKey k;
    EXPECT_EQ(reg.create_key(kUsers + "\\" + u, k), RegStatus::ok) << u;
  }
  return reg;
}

std::vector<std::pair<std::string, bool>> items_of(QListWidget* list) {
  std::vector<std::pair<std::string, bool>> out;
  for (int i = 0; i < list->count(); ++i)
    out.emplace_back(list->item(i)->text().toStdString(), list->item(i)->checkState() == Qt::Checked);
  return out;
}

std::vector<bool> checks_of(QListWidget* list) {
  std::vector<bool> out;
  for (const auto& [text, checked] : items_of(list)) out.push_back(checked);
  return out;
}

// Checks or unchecks item `i` with the keyboard.
void toggle_item(QListWidget* list, int i) {
  list->setCurrentRow(i);
  QTest::keyClick(list, Qt::Key_Space);
}

QStringList option_texts(const char* prefix, int count) {
  QStringList out;
  for (int i = 1; i <= count; ++i) out << test::helper_qtext((prefix + std::to_string(i)).c_str());
  return out;
}

TEST(AolDialog, UsersOptionsAndOkGiveTheNewSettings) {
  const auto& dll = test::dll_with_windows();
  VP_REQUIRE_PURGODLL();
  messenger_registry({"anna", "bob", "carl"});
  // Bob has a record (not cleaned, all options); "ghost" is no longer a user.
  const std::string given = "bob\0" "0111111\0" "ghost\0" "1000000\0"s;
  QString title, first_heading, bob_heading, none_heading;
  std::vector<std::pair<std::string, bool>> users;
  QStringList options;
  std::vector<bool> anna_options, bob_options;
  bool options_enabled = false, options_enabled_without_user = true, users_have_focus = false;
  test::when_shown("TAOLdialog", [&](QWidget* w) {
    title = w->windowTitle();
    auto* user_list = w->findChild<QListWidget*>("Users");
    auto* option_list = w->findChild<QListWidget*>("Options");
    auto* heading = w->findChild<QLabel*>("optiontxt");
    users = items_of(user_list);
    for (int i = 0; i < option_list->count(); ++i) options << option_list->item(i)->text();
    first_heading = heading->text();
    anna_options = checks_of(option_list);
    options_enabled = option_list->isEnabled();
    users_have_focus = w->focusWidget() == user_list;
    toggle_item(option_list, 2);  // anna: the contact list too
    toggle_item(user_list, 1);    // bob is cleaned now; selecting him shows his options
    bob_heading = heading->text();
    bob_options = checks_of(option_list);
    toggle_item(option_list, 0);  // bob: not his login information
    user_list->clearSelection();
    none_heading = heading->text();
    options_enabled_without_user = option_list->isEnabled();
    QTest::mouseClick(w->findChild<QPushButton*>("ok"), Qt::LeftButton);
  });
  const std::string result = dll.call("AOL_SHOW", {given});

  EXPECT_EQ(title, test::helper_qtext("DLL_AOL_CAPTION"));
  EXPECT_EQ(users, (std::vector<std::pair<std::string, bool>>{{"anna", true}, {"bob", false}, {"carl", true}}));
  EXPECT_EQ(options, option_texts("DLL_AOL_OPT", 6));
  EXPECT_EQ(first_heading, test::helper_qtext("DLL_AOL_OPTIONSFORUSERS") + " anna");
  EXPECT_EQ(anna_options, (std::vector<bool>{true, true, false, false, false, true})) << "the defaults";
  EXPECT_TRUE(options_enabled);
  EXPECT_TRUE(users_have_focus);
  EXPECT_EQ(bob_heading, test::helper_qtext("DLL_AOL_OPTIONSFORUSERS") + " bob");
  EXPECT_EQ(bob_options, std::vector<bool>(6, true)) << "bob's record";
  EXPECT_EQ(none_heading, test::helper_qtext("DLL_AOL_OPTIONS"));
  EXPECT_FALSE(options_enabled_without_user);
  // Every listed user in list order; the record of a user who is gone is not.
  EXPECT_EQ(result, "anna\0" "1111001\0" "bob\0" "1011111\0" "carl\0" "1110001\0"s);
}

TEST(AolDialog, CancelAndEscapeGiveTheSettingsBackAsTheyWere) {
  const auto& dll = test::dll_with_windows();
  VP_REQUIRE_PURGODLL();
  messenger_registry({"anna", "bob"});
  const std::vector<std::string> settings = {"", "anna\0" "10000000\0" "ghost\0" "11111111\0"s, "anna\0" "1"s};
  for (const std::string& given : settings) {
    for (bool escape : {false, true}) {
      QStringList options;
      test::when_shown("TAOL55dialog", [&](QWidget* w) {
        auto* user_list = w->findChild<QListWidget*>("Users");
        auto* option_list = w->findChild<QListWidget*>("Options");
        for (int i = 0; i < option_list->count(); ++i) options << option_list->item(i)->text();
        toggle_item(option_list, 6);
        toggle_item(user_list, 1);
        if (escape) QTest::keyClick(user_list, Qt::Key_Escape);
        else QTest::mouseClick(w->findChild<QPushButton*>("cancel"), Qt::LeftButton);
      });
      EXPECT_EQ(dll.call("AOL55_SHOW", {given}), given) << (escape ? "Escape" : "Cancel");
      EXPECT_EQ(options, option_texts("DLL_AOL55_OPT", 7));
    }
  }
}

TEST(AolDialog, Aol55KeepsTheSeventhOptionOfARecord) {
  const auto& dll = test::dll_with_windows();
  VP_REQUIRE_PURGODLL();
  messenger_registry({"anna"});
  std::vector<bool> shown;
  test::when_shown("TAOL55dialog", [&](QWidget* w) {
    auto* option_list = w->findChild<QListWidget*>("Options");
    shown = checks_of(option_list);
    toggle_item(option_list, 0);  // not the login information
    QTest::keyClick(w->findChild<QPushButton*>("ok"), Qt::Key_Space);
  });
  EXPECT_EQ(dll.call("AOL55_SHOW", {"anna\0" "01000001\0"s}), "anna\0" "00000001\0"s);
  EXPECT_EQ(shown, (std::vector<bool>{true, false, false, false, false, false, true}));
  // The defaults keep their words together where a line wraps.
  EXPECT_TRUE(test::helper_qtext("DLL_AOL55_OPT7").contains(QChar(0x00A0)));
}

TEST(AolDialog, NoUserTellsSoAndGivesAnEmptyResult) {
  const auto& dll = test::dll_with_windows();
  VP_REQUIRE_PURGODLL();
  messenger_registry({});
  for (const char* name : {"AOL_SHOW", "AOL55_SHOW"}) {
    QString title, text;
    test::when_box([&](QWidget* box) {
      title = box->windowTitle();
      for (QLabel* l : box->findChildren<QLabel*>())
        if (l->pixmap().isNull() && !l->text().isEmpty()) text = l->text();
      QTest::keyClick(box, Qt::Key_Return);
    });
    bool data_null = false;
    EXPECT_EQ(dll.call(name, {"anna\0" "1100001\0"s}, &data_null), "") << name;
    EXPECT_TRUE(data_null);
    EXPECT_EQ(title, test::helper_qtext("DLL_MESSAGE_INFO"));
    EXPECT_EQ(text, test::helper_qtext("DLL_AOL_NOUSERS"));
  }
}

}  // namespace
}  // namespace vp
