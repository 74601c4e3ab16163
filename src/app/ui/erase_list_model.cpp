// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/erase_list_model.h"

#include <QApplication>
#include <algorithm>
#include <QCollator>
#include <QDateTime>
#include <QLocale>
#include <QMimeDatabase>
#include <QStyle>

#include "app/good_job.h"
#include "app/ui/main_texts.h"
#include "ui/text_fit.h"

namespace vp::purgo {

namespace {

// Looks up a main-window text by key and turns its bytes into a QString with ui::from_bytes.
QString mt(std::string_view key) { return ui::from_bytes(main_text(key)); }

// already_in_list and not_found have texts of their own; every other value, none included, gets
// the memory text.
QString reason_text(AddRefusal r) {
  switch (r) {
    case AddRefusal::already_in_list: return mt("EXCEPT_ALREADY");
    case AddRefusal::not_found: return mt("EXCEPT_NOTFOUND");
    default: return mt("EXCEPT_MEMORY");
  }
}

}  // namespace

EraseListModel::EraseListModel(QObject* parent) : QAbstractTableModel(parent) {}

// A flat table: only the invalid root has rows. The count comes from looks_, not list_, so the
// views see rows appear only inside the begin/end signals of add_rows.
int EraseListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(looks_.size());
}

int EraseListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

// Only the root, the empty area of the view, accepts drops; rows are never drop targets.
Qt::ItemFlags EraseListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Drives get a fixed type and icon. Otherwise the MIME database gives both; an empty or unknown
// MIME name leaves them empty, so the entry's own type bytes and a folder or generic-file icon
// (chosen by attr) fill in. The note stays empty for the caller to set.
EraseListModel::Look EraseListModel::look_for(const EraseListEntry& e, const std::string& mime) const {
  Look look;
  look.mime = mime;
  if (e.type == "Drive") {
    look.type = mt("TYPE_DRIVE");
    look.icon_name = QStringLiteral("drive-harddisk");
    return look;
  }
  static const QMimeDatabase db;
  const QMimeType type = db.mimeTypeForName(QString::fromStdString(mime));
  if (type.isValid()) {
    look.type = type.comment();
    look.icon_name = type.iconName();
  }
  if (look.type.isEmpty()) look.type = ui::from_bytes(e.type);
  if (look.icon_name.isEmpty()) look.icon_name = e.attr == "DIR" ? QStringLiteral("folder") : QStringLiteral("text-x-generic");
  return look;
}

// Icons are cached by key. With association icons on, the key is the theme icon name and the theme
// is tried by that name, then the MIME generic icon, then the style's folder or file icon, with
// drives ending on the disk icon. With them off, only the keys "folder" and "file" occur, so the
// cache holds at most two icons.
QIcon EraseListModel::icon(const Look& look, const EraseListEntry& e) const {
  const bool folder = e.attr == "DIR" || e.type == "Drive";
  const QString key = association_icons_ ? look.icon_name : QString(folder ? "folder" : "file");
  auto it = icons_.constFind(key);
  if (it != icons_.constEnd()) return *it;
  QStyle* style = QApplication::style();
  const QIcon fallback = style->standardIcon(folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
  QIcon icon = fallback;
  if (association_icons_) {
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForName(QString::fromStdString(look.mime));
    const QString generic = type.isValid() ? type.genericIconName() : QString();
    icon = QIcon::fromTheme(look.icon_name, generic.isEmpty() ? fallback : QIcon::fromTheme(generic, fallback));
    if (e.type == "Drive") icon = QIcon::fromTheme(QStringLiteral("drive-harddisk"), style->standardIcon(QStyle::SP_DriveHDIcon));
  }
  icons_.insert(key, icon);
  return icon;
}

QVariant EraseListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const EraseListEntry& e = entry(index.row());
  const Look& look = looks_[static_cast<std::size_t>(index.row())];
  const bool drive = e.type == "Drive";
  if (role == kPathBytesRole) return QByteArray(e.full_path.data(), static_cast<qsizetype>(e.full_path.size()));
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    switch (index.column()) {
      case kName: return ui::from_bytes(e.name);
      case kType: return look.type;
      case kSize:
        if (drive || e.attr == "DIR") return QString();
        // One decimal, base 1024 with traditional unit names: 1536 bytes show as "1.5 KB" in an
        // English locale.
        return QLocale().formattedDataSize(static_cast<qint64>(e.size), 1, QLocale::DataSizeTraditionalFormat);
      case kModified:
        // A time of 0 counts as unknown and shows blank rather than as the epoch.
        if (drive || e.modified == 0) return QString();
        return QLocale().toString(QDateTime::fromSecsSinceEpoch(e.modified), QLocale::ShortFormat);
      case kAttr: return QString::fromStdString(e.attr);
      case kPath: return ui::from_bytes(e.full_path);
      case kNote: return look.note;
    }
  }
  // A row with a note shows a warning icon in place of its type icon.
  if (role == Qt::DecorationRole && index.column() == kName) {
    if (!look.note.isEmpty())
      return QIcon::fromTheme(QStringLiteral("dialog-warning"),
                              QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning));
    return icon(look, e);
  }
  // The full path, with the note on a second line when there is one.
  if (role == Qt::ToolTipRole) {
    const QString path = ui::from_bytes(e.full_path);
    return look.note.isEmpty() ? path : path + QStringLiteral("\n") + look.note;
  }
  if (role == Qt::TextAlignmentRole && index.column() == kSize)
    return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
  return {};
}

