// SPDX-License-Identifier: GPL-3.0-or-later
// The form translator over a window with one component of every kind it
// knows: each is translated by its own rule, a kind left out of the
// supported set keeps its text, and a component of no kind goes to the
// caller's hook.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <vector>

#include "common/string_table.h"
#include "qt_app.h"
#include "ui/translate.h"

// Google Test calls this overload to print QString values, so a failed EXPECT_EQ below shows the
// text in quotes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace vp {
namespace {

// A window with one component of each kind, named after it.
struct Form {
  // Declared first so that it exists before the member initializers below pass &form as the
  // parent. Every child is then owned and deleted by the dialog.
  QDialog form;
  QLabel* label = new QLabel(QStringLiteral("label"), &form);
  QPushButton* button = new QPushButton(QStringLiteral("button"), &form);
  QRadioButton* radio = new QRadioButton(QStringLiteral("radio"), &form);
  QCheckBox* check = new QCheckBox(QStringLiteral("check"), &form);
  QLineEdit* edit = new QLineEdit(QStringLiteral("edit"), &form);
  QGroupBox* group = new QGroupBox(QStringLiteral("group"), &form);
  // Also a QLabel. The frame shape set in the constructor is what the second test relies on when
  // it translates it by the panel rule with labels left out.
  QLabel* panel = new QLabel(QStringLiteral("panel"), &form);
  QMenuBar* bar = new QMenuBar(&form);
  // The menus are named through their menuAction() in the constructor, so the FILE and RECENT keys
  // apply to the action's text.
  QMenu* file = bar->addMenu(QStringLiteral("file"));
  QAction* open = file->addAction(QStringLiteral("open"));
  QMenu* recent = file->addMenu(QStringLiteral("recent"));
  QAction* first = recent->addAction(QStringLiteral("first"));
  // A parented but never shown context menu. Its item COPY still has to be reached.
  QMenu* popup = new QMenu(&form);
  QAction* copy = popup->addAction(QStringLiteral("copy"));
  // An action whose parent is the form itself rather than a menu.
  QAction* own = new QAction(QStringLiteral("own"), &form);
  QPlainTextEdit* memo = new QPlainTextEdit(QStringLiteral("memo"), &form);
  QComboBox* combo = new QComboBox(&form);
  QGroupBox* radios = new QGroupBox(QStringLiteral("radios"), &form);
  // The group's two buttons take the lines of RADIOS.ITEMS in order: "A\r\nB" gives A and B.
  QRadioButton* item_a = new QRadioButton(QStringLiteral("a"), radios);
  QRadioButton* item_b = new QRadioButton(QStringLiteral("b"), radios);
  // A push button with an icon, the "bit button" that keeps its own rule when plain buttons are
  // left out.
  QPushButton* bit = new QPushButton(QIcon(QPixmap(8, 8)), QStringLiteral("bit"), &form);
  QToolButton* speed = new QToolButton(&form);
  QLineEdit* labeled = new QLineEdit(&form);
  // Buddy of `labeled`, so the LABELED translation is expected on this caption rather than on the
  // edit.
  QLabel* labeled_caption = new QLabel(QStringLiteral("caption"), &form);
  QTabWidget* tabs = new QTabWidget(&form);
  // Created without a parent; addTab in the constructor reparents it into the tab widget, which
  // names the tab "sheet".
  QWidget* sheet = new QWidget;
  QTextEdit* rich = new QTextEdit(&form);
  // One row only. The test still expects the value list's second line, x=y, in row 1.
  QTableWidget* values = new QTableWidget(1, 2, &form);
  QTreeWidget* view = new QTreeWidget(&form);
  QToolBar* tools = new QToolBar(&form);
  QToolButton* tool = new QToolButton(tools);
  QStatusBar* status = new QStatusBar(&form);
  // Items are set only in column 1. Column 0 is filled by translation, and stays null when grids
  // are left out.
  QTableWidget* grid = new QTableWidget(2, 2, &form);
  QFileDialog* opener = new QFileDialog(&form, QStringLiteral("open dialog"));
  // A plain QObject of no known kind. The test expects its name to reach the on_other hook.
  QObject* other = new QObject(&form);

