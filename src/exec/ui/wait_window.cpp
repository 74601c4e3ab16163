// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/ui/wait_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/texts.h"
#include "exec/window_texts.h"
#include "ui/look.h"
#include "ui/text_fit.h"

namespace vp {

namespace {
// Looks up a key among silent's texts and turns the bytes into a QString for the window's labels
// and button.
QString st(const char* key) { return ui::from_bytes(silent_text(key)); }
}  // namespace

WaitWindowQt::WaitWindowQt(bool network, QWidget* parent) : QDialog(parent), network_(network) {
  setObjectName(QStringLiteral("Twaitwindow"));
  setWindowTitle(st("SOFTID_APP_TITLE") + QStringLiteral(" - ") + ui::from_bytes(window_text("WIN_WAITCAPTION")));
  auto* layout = new QVBoxLayout(this);
  const int avg = fontMetrics().averageCharWidth();
  int n = 1;
  // n is raised right after it names a label, so inside the body n == 2 only for the first label:
  // Label1 gets n = 1, n becomes 2, and that label is the bold one.
  for (const char* key : {"WAIT_LABEL1", "WAIT_LABEL2", "WAIT_LABEL3"}) {
    auto* label = new QLabel(st(key).trimmed(), this);
    label->setObjectName(QStringLiteral("Label%1").arg(n++));
    label->setWordWrap(true);
    // Sets a floor of 55 average characters so the word-wrapped lines are not squeezed when the
    // layout sizes the dialog.
    label->setMinimumWidth(avg * 55);
    if (n == 2) {
      QFont bold = label->font();
      bold.setBold(true);
      label->setFont(bold);
    }
    layout->addWidget(label);
  }
  cancel_ = ui::make_button(st("WAIT_BTNCANCEL"), this);
  cancel_->setObjectName(QStringLiteral("btnCancel"));
  // A run started by the network agent is not the local user's to cancel.
  cancel_->setEnabled(!network_);
  connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(cancel_);
  row->addStretch(1);
  layout->addSpacing(8);
  layout->addLayout(row);
  // With SetFixedSize the dialog takes its layout's size hint and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void WaitWindowQt::show() {
  // A second call on a visible window does nothing, so focus is not pulled back to Cancel each
  // time.
  if (!isVisible()) {
    QDialog::show();
    cancel_->setFocus();
  }
}

// The caller polls this in its wait loop; processing events here is what lets a click on Cancel
// run at all. It returns false only after a local cancel.
bool WaitWindowQt::keep_waiting() {
  QApplication::processEvents();
  return keep_waiting_;
}

// Only hides the window; the object stays alive.
void WaitWindowQt::destroy() { hide(); }

// In a network run, cancelling only beeps and the wait goes on.
void WaitWindowQt::cancel() {
  if (network_) {
    QApplication::beep();
    return;
  }
  keep_waiting_ = false;
}

// Escape goes through cancel() rather than closing the dialog.
void WaitWindowQt::reject() { cancel(); }

void WaitWindowQt::closeEvent(QCloseEvent* event) {
  // The close is refused, so the window stays up; the wait ends only through keep_waiting()
  // returning false.
  event->ignore();
  cancel();
}

}  // namespace vp
