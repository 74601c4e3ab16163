// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/erase_for_good.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/good_job.h"
#include "app/purgo_texts.h"
#include "app/settings.h"
#include "app/ui/good_texts.h"
#include "ui/look.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

namespace vp::purgo {

namespace {

// Looks up an Erase Beyond Recovery text by key and turns its bytes into a QString.
QString gt(std::string_view key) { return ui::from_bytes(good_text(key)); }

// Period of the timer that reruns sync().
constexpr int kTimerMs = 100;

// Picks the volumes covered by the local-drives box: every one not marked removable.
bool fixed(const fs::LocalVolume& v) { return !v.removable; }
// Picks every volume, for the all-entries box.
bool any(const fs::LocalVolume&) { return true; }

}  // namespace

// Rows keep the order given and all start unchecked; the window ticks the stored ones afterwards.
VolumeListModel::VolumeListModel(std::vector<fs::LocalVolume> volumes, QObject* parent) : QAbstractListModel(parent) {
  for (fs::LocalVolume& v : volumes) rows_.push_back({std::move(v), false});
}

// A flat list: a valid parent has no children.
int VolumeListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// Display text is "label (mount point)", or the mount point alone when the label is empty, plus a
// removable note. Label "Data" on "/mnt/d" shows "Data (/mnt/d)".
QVariant VolumeListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Row& r = rows_[static_cast<std::size_t>(index.row())];
  const fs::LocalVolume& v = r.volume;
  switch (role) {
    case Qt::DisplayRole: {
      QString text = v.label.empty() ? ui::from_bytes(v.mount_point)
                                     : ui::from_bytes(v.label) + QStringLiteral(" (") + ui::from_bytes(v.mount_point) +
                                           QStringLiteral(")");
      if (v.removable) text += QStringLiteral(" \u2013 ") + gt("EraseForGood_Removable");
      return text;
    }
    case Qt::DecorationRole:
      // The desktop's icons where its theme has them, else the style's own.
      return v.removable ? QIcon::fromTheme(QStringLiteral("drive-removable-media"),
                                            QApplication::style()->standardIcon(QStyle::SP_DriveFDIcon))
                         : QIcon::fromTheme(QStringLiteral("drive-harddisk"),
                                            QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon));
    // The tooltip gives the device source and file-system type, two spaces apart.
    case Qt::ToolTipRole:
      return ui::from_bytes(v.source + "  " + v.fs_type);
    case Qt::CheckStateRole: return static_cast<int>(r.checked ? Qt::Checked : Qt::Unchecked);
    // The raw mount point, for callers that need it without the label.
    case kMountPointRole: return ui::from_bytes(v.mount_point);
    default: return {};
  }
}

// Only check state is editable. Other roles are refused, and an unchanged state still returns
// true, since set_checked ignores it.
bool VolumeListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::CheckStateRole) return false;
  set_checked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

Qt::ItemFlags VolumeListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

// A row out of range or already in the wanted state changes nothing and emits nothing. dataChanged
// therefore means a real change, and the window reruns sync() on it.
void VolumeListModel::set_checked(int row, bool on) {
  if (row < 0 || row >= rowCount() || rows_[static_cast<std::size_t>(row)].checked == on) return;
  rows_[static_cast<std::size_t>(row)].checked = on;
  const QModelIndex i = index(row);
  Q_EMIT dataChanged(i, i, {Qt::CheckStateRole});
}

// Each changed row sends its own dataChanged, so sync() runs once per row changed.
void VolumeListModel::set_checked_where(const std::function<bool(const fs::LocalVolume&)>& which, bool on) {
  for (int r = 0; r < rowCount(); ++r)
    if (which(volume(r))) set_checked(r, on);
}

// False when `which` picks no row: with only removable volumes the local-drives box stays clear.
bool VolumeListModel::all_checked_where(const std::function<bool(const fs::LocalVolume&)>& which) const {
  bool some = false;
  for (const Row& r : rows_) {
    if (!which(r.volume)) continue;
    if (!r.checked) return false;
    some = true;
  }
  return some;
}

// Mount points in row order; this is what store() saves and what lets Start be enabled.
std::vector<std::string> VolumeListModel::checked_mount_points() const {
  std::vector<std::string> out;
  for (const Row& r : rows_)
    if (r.checked) out.push_back(r.volume.mount_point);
  return out;
}

