// SPDX-License-Identifier: GPL-3.0-or-later
// The permissions page and its dialogs, offscreen and by keyboard: root
// switches the permissions and sets rights (OK stores the sum of the
// checked bits, Cancel and Escape keep the store); an administrator who is
// not root switches through pkexec and changes nothing else; any other
// account sees its own rights, read only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <deque>
#include <set>
#include <string_view>

#include "app/purgo_texts.h"
#include "app/rights.h"
#include "app/settings.h"
#include "app/ui/options_dialog.h"
#include "app/ui/permissions_page.h"
#include "app/ui/permissions_texts.h"
#include "app/ui/rights_dialogs.h"
#include "dialogs/language_scope.h"
#include "exec_ui/qt_app.h"
#include "platform/registry.h"
#include "support/temp_dir.h"
#include "ui/message_dialog.h"
#include "wipe/method_list.h"

namespace vp::purgo {
namespace {

class PermissionsPageTest : public ::testing::Test {
 protected:
  // Makes sure a QApplication exists before any widget is built.
  void SetUp() override { vp::test::qt_app(); }

  // The page's facts are all supplied by the test. Three accounts are listed, with root and the
  // third account marked by the last field. In the first test, only these two accounts get "63"
  // when registered.
  PermissionsPage::Facts facts(bool root, bool can_switch, const std::string& account) {
    PermissionsPage::Facts f;
    f.account = account;
    f.root = root;
    f.can_switch = can_switch;
    f.accounts = [] {
      return std::vector<LoginAccount>{{"root", "root", 0, true}, {"ann", "Ann Example", 1001, false},
                                       {"bob", "bob", 1002, true}};
    };
    // The group id source always draws 7; a new group is then expected as id "0000000007".
    f.draw = [] { return 7u; };
    // Records each requested state and takes the next queued outcome, or a default ElevatedSwitch
    // when none is queued. Only a done outcome writes the store, as the elevated purgo would.
    f.elevate = [this](bool on) {
      asked.push_back(on);
      ElevatedSwitch r = outcomes.empty() ? ElevatedSwitch{} : outcomes.front();
      if (!outcomes.empty()) outcomes.pop_front();
      // pkexec's purgo, as root: the store is written.
      if (r.outcome == ElevatedSwitch::done) {
        EXPECT_TRUE(rights.set_permissions_on(on));
      }
      return r;
    };
    return f;
  }

  // A fixed size and one round of events give each test the same laid-out page.
  std::unique_ptr<PermissionsPage> open(PermissionsPage::Facts f) {
    auto page = std::make_unique<PermissionsPage>(rights, std::move(f));
    page->resize(700, 420);
    page->show();
    QApplication::processEvents();
    return page;
  }

  // Presses `b` with the keyboard: focus, then Space.
  static void press(QPushButton* b) {
    // A disabled button would ignore the key and the queued dialog handler would never run, so the
    // test stops here instead; the failed ASSERT leaves only this helper.
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Space);
  }

  static QString cell(QStandardItemModel* m, int row, int column) { return m->index(row, column).data().toString(); }

  // Runs `act` on the next modal dialog of type D.
  template <typename D>
  void on_dialog(std::function<void(D&)> act) {
    // Must be set up before the press: the dialog's modal loop blocks the press until the dialog
    // closes, so the handler runs inside that loop.
    vp::test::when_modal([act](QWidget* w) {
      auto* d = qobject_cast<D*>(w);
      ASSERT_NE(d, nullptr) << w->metaObject()->className();
      act(*d);
    });
  }

  // Answers the next message box with `answer` and keeps its text.
  void answer_box(unsigned answer, bool by_enter = false) {
    // With `by_enter` the box gets Return, which tests its default button; otherwise the button
    // `answer` is clicked.
    vp::test::when_modal([this, answer, by_enter](QWidget* w) {
      auto* d = qobject_cast<ui::MessageDialog*>(w);
      ASSERT_NE(d, nullptr);
      said.push_back(d->text_label()->text().toStdString());
      if (by_enter) QTest::keyClick(d, Qt::Key_Return);
      else d->button(static_cast<ui::MsgButton>(answer))->click();
    });
  }

