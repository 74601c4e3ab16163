// SPDX-License-Identifier: GPL-3.0-or-later
// Changing an area's targets: the target editor of a dialog and the
// standard editor add user targets through the add-target wizard (a file, a
// folder, files of a folder, registry entries) and remove targets; what they
// add is a USERTARGET line of the area that the writer writes back.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <sstream>

#include "dialogs/descriptor_dialog.h"
#include "dialogs/dialog_test_support.h"
#include "dialogs/std_area_editor.h"
#include "dialogs/target_dialogs.h"
#include "ui/message_dialog.h"

namespace vp {
namespace {

using dialogs::AddFilesDialog;
using dialogs::AddRegDialog;
using dialogs::AddTargetDialog;
using dialogs::DescriptorDialog;
using dialogs::NewAreaDialog;
using dialogs::StdAreaEditor;
using test::LoadedDefinition;
using test::when_modal_is;

// The first of the dialog's views that is a target editor, found by dynamic_cast over views() in
// their order; nullptr when none is, which the tests check with ASSERT_NE before using it.
dialogs::targeteditor* editor_of(DescriptorDialog& d) {
  for (const auto& v : d.views())
    if (auto* e = dynamic_cast<dialogs::targeteditor*>(v.get())) return e;
  return nullptr;
}

// The first-column text of each top-level row, in list order, so a test can index a row or join
// them all to search for a text.
QStringList rows(const QTreeWidget* list) {
  QStringList out;
  for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(0);
  return out;
}

// The whole program as write_program puts it out (second argument true), caught in a string so a
// test can search for the lines the editors added or dropped.
std::string written(const Interpreter& in) {
  std::ostringstream out;
  in.program().write_program(out, true);
  return out.str();
}

// Must be called before the click that opens the wizard: the click blocks in the wizard's modal
// loop, and this queued handler then checks the given choice and presses Return there.
void choose_and_continue(AddTargetDialog::Choice choice) {
  when_modal_is<AddTargetDialog>([choice](AddTargetDialog* d) {
    d->choices()[choice]->setChecked(true);
    QTest::keyClick(d, Qt::Key_Return);
  });
}

TEST(TargetEditor, AddsAFolderThroughTheWizardAndRemovesTheSelectedTarget) {
  LoadedDefinition def;
  ASSERT_TRUE(def.load.interp) << def.load.problem;
  // The faked folder holds a blank and quotes, so the written USERTARGET line has to double each
  // inner quote.
  def.env.pick_folder = [](QWidget*) { return std::optional<std::string>("/srv/old \"quoted\" things"); };
  DescriptorDialog d(def.interp(), def.area("BROWSER"), def.env);
  d.show();
  auto* editor = editor_of(d);
  ASSERT_NE(editor, nullptr);
  // The example definition gives BROWSER two targets, so the added folder becomes row index 2.
  ASSERT_EQ(editor->list()->topLevelItemCount(), 2);

  choose_and_continue(AddTargetDialog::kFolder);
  QTest::mouseClick(editor->add_button(), Qt::LeftButton);
  ASSERT_EQ(editor->list()->topLevelItemCount(), 3);
  EXPECT_TRUE(rows(editor->list())[2].contains("/srv/old \"quoted\" things"));
  // The new target is the last of the area's targets and carries the user flag, unlike the two the
  // definition declared.
  const t_target& added = def.interp().program().areas[static_cast<size_t>(def.area("BROWSER"))].targets.back();
  EXPECT_EQ(added.type, kTargetFolder);
  EXPECT_EQ(added.args[0], "/srv/old \"quoted\" things");
  EXPECT_TRUE(added.user);

  // Removing row 0 ("Browsing history") must drop it from the list and from the written program
  // alike.
  editor->list()->setCurrentItem(editor->list()->topLevelItem(0));
  QTest::mouseClick(editor->remove_button(), Qt::LeftButton);
  EXPECT_EQ(editor->list()->topLevelItemCount(), 2);
  EXPECT_FALSE(rows(editor->list()).join("|").contains("Browsing history"));

  const std::string text = written(def.interp());
  EXPECT_NE(text.find("USERTARGET FOLDER \"/srv/old \"\"quoted\"\" things\""), std::string::npos) << text;
  EXPECT_EQ(text.find("Browsing history"), std::string::npos) << text;

  // A cancelled wizard adds nothing.
  when_modal_is<AddTargetDialog>([](AddTargetDialog* w) { QTest::keyClick(w, Qt::Key_Escape); });
  // The handler queued just above presses Escape in the wizard, so this click adds nothing and the
  // count stays at two.
  QTest::mouseClick(editor->add_button(), Qt::LeftButton);
  EXPECT_EQ(editor->list()->topLevelItemCount(), 2);
}

TEST(TargetEditor, WithoutButtonBlocksShowsNoButtons) {
  std::string text = test::kBrowserDefinition;
  // Erases from the first SETADD line up to, not including, the next END line, leaving the target
  // editor's descriptor without its button blocks.
  const size_t from = text.find("      SETADD");
  text.erase(from, text.find("   END", from) - from);
  LoadedDefinition def(text);
  ASSERT_TRUE(def.load.interp) << def.load.problem;
  DescriptorDialog d(def.interp(), def.area("BROWSER"), def.env);
  d.show();
  auto* editor = editor_of(d);
  EXPECT_FALSE(editor->add_button()->isVisible());
  EXPECT_FALSE(editor->remove_button()->isVisible());
  // Besides being hidden, the add button is expected to have no size at all.
  EXPECT_EQ(editor->add_button()->size(), QSize(0, 0));
  EXPECT_TRUE(editor->list()->isVisible());
}

TEST(StandardEditor, ListsTheTargetsAddsFilesOfAFolderAndRemoves) {
  LoadedDefinition def;
  ASSERT_TRUE(def.load.interp) << def.load.problem;
  const int32_t area = def.area("MYFILES");
  // edit_area runs the editor modally, so the whole session is queued before that call and runs
  // inside its event loop; the nested waits below are queued while the editor is up.
  when_modal_is<StdAreaEditor>([&](StdAreaEditor* e) {
    EXPECT_EQ(e->windowTitle(), QStringLiteral("My own files"));
    const QStringList before = rows(e->list());
    ASSERT_EQ(before.size(), 3);
    EXPECT_TRUE(before[0].contains("/srv/data/old letters"));
    EXPECT_TRUE(before[2].contains("LastFile"));
    // The wizard's preselected choice leads to the Add files dialog.
    when_modal_is<AddTargetDialog>([](AddTargetDialog* d) {
      EXPECT_EQ(d->choice(), AddTargetDialog::kSomeFiles);
      QTest::keyClick(d, Qt::Key_Return);
    });
    // Queued while the wizard is not yet open; it retries on each turn of the loop until the Add
    // files dialog that the wizard's Return leads to is modal.
    when_modal_is<AddFilesDialog>([](AddFilesDialog* f) {
      f->matching_choice()->setChecked(true);
      f->filter_edit()->setText("*.log");
      f->folder_edit()->setText("/srv/data/logs");
      f->subfolders_box()->setChecked(false);
      QTest::keyClick(f, Qt::Key_Return);
    });
    // This click runs the wizard and then the Add files dialog, both answered by the handlers
    // above, and appends FILES "*.log" as a fourth row.
    QTest::mouseClick(e->add_button(), Qt::LeftButton);
    ASSERT_EQ(e->list()->topLevelItemCount(), 4);
    // The removed target stays in the area, flagged removed: afterwards the area still has four
    // targets and the writer leaves the removed one's folder out.
    e->list()->setCurrentItem(e->list()->topLevelItem(1));
    QTest::mouseClick(e->remove_button(), Qt::LeftButton);
    EXPECT_EQ(e->list()->topLevelItemCount(), 3);
    QTest::mouseClick(e->ok_button(), Qt::LeftButton);
  });
  EXPECT_EQ(dialogs::edit_area(def.interp(), area, def.env), dialogs::EditResult::kEdited);
  const t_area& a = def.interp().program().areas[static_cast<size_t>(area)];
  ASSERT_EQ(a.targets.size(), 4u);
  EXPECT_EQ(a.targets[3].type, kTargetFiles);
  EXPECT_EQ(a.targets[3].args[0], "*.log");
  EXPECT_EQ(a.targets[3].args[1], "/srv/data/logs");
  EXPECT_TRUE(a.targets[1].removed);
  const std::string text = written(def.interp());
  EXPECT_NE(text.find("USERTARGET FILES \"*.log\" \"/srv/data/logs\""), std::string::npos) << text;
  EXPECT_EQ(text.find("/srv/data/scratch"), std::string::npos) << text;
}

TEST(StandardEditor, DisableStandardLeavesTheListButNoChanges) {
  std::string text = test::kBrowserDefinition;
  // A zero-length replace inserts DISABLESTANDARD before the first STANDARD line.
  text.replace(text.find("   STANDARD\n"), 0, "   DISABLESTANDARD\n");
  LoadedDefinition def(text);
  ASSERT_TRUE(def.load.interp) << def.load.problem;
  // Built directly, not through edit_area, so no modal wait is needed to read its controls.
  StdAreaEditor e(def.interp(), def.area("MYFILES"), def.env);
  EXPECT_EQ(e.list()->topLevelItemCount(), 3);
  EXPECT_FALSE(e.add_button()->isEnabled());
  EXPECT_FALSE(e.remove_button()->isEnabled());
  EXPECT_TRUE(e.ok_button()->isEnabled());
}

// What each way through the Add files dialog gives.
TEST(AddFiles, EachChoiceGivesItsTarget) {
  test::qt_app();
  // choice indexes the three radio buttons below. For choices 1 and 2 the subfolders box picks
  // SUBFILES over FILES; choice 1 writes the "*.*" filter, and a quote in a filter is doubled,
  // say"x"* becoming say""x""*.
  const struct {
    int choice;  // 0 files and subfolders, 1 all files, 2 matching
    const char* filter;
    bool subfolders;
    const char* expected;
  } cases[] = {
      {0, "", true, "FILES&FOLDERS \"/srv/data/a b\""},
      {1, "", true, "SUBFILES \"*.*\" \"/srv/data/a b\""},
      {1, "", false, "FILES \"*.*\" \"/srv/data/a b\""},
      {2, "*.tmp", true, "SUBFILES \"*.tmp\" \"/srv/data/a b\""},
      {2, "say\"x\"*", false, "FILES \"say\"\"x\"\"*\" \"/srv/data/a b\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // accept() is called without exec, so the dialog is never shown; result() and target_text()
    // read what that accept left.
    AddFilesDialog d(dialogs::DialogEnv{});
    QRadioButton* choices[] = {d.subfolder_choice(), d.all_files_choice(), d.matching_choice()};
    choices[c.choice]->setChecked(true);
    d.filter_edit()->setText(c.filter);
    d.folder_edit()->setText("/srv/data/a b");
    d.subfolders_box()->setChecked(c.subfolders);
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.target_text(), c.expected);
  }
}

TEST(AddRegistry, KeyOrOneValue) {
  test::qt_app();
  AddRegDialog key;
  key.key_edit()->setText("HKEY_CURRENT_USER\\Software\\Example");
  key.accept();
  EXPECT_EQ(key.target_text(), "REGKEY \"HKEY_CURRENT_USER\\Software\\Example\"");
  AddRegDialog value;
  value.key_edit()->setText("HKEY_CURRENT_USER\\Software\\Example");
  value.value_choice()->setChecked(true);
  // The value's quotes are doubled as in the Add files filter; the key's backslashes pass through
  // unchanged.
  value.value_edit()->setText("Last \"File\"");
  value.accept();
  EXPECT_EQ(value.target_text(), "REGVALUE \"HKEY_CURRENT_USER\\Software\\Example\" \"Last \"\"File\"\"\"");
}

// A dialog whose required field is empty says so and stays open; filled
// in, the same OK closes it.
TEST(TargetDialogs, EmptyRequiredFieldIsRefusedAndTheDialogStaysOpen) {
  test::qt_app();
  AddFilesDialog files(dialogs::DialogEnv{});
  AddRegDialog reg;
  NewAreaDialog area;
  // The blank texts hold only spaces or a tab, so a field of whitespace alone counts as empty.
  const struct {
    QDialog* dialog;
    QLineEdit* field;
    const char* blank;
    const char* filled;
  } cases[] = {
      {&files, files.folder_edit(), "   ", "/srv/data"},
      {&reg, reg.key_edit(), "", "HKEY_CURRENT_USER\\Software\\Example"},
      {&area, area.name_edit(), "  \t ", "Scanner drafts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialog->objectName().toStdString());
    c.field->setText(c.blank);
    QString said;
    // Queued first: it keeps retrying until the refusal's message box is up, records the box's
    // text and dismisses it.
    when_modal_is<ui::MessageDialog>([&said](ui::MessageDialog* box) {
      said = box->text_label()->text();
      box->reject();
    });
    // The first accept, with the field blank, opens the message box in its own nested loop, where
    // the handler above answers it; only then does the second timer run, fill the field and accept
    // again.
    QTimer::singleShot(0, c.dialog, [&] { c.dialog->accept(); });
    QTimer::singleShot(0, c.dialog, [&] {
      // The box has been answered by now; the dialog is still up.
      EXPECT_TRUE(c.dialog->isVisible());
      c.field->setText(c.filled);
      c.dialog->accept();
    });
    // exec starts the loop that runs all three queued steps; it returns Accepted only through the
    // second, filled-in accept.
    EXPECT_EQ(c.dialog->exec(), QDialog::Accepted);
    EXPECT_FALSE(said.isEmpty());
  }
  // Read after the loop, so it is the text the second OK kept.
  EXPECT_EQ(area.name(), "Scanner drafts");
}

// A path that cannot stand on a definition file line is refused, not
// written.
TEST(TargetDialogs, NameWithALineBreakIsRefused) {
  test::qt_app();
  dialogs::DialogEnv env;
  // The picked path carries a line break followed by a definition statement, which would stand on
  // a line of its own if written.
  env.pick_file = [](QWidget*) { return std::optional<std::string>("/srv/a\nERASE FOLDER(\"/\")"); };
  // Queued before ask_user_target opens the wizard; the single-file choice leads to the faked file
  // picker.
  choose_and_continue(AddTargetDialog::kSingleFile);
  bool told = false;
  when_modal_is<ui::MessageDialog>([&told](ui::MessageDialog* box) {
    told = true;
    box->reject();
  });
  // The refused path gives no target at all, and the message box must have been shown on the way.
  EXPECT_FALSE(dialogs::ask_user_target(nullptr, env).has_value());
  EXPECT_TRUE(told);
}

}  // namespace
}  // namespace vp
