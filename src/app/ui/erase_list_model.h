// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The erase list as the views see it: one model over the list's rows (the
// add rules of EraseList: each path once, refusals collected), with the
// type name and icon of each row from the MIME database and the icon
// theme, sizes and dates in the user's locale; and the proxy that sorts it
// the way the list's header sorts.
#include <functional>
#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QSortFilterProxyModel>
#include <memory>
#include <vector>

#include "app/erase_list.h"
#include "app/ui/list_filler.h"

namespace vp::purgo {

class EraseListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { kName, kType, kSize, kModified, kAttr, kPath, kNote, kColumns };
  // The raw bytes of the row's full path (a QByteArray).
  static constexpr int kPathBytesRole = Qt::UserRole + 1;

  struct Refusal {
    std::string path;
    QString reason;
  };

  explicit EraseListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The rows of a walk, each refused when its path is in the list already.
  void add_rows(const FoundRows& found);
  void remove_rows(std::vector<int> rows);
  void clear();
  // Rows whose item is gone leave the list (an erase took them, or another
  // program); the others get `note` (empty: none).
  int drop_missing(const QString& note_for_stayed);
  // The same, each row that stayed with a note of its own (by its path).
  int drop_missing(const std::function<QString(const std::string& path)>& note_for);
  // Every row's type name, icon and note read again (after a change of
  // language or of the icon setting).
  void refresh();

  const EraseListEntry& entry(int row) const { return list_.entries()[static_cast<std::size_t>(row)]; }
  const QString& type_text(int row) const { return looks_[static_cast<std::size_t>(row)].type; }
  const QString& note(int row) const { return looks_[static_cast<std::size_t>(row)].note; }
  bool any_note() const;
  const std::vector<Refusal>& refusals() const { return refusals_; }
  void clear_refusals() { refusals_.clear(); }

  void set_association_icons(bool on);

 private:
  struct Look {
    std::string mime;
    QString type;
    QString icon_name;
    QString note;
  };
  Look look_for(const EraseListEntry& e, const std::string& mime) const;
  QIcon icon(const Look& look, const EraseListEntry& e) const;

  EraseList list_;
  std::vector<Look> looks_;
  std::vector<Refusal> refusals_;
  bool association_icons_ = true;
  mutable QHash<QString, QIcon> icons_;
};

// Sorts by one column: the names, types, attributes and paths as text
// without regard to case (in the user's locale), sizes as numbers, dates
// with the newer first; each column keeps its own direction, reversed by
// each further click on it.
class EraseListProxy : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  explicit EraseListProxy(QObject* parent = nullptr);

  // A header click: the first on a column ascends, every further click on
  // the same column reverses that column's direction.
  void click_column(int column);
  // Sorts by `column` in the direction last chosen for it (the View menu).
  void sort_column(int column);
  int sorted_column() const { return sortColumn(); }
  bool descending(int column) const { return (descending_ & (1u << column)) != 0; }

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  uint32_t descending_ = 0;
  uint32_t clicked_ = 0;
};

}  // namespace vp::purgo