  // Selects the row of `account` in the users list.
  static void select_user(PermissionsPage& page, const QString& account) {
    // Compares column 0, the account name. With no matching row the current selection stays as it
    // was.
    for (int r = 0; r < page.users_model()->rowCount(); ++r)
      if (cell(page.users_model(), r, 0) == account) page.users_view()->setCurrentIndex(page.users_model()->index(r, 0));
  }

  // Each test gets its own temporary folder, and both registry locations point into it.
  test_support::TempDir dir{"vp-permissions-page"};
  Registry registry{RegistryLocation{dir.path.string(), dir.path.string()}};
  Rights rights{registry};
  // Outcomes handed out to successive elevate calls, front first.
  std::deque<ElevatedSwitch> outcomes;
  // The state asked for by each elevate call.
  std::vector<bool> asked;
  // The texts of the boxes answered by answer_box.
  std::vector<std::string> said;
};

TEST_F(PermissionsPageTest, RootSwitchesOnByKeyboardAndEveryAccountIsRegistered) {
  // As root, the switch is shown and enabled, and the tabs stay hidden while permissions are off.
  auto page = open(facts(true, true, "root"));
  QCheckBox* box = page->enable_box();
  ASSERT_TRUE(box->isVisible());
  ASSERT_TRUE(box->isEnabled());
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(page->tabs()->isVisible());
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Space);
  // Root writes the switch itself, so `asked` stays empty.
  EXPECT_EQ(rights.permissions_on(), std::optional<bool>(true));
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(page->tabs()->isVisible());
  EXPECT_TRUE(asked.empty()) << "root writes the store itself";
  // Switching on registers every listed account. The marked accounts get "63", the sum of the six
  // right bits 1 through 32, and the other account gets an empty rights string.
  ASSERT_EQ(page->users_model()->rowCount(), 3);
  EXPECT_EQ(rights.user_rights("root"), std::optional<std::string>("63"));
  EXPECT_EQ(rights.user_rights("bob"), std::optional<std::string>("63"));
  EXPECT_EQ(rights.user_rights("ann"), std::optional<std::string>(""));
  EXPECT_EQ(cell(page->users_model(), 1, 0), "ann");
  EXPECT_EQ(cell(page->users_model(), 1, 1), "Ann Example");
  EXPECT_EQ(cell(page->users_model(), 1, 2), "Limited User");
  EXPECT_EQ(cell(page->users_model(), 1, 3), "<No group is set>");
  EXPECT_EQ(cell(page->users_model(), 1, 4), "<No permissions are set>");
  EXPECT_EQ(cell(page->users_model(), 0, 2), "Administrator");
  EXPECT_EQ(cell(page->users_model(), 0, 4),
            "File Erasing & Privacy Guard & Erase Deleted Data & Context menu & Options & Scheduler");
  // Space again switches off, and the tabs are hidden again.
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_EQ(rights.permissions_on(), std::optional<bool>(false));
  EXPECT_FALSE(page->tabs()->isVisible());
}

