// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/permissions_page.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <random>

#include "app/purgo_texts.h"
#include "app/rights.h"
#include "app/ui/permissions_texts.h"
#include "app/ui/rights_dialogs.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

namespace vp::purgo {

namespace {

// Short forms for the two text tables the page draws on: rt for the page's own rights texts, and
// ct for the no-permission and no-group texts of the configurations table. Both turn the bytes
// into a QString through ui::from_bytes.
QString rt(std::string_view key) { return ui::from_bytes(right_text(key)); }
QString ct(std::string_view key) { return ui::from_bytes(configurations_text(key)); }

// Both roles are set only on column 0 of a row, so current_account and current_group read them
// back from column 0 whatever column the current index is on.
constexpr int kNameRole = Qt::UserRole;       // account name or group id, as stored
constexpr int kAdminRole = Qt::UserRole + 1;  // the account administers the machine

// The column order matches the header labels set in the constructor, and the last member of each
// enum counts the columns the model is made with. The double click tests against kColGroups, and
// the user dialogs read their account type from kColType.
enum UserColumn { kColAccount, kColFullName, kColType, kColGroups, kColRights, kUserColumns };
enum GroupColumn { kColGroupName, kColGroupRights, kGroupColumns };

// Builds a flat, read-only list that selects one whole row at a time. The users model is shown by
// two such views (the own-entry view and the users tab), so each view keeps its own current row.
QTreeView* make_view(QWidget* parent, QStandardItemModel* model, const char* object_name, const QString& name) {
  auto* v = new QTreeView(parent);
  v->setObjectName(QString::fromLatin1(object_name));
  v->setAccessibleName(name);
  v->setModel(model);
  v->setRootIsDecorated(false);
  v->setUniformRowHeights(true);
  v->setEditTriggers(QAbstractItemView::NoEditTriggers);
  v->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->setSelectionMode(QAbstractItemView::SingleSelection);
  v->setTextElideMode(Qt::ElideRight);
  v->setAllColumnsShowFocus(true);
  return v;
}

// Every column but the last as wide as its header and its texts, but none
// wider than `caps` characters (0: no cap), so that the rights in the last
// column stay in sight: a long text is cut with "..." (its tool tip holds it
// whole), a header never is.
void fit_columns(QTreeView* v, std::initializer_list<int> caps) {
  const int columns = v->model()->columnCount();
  auto cap = caps.begin();
  // The caps iterator moves on with each column but halts at the end, so columns past the last cap
  // get no cap. The loop stops before the last column, which is left for the rights.
  for (int c = 0; c + 1 < columns; ++c, cap != caps.end() ? ++cap : cap) {
    v->resizeColumnToContents(c);
    // With a cap of 12 and an average character width of 7 pixels, most is 84. A column whose
    // contents need 120 pixels is then set to the larger of its header hint and 84. A cap of 0, or
    // no cap left, keeps the contents width.
    const int most = cap != caps.end() && *cap > 0 ? *cap * v->fontMetrics().averageCharWidth() : v->columnWidth(c);
    v->setColumnWidth(c, std::max(v->header()->sectionSizeHint(c), std::min(v->columnWidth(c), most)));
  }
}

// The tool tip repeats the text, so an entry cut with "..." can still be read whole.
QStandardItem* cell(const QString& text) {
  auto* it = new QStandardItem(text);
  it->setEditable(false);
  it->setToolTip(text);
  return it;
}

QPushButton* button(QWidget* parent, const char* key, const char* object_name) {
  auto* b = new QPushButton(rt(key), parent);
  b->setObjectName(QString::fromLatin1(object_name));
  return b;
}

}  // namespace

// can_switch holds for root, or for an administrator account when pkexec can be run. An account
// name that cannot be found is empty, so such a person never counts as an administrator.
PermissionsPage::Facts PermissionsPage::Facts::of_this_process() {
  Facts f;
  f.account = current_account_name().value_or("");
  f.root = running_as_root();
  f.can_switch = f.root || (!f.account.empty() && is_administrator(f.account) &&
                            can_run_program(ElevatedPrograms{}.pkexec));
  f.elevate = [](bool on) {
    // The window keeps painting while polkit asks; what the person does
    // meanwhile waits until the switch has ended.
    return switch_permissions_elevated(on, ElevatedPrograms{}, [] {
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
  };
  // Joins two 32-bit draws from one random_device, made on the first call, into a 64-bit number.
  // For example, draws of 1 and 2 give (1 << 32) | 2. add_group hands this function to
  // create_unique_group_id.
  f.draw = [] {
    static std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) | device();
  };
  return f;
}

PermissionsPage::PermissionsPage(Rights& rights, Facts facts, QWidget* parent)
    : QWidget(parent), rights_(rights), facts_(std::move(facts)) {
  setObjectName(QStringLiteral("TFRightframe"));
  // The widgets stack in this order: switch box, root note, comment, own-entry view, rights label,
  // filler, tabs. refresh decides which of them show.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  enable_ = new QCheckBox(rt("EnablePermissions"), this);
  enable_->setObjectName(QStringLiteral("chkEnablePermissions"));
  layout->addWidget(enable_);
  // clicked fires only on a person's click, not on the setChecked in refresh, so a refresh never
  // runs switch_permissions again.
  connect(enable_, &QCheckBox::clicked, this, &PermissionsPage::switch_permissions);
  root_note_ = new QLabel(rt("RootEdits"), this);
  root_note_->setWordWrap(true);
  layout->addWidget(root_note_);
  comment_ = new QLabel(this);
  comment_->setObjectName(QStringLiteral("lblComment"));
  comment_->setWordWrap(true);
  layout->addWidget(comment_);

  // Both user views share this model. fill_users fills it with every account for the tabs, and
  // fill_own_view with one row; refresh picks which of the two runs.
  users_ = new QStandardItemModel(0, kUserColumns, this);
  users_->setHorizontalHeaderLabels(
      {rt("ColAccount"), rt("ColFullName"), rt("ColType"), rt("ColGroups"), rt("ColPermissions")});
  groups_ = new QStandardItemModel(0, kGroupColumns, this);
  groups_->setHorizontalHeaderLabels({rt("ColGroupName"), rt("ColGroupPermissions")});

  // A person who may not change anything sees his own entry in a view of
  // the same model.
  own_view_ = make_view(this, users_, "lstOwnEntry", rt("TabUsers"));
  layout->addWidget(own_view_);
  have_ = new QLabel(this);
  have_->setObjectName(QStringLiteral("lblHavePermissions"));
  have_->setWordWrap(true);
  have_->setTextFormat(Qt::PlainText);
  layout->addWidget(have_);
  // Below the box, or a person's own entry, the page stays empty.
  filler_ = new QWidget(this);
  filler_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  layout->addWidget(filler_, 1);

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("tabsPermissions"));
  auto* users_tab = new QWidget(tabs_);
  auto* ul = new QVBoxLayout(users_tab);
  users_view_ = make_view(users_tab, users_, "lstUsers", rt("TabUsers"));
  // Wide enough for an account's rights to be read beside its other texts.
  users_view_->setMinimumWidth(users_view_->fontMetrics().averageCharWidth() * 100);
  ul->addWidget(users_view_, 1);
  auto* urow = new QHBoxLayout;
  QPushButton* user_groups = button(users_tab, "UserGroupsButton", "btnUserGroups");
  QPushButton* user_rights = button(users_tab, "UserPermissionsButton", "btnUserPermissions");
  urow->addWidget(user_groups);
  urow->addWidget(user_rights);
  urow->addStretch(1);
  ul->addLayout(urow);
  tabs_->addTab(users_tab, rt("TabUsers"));

  auto* groups_tab = new QWidget(tabs_);
  auto* gl = new QVBoxLayout(groups_tab);
  groups_view_ = make_view(groups_tab, groups_, "lstGroups", rt("TabGroups"));
  gl->addWidget(groups_view_, 1);
  auto* grow = new QHBoxLayout;
  QPushButton* add = button(groups_tab, "AddNewGroup", "btnAddGroup");
  QPushButton* remove = button(groups_tab, "RemoveGroup", "btnRemoveGroup");
  QPushButton* rename = button(groups_tab, "RenameGroup", "btnRenameGroup");
  QPushButton* group_rights = button(groups_tab, "GroupPermissionsButton", "btnGroupPermissions");
  for (QPushButton* b : {add, remove, rename, group_rights}) grow->addWidget(b);
  grow->addStretch(1);
  gl->addLayout(grow);
  tabs_->addTab(groups_tab, rt("TabGroups"));
  layout->addWidget(tabs_, 1);
  // Only these three buttons change the group list, and refresh enables them only when the page is
  // editable. The rights and groups buttons always stay usable and open their dialogs read-only
  // when it is not.
  edit_buttons_ = {add, remove, rename};

  connect(user_groups, &QPushButton::clicked, this, &PermissionsPage::configure_user_groups);
  connect(user_rights, &QPushButton::clicked, this, &PermissionsPage::configure_user_permissions);
  connect(add, &QPushButton::clicked, this, &PermissionsPage::add_group);
  connect(remove, &QPushButton::clicked, this, &PermissionsPage::remove_group);
  connect(rename, &QPushButton::clicked, this, &PermissionsPage::rename_group);
  connect(group_rights, &QPushButton::clicked, this, &PermissionsPage::configure_group_permissions);
  // A double click on the groups text of an entry opens its groups, on any
  // other its rights. (Not on Enter: that is the options dialog's OK; the
  // keyboard has the buttons.)
  connect(users_view_, &QTreeView::doubleClicked, this, [this](const QModelIndex& at) {
    if (at.column() == kColGroups) configure_user_groups();
    else configure_user_permissions();
  });
  connect(groups_view_, &QTreeView::doubleClicked, this, &PermissionsPage::configure_group_permissions);
  // At the start, root with permissions on registers the listed accounts once more. A store that
  // refuses this is said in a box before the first refresh.
  if (facts_.root && rights_.permissions_on().value_or(false) && !register_accounts()) say_store_failed();
  refresh();
}

const std::vector<LoginAccount>& PermissionsPage::accounts() {
  // The accounts are read once and kept for the page's life. With no accounts function in the
  // facts the list is empty, so no user rows appear.
  if (!accounts_) accounts_ = facts_.accounts ? facts_.accounts() : std::vector<LoginAccount>{};
  return *accounts_;
}

// Root registers every account while permissions are on; an account not
// registered has no right then.
bool PermissionsPage::register_accounts() { return rights_.register_accounts(accounts()); }

// Only root with permissions on may change entries. An administrator who is not root can switch
// permissions through pkexec, but he sees the lists read-only.
bool PermissionsPage::editable() const { return facts_.root && on_; }

void PermissionsPage::refresh() {
  // A store that cannot be read shows as off: what could be read is shown.
  on_ = rights_.permissions_on().value_or(false);
  // admin here means the person may switch permissions at all. A non-root administrator sees the
  // box and the root note, and the tabs only while permissions are on. A limited user sees the
  // comment and, while permissions are on, only his own entry and the rights he has.
  const bool admin = facts_.can_switch;
  enable_->setVisible(admin);
  enable_->setEnabled(admin);
  enable_->setChecked(on_);
  root_note_->setVisible(admin && !facts_.root);
  comment_->setVisible(!admin);
  comment_->setText(rt(on_ ? "LimitedUserComment" : "Disabled"));
  own_view_->setVisible(!admin && on_);
  have_->setVisible(!admin && on_);
  tabs_->setVisible(admin && on_);
  filler_->setVisible(!(admin && on_));
  for (QPushButton* b : edit_buttons_) b->setEnabled(editable());
  // While permissions are off both models are emptied, so no stale rows are left for a later
  // switch on.
  if (!on_) {
    users_->removeRows(0, users_->rowCount());
    groups_->removeRows(0, groups_->rowCount());
    return;
  }
  if (admin) {
    fill_users();
    fill_groups();
  } else {
    fill_own_view();
  }
}

QString PermissionsPage::rights_names(uint32_t rights) const {
  QStringList names;
  // Walks single bits from 1 up to kRightScheduler, so higher bits are never named. For example,
  // rights 5 names bit 1 and bit 4, joined with " & ", and rights 0 gives the no-permission text.
  for (uint32_t bit = 1; bit <= kRightScheduler; bit <<= 1)
    if (rights & bit) names << ui::from_bytes(right_name(bit));
  return names.isEmpty() ? ct("PagePermission_Users_NoPermission") : names.join(QStringLiteral(" & "));
}

QString PermissionsPage::group_names(const std::string& account) const {
  QStringList names;
  // A store that cannot be read yields no groups, and a group whose name cannot be read shows an
  // empty name.
  for (const std::string& id : rights_.user_groups(account).value_or(std::vector<std::string>{}))
    names << ui::from_bytes(rights_.group_name(id).value_or(""));
  return names.isEmpty() ? ct("PagePermission_Groups_NoGroup") : names.join(QStringLiteral(", "));
}

void PermissionsPage::fill_users() {
  // The current account is kept by name across the refill, so the selection stays on the same
  // person; if he is gone, the first row is chosen.
  const std::string keep = current_account();
  users_->removeRows(0, users_->rowCount());
  for (const LoginAccount& a : accounts()) {
    QList<QStandardItem*> row;
    row << cell(ui::from_bytes(a.name)) << cell(ui::from_bytes(a.full_name))
        << cell(rt(a.administrator ? "Administrator" : "LimitedUser")) << cell(group_names(a.name))
        << cell(rights_names(rights_number(rights_.user_rights(a.name).value_or(""))));
    row[0]->setData(QString::fromStdString(a.name), kNameRole);
    row[0]->setData(a.administrator, kAdminRole);
    users_->appendRow(row);
    if (a.name == keep) users_view_->setCurrentIndex(users_->index(users_->rowCount() - 1, 0));
  }
  if (!users_view_->currentIndex().isValid() && users_->rowCount() > 0)
    users_view_->setCurrentIndex(users_->index(0, 0));
  // The caps are in characters: account 12, full name 14, type none, groups 18. The rights column
  // is last and is not fitted.
  fit_columns(users_view_, {12, 14, 0, 18});
}

void PermissionsPage::fill_groups() {
  const std::string keep = current_group();
  groups_->removeRows(0, groups_->rowCount());
  for (const GroupInfo& g : rights_.group_info_list().value_or(std::vector<GroupInfo>{})) {
    QList<QStandardItem*> row;
    row << cell(ui::from_bytes(g.name)) << cell(rights_names(rights_number(g.rights)));
    row[0]->setData(QString::fromStdString(g.id), kNameRole);
    groups_->appendRow(row);
    if (g.id == keep) groups_view_->setCurrentIndex(groups_->index(groups_->rowCount() - 1, 0));
  }
  // The first entry is selected.
  if (!groups_view_->currentIndex().isValid() && groups_->rowCount() > 0)
    groups_view_->setCurrentIndex(groups_->index(0, 0));
  fit_columns(groups_view_, {30});
}

void PermissionsPage::fill_own_view() {
  users_->removeRows(0, users_->rowCount());
  QList<QStandardItem*> row;
  // The type always reads as limited user, because only a person who cannot switch permissions
  // gets this view. The full name stays empty unless the account list holds him.
  row << cell(ui::from_bytes(facts_.account)) << cell(QString()) << cell(rt("LimitedUser"))
      << cell(group_names(facts_.account))
      << cell(rights_names(rights_number(rights_.user_rights(facts_.account).value_or(""))));
  for (const LoginAccount& a : accounts())
    if (a.name == facts_.account) row[1]->setText(ui::from_bytes(a.full_name));
  row[0]->setData(QString::fromStdString(facts_.account), kNameRole);
  users_->appendRow(row);
  fit_columns(own_view_, {12, 14, 0, 18});
  // As high as its one entry.
  own_view_->setFixedHeight(own_view_->header()->sizeHint().height() + own_view_->sizeHintForRow(0) +
                            2 * own_view_->frameWidth() + 4);
  // The label names what collect_rights gives, not the account's own value shown in the rights
  // column. A store that cannot be read gives 0, which shows the no-permission text.
  const uint32_t all = rights_.collect_rights(facts_.account).value_or(0);
  have_->setText(ui::from_bytes(fill(right_text("LimitedUserHavePermissions"), {ui::to_bytes(rights_names(all))})));
}

std::string PermissionsPage::current_account() const {
  const QModelIndex at = users_view_->currentIndex();
  if (!at.isValid()) return {};
  return users_->index(at.row(), 0).data(kNameRole).toString().toStdString();
}

std::string PermissionsPage::current_group() const {
  const QModelIndex at = groups_view_->currentIndex();
  if (!at.isValid()) return {};
  return groups_->index(at.row(), 0).data(kNameRole).toString().toStdString();
}

void PermissionsPage::say_store_failed() {
  // The store's last error fills the StoreFailed text.
  ui::message_box(this, ui::from_bytes(fill(right_text("StoreFailed"), {rights_.last_error()})), ui::MsgKind::error,
                  ui::kMsgOk);
}

void PermissionsPage::switch_permissions(bool on) {
  // The box is disabled while the switch runs, so it cannot be clicked twice. refresh enables it
  // again for those who may switch.
  enable_->setEnabled(false);
  std::string said;
  if (facts_.root) {
    // Root writes the switch directly, and accounts are registered only when switching on. Either
    // write failing gives the store-failed text.
    if (!rights_.set_permissions_on(on) || (on && !register_accounts()))
      said = fill(right_text("StoreFailed"), {rights_.last_error()});
  } else {
    // With no elevate function this reads as if pkexec were missing. Any other outcome, success
    // included, says nothing.
    const ElevatedSwitch r = facts_.elevate ? facts_.elevate(on) : ElevatedSwitch{ElevatedSwitch::no_pkexec, {}};
    if (r.outcome == ElevatedSwitch::no_pkexec) said = right_text("SwitchNoPkexec");
    else if (r.outcome == ElevatedSwitch::cancelled) said = right_text("SwitchCancelled");
    else if (r.outcome == ElevatedSwitch::failed) said = fill(right_text("SwitchFailed"), {r.detail});
  }
  if (!said.empty()) ui::message_box(this, ui::from_bytes(said), ui::MsgKind::warning, ui::kMsgOk);
  // The box shows what the store holds now, whatever was clicked.
  refresh();
}

void PermissionsPage::configure_user_groups() {
  const std::string account = current_account();
  if (account.empty()) return;
  const QModelIndex at = users_view_->currentIndex();
  std::vector<std::pair<std::string, std::string>> groups;
  for (const GroupInfo& g : rights_.group_info_list().value_or(std::vector<GroupInfo>{}))
    groups.emplace_back(g.id, g.name);
  UserGroupsDialog d(ui::from_bytes(account), users_->index(at.row(), kColType).data().toString(), groups,
                     rights_.user_groups(account).value_or(std::vector<std::string>{}), editable(), this);
  // editable is checked again after the dialog, because the dialog may have run read-only. Cancel,
  // or a read-only page, writes nothing.
  if (d.exec() != QDialog::Accepted || !editable()) return;
  if (!rights_.set_user_groups(account, d.checked_groups())) say_store_failed();
  // The list is refilled even when the write failed, so the row shows what the store holds. The
  // same holds after each edit below.
  fill_users();
}

void PermissionsPage::configure_user_permissions() {
  const std::string account = current_account();
  if (account.empty()) return;
  const QModelIndex at = users_view_->currentIndex();
  UserPermissionsDialog d(ui::from_bytes(account), users_->index(at.row(), kColType).data().toString(),
                          group_names(account), rights_number(rights_.user_rights(account).value_or("")),
                          editable(), this);
  if (d.exec() != QDialog::Accepted || !editable()) return;
  if (!rights_.set_user_rights(account, std::to_string(d.rights()))) say_store_failed();
  fill_users();
}

void PermissionsPage::add_group() {
  if (!editable()) return;
  GroupDialog d(rt("NewGroupName"), 0, this);
  // Cancel or an empty name adds no group.
  if (d.exec() != QDialog::Accepted || d.name().empty()) return;
  // The new id is made by create_unique_group_id from the facts' draw function. The loop below
  // finds the group by this id to select it.
  const std::string id = rights_.create_unique_group_id(facts_.draw);
  if (!rights_.add_new_group(id, d.name(), std::to_string(d.rights()))) say_store_failed();
  fill_groups();
  // If the write failed, no row matches and the selection stays where fill_groups put it.
  for (int r = 0; r < groups_->rowCount(); ++r)
    if (groups_->index(r, 0).data(kNameRole).toString().toStdString() == id)
      groups_view_->setCurrentIndex(groups_->index(r, 0));
}

void PermissionsPage::remove_group() {
  const std::string id = current_group();
  if (!editable() || id.empty()) return;
  const QString name = groups_->index(groups_view_->currentIndex().row(), kColGroupName).data().toString();
  ui::MessageDialog ask(ui::from_bytes(message_text("msgConfirmGroupDeletion")) + QStringLiteral("\n\n") + name,
                        ui::MsgKind::confirmation, ui::kMsgYes | ui::kMsgNo, this);
  // No is the default, so pressing Enter does not delete the group.
  ask.set_default(ui::kMsgNo);
  ask.exec();
  if (ask.pressed() != ui::kMsgYes) return;
  if (!rights_.delete_group(id)) say_store_failed();
  // Both lists are refilled, because each user row names its groups in the groups column.
  fill_groups();
  fill_users();
}

void PermissionsPage::rename_group() {
  const std::string id = current_group();
  if (!editable() || id.empty()) return;
  GroupNameDialog d(rt("NewGroupName"), this);
  // Cancel or an empty name leaves the group as it was.
  if (d.exec() != QDialog::Accepted || d.name().empty()) return;
  if (!rights_.rename_group(id, d.name())) say_store_failed();
  fill_groups();
  fill_users();
}

void PermissionsPage::configure_group_permissions() {
  const std::string id = current_group();
  if (id.empty()) return;
  const QString name = groups_->index(groups_view_->currentIndex().row(), kColGroupName).data().toString();
  GroupPermissionsDialog d(name, rights_number(rights_.group_rights(id).value_or("")), editable(), this);
  if (d.exec() != QDialog::Accepted || !editable()) return;
  if (!rights_.set_group_rights(id, std::to_string(d.rights()))) say_store_failed();
  fill_groups();
  fill_users();
}

}  // namespace vp::purgo