QVariant EraseListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  // Indexed by the Column enum, so the order must follow it; the note column is headed by the
  // refusal-reason text.
  static const char* const keys[] = {"COL_NAME", "COL_TYPE", "COL_SIZE", "COL_MODIFIED", "COL_ATTR", "COL_PATH", "EXCEPT_REASON"};
  return section >= 0 && section < kColumns ? mt(keys[section]) : QVariant();
}

void EraseListModel::add_rows(const FoundRows& found) {
  // Refusals from the walk and unsafe paths are kept even when no row came along.
  for (const RefusedPath& r : found.refused) refusals_.push_back({r.path, reason_text(r.reason)});
  for (const std::string& p : found.unsafe) refusals_.push_back({p, mt("EXCEPT_REFUSED")});
  if (found.rows.empty()) return;
  std::vector<std::size_t> taken;
  taken.reserve(found.rows.size());
  for (std::size_t i = 0; i < found.rows.size(); ++i) {
    const EraseListEntry& e = found.rows[i];
    // The duplicate test first: only rows that are taken are announced.
    const std::size_t before = list_.exceptions().size();
    // append records its own refusals in list_; only those added since `before` are copied, and
    // the list's exceptions are cleared afterwards so later counts start at zero.
    if (list_.append(e) == AddRefusal::none) taken.push_back(i);
    for (std::size_t k = before; k < list_.exceptions().size(); ++k)
      refusals_.push_back({list_.exceptions()[k].path, reason_text(list_.exceptions()[k].reason)});
  }
  list_.clear_exceptions();
  if (taken.empty()) return;
  // The rows are in the list already; the views hear of them in one go.
  const int first = static_cast<int>(looks_.size());
  beginInsertRows({}, first, first + static_cast<int>(taken.size()) - 1);
  for (std::size_t i : taken) looks_.push_back(look_for(found.rows[i], i < found.mime_types.size() ? found.mime_types[i] : std::string()));
  endInsertRows();
}

void EraseListModel::remove_rows(std::vector<int> rows) {
  if (rows.empty()) return;
  // Sorted and made unique first: {5, 2, 5} becomes {2, 5}.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  if (rows.size() > 1000) {
    // Many rows: one reset is cheaper for the views than a signal per run.
    beginResetModel();
    std::vector<std::size_t> idx(rows.begin(), rows.end());
    std::vector<bool> gone(looks_.size(), false);
    for (int r : rows) gone[static_cast<std::size_t>(r)] = true;
    // Surviving looks move down in order, so looks_ matches list_ after list_.remove drops the
    // same indexes.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < looks_.size(); ++i)
      if (!gone[i]) looks_[kept++] = std::move(looks_[i]);
    looks_.resize(kept);
    list_.remove(std::move(idx));
    endResetModel();
    return;
  }
  // From the highest index down, so indexes still to come keep pointing at the same rows;
  // out-of-range ones are skipped.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const int r = *it;
    if (r < 0 || r >= rowCount()) continue;
    beginRemoveRows({}, r, r);
    list_.remove(static_cast<std::size_t>(r));
    looks_.erase(looks_.begin() + r);
    endRemoveRows();
  }
}