// Lays out the window, loads the stored choices into boxes and model, wires the boxes to one
// another, and starts the sync timer.
EraseForGoodWindow::EraseForGoodWindow(SettingsSection& good, std::vector<fs::LocalVolume> volumes, Hooks hooks,
                                       QWidget* parent)
    : QDialog(parent), good_(good), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("TFEraseForGood"));
  setWindowTitle(ui::from_bytes(fill(good_text("EraseForGood_Caption"), {kProductTitle})));
  model_ = new VolumeListModel(std::move(volumes), this);

  auto* layout = new QVBoxLayout(this);
  recycle_ = new QCheckBox(gt("EraseForGood_Recycle"), this);
  layout->addWidget(recycle_);
  deleted_ = new QCheckBox(gt("EraseForGood_Deleted"), this);
  layout->addWidget(deleted_);

  auto* drives_row = new QHBoxLayout;
  // Indented by a check box's width, so the list sits under the Deleted box's text.
  drives_row->addSpacing(style()->pixelMetric(QStyle::PM_IndicatorWidth));
  drives_ = new QListView(this);
  drives_->setObjectName(QStringLiteral("Drives"));
  drives_->setModel(model_);
  drives_->setAccessibleName(gt("EraseForGood_Drives"));
  drives_->setUniformItemSizes(true);
  // Room for a few volumes without a scroll bar; more scroll.
  const int line = std::max(drives_->fontMetrics().height(), 16) + 6;
  drives_->setMinimumHeight(line * 5);
  // Every entry whole, with room for a scroll bar.
  drives_->setMinimumWidth(std::max(drives_->fontMetrics().averageCharWidth() * 44,
                                    drives_->sizeHintForColumn(0) + 2 * drives_->frameWidth() +
                                        style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8));
  auto* drive_column = new QVBoxLayout;
  drive_column->addWidget(drives_, 1);
  empty_ = new QLabel(gt("EraseForGood_NoVolumes"), this);
  empty_->setWordWrap(true);
  // The empty-list note is decided once, from the volumes given now.
  empty_->setVisible(model_->rowCount() == 0);
  drive_column->addWidget(empty_);
  drives_row->addLayout(drive_column, 1);
  auto* boxes = new QVBoxLayout;
  local_ = new QCheckBox(gt("EraseForGood_LocalDrives"), this);
  all_ = new QCheckBox(gt("EraseForGood_AllEntries"), this);
  boxes->addWidget(local_);
  boxes->addWidget(all_);
  boxes->addStretch(1);
  drives_row->addLayout(boxes);
  layout->addLayout(drives_row, 1);

  auto* wipe = new QVBoxLayout;
  wipe->setContentsMargins(style()->pixelMetric(QStyle::PM_IndicatorWidth), 0, 0, 0);
  free_ = new QCheckBox(gt("EraseForGood_FreeSpace"), this);
  slack_ = new QCheckBox(gt("EraseForGood_Slack"), this);
  scramble_ = new QCheckBox(gt("EraseForGood_Scramble"), this);
  auto* scramble_row = new QHBoxLayout;
  // Scramble sits one step further in, under Free Space, which it depends on.
  scramble_row->addSpacing(style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4);
  scramble_row->addWidget(scramble_, 1);
  wipe->addWidget(free_);
  wipe->addLayout(scramble_row);
  wipe->addWidget(slack_);
  layout->addLayout(wipe);

  level_ = new QLabel(this);
  level_->setWordWrap(true);
  layout->addWidget(level_);

  auto* buttons = new QHBoxLayout;
  erasure_ = ui::make_button(gt("EraseForGood_ErasureSettings"), this);
  priority_ = ui::make_button(gt("EraseForGood_PrioritySettings"), this);
  start_ = ui::make_button(gt("EraseForGood_Start"), this);
  cancel_ = ui::make_button(gt("EraseForGood_Cancel"), this);
  // Enter never starts an erase: Cancel is the default.
  for (QPushButton* b : {erasure_, priority_, start_}) b->setAutoDefault(false);
  cancel_->setDefault(true);
  start_->setIcon(QIcon::fromTheme(QStringLiteral("edit-delete")));
  buttons->addWidget(erasure_);
  buttons->addWidget(priority_);
  buttons->addStretch(1);
  buttons->addWidget(start_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  // The choices as stored; an empty Trash leaves its box clear.
  const bool trash_empty = hooks_.trash_empty ? hooks_.trash_empty() : true;
  recycle_->setChecked(good_.is_on("EraseForGoodDestroyRecycle") && !trash_empty);
  deleted_->setChecked(good_.is_on("EraseForGoodDeletedInfo"));
  free_->setChecked(good_.is_on("EraseForGoodWipefreespace"));
  slack_->setChecked(good_.is_on("EraseForGoodwipeslack"));
  scramble_->setChecked(good_.is_on("EraseForGoodscrambleproperties"));
  // A stored volume that is not offered now (unplugged, read-only) stays
  // unticked; nothing is ticked in its place.
  const std::vector<std::string> stored = stored_good_drives(good_.get("EraseForGoodDrives"));
  model_->set_checked_where(
      [&](const fs::LocalVolume& v) { return std::find(stored.begin(), stored.end(), v.mount_point) != stored.end(); },
      true);

  // Only a user's click reaches this; ticking an empty Trash shows a notice and clears the box
  // again.
  connect(recycle_, &QCheckBox::clicked, this, [this](bool on) {
    if (on && hooks_.trash_empty && hooks_.trash_empty()) {
      ui::message_box(this, ui::from_bytes(text("RECYCLE_EMPTY")), ui::MsgKind::information, ui::kMsgOk);
      recycle_->setChecked(false);
    }
    sync();
  });
  // Ticking Deleted data also ticks Free Space; unticking it leaves Free Space as it was.
  connect(deleted_, &QCheckBox::clicked, this, [this](bool on) {
    if (on) free_->setChecked(true);
    follow_deleted();
  });
  // Free Space decides whether Scramble can be used.
  connect(free_, &QCheckBox::toggled, this, [this] { follow_deleted(); });
  connect(slack_, &QCheckBox::toggled, this, [this] { sync(); });
  // Both drive boxes change the rows they cover. sync() then sets each box back to what the model
  // holds.
  connect(local_, &QCheckBox::clicked, this, [this](bool on) {
    model_->set_checked_where(fixed, on);
    sync();
  });
  connect(all_, &QCheckBox::clicked, this, [this](bool on) {
    model_->set_checked_where(any, on);
    sync();
  });
  // Any check change in the list rechecks both drive boxes and Start.
  connect(model_, &QAbstractItemModel::dataChanged, this, [this] { sync(); });
  // The erase method may have changed in the owner's dialog, so its name is shown again.
  connect(erasure_, &QPushButton::clicked, this, [this] {
    if (hooks_.erasure_settings) hooks_.erasure_settings();
    show_level();
  });
  connect(priority_, &QPushButton::clicked, this, [this] {
    if (hooks_.priority_settings) hooks_.priority_settings();
  });
  // Without the owner's dialog, its button stays disabled.
  erasure_->setEnabled(static_cast<bool>(hooks_.erasure_settings));
  priority_->setEnabled(static_cast<bool>(hooks_.priority_settings));
  connect(start_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  // sync() also runs every 100 ms until done() stops the timer.
  timer_ = new QTimer(this);
  timer_->setInterval(kTimerMs);
  connect(timer_, &QTimer::timeout, this, &EraseForGoodWindow::sync);
  timer_->start();

  // Applies the loaded Deleted state to its dependent widgets, which also sets Start's state for
  // the first time.
  show_level();
  follow_deleted();
  // The first focus is on the choices, never on Start.
  deleted_->setFocus();
}

// The list, both drive boxes, Free Space and Slack are usable only while Deleted is ticked;
// Scramble also needs Free Space.
void EraseForGoodWindow::follow_deleted() {
  const bool on = deleted_->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(drives_), static_cast<QWidget*>(local_), static_cast<QWidget*>(all_),
                     static_cast<QWidget*>(free_), static_cast<QWidget*>(slack_)})
    w->setEnabled(on);
  scramble_->setEnabled(on && free_->isChecked());
  sync();
}

