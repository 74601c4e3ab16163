// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/rights_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <algorithm>

#include "app/purgo_texts.h"
#include "app/rights.h"
#include "app/ui/permissions_texts.h"
#include "ui/text_fit.h"

namespace vp::purgo {

namespace {

// Every label, caption and button text of these dialogs comes from the configurations section,
// turned from the stored bytes into a QString.
QString ct(std::string_view key) { return ui::from_bytes(configurations_text(key)); }

// A name as the store keeps it: blanks around it gone; a line break or
// another control character cannot stand in a one-line name.
std::string clean_name(const QString& text) {
  // Trimming first lets a trailing line break go as a blank; one left inside, as in "a\nb", or a
  // tab in "a\tb", makes the whole name empty, which the name dialogs take as no name.
  const QString t = text.trimmed();
  for (const QChar c : t)
    if (c.category() == QChar::Other_Control) return {};
  // Cut to kGroupNameMax QChar units, the limit the line edits also set, so a pasted 150-character
  // name keeps its first 100.
  return ui::to_bytes(t.left(kGroupNameMax));
}

}  // namespace

CheckList::CheckList(QWidget* parent, const QString& accessible_name) {
  model_ = new QStandardItemModel(parent);
  view_ = new QListView(parent);
  view_->setModel(model_);
  view_->setAccessibleName(accessible_name);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  // As high as its entries: six rights, or the groups there are.
  view_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
}

void CheckList::add(const QString& text, bool checked) {
  auto* item = new QStandardItem(text);
  item->setCheckable(true);
  item->setEditable(false);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  model_->appendRow(item);
  // The first row becomes current, so the list has an entry for the keyboard as soon as it shows.
  if (model_->rowCount() == 1) view_->setCurrentIndex(model_->index(0, 0));
}

std::vector<bool> CheckList::checked() const {
  std::vector<bool> out;
  // One flag per row, in row order; RightsList and UserGroupsDialog map position i back to a bit
  // or a group id.
  for (int r = 0; r < model_->rowCount(); ++r) out.push_back(model_->item(r)->checkState() == Qt::Checked);
  return out;
}

// Acts only on rows already added, so callers fill the list first; a row added afterwards would
// still be checkable.
void CheckList::set_read_only(bool read_only) {
  // The checks stay visible; only the person cannot change them.
  for (int r = 0; r < model_->rowCount(); ++r) {
    QStandardItem* it = model_->item(r);
    it->setFlags(read_only ? (it->flags() & ~Qt::ItemIsUserCheckable) : (it->flags() | Qt::ItemIsUserCheckable));
  }
}

RightsList::RightsList(QWidget* parent, uint32_t rights) : CheckList(parent, ct("LabelRights").remove('&')) {
  // Row i stands for bit 1 << i: bit 1 first, then 2, 4, up to kRightScheduler; a bit of `rights`
  // above kRightScheduler gets no row.
  for (uint32_t bit = 1; bit <= kRightScheduler; bit <<= 1) add(ui::from_bytes(right_name(bit)), (rights & bit) != 0);
}

uint32_t RightsList::rights() const {
  uint32_t sum = 0;
  const std::vector<bool> c = checked();
  // Sums the bits of the checked rows: rows 0 and 2 checked give 1 | 4 = 5. A bit without a row is
  // never in the result, so OK drops it.
  for (std::size_t i = 0; i < c.size(); ++i)
    if (c[i]) sum |= 1u << i;
  return sum;
}

RightsDialogBase::RightsDialogBase(const char* object_name, const char* caption_key, bool editable, QWidget* parent)
    : QDialog(parent), editable_(editable) {
  setObjectName(QString::fromLatin1(object_name));
  setWindowTitle(ct(caption_key));
  form_ = new QFormLayout;
  form_->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
  box_ = new QDialogButtonBox(this);
  ok_ = box_->addButton(ct("ButtonOK"), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QStringLiteral("btnOK"));
  cancel_ = box_->addButton(ct("ButtonCancel"), QDialogButtonBox::RejectRole);
  cancel_->setObjectName(QStringLiteral("btnCancel"));
  connect(box_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  // The form takes the stretch, so extra height goes to the facts and the list while the buttons
  // stay at the bottom.
  layout->addLayout(form_, 1);
  layout->addWidget(box_);
}

void RightsDialogBase::add_fact(const char* label_key, const QString& value) {
  // A long list of group names goes on several lines, broken after its
  // commas: a label that wraps by itself is not given the height of its
  // lines in a dialog, and would be cut.
  constexpr int kLine = 50;
  QStringList lines;
  for (const QString& part : value.split(QStringLiteral(", "))) {
    // Joins parts while the line stays within kLine, the ", " counted: parts of 20, 20 and 20
    // characters give 42 on the first line (20 + 2 + 20), then 42 + 2 + 20 = 64 > 50 starts a
    // second. A single part longer than 50 stays whole on its own line.
    if (!lines.isEmpty() && lines.back().size() + 2 + part.size() <= kLine) lines.back() += QStringLiteral(", ") + part;
    else lines << part;
  }
  // Every line but the last keeps a trailing comma, so "A, B, C" broken after B reads "A, B," then
  // "C".
  for (int i = 0; i + 1 < lines.size(); ++i) lines[i] += QLatin1Char(',');
  auto* v = new QLabel(lines.join(QLatin1Char('\n')), this);
  v->setTextFormat(Qt::PlainText);
  v->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The '&' goes from this label: the value label is no buddy, so a mnemonic would lead nowhere.
  form_->addRow(ct(label_key).remove(QLatin1Char('&')), v);
}

void RightsDialogBase::add_list(const char* label_key, CheckList& list) {
  // Here the '&' stays as the mnemonic, and the buddy makes Alt with that letter focus the list.
  auto* label = new QLabel(ct(label_key), this);
  label->setBuddy(list.view());
  form_->addRow(label, list.view());
}

void RightsDialogBase::finish() {
  // In a dialog for looking only, OK is off and Cancel is the default, so Enter closes it without
  // keeping anything.
  ok_->setEnabled(editable_);
  ok_->setDefault(editable_);
  cancel_->setDefault(!editable_);
}

UserGroupsDialog::UserGroupsDialog(const QString& account, const QString& type,
                                   const std::vector<std::pair<std::string, std::string>>& groups,
                                   const std::vector<std::string>& member_of, bool editable, QWidget* parent)
    : RightsDialogBase("TFConfigureUserGroups", "ConfigureUserGroups", editable, parent),
      list_(this, ct("LabelGroupList").remove('&')) {
  add_fact("LabelAccount", account);
  add_fact("LabelType", type);
  // ids_ is filled in row order, so row i belongs to ids_[i]; membership is matched by id, not by
  // name, so two groups of one name stay apart.
  for (const auto& [id, name] : groups) {
    ids_.push_back(id);
    list_.add(ui::from_bytes(name), std::find(member_of.begin(), member_of.end(), id) != member_of.end());
  }
  list_.set_read_only(!editable);
  add_list("LabelGroupList", list_);
  finish();
}

std::vector<std::string> UserGroupsDialog::checked_groups() const {
  std::vector<std::string> out;
  const std::vector<bool> c = list_.checked();
  for (std::size_t i = 0; i < c.size(); ++i)
    if (c[i]) out.push_back(ids_[i]);
  return out;
}

UserPermissionsDialog::UserPermissionsDialog(const QString& account, const QString& type, const QString& groups,
                                             uint32_t rights, bool editable, QWidget* parent)
    : RightsDialogBase("TFConfigureUserPermissions", "ConfigureUserPermissions", editable, parent),
      list_(this, rights) {
  add_fact("LabelAccount", account);
  add_fact("LabelType", type);
  // add_fact breaks this text into lines after its ", " separators.
  add_fact("LabelGroups", groups);
  list_.set_read_only(!editable);
  add_list("LabelRights", list_);
  finish();
}

GroupDialog::GroupDialog(const QString& name, uint32_t rights, QWidget* parent)
    : RightsDialogBase("TFConfigureGroup", "ConfigureGroup", true, parent), list_(this, rights) {
  name_ = new QLineEdit(name, this);
  name_->setObjectName(QStringLiteral("edtGroupName"));
  name_->setMaxLength(kGroupNameMax);
  name_->setMinimumWidth(name_->fontMetrics().averageCharWidth() * 28);
  auto* label = new QLabel(ct("LabelGroupName"), this);
  label->setBuddy(name_);
  form_->addRow(label, name_);
  add_list("LabelRights", list_);
  finish();
  // The cleaned name decides OK, so blanks only or a control character inside turn it off;
  // finish() has set OK on already, and this check first runs on the first edit.
  connect(name_, &QLineEdit::textChanged, this, [this] { ok_button()->setEnabled(!this->name().empty()); });
  name_->selectAll();
  name_->setFocus();
}

std::string GroupDialog::name() const { return clean_name(name_->text()); }

GroupPermissionsDialog::GroupPermissionsDialog(const QString& group, uint32_t rights, bool editable, QWidget* parent)
    : RightsDialogBase("TFConfigureGroupPermissions", "ConfigureGroupPermissions", editable, parent),
      list_(this, rights) {
  add_fact("LabelGroupName", group);
  list_.set_read_only(!editable);
  add_list("LabelRights", list_);
  finish();
}

GroupNameDialog::GroupNameDialog(const QString& preset, QWidget* parent)
    : RightsDialogBase("TFNewGroupName", "NewGroupNameCaption", true, parent) {
  name_ = new QLineEdit(preset, this);
  name_->setObjectName(QStringLiteral("edtNewName"));
  name_->setMaxLength(kGroupNameMax);
  name_->setMinimumWidth(name_->fontMetrics().averageCharWidth() * 28);
  auto* label = new QLabel(ct("EnterNewName"), this);
  label->setBuddy(name_);
  form_->addRow(label, name_);
  finish();
  connect(name_, &QLineEdit::textChanged, this, [this] { ok_button()->setEnabled(!this->name().empty()); });
  // The preset is selected, so typing replaces it whole.
  name_->selectAll();
  name_->setFocus();
}

std::string GroupNameDialog::name() const { return clean_name(name_->text()); }

}  // namespace vp::purgo
