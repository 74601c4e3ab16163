// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskwiper/ui/disk_list_model.h"

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <QPalette>

#include "diskwiper/disk_manager.h"
#include "diskwiper/disk_texts.h"
#include "diskwiper/wipe_run.h"
#include "ui/text_fit.h"

namespace vp::disk {

namespace {

// Language texts are bytes, and from_bytes turns them into a QString.
QString bt(const char* key) { return ui::from_bytes(blankora_text(key)); }

// The reason texts end in a colon before the device they name; in the list
// the device stands in its own column.
QString reason(const std::string& key) {
  // "In use: " becomes "In use" once it is trimmed and its colon is chopped.
  QString s = bt(key.c_str()).trimmed();
  if (s.endsWith(QLatin1Char(':'))) s.chop(1);
  return s;
}

}  // namespace

QString disk_size_text(int64_t bytes) {
  const QLocale loc;
  const auto two = [&loc](double v) { return loc.toString(v, 'f', 2); };
  // Zero shows as "0 KB" rather than "0 BYTES".
  if (bytes == 0) return QStringLiteral("0 ") + bt("KB");
  if (bytes < 1024) return QString::number(bytes) + QLatin1Char(' ') + bt("BYTES");
  // Each unit is used up to 1024 of itself: 1536 bytes gives "1.50 KB" and 1073741824 gives "1.00
  // GB". The decimal mark follows the default QLocale.
  if (bytes < 1048576) return two(static_cast<double>(bytes) / 1024) + QLatin1Char(' ') + bt("KB");
  if (bytes < 1073741824) return two(static_cast<double>(bytes) / 1048576) + QLatin1Char(' ') + bt("MB");
  return two(static_cast<double>(bytes) / 1073741824) + QLatin1Char(' ') + bt("GB");
}

void DiskListModel::fill(const TDiskManager& manager) {
  // The reset brackets the rebuild so that views drop their old indexes. Any ticks from before the
  // fill go away with the old rows.
  beginResetModel();
  rows_.clear();
  // Each group is three rows: an empty spacer, the bold title and a rule line. None of them can be
  // ticked.
  auto group = [this](const char* title) {
    rows_.push_back({RowKind::spacer, {}, {}, nullptr, {}, false});
    rows_.push_back({RowKind::title, bt(title), {}, nullptr, {}, false});
    rows_.push_back({RowKind::rule, {}, {}, nullptr, {}, false});
  };
  auto add = [this, &manager](TBlockDisk* d) {
    Row r;
    r.kind = RowKind::disk;
    r.name = ui::from_bytes(d->fCaption);
    // An optical drive shows its caption only: the disc in it may change.
    if (d->fKind != DriveKind::optical) r.size = disk_size_text(d->fSize);
    r.disk = d;
    // A non-empty refusal text makes the row a visible disk that cannot be ticked, with the reason
    // shown after its name.
    if (const std::string why = offer_refusal(manager, *d); !why.empty()) r.why = reason(why);
    rows_.push_back(r);
  };
  std::vector<TBlockDisk*> volumes, removable, physical, optical;
  for (const auto& d : manager.disks()) {
    // The tests run in this order: optical drives first, then whole disks, then partitions that
    // are removable themselves or sit on a removable drive. Any other partition is a volume.
    if (d->fKind == DriveKind::optical) optical.push_back(d.get());
    else if (!d->is_partition()) physical.push_back(d.get());
    else if (d->record().removable || (d->fOwner != nullptr && d->fOwner->fKind == DriveKind::removable))
      removable.push_back(d.get());
    else volumes.push_back(d.get());
  }
  if (!volumes.empty()) {
    group("HARDDISKDRIVES");
    for (TBlockDisk* d : volumes) add(d);
  }
  // Optical drives join the removable group and are listed after the removable partitions.
  if (!removable.empty() || !optical.empty()) {
    group("DEVICESWITHREMOVEABLE");
    for (TBlockDisk* d : removable) add(d);
    for (TBlockDisk* d : optical) add(d);
  }
  if (!physical.empty()) {
    group("PHYSICALDRIVES");
    for (TBlockDisk* d : physical) add(d);
  }
  // What is never offered, and why, so that nobody looks for it in vain;
  // loop devices left out on purpose and empty drives are no news.
  bool titled = false;
  // refused() and refused_why() are read in step, by the same index.
  for (std::size_t i = 0; i < manager.refused().size(); ++i) {
    const fs::BlockDeviceRecord& rec = manager.refused()[i];
    const std::string& why = manager.refused_why()[i];
    if (why == "CONSOLE_LOOPOFF" || rec.size == 0) continue;
    // The title is added once, before the first refused device that is actually shown, so a list
    // whose refused entries are all skipped gets no empty group.
    if (!titled) group("NOTOFFERED");
    titled = true;
    Row r;
    r.kind = RowKind::refused;
    r.name = ui::from_bytes(rec.path);
    r.size = disk_size_text(static_cast<int64_t>(rec.size));
    r.why = reason(why);
    rows_.push_back(r);
  }
  endResetModel();
  // This signal is emitted after every fill, because the set of ticked disks may have changed.
  Q_EMIT ticked_changed();
}

int DiskListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: only the invisible root has children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DiskListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant DiskListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Row& r = rows_[static_cast<std::size_t>(index.row())];
  // A row can be ticked only when it is a disk with no refusal reason.
  const bool offered = r.kind == RowKind::disk && r.why.isEmpty();
  switch (role) {
    case Qt::DisplayRole:
      if (index.column() == kSize) return r.size;
      // Refused devices and disks that cannot be offered show "name — reason" in the name column.
      if (r.kind == RowKind::refused || (r.kind == RowKind::disk && !r.why.isEmpty()))
        return r.name + QStringLiteral(" \u2014 ") + r.why;
      return r.name;
    case Qt::CheckStateRole:
      if (index.column() == kName && offered) return r.checked ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::FontRole:
      if (r.kind == RowKind::title) {
        QFont f = QApplication::font();
        f.setBold(true);
        return f;
      }
      return {};
    case Qt::ForegroundRole:
      if (r.kind == RowKind::refused || (r.kind == RowKind::disk && !r.why.isEmpty()))
        return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
      return {};
    case Qt::ToolTipRole:
      return r.why.isEmpty() ? QVariant() : QVariant(r.why);
    case Qt::AccessibleTextRole:
      // A rule row gets an empty accessible text rather than no value.
      if (r.kind == RowKind::rule) return QString();
      return {};
    default:
      return {};
  }
}

