// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// purgo's main window: the erase list in icon, list and details views over
// one model, the menus, the side and header buttons, the status bar, drops
// from file managers, and Erase, which writes the Main job and hands it to
// silent. The window never erases anything itself.
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/erase_list_model.h"
#include "app/launch.h"
#include "app/mail_stores.h"
#include "app/schedule.h"
#include "app/shell_integration.h"
#include "app/ui/list_filler.h"
#include "platform/local_volumes.h"

class QAbstractItemView;
class QAction;
class QActionGroup;
class QLabel;
class QListView;
class QMimeData;
class QPushButton;
class QStackedWidget;
class QTreeView;

namespace vp {
class MethodList;
class Registry;
struct SystemFolders;
}

namespace vp::purgo {

class Settings;

struct MainContext {
  Registry& registry;
  Settings& settings;
  const SystemFolders& folders;
  const MethodList& methods;
  // Opens the Privacy Guard window over this one (empty: not available).
  std::function<void()> privacy_guard;
  // Empties the Trash beyond recovery after its question (empty: not available).
  std::function<void()> erase_trash;
};

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  enum ViewStyle { kLargeIcons = 0, kSmallIcons = 1, kListView = 2, kDetails = 3 };

  explicit MainWindow(MainContext context, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Adds paths or masks through the worker; the rows come in while the
  // window goes on. `then` runs once the walk has ended.
  void add_items(std::vector<AddItem> items, std::function<void()> then = {});
  // Waits (running the event loop) until the walk of add_items has ended.
  void wait_for_fill();
  // A drop of text/uri-list (from a file manager): every local path is added.
  bool drop(const QMimeData* data);

  // Erase All: rights, the confirmation, the data-retention question, the
  // job, silent. Returns purgo's code for it (kExitOk when nothing was
  // asked or it was cancelled, silent's code, kExitNoSilent...).
  // `from_shell`: a file-manager run (its own auto-close setting).
  int erase_all(bool from_shell = false);

  // After a run that did not erase everything: the rows whose item is gone
  // leave, the others carry `note`, which the status bar repeats.
  void mark_stayed(const QString& note);
  // After a run: each row that stayed says the reason silent gave for it
  // (its "Not erased:" line), or what the run's exit code tells.
  void mark_stayed(const std::string& silent_output, int exit_code);

  void set_view_style(int style);
  int view_style() const { return view_style_; }
  // Stores the layout in the Desktop section (when SaveOnExit is on).
  void save_layout();
  // The store could not be written: said once, in a box.
  void say_store_problem();

  void open_add_files();
  void open_add_folders();
  void open_add_mask();
  // The exception list, when WarnDuplicates is on and it holds entries; it
  // is emptied when it closes.
  void show_exceptions();
  void show_welcome();
  // The options dialog on `page` (a page of OptionsDialog), after the
  // account's right to it; purgo's code for a refusal, else kExitOk.
  int open_options(int page = 0);
  // The security-level window, after the account's right to the options;
  // a method chosen there becomes the current one.
  void open_security_levels();
  // "Erase Deleted Data": the account's right, the Erase for Good window,
  // and after Start the Good job run by silent. purgo's code for it.
  int erase_deleted_data();
  // "Scheduler": after the account's right, the window of scheduled runs
  // (the units "purgo --schedule" writes). The refusal, or "".
  std::string show_schedules();
  // An add-on of the Tools menu (or the "Diskora" header button): a
  // message shown, or its program started by its path alone; what went
  // wrong (also shown), "" when it started.
  std::string run_tool(const AddOn& add_on);
  // "Deleted E-Mail...": the wizard, the mail job run by silent, then
  // Erase Deleted Data when the wizard asks for it. purgo's code for it.
  int erase_deleted_mail();
  // Where the wizard looks for Thunderbird's profiles.ini (tests give their
  // own); by default ~/.thunderbird, or the snap's copy of it.
  void set_mail_store_source(std::function<std::vector<MailStore>()> source) {
    mail_store_source_ = std::move(source);
  }
  // The file search; what it finds is added by the list's rules.
  void open_search();
  // Where the Erase for Good window gets its volumes (tests give their
  // own); by default the mounted local volumes.
  void set_volume_source(std::function<std::vector<fs::LocalVolume>()> source) { volume_source_ = std::move(source); }
  // systemctl --user as the window of scheduled runs calls it (tests).
  void set_systemctl(Systemctl systemctl) { systemctl_ = std::move(systemctl); }
  // Whether this account administers the machine (tests give their own).
  void set_administrator_check(std::function<bool()> check) { administrator_ = std::move(check); }

  EraseListModel* model() const { return model_; }
  EraseListProxy* proxy() const { return proxy_; }
  QTreeView* details_view() const { return details_; }
  QListView* icon_view() const { return icons_; }
  QAbstractItemView* current_view() const;
  QAction* action(const char* key) const;
  QPushButton* side_button(const char* key) const;
  QLabel* objects_label() const { return objects_; }
  QLabel* level_label() const { return level_; }
  QLabel* fill_label() const { return fill_label_; }
  QPushButton* stop_button() const { return stop_; }
  ListFiller* filler() const { return filler_; }
  // The rows in the order the list shows them (the job's order).
  std::vector<int> rows_in_view_order() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  const AddOn* add_on_named(const std::string& name) const;
  void build_menus();
  void build_body();
  void restore_layout();
  void update_commands();
  void update_status();
  void remove_selected();
  void refresh();
  void on_filled(bool stopped);
  QAction* make_action(const char* key, const QKeySequence& keys = {});
  QPushButton* make_side(const char* key, const char* icon);
  void disable_with_hint(QAction* action, QPushButton* button, const char* key);
  void message(const std::string& text, int kind);
  // Looks for silent before anything is written: a job nobody runs would
  // name what was to be erased. False (after saying so) when it is missing.
  bool silent_present();
  // Writes a job script of `kind` into the data folder; "" (after saying
  // why) when it cannot be written.
  std::string write_job(std::string_view kind, const std::function<std::string(const std::string&)>& text_for);
  // Runs a written job with this window hidden and the event loop going.
  LaunchReport run_job(const std::string& script, bool stealth, const std::string& keep_output);
  std::string level_name() const;

  MainContext ctx_;
  EraseListModel* model_ = nullptr;
  EraseListProxy* proxy_ = nullptr;
  ListFiller* filler_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QListView* icons_ = nullptr;
  QTreeView* details_ = nullptr;
  QLabel* objects_ = nullptr;
  QLabel* level_ = nullptr;
  QLabel* fill_label_ = nullptr;
  QPushButton* stop_ = nullptr;
  QActionGroup* view_group_ = nullptr;
  QActionGroup* sort_group_ = nullptr;
  std::vector<std::pair<std::string, QAction*>> actions_;
  std::vector<std::pair<std::string, QPushButton*>> sides_;
  std::vector<std::function<void()>> after_fill_;
  std::function<std::vector<fs::LocalVolume>()> volume_source_;
  Systemctl systemctl_;
  std::vector<AddOn> add_ons_;
  std::function<bool()> administrator_;
  std::function<std::vector<MailStore>()> mail_store_source_;
  int view_style_ = kDetails;
  bool store_problem_said_ = false;
  bool filling_ = false;
};

}  // namespace vp::purgo
