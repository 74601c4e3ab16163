// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// purgo's options dialog: one page per group of settings, chosen from the
// list on its left. Every page shows the stored values when the dialog
// opens; OK writes what changed into the store (and says so when the store
// cannot take it), Cancel writes nothing.
#include <QDialog>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

class QAbstractItemView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QStringListModel;

namespace vp {
class MethodList;
}

namespace vp::purgo {

class PermissionsPage;
class Rights;
class Settings;
class SettingsSection;

class OptionsDialog : public QDialog {
  Q_OBJECT
 public:
  enum Page {
    kActions,
    kConfirmations,
    kPolicies,
    kPreferences,
    kSecurityLevel,
    kAutomation,
    kGeneral,
    kPassword,
    kPriority,
    kShell,
    kPermissions,
    kPageCount
  };

  // `apply_shell` writes the file-manager entries the shell page asks for
  // (empty: nothing to write them with); it returns what went wrong, empty
  // when nothing did.
  // `methods_folder` is the user's methods folder, where the security-level
  // window finds, makes and deletes methods.
  OptionsDialog(Settings& settings, const MethodList& methods, std::string methods_folder,
                std::function<std::string()> apply_shell = {}, QWidget* parent = nullptr);
  ~OptionsDialog() override;

  void show_page(int page);
  int current_page() const;
  QWidget* page(int page) const;
  PermissionsPage* permissions_page() const { return permissions_; }
  QAbstractItemView* page_list() const;
  QPushButton* ok_button() const { return ok_; }
  QPushButton* cancel_button() const { return cancel_; }

  // Writes every value that changed. False when a page refused its input
  // (said in a box) and the dialog stays open; a store that cannot be
  // written is said too, but the values hold for this session.
  bool save();
  void accept() override;

  // Chooses the method by file name, as the security-level window does;
  // `shown` is its name (empty: looked up in the loaded methods).
  void choose_method(const std::string& file_name, const std::string& shown = {});
  // Replaceable for tests: the security-level window run, which returns the
  // chosen file name and its name (empty when cancelled).
  std::function<std::pair<std::string, std::string>(const std::string& current)> pick_method;

 private:
  struct Binding {
    SettingsSection* section;
    std::string name;
    std::function<std::string()> value;  // what the page shows now
    // "0" or "1"; a switch the store does not hold is off.
    bool is_switch = false;
  };
  QWidget* add_page(const char* title_key, const char* object_name);
  QCheckBox* check(QWidget* page, const char* key, const char* object_name, SettingsSection& section,
                   const char* setting);
  void build_actions();
  void build_confirmations();
  void build_policies();
  void build_preferences();
  void build_security_level();
  void build_automation();
  void build_general();
  void build_password();
  void build_priority();
  void build_shell();
  void build_permissions();
  void open_method_chooser();
  void show_method_name();
  bool password_value(std::string& out);

  Settings& settings_;
  const MethodList& methods_;
  std::string methods_folder_;
  std::function<std::string()> apply_shell_;
  std::vector<Binding> bindings_;
  std::unique_ptr<Rights> rights_;
  PermissionsPage* permissions_ = nullptr;
  QListView* list_ = nullptr;
  QStringListModel* titles_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  // Policies
  QStringListModel* masks_ = nullptr;
  QLineEdit* mask_edit_ = nullptr;
  // Security level
  std::string method_;
  std::string method_shown_;
  QLabel* method_label_ = nullptr;
  // Password
  QCheckBox* use_password_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* password_again_ = nullptr;
  bool shell_changed() const;
};

}  // namespace vp::purgo