// The rights dialog of an account: OK stores the sum of the checked bits
// in bit order, Cancel (Escape) keeps what is stored.
TEST_F(PermissionsPageTest, UserPermissionsOkStoresTheSumAndEscapeKeeps) {
  ASSERT_TRUE(rights.set_permissions_on(true));
  // The rights dialog reads the rights to show from the store.
  auto page = open(facts(true, true, "root"));
  select_user(*page, "ann");
  auto* button = page->findChild<QPushButton*>(QStringLiteral("btnUserPermissions"));
  ASSERT_NE(button, nullptr);
  on_dialog<UserPermissionsDialog>([](UserPermissionsDialog& d) {
    EXPECT_TRUE(d.ok_button()->isEnabled());
    QListView* v = d.list().view();
    v->setFocus();
    // Rows follow bit order: File Erasing 1, Privacy Guard 2, Erase Deleted Data 4, Context menu
    // 8, Options 16, Scheduler 32. Checking rows 0, 2 and 5 gives 1 + 4 + 32 = 37.
    QTest::keyClick(v, Qt::Key_Space);  // File Erasing
    QTest::keyClick(v, Qt::Key_Down);
    QTest::keyClick(v, Qt::Key_Down);
    QTest::keyClick(v, Qt::Key_Space);  // Erase Deleted Data
    QTest::keyClick(v, Qt::Key_Down);
    QTest::keyClick(v, Qt::Key_Down);
    QTest::keyClick(v, Qt::Key_Down);
    QTest::keyClick(v, Qt::Key_Space);  // Scheduler
    // Return takes the dialog's OK.
    QTest::keyClick(v, Qt::Key_Return);
  });
  press(button);
  EXPECT_EQ(rights.user_rights("ann"), std::optional<std::string>("37"));
  EXPECT_EQ(cell(page->users_model(), 1, 4), "File Erasing & Erase Deleted Data & Scheduler");
  on_dialog<UserPermissionsDialog>([](UserPermissionsDialog& d) {
    QListView* v = d.list().view();
    EXPECT_EQ(d.rights(), 37u) << "the dialog opens with the stored rights";
    v->setFocus();
    // Space toggles the current row, row 0, so File Erasing is unchecked and 37 drops to 36.
    // Escape then cancels, and the store keeps 37.
    QTest::keyClick(v, Qt::Key_Space);
    EXPECT_EQ(d.rights(), 36u);
    QTest::keyClick(v, Qt::Key_Escape);
  });
  press(button);
  EXPECT_EQ(rights.user_rights("ann"), std::optional<std::string>("37"));
}

// A group is made, given to an account, renamed, given rights and removed,
// each through its dialog; the confirmation of the removal answers No to
// Enter.
TEST_F(PermissionsPageTest, GroupsAreMadeGivenRenamedAndRemoved) {
  ASSERT_TRUE(rights.set_permissions_on(true));
  auto page = open(facts(true, true, "root"));
  // Tab 1 holds the groups.
  page->tabs()->setCurrentIndex(1);
  auto find = [&](const char* name) { return page->findChild<QPushButton*>(QString::fromLatin1(name)); };
  on_dialog<GroupDialog>([](GroupDialog& d) {
    EXPECT_EQ(d.name_edit()->text(), "New Group");
    EXPECT_EQ(d.rights(), 0u);
    // The typed name replaces the default "New Group", as the stored name shows. Tab then moves to
    // the rights list, where Space checks File Erasing (1).
    QTest::keyClicks(d.name_edit(), "Cleaners");
    QTest::keyClick(d.name_edit(), Qt::Key_Tab);
    QTest::keyClick(d.list().view(), Qt::Key_Space);
    QTest::keyClick(d.list().view(), Qt::Key_Return);
  });
  press(find("btnAddGroup"));
  auto groups = rights.group_info_list();
  ASSERT_TRUE(groups && groups->size() == 1u);
  // The id comes from `draw` (7), written as ten digits.
  EXPECT_EQ((*groups)[0].id, "0000000007");
  EXPECT_EQ((*groups)[0].name, "Cleaners");
  EXPECT_EQ((*groups)[0].rights, "1");
  // The new group becomes the current row of the groups view.
  EXPECT_EQ(page->groups_view()->currentIndex().row(), 0);
  EXPECT_EQ(cell(page->groups_model(), 0, 1), "File Erasing");

  page->tabs()->setCurrentIndex(0);
  select_user(*page, "ann");
  on_dialog<UserGroupsDialog>([](UserGroupsDialog& d) {
    d.list().view()->setFocus();
    // Space checks the only group and Return takes OK. The account then holds File Erasing through
    // the group, even though its own rights are empty.
    QTest::keyClick(d.list().view(), Qt::Key_Space);
    QTest::keyClick(d.list().view(), Qt::Key_Return);
  });
  press(find("btnUserGroups"));
  EXPECT_EQ(rights.user_groups("ann"), std::optional<std::vector<std::string>>({"0000000007"}));
  EXPECT_EQ(cell(page->users_model(), 1, 3), "Cleaners");
  EXPECT_EQ(rights.user_have_rights("ann", kRightFileErasing), RightsAnswer::allowed);

  page->tabs()->setCurrentIndex(1);
  on_dialog<GroupNameDialog>([](GroupNameDialog& d) {
    // The typed name replaces the old one. The users list follows the rename because it shows
    // group names, not ids.
    QTest::keyClicks(d.name_edit(), "Wipers");
    QTest::keyClick(d.name_edit(), Qt::Key_Return);
  });
  press(find("btnRenameGroup"));
  EXPECT_EQ(rights.group_name("0000000007"), std::optional<std::string>("Wipers"));
  EXPECT_EQ(cell(page->users_model(), 1, 3), "Wipers");
  // No name, no OK; Escape keeps the old one.
  on_dialog<GroupNameDialog>([](GroupNameDialog& d) {
    d.name_edit()->selectAll();
    QTest::keyClick(d.name_edit(), Qt::Key_Backspace);
    QTest::keyClicks(d.name_edit(), "  ");
    EXPECT_FALSE(d.ok_button()->isEnabled());
    QTest::keyClick(d.name_edit(), Qt::Key_Escape);
  });
  press(find("btnRenameGroup"));
  EXPECT_EQ(rights.group_name("0000000007"), std::optional<std::string>("Wipers"));

  on_dialog<GroupPermissionsDialog>([](GroupPermissionsDialog& d) {
    QListView* v = d.list().view();
    v->setFocus();
    // Down then Space checks the second row, Privacy Guard (2), which added to the 1 already there
    // gives 3.
    QTest::keyClick(v, Qt::Key_Down);
    QTest::keyClick(v, Qt::Key_Space);
    QTest::keyClick(v, Qt::Key_Return);
  });
  press(find("btnGroupPermissions"));
  EXPECT_EQ(rights.group_rights("0000000007"), std::optional<std::string>("3"));
  EXPECT_EQ(cell(page->users_model(), 1, 4), "<No permissions are set>") << "the account's own rights only";

  // Return on the confirmation must mean No, so the group stays.
  answer_box(ui::kMsgNo, true);
  press(find("btnRemoveGroup"));
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "Are you sure you want to delete this group?\n\nWipers");
  EXPECT_EQ(rights.group_info_list()->size(), 1u) << "Enter answers No";
  // Yes removes the group, and also takes it out of the account's groups.
  answer_box(ui::kMsgYes);
  press(find("btnRemoveGroup"));
  EXPECT_TRUE(rights.group_info_list()->empty());
  EXPECT_EQ(rights.user_groups("ann"), std::optional<std::vector<std::string>>(std::vector<std::string>{}));
  EXPECT_EQ(cell(page->users_model(), 1, 3), "<No group is set>");
}

