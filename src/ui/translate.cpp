// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/translate.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>

#include "common/string_table.h"
#include "ui/text_fit.h"

namespace vp::ui {

namespace {

// Values with several lines (item lists) come with CR LF from the file.
QStringList lines_of(const QString& value) {
  // Removing every CR before splitting on LF gives ["a", "b"] for both "a\r\nb" and "a\nb". A
  // value with no line break yields a one-item list, and an empty value yields one empty string.
  QString text = value;
  text.remove(QChar('\r'));
  return text.split(QChar('\n'));
}

// One pass over one form. It keeps the form, the section (the form's object name) and the options
// by reference, so the options must outlive it, and it counts the texts it changed.
class Translator {
 public:
  Translator(QWidget* form, const TranslateOptions& options)
      : form_(form), section_(form->objectName()), options_(options) {}

  // The form's own title and hint come first. Then every descendant QObject is visited in the
  // order findChildren returns them. A hint is tried for every named widget, whether or not a kind
  // took it.
  int run() {
    if (has(kTrForm)) set(section_, form_->windowTitle(), [this](const QString& t) { form_->setWindowTitle(t); });
    hint(form_);
    for (QObject* o : form_->findChildren<QObject*>()) {
      const QString name = o->objectName();
      // Unnamed objects have no key, names starting with "qt_" belong to Qt's internal children,
      // and the parts of a file dialog are left to the dialog.
      if (name.isEmpty() || name.startsWith(QStringLiteral("qt_")) || inside_file_dialog(o)) continue;
      // one() returns false only for objects of no kind at all, so a kind left out of `supported`
      // never reaches on_other.
      if (!one(o, name) && options_.on_other) options_.on_other(o);
      if (auto* w = qobject_cast<QWidget*>(o)) hint(w);
    }
    return changed_;
  }

 private:
  // `supported` is a bit mask: with supported = kTrLabel | kTrButton, has(kTrEdit) is false and
  // line edits keep their text.
  bool has(TranslateKind kind) const { return (options_.supported & kind) != 0; }

  // The lookup passes the current text as the default, all through bytes. The setter runs and
  // changed_ rises only when the text that comes back differs, so an equal text sets nothing and
  // counts nothing.
  template <typename Set>
  void set(const QString& key, const QString& current, Set apply) {
    const QString text = from_bytes(lookup(to_bytes(section_), to_bytes(key), to_bytes(current)));
    if (text == current) return;
    apply(text);
    ++changed_;
  }

  // A list of lines under one key: the item texts in order.
  template <typename Apply>
  void set_lines(const QString& key, const QStringList& current, Apply apply) {
    set(key, current.join(QStringLiteral("\r\n")), [&](const QString& t) { apply(lines_of(t)); });
  }

  // For a widget named "okButton" the key is "okButton.HINT", looked up with the current tool tip
  // as the default. Nothing is done when include_hint is false.
  void hint(QWidget* w) {
    if (!options_.include_hint || w->objectName().isEmpty()) return;
    set(w->objectName() + QStringLiteral(".HINT"), w->toolTip(), [w](const QString& t) { w->setToolTip(t); });
  }

  // Each named action that is not a separator is set under its own name, then its submenu is
  // walked the same way, so submenus at any depth are covered. An unnamed action is still
  // descended into.
  void menu_items(const QList<QAction*>& actions) {
    for (QAction* a : actions) {
      if (!a->objectName().isEmpty() && !a->isSeparator())
        set(a->objectName(), a->text(), [a](const QString& t) { a->setText(t); });
      if (QMenu* sub = a->menu()) menu_items(sub->actions());
    }
  }

  // A linear search over all labels of the form; the first label whose buddy is `w` wins, and null
  // means no label names it.
  QLabel* buddy_label_of(QWidget* w) const {
    for (QLabel* l : form_->findChildren<QLabel*>())
      if (l->buddy() == w) return l;
    return nullptr;
  }

  // Only direct radio children count. One named radio button makes the box an ordinary group box,
  // whose buttons are then translated one by one by their own names.
  static bool is_radio_group(QGroupBox* g) {
    const auto radios = g->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    if (radios.isEmpty()) return false;
    for (QRadioButton* r : radios)
      if (!r->objectName().isEmpty()) return false;
    return true;
  }

  // The parts of a file dialog are the dialog's, not the form's.
  bool inside_file_dialog(QObject* o) const {
    // The walk stops at the form, so only a file dialog strictly between the object and the form
    // excludes it.
    for (QObject* p = o->parent(); p != nullptr && p != form_; p = p->parent())
      if (qobject_cast<QFileDialog*>(p) != nullptr) return true;
    return false;
  }

  // Only a direct QToolBar parent counts. This is what splits tool buttons from speed buttons.
  static bool in_tool_bar(QWidget* w) { return qobject_cast<QToolBar*>(w->parentWidget()) != nullptr; }