void EraseListModel::clear() {
  beginResetModel();
  list_.clear();
  looks_.clear();
  endResetModel();
}

int EraseListModel::drop_missing(const QString& note_for_stayed) {
  return drop_missing([&](const std::string&) { return note_for_stayed; });
}

// Missing rows are only collected during the scan and removed afterwards, so row numbers stay
// valid while reading. Every kept row's note changes, so the whole table is announced. Returns how
// many rows left.
int EraseListModel::drop_missing(const std::function<QString(const std::string& path)>& note_for) {
  std::vector<int> gone;
  for (int r = 0; r < rowCount(); ++r) {
    if (!item_exists(entry(r).full_path)) gone.push_back(r);
    else looks_[static_cast<std::size_t>(r)].note = note_for(entry(r).full_path);
  }
  remove_rows(gone);
  if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
  return static_cast<int>(gone.size());
}

// Rebuilds each look from its stored MIME name, so the localised type comment follows a language
// change; the note is saved and restored because look_for leaves it empty.
void EraseListModel::refresh() {
  icons_.clear();
  for (std::size_t i = 0; i < looks_.size(); ++i) {
    const QString note = looks_[i].note;
    looks_[i] = look_for(list_.entries()[i], looks_[i].mime);
    looks_[i].note = note;
  }
  if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
}

bool EraseListModel::any_note() const {
  for (const Look& l : looks_)
    if (!l.note.isEmpty()) return true;
  return false;
}

void EraseListModel::set_association_icons(bool on) {
  association_icons_ = on;
  // Cache keys differ between the two modes, so the old icons have to go.
  icons_.clear();
}

EraseListProxy::EraseListProxy(QObject* parent) : QSortFilterProxyModel(parent) {
  setSortCaseSensitivity(Qt::CaseInsensitive);
  setSortLocaleAware(true);
}

// Two 32-bit masks hold one bit per column, hence columns 0 to 30 only. A first click only sets
// the clicked bit and ascends; later clicks flip the descending bit. Click 2 ascends, 2 again
// descends, then 3 and 2 sort 2 descending again.
void EraseListProxy::click_column(int column) {
  if (column < 0 || column >= 31) return;
  const uint32_t bit = 1u << column;
  if (clicked_ & bit) descending_ ^= bit;
  clicked_ |= bit;
  sort_column(column);
}

// Applies the column's remembered direction without changing it.
void EraseListProxy::sort_column(int column) {
  if (column < 0 || column >= 31) return;
  sort(column, descending(column) ? Qt::DescendingOrder : Qt::AscendingOrder);
}

bool EraseListProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  // Cast without a check: the source model must be an EraseListModel.
  const auto* m = static_cast<const EraseListModel*>(sourceModel());
  const EraseListEntry& a = m->entry(left.row());
  const EraseListEntry& b = m->entry(right.row());
  // One collator per thread, built once: case-insensitive and numeric, so "file2" sorts before
  // "file10".
  static thread_local QCollator collator = [] {
    QCollator c;
    c.setCaseSensitivity(Qt::CaseInsensitive);
    c.setNumericMode(true);
    return c;
  }();
  switch (left.column()) {
    // Sizes compare as numbers, not by their formatted text.
    case EraseListModel::kSize: return a.size < b.size;
    // The newer entry first.
    case EraseListModel::kModified: return a.modified > b.modified;
    // Types compare by the shown type name, every other column by its display text.
    case EraseListModel::kType: return collator.compare(m->type_text(left.row()), m->type_text(right.row())) < 0;
    default: return collator.compare(left.data().toString(), right.data().toString()) < 0;
  }
}

}  // namespace vp::purgo
