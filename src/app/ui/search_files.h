// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Search for files to erase": name masks over a folder (and its
// subfolders), walked off the window's thread on the volume of the folder
// without following links; the files found are listed, and the chosen ones
// go to the erase list by its own rules. The masks and folders typed are
// remembered.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "app/search_history.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeView;

namespace vp {
class Registry;
}

namespace vp::purgo {

class EraseListModel;
class EraseListProxy;
class ListFiller;
class SettingsSection;

// Every blank, comma and semicolon ends a mask; two in a row give an empty
// mask, which matches no name.
std::vector<std::string> split_masks(const std::string& text);

class SearchFilesDialog : public QDialog {
  Q_OBJECT
 public:
  // `history` is the section "History" (SubDirectories); `add` hands the
  // chosen paths to the erase list.
  SearchFilesDialog(Registry& registry, SettingsSection& history,
                    std::function<void(std::vector<std::string> paths)> add, QWidget* parent = nullptr);
  ~SearchFilesDialog() override;

  QComboBox* mask_box() const { return masks_; }
  QComboBox* folder_box() const { return folders_; }
  QCheckBox* subfolder_box() const { return subfolders_; }
  QPushButton* search_button() const { return search_; }
  QPushButton* stop_button() const { return stop_; }
  QPushButton* add_button() const { return add_; }
  QPushButton* clear_button() const { return clear_; }
  QPushButton* browse_button() const { return browse_; }
  QPushButton* close_button() const { return close_; }
  QTreeView* results_view() const { return results_; }
  EraseListModel* results() const { return model_; }
  QLabel* status_label() const { return status_; }
  ListFiller* filler() const { return filler_; }
  bool searching() const { return searching_; }

  // Starts the search with the boxes' texts; false when it cannot start.
  bool start_search();
  // Hands the selected results over.
  void add_chosen();
  void clear_history();
  // Replaceable for tests: the folder browser (empty: cancelled).
  std::function<QString(const QString& start)> choose_folder;

  void done(int result) override;

 private:
  void update_buttons();
  void remember(QComboBox* box, const QString& text);
  void on_finished(bool stopped);

  Registry& registry_;
  SettingsSection& history_;
  std::function<void(std::vector<std::string>)> hand_over_;
  QComboBox* masks_ = nullptr;
  QComboBox* folders_ = nullptr;
  QCheckBox* subfolders_ = nullptr;
  QPushButton* browse_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* search_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* close_ = nullptr;
  QTreeView* results_ = nullptr;
  QLabel* status_ = nullptr;
  EraseListModel* model_ = nullptr;
  EraseListProxy* proxy_ = nullptr;
  ListFiller* filler_ = nullptr;
  bool searching_ = false;
  bool stored_ = false;
};

}  // namespace vp::purgo