  // The first kind that matches, in the order of TranslateKind; false when
  // none did.
  bool one(QObject* o, const QString& name) {
    // Null for objects that are not widgets, such as actions.
    auto* w = qobject_cast<QWidget*>(o);
    // An action owned by anything other than the form still returns true, so it never goes to
    // on_other; its text is set when its menu is walked.
    if (auto* a = qobject_cast<QAction*>(o)) {
      // A menu item owned by the form itself; the items of menus are done
      // with their menu.
      if (a->parent() != form_) return true;
      set(name, a->text(), [a](const QString& t) { a->setText(t); });
      return true;
    }
    if (w == nullptr) return false;
    auto* label = qobject_cast<QLabel*>(w);
    // The comma operator runs set_text and then returns true; the same pattern follows for the
    // other kinds.
    if (label && has(kTrLabel)) return set_text(label, name), true;
    auto* push = qobject_cast<QPushButton*>(w);
    if (push && has(kTrButton)) return set(name, push->text(), [push](const QString& t) { push->setText(t); }), true;
    if (auto* r = qobject_cast<QRadioButton*>(w); r && has(kTrRadioButton))
      return set(name, r->text(), [r](const QString& t) { r->setText(t); }), true;
    if (auto* c = qobject_cast<QCheckBox*>(w); c && has(kTrCheckBox))
      return set(name, c->text(), [c](const QString& t) { c->setText(t); }), true;
    auto* edit = qobject_cast<QLineEdit*>(w);
    // An edit with a buddy label is passed over as an edit and taken later as a labeled edit,
    // which sets the label's text instead of the edit's.
    QLabel* edit_label = edit ? buddy_label_of(edit) : nullptr;
    if (edit && !edit_label && has(kTrEdit))
      return set(name, edit->text(), [edit](const QString& t) { edit->setText(t); }), true;
    auto* group = qobject_cast<QGroupBox*>(w);
    const bool radio_group = group && is_radio_group(group);
    if (group && !radio_group && has(kTrGroupBox))
      return set(name, group->title(), [group](const QString& t) { group->setTitle(t); }), true;
    // A framed QLabel reaches this test only when kTrLabel is left out, since any label returned
    // above when it was supported.
    if (label && label->frameShape() != QFrame::NoFrame && has(kTrPanel)) return set_text(label, name), true;
    // A menu bar is taken even when kTrMainMenu is left out, so it never goes to on_other.
    if (auto* bar = qobject_cast<QMenuBar*>(w)) {
      if (has(kTrMainMenu)) menu_items(bar->actions());
      return true;
    }
    if (auto* menu = qobject_cast<QMenu*>(w)) {
      // A submenu or a menu of the bar is done with its owner.
      const bool own = qobject_cast<QMenu*>(menu->parent()) == nullptr && qobject_cast<QMenuBar*>(menu->parent()) == nullptr;
      if (own && has(kTrPopupMenu)) menu_items(menu->actions());
      return true;
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w); memo && has(kTrMemo))
      return set(name, memo->toPlainText(), [memo](const QString& t) { memo->setPlainText(t); }), true;
    // The default is the items joined with CR LF. A changed list rebuilds the combo and keeps the
    // index, clamped to the last item: index 4 with 3 new items gives 2. An empty list gives -1,
    // and -1 stays -1.
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && has(kTrComboBox)) {
      QStringList items;
      for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
      set_lines(name, items, [combo](const QStringList& l) {
        const int current = combo->currentIndex();
        combo->clear();
        combo->addItems(l);
        combo->setCurrentIndex(std::min(current, static_cast<int>(combo->count()) - 1));
      });
      return true;
    }
    // The title goes under `name`, the texts of the direct radio children, in order, under name +
    // ".ITEMS". Extra lines are ignored and missing lines leave those buttons as they were.
    if (radio_group && has(kTrRadioGroup)) {
      set(name, group->title(), [group](const QString& t) { group->setTitle(t); });
      const auto radios = group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
      QStringList items;
      for (QRadioButton* r : radios) items << r->text();
      set_lines(name + QStringLiteral(".ITEMS"), items, [radios](const QStringList& l) {
        for (int i = 0; i < radios.size() && i < l.size(); ++i) radios[i]->setText(l[i]);
      });
      return true;
    }
    // Reached only when kTrButton is left out, since any push button returned above otherwise.
    if (push && !push->icon().isNull() && has(kTrBitButton))
      return set(name, push->text(), [push](const QString& t) { push->setText(t); }), true;
    auto* tool = qobject_cast<QToolButton*>(w);
    if (tool && !in_tool_bar(tool) && has(kTrSpeedButton))
      return set(name, tool->text(), [tool](const QString& t) { tool->setText(t); }), true;
    if (edit && edit_label && has(kTrLabeledEdit))
      return set(name, edit_label->text(), [edit_label](const QString& t) { edit_label->setText(t); }), true;
    // A tab page's parent is the tab widget's inner QStackedWidget, whose parent is the
    // QTabWidget. An index of -1 means `w` is not a page, and the tests go on.
    if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget())) {
      if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()); tabs && has(kTrTabSheet)) {
        const int index = tabs->indexOf(w);
        if (index >= 0) {
          set(name, tabs->tabText(index), [tabs, index](const QString& t) { tabs->setTabText(index, t); });
          return true;
        }
      }
    }
    // The default is the HTML form, so the table entry for a rich edit holds HTML.
    if (auto* rich = qobject_cast<QTextEdit*>(w); rich && has(kTrRichEdit))
      return set(name, rich->toHtml(), [rich](const QString& t) { rich->setText(t); }), true;
    auto* table = qobject_cast<QTableWidget*>(w);
    // A table without the vpValueList property falls through to string grid. Each row becomes
    // "key=value", with a missing item as an empty side. The translation sets the row count to its
    // line count, so it can add or remove rows. Each line splits at its first "=": "Size=Large=x"
    // gives "Size" and "Large=x", and a line with no "=" becomes the key with an empty value.
    if (table && table->property("vpValueList").toBool() && has(kTrValueListEditor)) {
      QStringList rows;
      for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem* k = table->item(r, 0);
        const QTableWidgetItem* v = table->columnCount() > 1 ? table->item(r, 1) : nullptr;
        rows << (k ? k->text() : QString()) + QChar('=') + (v ? v->text() : QString());
      }
      set_lines(name, rows, [table](const QStringList& l) {
        table->setRowCount(static_cast<int>(l.size()));
        for (int r = 0; r < l.size(); ++r) {
          const qsizetype eq = l[r].indexOf(QChar('='));
          table->setItem(r, 0, new QTableWidgetItem(eq < 0 ? l[r] : l[r].left(eq)));
          if (table->columnCount() > 1) table->setItem(r, 1, new QTableWidgetItem(eq < 0 ? QString() : l[r].mid(eq + 1)));
        }
      });
      return true;
    }
    // Captions come from the header item, and writing stops at the shorter of the line count and
    // the header's column count.
    if (auto* view = qobject_cast<QTreeWidget*>(w); view && has(kTrListView)) {
      QStringList columns;
      QTreeWidgetItem* header = view->headerItem();
      for (int c = 0; c < view->columnCount(); ++c) columns << header->text(c);
      set_lines(name, columns, [header](const QStringList& l) {
        for (int c = 0; c < l.size() && c < header->columnCount(); ++c) header->setText(c, l[c]);
      });
      return true;
    }
    // The status bar message is shown again through showMessage with no timeout.
    if (tool && in_tool_bar(tool) && has(kTrToolButton))
      return set(name, tool->text(), [tool](const QString& t) { tool->setText(t); }), true;
    if (auto* status = qobject_cast<QStatusBar*>(w); status && has(kTrStatusBar))
      return set(name, status->currentMessage(), [status](const QString& t) { status->showMessage(t); }), true;
    // A single-column table gives empty defaults. Lines past the row count are ignored.
    if (table && has(kTrStringGrid)) {
      // The default is built from column 1 of each row; the texts go to column 0.
      QStringList rows;
      for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem* v = table->columnCount() > 1 ? table->item(r, 1) : nullptr;
        rows << (v ? v->text() : QString());
      }
      set_lines(name, rows, [table](const QStringList& l) {
        for (int r = 0; r < l.size() && r < table->rowCount(); ++r) table->setItem(r, 0, new QTableWidgetItem(l[r]));
      });
      return true;
    }
    if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && has(kTrOpenDialog))
      return set(name, dialog->windowTitle(), [dialog](const QString& t) { dialog->setWindowTitle(t); }), true;
    // Kinds left out of the supported set are still taken: only components
    // of no kind at all go to on_other.
    return label || push || edit || group || tool || table || qobject_cast<QAbstractButton*>(w) ||
           qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
           qobject_cast<QComboBox*>(w) || qobject_cast<QStatusBar*>(w) || qobject_cast<QFileDialog*>(w);
  }

  // Shared by label and panel, which both set the QLabel's text.
  void set_text(QLabel* label, const QString& name) {
    set(name, label->text(), [label](const QString& t) { label->setText(t); });
  }

  // Not owned; the form must outlive the translator.
  QWidget* form_;
  QString section_;
  const TranslateOptions& options_;
  // Counts only texts that differed from the current one.
  int changed_ = 0;
};

}  // namespace

// With no form, or a form without an object name, there is no section to look in, so nothing is
// done and 0 comes back.
int translate_form(QWidget* form, const TranslateOptions& options) {
  if (form == nullptr || form->objectName().isEmpty()) return 0;
  return Translator(form, options).run();
}

}  // namespace vp::ui
