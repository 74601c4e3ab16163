// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The security-level window as the options page opens it: the loaded erase
// methods with the description of the one selected; OK (or a double click)
// chooses it.
#include <QDialog>
#include <string>

class QLabel;
class QListView;
class QStringListModel;

namespace vp {
class MethodList;
}

namespace vp::purgo {

class MethodChooser : public QDialog {
  Q_OBJECT
 public:
  MethodChooser(const MethodList& methods, const std::string& current, QWidget* parent = nullptr);
  // The chosen method's file name; empty before OK.
  const std::string& chosen() const { return chosen_; }
  QListView* list() const { return list_; }
  void accept() override;

 private:
  void show_details(int row);
  const MethodList& methods_;
  QListView* list_ = nullptr;
  QStringListModel* names_ = nullptr;
  QLabel* details_ = nullptr;
  std::string chosen_;
};

}  // namespace vp::purgo
