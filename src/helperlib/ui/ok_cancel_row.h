// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The row of OK and Cancel at the foot of the cookie and messenger dialogs:
// OK is the default button, Cancel (and Escape) closes without a change,
// each answers to its own Alt+letter.
#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

#include "helperlib/helper_texts.h"
#include "ui/look.h"
#include "ui/text_fit.h"

namespace vp::helper {

struct OkCancel {
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
};

inline OkCancel add_ok_cancel_row(QDialog* dialog, QBoxLayout* layout) {
  QString taken;
  OkCancel b;
  b.ok = ui::make_button(ui::with_free_mnemonic(ui::from_bytes(helper_text("DLL_GENERIC_OK")), taken), dialog);
  b.ok->setObjectName(QStringLiteral("ok"));
  b.ok->setDefault(true);
  b.cancel = ui::make_button(ui::with_free_mnemonic(ui::from_bytes(helper_text("DLL_GENERIC_CANCEL")), taken), dialog);
  b.cancel->setObjectName(QStringLiteral("cancel"));
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(b.ok);
  row->addWidget(b.cancel);
  layout->addLayout(row);
  QObject::connect(b.ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(b.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return b;
}

}  // namespace vp::helper
