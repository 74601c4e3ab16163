// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The wizard's drive list as a model: groups of disks under a bold title
// (an empty row, the title, a rule, then the disks), a check box per disk,
// the columns Name and Size. Group rows carry no disk and cannot be
// ticked; the devices the wiper never offers (the system disk, a device
// another one is built on, ...) follow greyed, with the reason.
#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace vp::disk {

class TBlockDisk;
class TDiskManager;

// "0 KB", "512 byte(s)", "1.50 KB", "3.00 GB": two decimals from KB on.
QString disk_size_text(int64_t bytes);

class DiskListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { kName = 0, kSize = 1 };
  enum class RowKind { spacer, title, rule, disk, refused };
  struct Row {
    RowKind kind = RowKind::spacer;
    QString name, size;
    TBlockDisk* disk = nullptr;  // data rows only
    QString why;                 // refused rows (and disks that cannot be offered): the reason
    bool checked = false;
  };

  explicit DiskListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // Rows anew from the manager's last detection; nothing is ticked.
  void fill(const TDiskManager& manager);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  const Row& row(int r) const { return rows_.at(static_cast<std::size_t>(r)); }
  // The ticked disks in list order.
  std::vector<TBlockDisk*> ticked() const;
  bool any_ticked() const;
  // Ticks the row of `d` (false when it is not offered).
  bool tick(const TBlockDisk* d, bool on);

 Q_SIGNALS:
  void ticked_changed();

 private:
  std::vector<Row> rows_;
};

}  // namespace vp::disk
