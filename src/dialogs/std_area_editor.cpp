// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/std_area_editor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "common/texts.h"
#include "dialogs/area_targets.h"
#include "dialogs/target_dialogs.h"
#include "lang/interp.h"
#include "ui/look.h"
#include "ui/text_fit.h"

namespace vp::dialogs {

// Only builds the widget; fill_target_list puts the rows in. The horizontal scroll bar, together
// with turning off the stretch of the last section, lets the one column grow wider than the view,
// so a long description scrolls instead of being cut to the view's width.
QTreeWidget* make_target_list(QWidget* parent) {
  auto* list = new QTreeWidget(parent);
  list->setColumnCount(1);
  list->setHeaderHidden(true);
  list->setRootIsDecorated(false);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list->header()->setStretchLastSection(false);
  return list;
}

// Clears and refills the list, so any earlier rows vector is stale afterwards. Entry i of the
// returned vector is the target of list row i: three listed targets 4, 7 and 9 give {4, 7, 9}, and
// a selected row 1 then means target 7.
std::vector<int32_t> fill_target_list(QTreeWidget* list, const Interpreter& interp, int32_t area) {
  list->clear();
  std::vector<int32_t> rows;
  int widest = 0;
  for (const ListedTarget& t : listed_targets(interp, area)) {
    auto* row = new QTreeWidgetItem(list, QStringList{ui::from_bytes(t.text)});
    // Measured with the list's own font, so the width matches the text as it is drawn.
    widest = std::max(widest, list->fontMetrics().horizontalAdvance(row->text(0)));
    rows.push_back(t.target);
  }
  // The 100 pixels are a margin; the constructor subtracts them again to get back the width of the
  // widest text.
  list->setColumnWidth(0, widest + 100);
  // Makes the first row current so Remove has a target at once; an empty list gets no current
  // item, and current_target then gives -1.
  if (list->topLevelItemCount() > 0) list->setCurrentItem(list->topLevelItem(0));
  return rows;
}

int32_t current_target(const QTreeWidget* list, const std::vector<int32_t>& rows) {
  const QModelIndex current = list->currentIndex();
  const int row = current.isValid() ? current.row() : -1;
  // Also gives -1 when the current row lies past the rows vector, so a rows vector shorter than
  // the list is never indexed out of range.
  if (row < 0 || static_cast<size_t>(row) >= rows.size()) return -1;
  return rows[static_cast<size_t>(row)];
}

StdAreaEditor::StdAreaEditor(Interpreter& interp, int32_t area, DialogEnv env, QWidget* parent)
    : QDialog(parent), interp_(interp), area_(area), env_(std::move(env)) {
  setObjectName(QStringLiteral("StdAreaEditor"));
  // area must be a valid index into the program's areas; it is not checked here.
  const t_area& a = interp_.program().areas[static_cast<size_t>(area_)];
  setWindowTitle(ui::from_bytes(a.full_name));
  auto* text = new QLabel(ui::from_bytes(silent_text("STDEDIT_TEXT")), this);
  text->setWordWrap(true);
  list_ = make_target_list(this);
  list_->setMinimumSize(460, 200);
  add_ = ui::make_button(ui::from_bytes(silent_text("STDEDIT_BTN_ADD")), this);
  remove_ = ui::make_button(ui::from_bytes(silent_text("STDEDIT_BTN_REMOVE")), this);
  ok_ = ui::make_button(ui::from_bytes(silent_text("GENERIC_BTN_OK")), this);
  // OK is the default button and Add and Remove are not auto-default, so Enter closes the editor
  // instead of starting the add-target wizard.
  ok_->setDefault(true);
  add_->setAutoDefault(false);
  remove_->setAutoDefault(false);
  // An area with disable_standard set is shown read-only: the list stays visible but Add and
  // Remove are disabled.
  const bool editable = a.disable_standard == 0;
  add_->setEnabled(editable);
  remove_->setEnabled(editable);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add_);
  buttons->addWidget(remove_);
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);

  connect(add_, &QPushButton::clicked, this, [this] { add_target(); });
  connect(remove_, &QPushButton::clicked, this, [this] { remove_selected(); });
  // OK and Escape only close: the list's changes are made as they happen.
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  // Filled before sizing, because the width below is read from the column width that
  // fill_target_list sets.
  refresh_list();
  // Wide enough for the longest row, up to what a screen holds.
  const int rows_width = std::min(list_->columnWidth(0) - 100 + 60, 900);
  resize(sizeHint().expandedTo(QSize(std::max(520, rows_width), 320)));
}

void StdAreaEditor::refresh_list() { rows_ = fill_target_list(list_, interp_, area_); }

void StdAreaEditor::add_target() {
  const std::optional<std::string> text = ask_user_target(this, env_);
  if (!text) return;
  // The list is refilled only on kErrNone, and a cancelled wizard returns before anything changes.
  if (append_user_target(interp_.program(), area_, *text) == kErrNone) refresh_list();
  // Makes the last row current, also after a failed append; on an empty list the index is -1 and
  // no row becomes current.
  list_->setCurrentItem(list_->topLevelItem(list_->topLevelItemCount() - 1));
}

void StdAreaEditor::remove_selected() {
  const int32_t target = current_target(list_, rows_);
  if (target < 0) return;
  // Removes the target from the program at once, without asking; the refill that follows keeps
  // rows_ matching the list.
  remove_target(interp_.program(), area_, target);
  refresh_list();
}

}  // namespace vp::dialogs
