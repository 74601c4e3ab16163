// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/ui/search_window.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include "helperlib/helper_texts.h"
#include "ui/look.h"
#include "ui/text_fit.h"

namespace vp::helper {

SearchWindow::SearchWindow(const QString& caption, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SearchWindow"));
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  folder_ = new QLabel(this);
  folder_->setObjectName(QStringLiteral("folder"));
  folder_->setFixedWidth(kLabelWidth);
  folder_->setTextFormat(Qt::PlainText);
  // One line high even before the first folder arrives, so the window does
  // not jump when it does.
  folder_->setMinimumHeight(folder_->fontMetrics().height());
  layout->addWidget(folder_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QString taken;
  stop_ = ui::make_button(ui::with_free_mnemonic(ui::from_bytes(helper_text("DLL_GENERIC_STOP")), taken), this);
  stop_->setObjectName(QStringLiteral("stop"));
  stop_->setDefault(true);
  buttons->addWidget(stop_);
  buttons->addStretch();
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(stop_, &QPushButton::clicked, this, [this] {
    stopped_ = true;
    stop_->setEnabled(false);
  });
  stop_->setFocus();
}

void SearchWindow::set_folder(const std::string& folder) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    latest_ = folder;
    if (update_posted_) return;
    update_posted_ = true;
  }
  QMetaObject::invokeMethod(this, [this] { show_latest(); }, Qt::QueuedConnection);
}

void SearchWindow::show_latest() {
  std::string folder;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    folder = latest_;
    update_posted_ = false;
  }
  const QString full = ui::from_bytes(folder);
  folder_->setText(ui::shorten_path(full, folder_->fontMetrics(), kLabelWidth));
  ui::set_hint(folder_, full);
}

// Escape and the close box stop the search as Stop does; the window itself
// goes when the search has ended.
void SearchWindow::reject() {
  stopped_ = true;
  stop_->setEnabled(false);
}

}  // namespace vp::helper
