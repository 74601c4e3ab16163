// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small window of a search: a caption, the folder being searched and a
// Stop button. It lives on the window thread; the search runs on the
// calling thread, tells it each folder and asks whether Stop was pressed.
// FIND and the stream finder's search both use it.
#include <QDialog>
#include <QString>
#include <atomic>
#include <mutex>
#include <string>

class QLabel;
class QPushButton;

namespace vp::helper {

class SearchWindow : public QDialog {
  Q_OBJECT
 public:
  // The label keeps this width whatever the path: a long path is shortened
  // instead of making the window grow.
  static constexpr int kLabelWidth = 480;

  SearchWindow(const QString& caption, QWidget* parent = nullptr);

  // Any thread: the folder being searched. The label shows the latest one;
  // folders that came and went before it was painted are skipped.
  void set_folder(const std::string& folder);
  // Any thread: Stop was pressed (or the window closed).
  bool stopped() const { return stopped_.load(); }

  QLabel* folder_label() const { return folder_; }
  QPushButton* stop_button() const { return stop_; }

  void reject() override;

 private:
  void show_latest();

  QLabel* folder_ = nullptr;
  QPushButton* stop_ = nullptr;
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::string latest_;
  bool update_posted_ = false;
};

}  // namespace vp::helper
