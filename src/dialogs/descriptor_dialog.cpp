// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/descriptor_dialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <algorithm>
#include <vector>

#include "dialogs/area_targets.h"
#include "dialogs/std_area_editor.h"
#include "dialogs/target_dialogs.h"
#include "lang/interp.h"
#include "ui/text_fit.h"

namespace vp::dialogs {

// dpi_ is computed from env_ in the initializer list; env_ is declared before dpi_, so it is
// already set, and scaled() below depends on dpi_.
DescriptorDialog::DescriptorDialog(Interpreter& interp, int32_t area, DialogEnv env, QWidget* parent)
    : QDialog(parent), interp_(interp), area_(area), env_(std::move(env)), dpi_(dialog_dpi(env_)) {
  setObjectName(QStringLiteral("DescriptorDialog"));
  const t_area& a = this->area();
  setWindowTitle(ui::from_bytes(a.title));
  // Only title, system menu and close box: the window gets no minimize or maximize button.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  QFont f(QStringLiteral("Arial"));
  f.setPointSize(9);
  setFont(f);
  // Sizes and places in the definition file are in units that scale_to_dpi converts for this dpi.
  setFixedSize(scaled(a.width), scaled(a.height));
  if (a.screen_center) {
    // Centers on the primary screen's available area; with no screen the window keeps Qt's default
    // place.
    if (const QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
  } else {
    move(scaled(a.left), scaled(a.top));
  }
  // Source order is the order of the controls and of the keyboard focus.
  for (const t_component& c : a.views) views_.push_back(make_view(c, *this));
  for (auto& v : views_) v->build(this);
  grow_to_texts();
}

void DescriptorDialog::grow_to_texts() {
  std::vector<QLabel*> labels;
  for (auto& v : views_)
    if (auto* l = qobject_cast<QLabel*>(v->control()); l && l->wordWrap() && !l->isHidden() && l->width() > 0)
      labels.push_back(l);
  // Top to bottom, so a lower label is measured after the moves made for the labels above it.
  std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
  int grown = 0;
  for (QLabel* l : labels) {
    // The height the text needs at the label's present width with this desktop's font.
    const int needed = l->heightForWidth(l->width());
    if (needed <= l->height()) continue;
    const int delta = needed - l->height();
    const int below = l->geometry().bottom();
    // Every direct child whose top lies below the label moves down by delta; e.g. a label at y 10,
    // height 20, needing 34, has bottom 29, so a button at y 40 moves to 54.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w != l && w->y() > below) w->move(w->x(), w->y() + delta);
    l->resize(l->width(), needed);
    grown += delta;
  }
  // The fixed height grows by the sum of all deltas, so the moved controls stay inside the window.
  if (grown > 0) setFixedSize(width(), height() + grown);
}

DescriptorDialog::~DescriptorDialog() = default;

// No range check here: edit_area checks the index before it builds the dialog.
t_area& DescriptorDialog::area() { return interp_.program().areas[static_cast<size_t>(area_)]; }

void DescriptorDialog::keep_area_values() {
  // saved is what cancel_dialog puts back into value.
  for (t_variable& v : area().vars) v.saved = v.value;
}

void DescriptorDialog::save_variables() {
  keep_area_values();
  interp_.save_globals();
}

void DescriptorDialog::refresh() {
  for (auto& v : views_) v->load();
  update();
}

void DescriptorDialog::run_button_handler(const std::string& target) {
  // Cleared first, so a result left by an earlier handler cannot close the dialog.
  interp_.clear_form_result();
  if (!target.empty()) interp_.run_handler(area_, target);
  // Refreshed before the result is acted on, so the controls show what the handler changed.
  refresh();
  switch (interp_.form_result()) {
    case FormResult::kOk:
      accept_dialog();
      break;
    case FormResult::kCancel:
      cancel_dialog();
      break;
    case FormResult::kNone:
      break;
  }
}

void DescriptorDialog::accept_dialog() {
  keep_area_values();
  // closing_ keeps the reject() override from putting the saved values back once the dialog has
  // closed.
  closing_ = true;
  QDialog::accept();
}

void DescriptorDialog::cancel_dialog() {
  for (t_variable& v : area().vars) v.value = v.saved;
  interp_.restore_globals();
  closing_ = true;
  QDialog::reject();
}

// Escape and the close box: the user leaves without keeping the edits.
void DescriptorDialog::reject() {
  // Without the flag, a reject arriving after OK or Cancel would roll back the variables a second
  // time.
  if (!closing_) cancel_dialog();
}

bool DescriptorDialog::add_target() {
  const std::optional<std::string> text = ask_user_target(this, env_);
  if (!text) return false;
  // False both when the wizard is closed without a text and when the reader refuses the line.
  return append_user_target(interp_.program(), area_, *text) == kErrNone;
}

EditResult edit_area(Interpreter& interp, int32_t area, const DialogEnv& env, QWidget* parent) {
  Program& p = interp.program();
  if (area < 0 || area > p.last_area()) return EditResult::kNoDialog;
  interp.clear_form_result();
  t_area& a = p.areas[static_cast<size_t>(area)];
  if (a.standard) {
    // ONSHOW runs before the standard editor; its form result is ignored here and the answer is
    // always kEdited.
    if (!a.on_show.empty()) interp.run_handler(area, a.on_show);
    StdAreaEditor editor(interp, area, env, parent);
    editor.exec();
    return EditResult::kEdited;
  }
  if (!a.has_descriptor) return EditResult::kNoDialog;
  DescriptorDialog dialog(interp, area, env, parent);
  // The copies are taken before ONSHOW runs, so Cancel also undoes what ONSHOW changed.
  dialog.save_variables();
  dialog.refresh();
  if (!a.on_show.empty()) {
    interp.run_handler(area, a.on_show);
    dialog.refresh();
  }
  // A FORM_OK or FORM_CANCEL from ONSHOW settles the edit without the window ever showing.
  switch (interp.form_result()) {
    case FormResult::kOk:
      return EditResult::kAccepted;
    case FormResult::kCancel:
      dialog.cancel_dialog();
      return EditResult::kCancelled;
    case FormResult::kNone:
      break;
  }
  // exec blocks until accept_dialog or cancel_dialog closes the window.
  return dialog.exec() == QDialog::Accepted ? EditResult::kAccepted : EditResult::kCancelled;
}

}  // namespace vp::dialogs