// For example, Deleted ticked with one volume but neither Free Space nor Slack, and the Trash
// clear, gives false.
bool EraseForGoodWindow::start_allowed() const {
  const bool volumes = !model_->checked_mount_points().empty();
  return (deleted_->isChecked() && volumes && (free_->isChecked() || slack_->isChecked())) || recycle_->isChecked();
}

// Blocking both boxes keeps their mirrored state from emitting signals while it is set.
void EraseForGoodWindow::sync() {
  {
    const QSignalBlocker a(local_), b(all_);
    local_->setChecked(model_->all_checked_where(fixed));
    all_->setChecked(model_->all_checked_where(any));
  }
  start_->setEnabled(start_allowed());
}

// Hidden when there is no hook or the name is empty.
void EraseForGoodWindow::show_level() {
  const std::string name = hooks_.level ? hooks_.level() : std::string();
  level_->setVisible(!name.empty());
  level_->setText(ui::from_bytes(fill(good_text("EraseForGood_Level"), {name})));
}

// Writes once, however many times the window closes. Scramble is saved as "1" only while it is
// also enabled, so a tick left under a cleared Free Space saves as "0".
void EraseForGoodWindow::store() {
  if (stored_) return;
  stored_ = true;
  good_.set_string("EraseForGoodDestroyRecycle", recycle_->isChecked() ? "1" : "0");
  good_.set_string("EraseForGoodDeletedInfo", deleted_->isChecked() ? "1" : "0");
  good_.set_string("EraseForGoodWipefreespace", free_->isChecked() ? "1" : "0");
  good_.set_string("EraseForGoodwipeslack", slack_->isChecked() ? "1" : "0");
  good_.set_string("EraseForGoodscrambleproperties", scramble_->isEnabled() && scramble_->isChecked() ? "1" : "0");
  good_.set_string("EraseForGoodDrives", good_drives_text(model_->checked_mount_points()));
}

// Accept, reject and closing the window all pass here, so the choices are stored whichever way the
// window ends.
void EraseForGoodWindow::done(int result) {
  timer_->stop();
  store();
  QDialog::done(result);
}

}  // namespace vp::purgo
