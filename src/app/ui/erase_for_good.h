// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Erase Beyond Recovery": the Trash and the deleted data of chosen volumes
// (their free space, the slack of their files, with or without the names,
// dates and sizes of deleted entries). The window only chooses and stores
// the choice; its owner writes the job and hands it to silent.
#include <QAbstractListModel>
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "platform/local_volumes.h"

class QCheckBox;
class QLabel;
class QListView;
class QPushButton;
class QTimer;

namespace vp::purgo {

class SettingsSection;

// The mounted local volumes, each with a check box.
class VolumeListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  static constexpr int kMountPointRole = Qt::UserRole + 1;

  explicit VolumeListModel(std::vector<fs::LocalVolume> volumes, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  const fs::LocalVolume& volume(int row) const { return rows_[static_cast<std::size_t>(row)].volume; }
  bool checked(int row) const { return rows_[static_cast<std::size_t>(row)].checked; }
  void set_checked(int row, bool on);
  // Every row `which` picks set to `on`.
  void set_checked_where(const std::function<bool(const fs::LocalVolume&)>& which, bool on);
  // All rows `which` picks are checked (false when it picks none).
  bool all_checked_where(const std::function<bool(const fs::LocalVolume&)>& which) const;
  std::vector<std::string> checked_mount_points() const;

 private:
  struct Row {
    fs::LocalVolume volume;
    bool checked = false;
  };
  std::vector<Row> rows_;
};

class EraseForGoodWindow : public QDialog {
  Q_OBJECT
 public:
  struct Hooks {
    // Nothing in the Trash now.
    std::function<bool()> trash_empty;
    // "&Erasure Settings..." and "Priority Settings...": the owner's dialogs.
    std::function<void()> erasure_settings;
    std::function<void()> priority_settings;
    // The current erase method's name, shown under the choices.
    std::function<std::string()> level;
  };

  // `good` is the section "Erase Options\Erase for Good": read now, written
  // when the window closes, whatever closes it.
  EraseForGoodWindow(SettingsSection& good, std::vector<fs::LocalVolume> volumes, Hooks hooks,
                     QWidget* parent = nullptr);

  QCheckBox* recycle_box() const { return recycle_; }
  QCheckBox* deleted_box() const { return deleted_; }
  QCheckBox* local_box() const { return local_; }
  QCheckBox* all_box() const { return all_; }
  QCheckBox* free_box() const { return free_; }
  QCheckBox* slack_box() const { return slack_; }
  QCheckBox* scramble_box() const { return scramble_; }
  QListView* drive_view() const { return drives_; }
  VolumeListModel* model() const { return model_; }
  QPushButton* start_button() const { return start_; }
  QPushButton* cancel_button() const { return cancel_; }
  QPushButton* erasure_button() const { return erasure_; }
  QPushButton* priority_button() const { return priority_; }
  QLabel* level_label() const { return level_; }

  // Start's rule: deleted data of one volume or more with free space or
  // slack, or the Trash.
  bool start_allowed() const;
  // The 100 ms timer's work: both drive boxes show whether their entries
  // are all checked, and Start follows its rule.
  void sync();

  void done(int result) override;

 private:
  void follow_deleted();
  void store();
  void show_level();

  SettingsSection& good_;
  Hooks hooks_;
  VolumeListModel* model_ = nullptr;
  QCheckBox* recycle_ = nullptr;
  QCheckBox* deleted_ = nullptr;
  QListView* drives_ = nullptr;
  QCheckBox* local_ = nullptr;
  QCheckBox* all_ = nullptr;
  QCheckBox* free_ = nullptr;
  QCheckBox* slack_ = nullptr;
  QCheckBox* scramble_ = nullptr;
  QLabel* level_ = nullptr;
  QLabel* empty_ = nullptr;
  QPushButton* erasure_ = nullptr;
  QPushButton* priority_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTimer* timer_ = nullptr;
  bool stored_ = false;
};

}  // namespace vp::purgo