// An account that does not administer the machine: no box, no tabs; its
// own entry and what it may do, read only.
TEST_F(PermissionsPageTest, AnOrdinaryAccountSeesItsOwnRightsOnly) {
  // An ordinary account with permissions off sees neither the switch, nor the tabs, nor the rights
  // line.
  auto page = open(facts(false, false, "ann"));
  EXPECT_FALSE(page->enable_box()->isVisible());
  EXPECT_FALSE(page->tabs()->isVisible());
  EXPECT_FALSE(page->have_permissions()->isVisible());
  EXPECT_EQ(page->comment()->text().toStdString(),
            "The Permission Settings have not been activated by your administrator. By default, you have access to "
            "all features of the product.");
  // The store is changed behind the page; refresh() reads it again.
  ASSERT_TRUE(rights.set_permissions_on(true));
  ASSERT_TRUE(rights.add_new_user("ann", "", "1"));
  ASSERT_TRUE(rights.add_new_group("0000000001", "Readers", "4"));
  ASSERT_TRUE(rights.set_user_groups("ann", {"0000000001"}));
  page->refresh();
  EXPECT_FALSE(page->enable_box()->isVisible());
  EXPECT_FALSE(page->tabs()->isVisible());
  EXPECT_EQ(page->comment()->text().toStdString(),
            "These are your groups and your permissions. You have no right to modify them. Please contact your "
            "system administrator to change any of these permissions.");
  ASSERT_EQ(page->users_model()->rowCount(), 1);
  EXPECT_EQ(cell(page->users_model(), 0, 0), "ann");
  EXPECT_EQ(cell(page->users_model(), 0, 1), "Ann Example");
  EXPECT_EQ(cell(page->users_model(), 0, 2), "Limited User");
  EXPECT_EQ(cell(page->users_model(), 0, 3), "Readers");
  // Column 4 shows the account's own rights (1). The line below adds the group's rights (4), so it
  // also names Erase Deleted Data.
  EXPECT_EQ(cell(page->users_model(), 0, 4), "File Erasing");
  EXPECT_TRUE(page->have_permissions()->isVisible());
  EXPECT_EQ(page->have_permissions()->text().toStdString(), "You have permission to: File Erasing & Erase Deleted Data");
  // Only the account the test added exists, so the page registered no one.
  EXPECT_EQ(rights.list_users()->size(), 1u) << "an account that cannot write registers nobody";
}

