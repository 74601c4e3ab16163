// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The form translator: replaces the texts of a window's widgets with the
// string table's texts for them. The section is the window's object name,
// the key each widget's object name; a key the table does not hold leaves the
// text as it is. Hints are looked up under name + ".HINT".
#include <QString>
#include <functional>

class QObject;
class QWidget;

namespace vp::ui {

// Kinds of components the translator handles, in the order they are tested
// (the first that matches a component is the one translated). What each
// kind is among Qt's widgets:
//   form          the window itself (its title)
//   label         QLabel
//   button        QPushButton
//   radio button  QRadioButton
//   check box     QCheckBox
//   edit          QLineEdit that no label names as its buddy
//   group box     QGroupBox (not a radio group)
//   panel         a QLabel drawn with a frame, when labels are left out
//   main menu     QMenuBar: each item by its name, through submenus
//   popup menu    QMenu of its own (not a submenu): the same
//   memo          QPlainTextEdit: the whole text
//   combo box     QComboBox: the item list, one line per item
//   radio group   QGroupBox whose radio buttons are unnamed items: the
//                 title, then name + ".ITEMS" for the items' texts
//   bit button    QPushButton with an icon, when buttons are left out
//   speed button  QToolButton outside a tool bar
//   labeled edit  QLineEdit that a label names as its buddy: that label
//   tab sheet     a page of a QTabWidget: its tab text
//   rich edit     QTextEdit: the whole (rich) text
//   value list    QTableWidget with the property vpValueList set: its
//                 strings, one "name=value" line per row
//   list view     QTreeWidget: the column captions, one line per column
//   tool button   QToolButton in a tool bar
//   status bar    QStatusBar: its message
//   string grid   QTableWidget: column 0, one line per row (the default is
//                 column 1 of each row)
//   open dialog   QFileDialog: its title
// Menu items (QAction) owned by the form itself are translated by name.
enum TranslateKind : unsigned {
  kTrForm = 1u << 0,
  kTrLabel = 1u << 1,
  kTrButton = 1u << 2,
  kTrRadioButton = 1u << 3,
  kTrCheckBox = 1u << 4,
  kTrEdit = 1u << 5,
  kTrGroupBox = 1u << 6,
  kTrPanel = 1u << 7,
  kTrMainMenu = 1u << 8,
  kTrPopupMenu = 1u << 9,
  kTrMemo = 1u << 10,
  kTrComboBox = 1u << 11,
  kTrRadioGroup = 1u << 12,
  kTrBitButton = 1u << 13,
  kTrSpeedButton = 1u << 14,
  kTrLabeledEdit = 1u << 15,
  kTrTabSheet = 1u << 16,
  kTrRichEdit = 1u << 17,
  kTrValueListEditor = 1u << 18,
  kTrListView = 1u << 19,
  kTrToolButton = 1u << 20,
  kTrStatusBar = 1u << 21,
  kTrStringGrid = 1u << 22,
  kTrOpenDialog = 1u << 23,
  kTrAll = 0xFFFFFFFFu,
};

struct TranslateOptions {
  unsigned supported = kTrAll;
  bool include_hint = true;
  // Called with every named component no kind above took.
  std::function<void(QObject*)> on_other;
};

// Translates `form` and every named component it owns, in creation order.
// Returns the number of texts that changed.
int translate_form(QWidget* form, const TranslateOptions& options = {});

}  // namespace vp::ui
