// SPDX-License-Identifier: GPL-3.0-or-later
// A descriptor dialog built from a real definition file: every kind of
// component shows its variable's value, every change the user makes is in
// the variable at once, OK keeps the values and every way of cancelling
// (the button, Escape, the close box, FORM_CANCEL) puts back what the area's
// variables and the globals held when the dialog opened.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include "dialogs/descriptor_dialog.h"
#include "dialogs/dialog_test_support.h"

namespace vp {
namespace {

using dialogs::DescriptorDialog;
using dialogs::EditResult;
using test::LoadedDefinition;
using namespace std::string_literals;

template <typename View>
View* view_of(DescriptorDialog& d, ComponentKind kind, int nth = 0) {
  for (const auto& v : d.views())
    if (v->component().kind == kind && nth-- == 0) return dynamic_cast<View*>(v.get());
  return nullptr;
}

// A click on a check box's mark (its left end).
void tick(QWidget* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

// The dialog as edit_area opens it: saved copies taken, values loaded.
std::unique_ptr<DescriptorDialog> open_dialog(LoadedDefinition& def) {
  auto d = std::make_unique<DescriptorDialog>(def.interp(), def.area("BROWSER"), def.env);
  d->save_variables();
  d->refresh();
  return d;
}

TEST(DescriptorDialog, EveryComponentKindShowsItsVariable) {
  LoadedDefinition def;
  ASSERT_TRUE(def.load.interp) << def.load.problem;
  auto d = open_dialog(def);
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Example browser options"));
  EXPECT_EQ(d->size(), QSize(440, 460));
  ASSERT_EQ(d->views().size(), 13u);

  auto* text = qobject_cast<QLabel*>(view_of<dialogs::textbox>(*d, ComponentKind::kTextBox)->control());
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->wordWrap());
  EXPECT_TRUE(text->text().startsWith("Choose what the clean-up erases"));

  auto* edit = view_of<dialogs::editbox>(*d, ComponentKind::kEditBox);
  EXPECT_EQ(qobject_cast<QLineEdit*>(edit->control())->text(), QStringLiteral("/srv/profiles/default"));
  ASSERT_NE(edit->browse_button(), nullptr);
  // The browse button: square, as high as the edit box, one pixel right of it.
  EXPECT_EQ(edit->browse_button()->geometry(), QRect(10 + 392 + 1, 48, 24, 24));

  auto* cookies = qobject_cast<QCheckBox*>(view_of<dialogs::checkbox>(*d, ComponentKind::kCheckBox, 0)->control());
  auto* cache = qobject_cast<QCheckBox*>(view_of<dialogs::checkbox>(*d, ComponentKind::kCheckBox, 1)->control());
  EXPECT_TRUE(cookies->isChecked());
  // CACHE held neither "YES" nor "NO": the new box keeps its state and the
  // variable now holds the text of that state.
  EXPECT_FALSE(cache->isChecked());
  EXPECT_EQ(def.var("BROWSER", "CACHE"), "NO");

  auto* mode = view_of<dialogs::radiogroup>(*d, ComponentKind::kRadioGroup);
  ASSERT_EQ(mode->buttons().size(), 2u);
  EXPECT_TRUE(mode->buttons()[0]->isChecked());
  EXPECT_EQ(mode->buttons()[1]->text(), QStringLiteral("&Older than a week"));
  EXPECT_EQ(qobject_cast<QGroupBox*>(mode->control())->title(), QStringLiteral("History"));

  auto* drives = qobject_cast<QComboBox*>(view_of<dialogs::drivecombo>(*d, ComponentKind::kDriveCombo)->control());
  EXPECT_EQ(drives->count(), 3);
  EXPECT_EQ(drives->currentText(), QStringLiteral("/srv"));

  auto* external = view_of<dialogs::ExternalComponent>(*d, ComponentKind::kExternal);
  auto* parts = qobject_cast<QListWidget*>(external->hosted());
  ASSERT_NE(parts, nullptr) << "the helper library's CHECKLIST was not made";
  ASSERT_EQ(parts->count(), 3);
  EXPECT_EQ(parts->item(0)->text(), QStringLiteral("Form data"));
  EXPECT_EQ(parts->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(parts->item(1)->checkState(), Qt::Unchecked);
  EXPECT_EQ(parts->size(), QSize(420, 90));
  EXPECT_EQ(def.var("BROWSER", "PARTS"), "\x01" "Form data\0Saved passwords\0\x03" "Download list\0"s);

  auto* editor = view_of<dialogs::targeteditor>(*d, ComponentKind::kTargetEditor);
  ASSERT_EQ(editor->list()->topLevelItemCount(), 2);
  EXPECT_EQ(editor->list()->topLevelItem(0)->text(0), QStringLiteral("Browsing history"));
  EXPECT_TRUE(editor->list()->topLevelItem(1)->text(0).contains("/srv/profiles/default/places.sqlite"));
  EXPECT_EQ(editor->add_button()->geometry(), QRect(350, 294, 80, 28));
  EXPECT_EQ(editor->remove_button()->geometry(), QRect(350, 328, 80, 28));

  EXPECT_NE(test::button_with_text(d.get(), "Defaults"), nullptr);
  auto* ok = test::button_with_text(d.get(), "OK");
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->isDefault());
}

// A value a control cannot show leaves the control as it is, and the
// variable then holds what the control shows: the box's state, the group's
// selection (none in a new group), the selected drive.
TEST(DescriptorDialog, ValueTheControlCannotShowIsReplacedByWhatItShows) {
  const struct {
    const char* variable;
    const char* odd;
    const char* fresh;   // after loading into the new dialog
    const char* shown;   // after loading again into a control that had a state
  } cases[] = {
      {"CACHE", "MAYBE", "NO", "YES"},
      {"MODE", "SOME", "", "OLD"},
      {"DRIVE", "/media/gone", "/", "/home"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    std::string text = test::kBrowserDefinition;
    const std::string decl = std::string("DEFVAR ") + c.variable + " = \"";
    const size_t at = text.find(decl) + decl.size();
    text.replace(at, text.find('"', at) - at, c.odd);
    LoadedDefinition def(text);
    ASSERT_TRUE(def.load.interp) << def.load.problem;
    auto d = open_dialog(def);
    EXPECT_EQ(def.var("BROWSER", c.variable), c.fresh);
    // The user picks a state, then a handler writes an odd value again.
    tick(view_of<dialogs::checkbox>(*d, ComponentKind::kCheckBox, 1)->control());
    view_of<dialogs::radiogroup>(*d, ComponentKind::kRadioGroup)->buttons()[1]->click();
    qobject_cast<QComboBox*>(view_of<dialogs::drivecombo>(*d, ComponentKind::kDriveCombo)->control())->setCurrentIndex(2);
    for (t_variable& v : d->area().vars)
      if (v.name == c.variable) v.value = c.odd;
    d->refresh();
    EXPECT_EQ(def.var("BROWSER", c.variable), c.shown);
  }
}

TEST(DescriptorDialog, EveryUserChangeIsInTheVariableAtOnceAndOkKeepsIt) {
  LoadedDefinition def;
  ASSERT_TRUE(def.load.interp) << def.load.problem;
  auto d = open_dialog(def);
  d->show();
  auto* edit = qobject_cast<QLineEdit*>(view_of<dialogs::editbox>(*d, ComponentKind::kEditBox)->control());
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, "/srv/other");
  EXPECT_EQ(def.var("BROWSER", "PROFILE"), "/srv/other");

  tick(view_of<dialogs::checkbox>(*d, ComponentKind::kCheckBox, 0)->control());
  EXPECT_EQ(def.var("BROWSER", "COOKIES"), "NO");

  view_of<dialogs::radiogroup>(*d, ComponentKind::kRadioGroup)->buttons()[1]->click();
  EXPECT_EQ(def.var("BROWSER", "MODE"), "OLD");

  qobject_cast<QComboBox*>(view_of<dialogs::drivecombo>(*d, ComponentKind::kDriveCombo)->control())->setCurrentIndex(2);
  EXPECT_EQ(def.var("BROWSER", "DRIVE"), "/home");

  // A change in the library's control is stored, then its handler runs.
  auto* parts = qobject_cast<QListWidget*>(view_of<dialogs::ExternalComponent>(*d, ComponentKind::kExternal)->hosted());
  ASSERT_NE(parts, nullptr);
  parts->setFocus();
  parts->setCurrentRow(1);
  QTest::keyClick(parts, Qt::Key_Space);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(def.var("BROWSER", "PARTS"), "\x01" "Form data\0\x03Saved passwords\0\x01" "Download list\0"s);
  EXPECT_EQ(def.var("BROWSER", "NOTE"), "list changed");

  QTest::mouseClick(test::button_with_text(d.get(), "OK"), Qt::LeftButton);
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_FALSE(d->isVisible());
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"PROFILE", "/srv/other"}, {"COOKIES", "NO"}, {"MODE", "OLD"}, {"DRIVE", "/home"}, {"NOTE", "list changed"}}) {
    EXPECT_EQ(def.var("BROWSER", name), value) << name;
  }
}