// An administrator who is not root switches through pkexec. Cancelled,
// refused, missing or failed: said, and the box shows the store as it is.
// Users and groups are shown, and their dialogs open for looking only.
TEST_F(PermissionsPageTest, AnAdministratorSwitchesThroughPkexecAndChangesNothingElse) {
  // An administrator who is not root: the switch is enabled, but every change goes through
  // elevate.
  auto page = open(facts(false, true, "bob"));
  QCheckBox* box = page->enable_box();
  ASSERT_TRUE(box->isEnabled());
  // Three failing outcomes, each expected to show its own text in turn, then one done.
  outcomes = {{ElevatedSwitch::cancelled, {}}, {ElevatedSwitch::no_pkexec, {}}, {ElevatedSwitch::failed, "exit code 3"},
              {ElevatedSwitch::done, {}}};
  const char* expected[] = {
      "The permissions were not switched: the administrator's authentication was cancelled or refused. Nothing "
      "was changed.",
      "The permissions cannot be switched from this account: pkexec is not installed (package pkexec). Nothing was "
      "changed.",
      "The permissions were not switched (exit code 3). Nothing was changed."};
  for (const char* text : expected) {
    answer_box(ui::kMsgOk);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), text);
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(box->isEnabled());
    // After each failure the box is unchecked again and still enabled, and the store is still off.
    EXPECT_EQ(rights.permissions_on(), std::optional<bool>(false));
  }
  // The box still has focus from the loop. The fourth outcome, done, writes the store through the
  // elevate callback and shows no box.
  QTest::keyClick(box, Qt::Key_Space);
  EXPECT_EQ(asked, (std::vector<bool>{true, true, true, true}));
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(said.size(), 3u);
  EXPECT_TRUE(page->tabs()->isVisible());
  // The group buttons stay disabled for an account that is not root.
  for (const char* name : {"btnAddGroup", "btnRemoveGroup", "btnRenameGroup"})
    EXPECT_FALSE(page->findChild<QPushButton*>(QString::fromLatin1(name))->isEnabled()) << name;
  // Rights are written straight to the store, because this page lets this account look only.
  ASSERT_TRUE(rights.set_user_rights("ann", "1"));
  select_user(*page, "ann");
  on_dialog<UserPermissionsDialog>([](UserPermissionsDialog& d) {
    // OK is disabled, so Space and Return change nothing and the store keeps "1".
    EXPECT_FALSE(d.ok_button()->isEnabled());
    QTest::keyClick(d.list().view(), Qt::Key_Space);
    QTest::keyClick(d.list().view(), Qt::Key_Return);
  });
  press(page->findChild<QPushButton*>(QStringLiteral("btnUserPermissions")));
  EXPECT_EQ(rights.user_rights("ann"), std::optional<std::string>("1"));
}

// The options dialog has the page, reachable from its list.
TEST_F(PermissionsPageTest, TheOptionsDialogShowsThePage) {
  // A real Settings over the test's registry. The methods folder path is not created by this test.
  Settings settings(registry);
  ASSERT_TRUE(settings.start());
  MethodList methods;
  OptionsDialog d(settings, methods, (dir.path / "methods").string());
  d.show_page(OptionsDialog::kPermissions);
  d.show();
  QApplication::processEvents();
  ASSERT_NE(d.permissions_page(), nullptr);
  EXPECT_TRUE(d.permissions_page()->isVisible());
  // The page's row in the list sits at the kPermissions index and reads "Permissions".
  EXPECT_EQ(d.page_list()->model()->index(OptionsDialog::kPermissions, 0).data().toString(), "Permissions");
}