  Form() {
    form.setObjectName(QStringLiteral("TFORM"));
    form.setWindowTitle(QStringLiteral("form"));
    const std::vector<std::pair<QObject*, const char*>> names = {
        {label, "LABEL"}, {button, "BUTTON"}, {radio, "RADIO"}, {check, "CHECK"}, {edit, "EDIT"}, {group, "GROUP"},
        {panel, "PANEL"}, {bar, "BAR"}, {open, "OPEN"}, {first, "FIRST"}, {file->menuAction(), "FILE"},
        {recent->menuAction(), "RECENT"}, {popup, "POPUP"}, {copy, "COPY"}, {own, "OWN"}, {memo, "MEMO"},
        {combo, "COMBO"}, {radios, "RADIOS"}, {bit, "BIT"}, {speed, "SPEED"}, {labeled, "LABELED"}, {sheet, "SHEET"},
        {rich, "RICH"}, {values, "VALUES"}, {view, "VIEW"}, {tool, "TOOL"}, {status, "STATUS"}, {grid, "GRID"},
        {opener, "OPENER"}, {other, "OTHER"}};
    // The object names, prefixed by the form's name TFORM, make up the keys of the string table,
    // for example "TFORM.LABEL".
    for (auto [o, n] : names) o->setObjectName(QString::fromLatin1(n));
    panel->setFrameShape(QFrame::Panel);
    combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
    speed->setText(QStringLiteral("speed"));
    labeled_caption->setBuddy(labeled);
    tabs->addTab(sheet, QStringLiteral("sheet"));
    rich->setPlainText(QStringLiteral("rich"));
    // The only difference between this table and `grid` is this property, and the two are expected
    // to be translated differently.
    values->setProperty("vpValueList", true);
    values->setItem(0, 0, new QTableWidgetItem(QStringLiteral("k")));
    values->setItem(0, 1, new QTableWidgetItem(QStringLiteral("v")));
    view->setHeaderLabels({QStringLiteral("c1"), QStringLiteral("c2")});
    tool->setText(QStringLiteral("tool"));
    tools->addWidget(tool);
    status->showMessage(QStringLiteral("status"));
    grid->setItem(0, 1, new QTableWidgetItem(QStringLiteral("r0")));
    grid->setItem(1, 1, new QTableWidgetItem(QStringLiteral("r1")));
  }
};

// Swaps the global string table for the test's values and restores both its values and its sorted
// flag when the scope ends. This keeps later tests from seeing the test keys.
struct TableScope {
  // The saved state is read by these member initializers, which run before the constructor body
  // replaces the table.
  std::vector<TValue> saved = string_table().values();
  bool sorted = string_table().sorted();
  // The test keys are not in order, so they are installed with the sorted flag false.
  explicit TableScope(std::vector<TValue> values) { string_table().assign(false, std::move(values)); }
  ~TableScope() { string_table().assign(sorted, saved); }
};

// One translation pass must give each kind its own result, and route only the object of no kind to
// the hook.
TEST(FormTranslationKinds, EveryKindByItsOwnRule) {
  test::qt_app();
  // Multi-line values use \r\n. The memo is expected with \n, and the combo, grid, list view and
  // radio items split the value into one entry per line. RICH is markup, read back as the plain
  // text "fett". BUTTON.HINT sets the tooltip.
  const TableScope table({{"TFORM.TFORM", "Formular"},  {"TFORM.LABEL", "Beschriftung"},
                          {"TFORM.BUTTON", "Knopf"},     {"TFORM.RADIO", "Option"},
                          {"TFORM.CHECK", "Haken"},      {"TFORM.EDIT", "Feld"},
                          {"TFORM.GROUP", "Gruppe"},     {"TFORM.PANEL", "Tafel"},
                          {"TFORM.OPEN", "Öffnen"},      {"TFORM.FILE", "Datei"},
                          {"TFORM.RECENT", "Zuletzt"},   {"TFORM.FIRST", "Erste"},
                          {"TFORM.COPY", "Kopieren"},    {"TFORM.OWN", "Eigen"},
                          {"TFORM.MEMO", "Notiz\r\nzwei"}, {"TFORM.COMBO", "eins\r\nzwei"},
                          {"TFORM.RADIOS", "Optionen"},  {"TFORM.RADIOS.ITEMS", "A\r\nB"},
                          {"TFORM.BIT", "Bild"},         {"TFORM.SPEED", "Schnell"},
                          {"TFORM.LABELED", "Titel"},    {"TFORM.SHEET", "Blatt"},
                          {"TFORM.RICH", "<b>fett</b>"}, {"TFORM.VALUES", "Name=Wert\r\nx=y"},
                          {"TFORM.VIEW", "Spalte 1\r\nSpalte 2"}, {"TFORM.TOOL", "Werkzeug"},
                          {"TFORM.STATUS", "Bereit"},    {"TFORM.GRID", "Zeile 0\r\nZeile 1"},
                          {"TFORM.OPENER", "Datei öffnen"}, {"TFORM.BUTTON.HINT", "Tipp"}});
  Form f;
  std::vector<QString> others;
  ui::TranslateOptions o;
  // Collects the name of every object the translator hands to the caller.
  o.on_other = [&others](QObject* obj) { others.push_back(obj->objectName()); };
  ui::translate_form(&f.form, o);
  struct Case {
    const char* kind;
    QString got, want;
  } cases[] = {
      {"form", f.form.windowTitle(), "Formular"},
      {"label", f.label->text(), "Beschriftung"},
      {"button", f.button->text(), "Knopf"},
      {"hint", f.button->toolTip(), "Tipp"},
      {"radio button", f.radio->text(), "Option"},
      {"check box", f.check->text(), "Haken"},
      {"edit", f.edit->text(), "Feld"},
      {"group box", f.group->title(), "Gruppe"},
      {"panel (as a label)", f.panel->text(), "Tafel"},
      {"main menu", f.open->text(), "Öffnen"},
      {"main menu's submenu", f.file->menuAction()->text(), "Datei"},
      {"submenu item", f.first->text(), "Erste"},
      {"popup menu", f.copy->text(), "Kopieren"},
      {"menu item of the form", f.own->text(), "Eigen"},
      {"memo", f.memo->toPlainText(), "Notiz\nzwei"},
      {"combo box", f.combo->itemText(0) + "|" + f.combo->itemText(1), "eins|zwei"},
      {"radio group", f.radios->title(), "Optionen"},
      {"radio group items", f.item_a->text() + "|" + f.item_b->text(), "A|B"},
      {"bit button (as a button)", f.bit->text(), "Bild"},
      {"speed button", f.speed->text(), "Schnell"},
      {"labeled edit", f.labeled_caption->text(), "Titel"},
      {"tab sheet", f.tabs->tabText(0), "Blatt"},
      {"rich edit", f.rich->toPlainText(), "fett"},
      {"value list", f.values->item(1, 0)->text() + "=" + f.values->item(1, 1)->text(), "x=y"},
      {"list view", f.view->headerItem()->text(0) + "|" + f.view->headerItem()->text(1), "Spalte 1|Spalte 2"},
      {"tool button", f.tool->text(), "Werkzeug"},
      {"status bar", f.status->currentMessage(), "Bereit"},
      {"string grid", f.grid->item(0, 0)->text() + "|" + f.grid->item(1, 0)->text(), "Zeile 0|Zeile 1"},
      {"open dialog", f.opener->windowTitle(), "Datei öffnen"},
  };
  // Each failure is labeled with the kind it belongs to.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.kind;
  EXPECT_NE(std::find(others.begin(), others.end(), QStringLiteral("OTHER")), others.end());
  // The button has a kind of its own, so it must not also be reported to the hook.
  for (const QString& name : others) EXPECT_NE(name, QStringLiteral("BUTTON"));  // taken by its kind
}

TEST(FormTranslationKinds, KindsLeftOutKeepTheirTextsAndThePanelAndBitButtonRulesApply) {
  test::qt_app();
  const TableScope table({{"TFORM.PANEL", "Tafel"}, {"TFORM.BIT", "Bild"}, {"TFORM.COMBO", "eins\r\nzwei"},
                          {"TFORM.GRID", "Zeile 0\r\nZeile 1"}, {"TFORM.STATUS", "Bereit"}});
  Form f;
  ui::TranslateOptions o;
  // Labels and buttons left out: the framed label is a panel, the button
  // with an icon a bit button; combo boxes, grids and status bars stay.
  o.supported = ui::kTrAll & ~(ui::kTrLabel | ui::kTrButton | ui::kTrComboBox | ui::kTrStringGrid | ui::kTrStatusBar);
  ui::translate_form(&f.form, o);
  EXPECT_EQ(f.panel->text(), QStringLiteral("Tafel"));
  EXPECT_EQ(f.bit->text(), QStringLiteral("Bild"));
  EXPECT_EQ(f.combo->itemText(0), QStringLiteral("one"));
  // Column 0 of the grid was never given items, so a null item shows the grid was left untouched.
  EXPECT_EQ(f.grid->item(0, 0), nullptr);
  // The message set in the constructor survives.
  EXPECT_EQ(f.status->currentMessage(), QStringLiteral("status"));
}

}  // namespace
}  // namespace vp
