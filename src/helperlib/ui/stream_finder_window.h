// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The alternate data stream finder: the files found with their streams, a
// check box per file to erase it, the keep flag, and the search over the
// stream-capable drives. It edits the finder's settings in place: what the
// user did stays whether the window is closed with OK or Cancel.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "helperlib/ads_settings.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace vp::helper {

class StreamFinderWindow : public QDialog {
  Q_OBJECT
 public:
  // The folders a search walks: by default the roots of the drives that
  // can hold streams (tests give their own).
  using Roots = std::function<std::vector<std::string>()>;

  StreamFinderWindow(AdsSettings& settings, Roots roots = {}, QWidget* parent = nullptr);

  QTreeWidget* list() const { return list_; }
  QCheckBox* keep_box() const { return keep_; }
  QPushButton* search_button() const { return search_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* cancel_button() const { return cancel_; }
  QLabel* intro_label() const { return intro_; }

  // The search of the button: clears the list and walks every root, a row
  // for each file at once, in a search window with Stop.
  void search();

 private:
  void add_row(const AdsEntry& entry, size_t index);
  void fill();
  void show_intro();

  AdsSettings& settings_;
  Roots roots_;
  QLabel* intro_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QCheckBox* keep_ = nullptr;
  QPushButton* search_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool filling_ = false;
};

}  // namespace vp::helper