// Every way out without OK restores the area's variables, those a button's
// handler changed too, and the globals.
TEST(DescriptorDialog, EveryWayOfCancellingRestoresTheVariablesAndGlobals) {
  const struct {
    const char* how;
    std::function<void(DescriptorDialog&)> leave;
  } ways[] = {
      {"Cancel button", [](DescriptorDialog& d) { QTest::mouseClick(test::button_with_text(&d, "Cancel"), Qt::LeftButton); }},
      {"Escape", [](DescriptorDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
      {"close box", [](DescriptorDialog& d) { d.close(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    LoadedDefinition def;
    ASSERT_TRUE(def.load.interp) << def.load.problem;
    def.interp().program().globals.push_back(t_variable{"SHARED", "before", "", 0});
    const auto before = def.interp().program().areas[static_cast<size_t>(def.area("BROWSER"))].vars;
    EditResult result = EditResult::kNoDialog;
    test::when_modal([&](QWidget* w) {
      auto& d = *static_cast<DescriptorDialog*>(w);
      auto* edit = qobject_cast<QLineEdit*>(view_of<dialogs::editbox>(d, ComponentKind::kEditBox)->control());
      edit->setText("/srv/typed");
      tick(view_of<dialogs::checkbox>(d, ComponentKind::kCheckBox, 1)->control());
      // The handler moves PROFILE and MODE; the dialog shows what it did.
      QTest::mouseClick(test::button_with_text(&d, "Defaults"), Qt::LeftButton);
      EXPECT_EQ(edit->text(), QStringLiteral("/srv/profiles/work"));
      EXPECT_TRUE(view_of<dialogs::radiogroup>(d, ComponentKind::kRadioGroup)->buttons()[1]->isChecked());
      d.interpreter().program().globals[0].value = "changed";
      EXPECT_EQ(def.var("BROWSER", "CACHE"), "YES");
      way.leave(d);
    });
    result = dialogs::edit_area(def.interp(), def.area("BROWSER"), def.env);
    EXPECT_EQ(result, EditResult::kCancelled);
    const auto& after = def.interp().program().areas[static_cast<size_t>(def.area("BROWSER"))].vars;
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i].value, before[i].value) << before[i].name;
    EXPECT_EQ(def.interp().program().globals[0].value, "before");
  }
}

TEST(DescriptorDialog, HandlerThatSaysFormOkClosesTheDialogKeepingItsChanges) {
  LoadedDefinition def;
  ASSERT_TRUE(def.load.interp) << def.load.problem;
  test::when_modal([](QWidget* w) {
    auto& d = *static_cast<DescriptorDialog*>(w);
    tick(view_of<dialogs::checkbox>(d, ComponentKind::kCheckBox, 0)->control());
    QTest::mouseClick(test::button_with_text(&d, "Done"), Qt::LeftButton);
  });
  EXPECT_EQ(dialogs::edit_area(def.interp(), def.area("BROWSER"), def.env), EditResult::kAccepted);
  EXPECT_EQ(def.var("BROWSER", "NOTE"), "closed by handler");
  EXPECT_EQ(def.var("BROWSER", "COOKIES"), "NO");
}

// An ONSHOW handler that closes the dialog: it is not shown; with FORM_OK
// its changes stay, with FORM_CANCEL everything is put back.
TEST(DescriptorDialog, OnShowHandlerMayCloseBeforeTheDialogShows) {
  const struct {
    const char* statement;
    EditResult result;
    const char* note;
  } cases[] = {{"FORM_OK", EditResult::kAccepted, "shown"}, {"FORM_CANCEL", EditResult::kCancelled, "initial"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    std::string text = test::kBrowserDefinition;
    text.replace(text.find("   TARGET PICKED"), 0,
                 "   TARGET SHOWN\n      MOVE NOTE, \"shown\"\n      " + std::string(c.statement) + "\n   ENDTARGET\n");
    text.replace(text.find("   SCREENCENTER"), 0, "   ONSHOW SHOWN\n");
    LoadedDefinition def(text);
    ASSERT_TRUE(def.load.interp) << def.load.problem;
    bool shown = false;
    QTimer guard;  // would close a dialog that shows, so the test ends either way
    QObject::connect(&guard, &QTimer::timeout, [&] {
      if (QWidget* m = QApplication::activeModalWidget()) {
        shown = true;
        m->close();
      }
    });
    guard.start(10);
    EXPECT_EQ(dialogs::edit_area(def.interp(), def.area("BROWSER"), def.env), c.result);
    EXPECT_FALSE(shown);
    EXPECT_EQ(def.var("BROWSER", "NOTE"), c.note);
  }
}

// Positions and sizes are written for 96 dots per inch.
TEST(DescriptorDialog, PlacesAreScaledToTheScreensDotsPerInch) {
  std::string text = test::kBrowserDefinition;
  const std::string first = "      LEFT 10\n      TOP 10\n      WIDTH 420\n";
  text.replace(text.find(first), first.size(), "      LEFT 10\n      TOP 10\n      WIDTH 75\n");
  // A text that fits its place: only the scale changes the geometry.
  const std::string long_title = "Choose what the clean-up erases from the browser's profile. Changes are kept with OK only.";
  text.replace(text.find(long_title), long_title.size(), "Options");
  LoadedDefinition def(text);
  ASSERT_TRUE(def.load.interp) << def.load.problem;
  def.env.dpi = 120;
  DescriptorDialog d(def.interp(), def.area("BROWSER"), def.env);
  const QRect r = d.views()[0]->control()->geometry();
  EXPECT_EQ(r.left(), 12);
  EXPECT_EQ(r.width(), 93);
  EXPECT_EQ(r.height(), 45);
  EXPECT_EQ(d.size(), QSize(550, 575));
}

// A text that needs more lines than its place holds (a narrow place, a
// font wider than the one it was measured with) gets them; what lies below
// it moves down with the dialog's bottom, nothing overlaps.
TEST(DescriptorDialog, ATextThatNeedsMoreLinesGrowsItsPlaceAndMovesWhatIsBelow) {
  std::string text = test::kBrowserDefinition;
  const std::string first = "      LEFT 10\n      TOP 10\n      WIDTH 420\n";
  text.replace(text.find(first), first.size(), "      LEFT 10\n      TOP 10\n      WIDTH 90\n");
  LoadedDefinition def(text);
  ASSERT_TRUE(def.load.interp) << def.load.problem;
  DescriptorDialog narrow(def.interp(), def.area("BROWSER"), def.env);
  LoadedDefinition plain_def(test::kBrowserDefinition);
  DescriptorDialog plain(plain_def.interp(), plain_def.area("BROWSER"), plain_def.env);
  auto* label = qobject_cast<QLabel*>(narrow.views()[0]->control());
  ASSERT_NE(label, nullptr);
  EXPECT_GE(label->height(), label->heightForWidth(label->width()));
  const QWidget* next = narrow.views()[1]->control();
  EXPECT_GT(next->y(), label->geometry().bottom());
  const int moved = next->y() - plain.views()[1]->control()->y();
  EXPECT_GT(moved, 0);
  EXPECT_EQ(narrow.height(), plain.height() + moved);
}

// Tab walks the components in the order the descriptor lists them.
TEST(DescriptorDialog, KeyboardFocusFollowsTheSourceOrder) {
  LoadedDefinition def;
  ASSERT_TRUE(def.load.interp) << def.load.problem;
  auto d = open_dialog(def);
  d->show();
  QApplication::setActiveWindow(d.get());
  auto* edit = view_of<dialogs::editbox>(*d, ComponentKind::kEditBox);
  edit->control()->setFocus();
  std::vector<QWidget*> expected = {edit->browse_button(),
                                    view_of<dialogs::checkbox>(*d, ComponentKind::kCheckBox, 0)->control(),
                                    view_of<dialogs::checkbox>(*d, ComponentKind::kCheckBox, 1)->control()};
  for (QWidget* next : expected) {
    QWidget* now = QApplication::focusWidget();
    ASSERT_NE(now, nullptr);
    QTest::keyClick(now, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
  }
}

}  // namespace
}  // namespace vp
