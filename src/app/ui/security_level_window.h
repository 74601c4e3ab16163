// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The security-level window: the erase methods of the user's methods
// folder with the details of the one selected, New, Edit and Delete for the
// methods that are not built in, and OK, which chooses the selected method.
// A file the readers refuse is listed with its error; it cannot be chosen,
// edited or written over.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "app/method_edit.h"

class QLabel;
class QListView;
class QPushButton;
class QStandardItemModel;

namespace vp::purgo {

class MethodEditor;

class SecurityLevelWindow : public QDialog {
  Q_OBJECT
 public:
  SecurityLevelWindow(std::string folder, const std::string& current, QWidget* parent = nullptr);

  // The chosen method's file name; empty before OK.
  const std::string& chosen() const { return chosen_; }
  QListView* list() const { return list_; }
  QLabel* details() const { return details_; }
  QPushButton* button(const char* key) const;
  // Selects the row of `file_name` (any case); false when there is none.
  bool select(const std::string& file_name);
  const std::vector<MethodFile>& files() const { return files_; }

  // Replaceable for tests: the file name a new method is saved under (empty:
  // cancelled), and the editor run (true when OK was pressed).
  std::function<std::string(const std::string& suggested)> ask_file_name;
  std::function<bool(MethodEditor& editor)> run_editor;

  void new_method();
  void edit_method();
  void delete_method();
  void accept() override;

 private:
  void reload(const std::string& select_name);
  void show_details(int row);
  void say(const std::string& text);
  std::string save_as(EditMethod& m);

  std::string folder_;
  std::string current_;
  std::vector<MethodFile> files_;
  QListView* list_ = nullptr;
  QStandardItemModel* model_ = nullptr;
  QLabel* details_ = nullptr;
  std::vector<std::pair<const char*, QPushButton*>> buttons_;
  std::string chosen_;
};

}  // namespace vp::purgo