bool DiskListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::CheckStateRole || index.column() != kName) return false;
  Row& r = rows_[static_cast<std::size_t>(index.row())];
  if (r.kind != RowKind::disk || !r.why.isEmpty()) return false;
  // Any value other than Qt::Checked, PartiallyChecked included, counts as unticked.
  const bool on = value.toInt() == Qt::Checked;
  // Setting the state a row already has succeeds without emitting anything.
  if (on == r.checked) return true;
  r.checked = on;
  Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
  // ticked_changed follows each real change, just as it does after fill().
  Q_EMIT ticked_changed();
  return true;
}

Qt::ItemFlags DiskListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  const Row& r = rows_[static_cast<std::size_t>(index.row())];
  switch (r.kind) {
    case RowKind::disk:
      // A disk that cannot be offered is still selectable, so that its
      // details and the reason can be read; it cannot be ticked.
      return r.why.isEmpty() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                             : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    case RowKind::refused:
      return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    default:
      // Spacer, title and rule rows are enabled, but they can be neither selected nor ticked.
      return Qt::ItemIsEnabled;
  }
}

QVariant DiskListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // Any section other than kName gets the second column's header.
  return section == kName ? bt("lwDisksList.Column0") : bt("lwDisksList.Column1");
}

std::vector<TBlockDisk*> DiskListModel::ticked() const {
  std::vector<TBlockDisk*> out;
  for (const Row& r : rows_)
    if (r.kind == RowKind::disk && r.checked) out.push_back(r.disk);
  return out;
}

bool DiskListModel::any_ticked() const {
  for (const Row& r : rows_)
    if (r.kind == RowKind::disk && r.checked) return true;
  return false;
}

bool DiskListModel::tick(const TBlockDisk* d, bool on) {
  // The first row that holds d is ticked through setData, so the same refusal and no-change rules
  // apply. The result is false when d is in no row.
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].disk == d)
      return setData(index(static_cast<int>(i), kName), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  return false;
}

}  // namespace vp::disk
