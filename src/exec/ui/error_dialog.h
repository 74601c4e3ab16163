// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The error question: what failed, why, and Ignore and Continue; Retry and
// Abort in the advanced panel; "do not show this box again".
#include <QDialog>
#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace vp {

struct ErrorQuestion {
  std::string error_text;
  std::string kind_text;
  std::string system_message;
  uint32_t allowed = 0;      // kDecisionRetry / kDecisionAbort / kDecisionIgnore
  bool abort_allowed = true;  // the job lets the user interrupt
};

class ErrorDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ErrorDialog(QWidget* parent = nullptr);
  // Shows the question, waits, returns 4 retry, 8 abort or 16 ignore.
  uint32_t ask(const ErrorQuestion& question);
  void fill(const ErrorQuestion& question);
  uint32_t decision() const { return decision_; }
  bool dont_show() const;

  QPushButton* ignore_button() const { return ignore_; }
  QPushButton* retry_button() const { return retry_; }
  QPushButton* abort_button() const { return abort_; }
  QPushButton* advanced_button() const { return advanced_; }
  QCheckBox* dont_show_box() const { return dont_show_; }
  QWidget* advanced_panel() const { return panel_; }
  QLabel* error_label() const { return error_; }

  void reject() override;

 private:
  QLabel* intro_ = nullptr;
  QLabel* error_ = nullptr;
  QLabel* kind_ = nullptr;
  QLabel* system_ = nullptr;
  QPushButton* ignore_ = nullptr;
  QPushButton* advanced_ = nullptr;
  QWidget* panel_ = nullptr;
  QPushButton* retry_ = nullptr;
  QPushButton* abort_ = nullptr;
  QCheckBox* dont_show_ = nullptr;
  bool abort_allowed_ = true;
  uint32_t decision_ = 16;
};

}  // namespace vp
