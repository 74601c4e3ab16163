// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/method_chooser.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

#include "app/ui/options_texts.h"
#include "ui/look.h"
#include "ui/text_fit.h"
#include "wipe/method_list.h"

namespace vp::purgo {

namespace {

QString ot(std::string_view key) { return ui::from_bytes(options_text(key)); }

// A method with an empty name is listed, and headed in its details, by its file name instead.
QString shown_name(const method& m) { return ui::from_bytes(m.name.empty() ? m.filename : m.name); }

}  // namespace

MethodChooser::MethodChooser(const MethodList& methods, const std::string& current, QWidget* parent)
    : QDialog(parent), methods_(methods) {
  setObjectName(QStringLiteral("TFSecurityLevel"));
  setWindowTitle(ot("SEC_PICK_CAPTION"));
  names_ = new QStringListModel(this);
  QStringList rows;
  int selected = -1;
  // Entry 0 is the built-in zero pass of a job naming no method: not a
  // method anyone picks.
  for (std::size_t i = 1; i < methods_.size(); ++i) {
    rows << shown_name(methods_.at(i));
    // Row r of the list is method r + 1 because entry 0 is skipped; the current method at index 3
    // selects row 2. lookup is compared by address, so a current name matching no loaded method
    // leaves selected at -1.
    if (methods_.lookup(current) == &methods_.at(i)) selected = static_cast<int>(i) - 1;
  }
  names_->setStringList(rows);
  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("lvMethods"));
  list_->setAccessibleName(ot("SEC_PICK_LIST"));
  list_->setModel(names_);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  details_ = new QLabel(this);
  details_->setObjectName(QStringLiteral("lblDetails"));
  details_->setWordWrap(true);
  details_->setMinimumWidth(details_->fontMetrics().averageCharWidth() * 40);
  details_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  // Connected before the current index is set at the end, so the first selection already fills the
  // details pane.
  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& now) { show_details(now.row()); });
  connect(list_, &QListView::doubleClicked, this, &MethodChooser::accept);
  auto* box = new QDialogButtonBox(this);
  QPushButton* ok = box->addButton(ot("OPT_OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("btnOK"));
  QPushButton* cancel = box->addButton(ot("OPT_CANCEL"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  ok->setDefault(true);
  connect(box, &QDialogButtonBox::accepted, this, &MethodChooser::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* body = new QHBoxLayout;
  body->addWidget(list_, 1);
  body->addWidget(details_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addWidget(box);
  // With no match the first row is taken; when only entry 0 exists nothing is selected and
  // chosen() stays empty even after OK.
  if (!rows.isEmpty()) list_->setCurrentIndex(names_->index(selected >= 0 ? selected : 0));
}

void MethodChooser::show_details(int row) {
  // Rejects -1 (no current row) and rows past the last method: with 4 entries rows 0 to 2 are
  // valid, and row 3 gives 3 + 1 >= 4 and clears the pane.
  if (row < 0 || static_cast<std::size_t>(row) + 1 >= methods_.size()) {
    details_->clear();
    return;
  }
  const method& m = methods_.at(static_cast<std::size_t>(row) + 1);
  // The label gets rich text because of the bold tag, so the name and each line are escaped to
  // show characters such as < and & as they are.
  QString text = QStringLiteral("<b>") + shown_name(m).toHtmlEscaped() + QStringLiteral("</b>");
  for (const std::string& line : m.description)
    if (!line.empty()) text += QStringLiteral("<br>") + ui::from_bytes(line).toHtmlEscaped();
  details_->setText(text);
}

void MethodChooser::accept() {
  const QModelIndex at = list_->currentIndex();
  // Same row + 1 offset as the constructor; with no current row chosen_ keeps its value and the
  // dialog still closes as accepted.
  if (at.isValid()) chosen_ = methods_.at(static_cast<std::size_t>(at.row()) + 1).filename;
  QDialog::accept();
}

}  // namespace vp::purgo