// In each shipped language the page (in the options dialog, whose letters
// it shares) and every dialog fit their texts, one Alt+letter per control.
class PermissionsInLanguage : public PermissionsPageTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PermissionsInLanguage, PageAndDialogsFitTheirTextsWithOneLetterPerControl) {
  const ::vp::test::LanguageScope language(GetParam());
  // Permissions on and one group, so both tabs have rows to lay out.
  ASSERT_TRUE(rights.set_permissions_on(true));
  ASSERT_TRUE(rights.add_new_group("0000000001", "Cleaners", "5"));
  Settings settings(registry);
  ASSERT_TRUE(settings.start());
  MethodList methods;
  OptionsDialog options(settings, methods, (dir.path / "methods").string());
  options.show_page(OptionsDialog::kPermissions);
  options.show();
  // Each tab is checked inside the options dialog, because the page shares its Alt letters with
  // the dialog.
  for (int tab = 0; tab < 2; ++tab) {
    options.permissions_page()->tabs()->setCurrentIndex(tab);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(::vp::test::text_problems(&options), "") << "tab " << tab;
  }
  options.hide();
  // The page alone, as an administrator who is not root and as an ordinary account.
  for (const auto& [root, can_switch] : {std::pair{false, true}, std::pair{false, false}}) {
    auto page = open(facts(root, can_switch, "ann"));
    EXPECT_EQ(::vp::test::text_problems(page.get(), false), "") << "can switch: " << can_switch;
  }
  const QString type = QString::fromStdString(right_text("LimitedUser"));
  // Each dialog is built directly with sample values, then shown, checked and hidden one after
  // another.
  UserGroupsDialog groups("ann", type, {{"0000000001", "Cleaners"}}, {}, true);
  UserPermissionsDialog own("ann", type, "Cleaners", 1, false);
  GroupDialog group(QString::fromStdString(right_text("NewGroupName")), 0);
  GroupPermissionsDialog group_rights("Cleaners", 5, true);
  GroupNameDialog name(QString::fromStdString(right_text("NewGroupName")));
  for (QDialog* d : std::initializer_list<QDialog*>{&groups, &own, &group, &group_rights, &name}) {
    d->show();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(::vp::test::text_problems(d), "") << d->objectName().toStdString();
    d->hide();
  }
}

// Instances are named after the language file, up to the first dot.
INSTANTIATE_TEST_SUITE_P(Shipped, PermissionsInLanguage, ::testing::ValuesIn(::vp::test::kLanguageSources),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param).substr(0, std::string(p.param).find('.'));
                         });

TEST(PermissionsTexts, EveryTextHasItsGermanTranslation) {
  // Same in both languages: a word German takes over as it stands.
  const std::set<std::string_view> same = {"Administrator", "ButtonOK", "PagePermission_Constans_PrivacyGuard"};
  std::vector<std::string> names;
  for (const KeyDefault& k : configurations_text_keys())
    if (!same.count(k.key)) names.push_back(std::string(kConfigurationsSection) + "." + std::string(k.key));
  for (const KeyDefault& k : right_text_keys())
    if (!same.count(k.key)) names.push_back(std::string(kRightsSection) + "." + std::string(k.key));
  // The confirmation text for deleting a group lives in the messages section and is added by name.
  names.push_back(std::string(kMessagesSection) + ".msgConfirmGroupDeletion");
  // Of the purgo texts, only keys containing PERMISSIONS belong to this page.
  for (const KeyDefault& k : purgo_text_keys())
    if (std::string_view(k.key).find("PERMISSIONS") != std::string_view::npos)
      names.push_back(std::string(kPurgoSection) + "." + std::string(k.key));
  EXPECT_EQ(::vp::test::still_english(names), "") << "(data/language/tools/german.py writes german.txt)";
}

}  // namespace
}  // namespace vp::purgo
