// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The question before a file or folder is erased: the question, the item's
// icon, its details in two columns, and Yes, Yes to All, No, No to All, Cancel.
#include <QDialog>

#include "exec/run_front_end.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace vp {

class ConfirmDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ConfirmDialog(QWidget* parent = nullptr);
  // Shows the question and waits; returns one of ConfirmAnswer.
  int ask(const ConfirmQuestion& question);
  // Fills the dialog without waiting (tests, screenshots).
  void fill(const ConfirmQuestion& question);
  int answer() const { return answer_; }
  QPushButton* button(int answer) const;
  QLabel* question_label() const { return question_; }
  QTableWidget* table() const { return table_; }

  void reject() override;

 private:
  QLabel* icon_ = nullptr;
  QLabel* question_ = nullptr;
  QTableWidget* table_ = nullptr;
  QPushButton* yes_ = nullptr;
  QPushButton* yes_all_ = nullptr;
  QPushButton* no_ = nullptr;
  QPushButton* no_all_ = nullptr;
  QPushButton* cancel_ = nullptr;
  int answer_ = kConfirmCancel;
};

}  // namespace vp
