// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Privacy Guard window: a wizard of four pages over the catalog - Basic
// or Advanced, a start page with the groups to show, the areas page with one
// tab per category (check marks, options, the user's own areas), and the
// finish page. It edits the package in place and saves every definition
// file when it closes; the caller writes and runs the job when it was
// accepted, leaving out the categories whose tab is off.
#include <QDialog>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "dialogs/dialog_env.h"
#include "guard/guard_preview.h"
#include "guard/package.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;

namespace vp::guard {

// What the window shows from the settings and gives back to them.
struct GuardWindowSettings {
  bool auto_restart = false;  // AutorRestart
  bool scramble = false;      // ScrambleFilePropertiesPrivacy
  std::array<bool, 6> tabs{true, true, true, true, true, true};  // in categories() order
  int last_tab = 0;           // LastOpenedTab
  // No choice was ever saved: the window starts with nothing checked, as
  // only the person says what is to be erased.
  bool first_start = false;
};

class GuardWizard : public QDialog {
  Q_OBJECT
 public:
  enum Page { kModePage = 0, kStartPage = 1, kAreasPage = 2, kFinishPage = 3 };

  GuardWizard(Package& package, const GuardWindowSettings& settings, dialogs::DialogEnv env,
              const std::string& product_title, QWidget* parent = nullptr);

  // The settings as the window leaves them (valid after it closed).
  const GuardWindowSettings& settings() const { return settings_; }
  // FILTER values of the categories whose tab is off: left out of the job.
  std::set<std::string> excluded_categories() const;
  // Files that could not be saved when the window closed.
  const std::vector<std::string>& save_failures() const { return save_failures_; }

  void done(int result) override;

  // ---- what the tests drive ----
  int page() const;
  void next();
  void back();
  QListWidget* list(int category) const { return tabs_[static_cast<size_t>(category)].list; }
  const std::vector<AreaItem>& items(int category) const { return tabs_[static_cast<size_t>(category)].items; }
  QTabWidget* tab_widget() const { return tab_widget_; }
  QCheckBox* tab_switch(int category) const { return switches_[static_cast<size_t>(category)]; }
  QRadioButton* basic_choice() const { return basic_; }
  QPushButton* next_button() const { return next_; }
  QPushButton* back_button() const { return back_; }
  QPushButton* properties_button(int category) const { return tabs_[static_cast<size_t>(category)].properties; }
  QPushButton* add_button() const { return tabs_.back().add; }
  QPushButton* remove_button() const { return tabs_.back().remove; }
  QCheckBox* auto_restart_box() const { return auto_restart_; }
  QCheckBox* scramble_box() const { return scramble_; }
  QLabel* checked_count_label() const { return checked_count_; }
  // The finish page's list of what will be erased: areas under their group.
  QTreeWidget* erase_list() const { return erase_list_; }
  // The look behind that list, as the finish page last made it.
  const GuardPreview& last_preview() const { return last_preview_; }
  // The job options the look counts with (EXCLUDE masks, file age).
  void set_preview_options(const JobOptions& options) { preview_options_ = options; }
  // silent's stages the look counts with; without them the page says it
  // cannot look.
  void set_preview_stages(PreviewStages stages) { preview_stages_ = std::move(stages); }

  // Opens the options of the selected area of a tab, then saves all.
  void properties(int category);
  void add_custom_area();
  void remove_custom_area();

 private:
  struct Tab {
    QWidget* page = nullptr;
    QListWidget* list = nullptr;
    QPushButton* properties = nullptr;
    QPushButton* add = nullptr;
    QPushButton* remove = nullptr;
    std::vector<AreaItem> items;
  };

  QWidget* make_mode_page();
  QWidget* make_start_page();
  QWidget* make_areas_page();
  QWidget* make_finish_page();
  void fill(int category);
  void item_changed(int category, QListWidgetItem* row);
  void open_options(const AreaItem& item);
  void switch_tab(int category, bool on);
  void show_page(int page);
  void fill_erase_list();
  void uncheck_unchosen(bool everything);
  void save_all();
  int selected_row(int category) const;

  Package& package_;
  GuardWindowSettings settings_;
  dialogs::DialogEnv env_;
  QStackedWidget* pages_ = nullptr;
  QRadioButton* basic_ = nullptr;
  QRadioButton* advanced_ = nullptr;
  std::array<QCheckBox*, 6> switches_{};
  QTabWidget* tab_widget_ = nullptr;
  std::array<Tab, 6> tabs_;
  QLabel* checked_count_ = nullptr;
  QTreeWidget* erase_list_ = nullptr;
  bool via_basic_ = false;  // the finish page was reached with Basic
  QCheckBox* auto_restart_ = nullptr;
  QCheckBox* scramble_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::vector<std::string> save_failures_;
  bool filling_ = false;
  JobOptions preview_options_;
  PreviewStages preview_stages_;
  GuardPreview last_preview_;
};

}  // namespace vp::guard
