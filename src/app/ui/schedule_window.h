// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window of scheduled runs: lists purgo's schedules, adds one (the
// erase list, Privacy Guard, or Erase for Good on a chosen volume; daily,
// weekly or at log-on) and removes the one chosen, all through the
// ScheduleStore that "purgo --schedule" uses. Where no systemd user
// manager answers, nothing is written and the crontab line that runs the
// same job is shown to be copied.
#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "app/schedule.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace vp::purgo {

class ScheduleListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { kNumber, kWhen, kWhat, kColumns };
  using QAbstractTableModel::QAbstractTableModel;
  void set(std::vector<ScheduleEntry> entries);
  const ScheduleEntry& entry(int row) const { return entries_[static_cast<size_t>(row)]; }
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<ScheduleEntry> entries_;
};

class ScheduleWindow : public QDialog {
  Q_OBJECT
 public:
  // `volumes`: the mount points offered for Erase for Good. `main_list`
  // writes the erase list as it is now into a list file and answers its
  // path, or "" with the reason in *why (an empty list).
  ScheduleWindow(ScheduleStore& store, std::string purgo_path, std::vector<std::string> volumes,
                 std::function<std::string(std::string* why)> main_list, QWidget* parent = nullptr);

  QTreeView* list_view() const { return view_; }
  QComboBox* what_box() const { return what_; }
  QComboBox* volume_box() const { return volume_; }
  QComboBox* when_box() const { return when_; }
  QPushButton* add_button() const { return add_; }
  QPushButton* remove_button() const { return remove_; }
  QPushButton* close_button() const { return close_; }
  QLabel* status_label() const { return status_; }
  QLineEdit* crontab_line() const { return crontab_; }
  const ScheduleListModel* model() const { return model_; }

 private:
  void reload();
  void update_controls();
  void add_schedule();
  void remove_schedule();
  void say(const std::string& text, const std::string& crontab = {});

  ScheduleStore& store_;
  std::string purgo_path_;
  std::function<std::string(std::string* why)> main_list_;
  ScheduleListModel* model_ = nullptr;
  QTreeView* view_ = nullptr;
  QComboBox* what_ = nullptr;
  QComboBox* volume_ = nullptr;
  QComboBox* when_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  QPushButton* close_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* crontab_label_ = nullptr;
  QLineEdit* crontab_ = nullptr;
};

}  // namespace vp::purgo
