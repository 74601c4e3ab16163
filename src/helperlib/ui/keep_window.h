// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window of keeping a file's main data: the file, the copy's progress
// and two ways out, each confirmed first: "Stop keeping file" (erase the
// whole file) and "Leave file intact". It lives on the window thread; the
// copy runs on the calling thread and asks `answer()` after each block.
#include <QDialog>
#include <atomic>
#include <string>

#include "helperlib/ads_finder.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vp::helper {

class KeepWindow : public QDialog {
  Q_OBJECT
 public:
  explicit KeepWindow(const std::string& path, QWidget* parent = nullptr);

  // Any thread: the copy's progress, 0 to 100.
  void set_percent(int percent);
  // Any thread: what the user decided so far.
  KeepQuestions::During answer() const { return answer_.load(); }

  QPushButton* stop_keeping_button() const { return stop_keeping_; }
  QPushButton* leave_intact_button() const { return leave_intact_; }
  QProgressBar* progress() const { return progress_; }
  QLabel* file_label() const { return file_; }

  // Escape and the close box are "Leave file intact", asked the same way.
  void reject() override;

 private:
  void confirm(const char* question_key, KeepQuestions::During on_yes);

  QLabel* file_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* stop_keeping_ = nullptr;
  QPushButton* leave_intact_ = nullptr;
  std::atomic<KeepQuestions::During> answer_{KeepQuestions::During::kGoOn};
  std::atomic<int> percent_{0};
  bool asking_ = false;
};

}  // namespace vp::helper
