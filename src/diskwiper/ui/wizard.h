// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// blankora's window: a wizard from the drive list through the method, the
// options and the confirmation to the wipe and its end. The wipe is the
// console's run (the same checks, the same loop, the same report and
// certificate); it runs on a thread of its own and asks its questions
// through this window.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "diskwiper/disk_manager.h"
#include "diskwiper/drive_erase_run.h"
#include "diskwiper/options.h"
#include "diskwiper/wipe_record.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSocketNotifier;
class QStackedWidget;
class QTimer;
class QTreeView;

namespace vp {
class MethodList;
}

namespace vp::disk {

class DiskListModel;
class TFSReport;

// After each disk: Continue, View Disk (the disk viewer on it, then the
// question again) or Abort.
class TAskDlg : public QDialog {
  Q_OBJECT
 public:
  enum Choice { kContinue, kViewDisk, kAbort };
  // `more` : another disk follows (Abort is then the button Enter presses).
  TAskDlg(bool view_offered, bool more, QWidget* parent = nullptr);
  Choice choice() const { return choice_; }
  QPushButton* button(Choice c) const { return buttons_[c]; }
  void reject() override;

 private:
  Choice choice_ = kAbort;
  QPushButton* buttons_[3] = {};
};

struct WizardSetup {
  bool include_loops = false;  // loop devices are offered too (--loop)
  std::string sysfs = "/sys";
  // Devices to tick at start (command line); the wizard then opens on the
  // Confirmation page when at least one was ticked.
  std::vector<std::string> devices;
  std::optional<int> method_index;
  // Message boxes of the run (errors, the end) are shown; tests record them.
  bool boxes = true;
  // The drive list follows the devices the system announces (plugged in,
  // pulled out, attached, detached) while the drive page is shown.
  bool follow_devices = true;
  // What the start could not do for this account, shown where it matters:
  // the methods come from the system folder (Algorithm page), the options
  // cannot be kept (Options page).
  std::string methods_note;
  std::string options_note;
  // How optical drives are reached, when not through the system (tests).
  OpticalOpener optical_opener;
};

class TFrmMain : public QDialog {
  Q_OBJECT
 public:
  enum Page { kWelcome, kDataSelection, kAlgorithmSelection, kOptions, kConfirmation, kWipe, kFinished };

  TFrmMain(MethodList& methods, const TFSOptions& options, WizardSetup setup = {}, QWidget* parent = nullptr);
  ~TFrmMain() override;

  // The options as the controls left them, with the window's position
  // once it was closed.
  const TFSOptions& options() const { return options_; }
  // What is stored at exit: with a command line the options stored before
  // (that line set this run's alone), else the controls'; the window's
  // position either way.
  TFSOptions options_to_keep(const TFSOptions& stored, bool command_line) const;

  int page() const;
  void next();
  void back();
  void finish();
  // The drive list read anew. `keep_ticks`: the ticks stay on the devices
  // that are still there as they were (same device, same name); the ticks
  // of devices gone or changed are dropped.
  void refresh_list(bool keep_ticks = true);
  void view_disk();
  // The help of the page shown.
  void help();
  QString help_text() const;
  void reject() override;

  // ---- what the tests and the gallery drive ----
  DiskListModel* model() const { return model_; }
  QTreeView* disk_list() const { return list_; }
  QPushButton* back_button() const { return back_; }
  QPushButton* next_button() const { return next_; }
  QPushButton* finish_button() const { return finish_; }
  QPushButton* cancel_button() const { return cancel_; }
  QPushButton* help_button() const { return help_; }
  QPushButton* view_button() const { return view_; }
  QPushButton* pause_button() const { return pause_; }
  QPushButton* abort_button() const { return abort_; }
  QPlainTextEdit* memo() const { return memo_; }
  QCheckBox* confirm_box() const { return confirm_; }
  QComboBox* algorithm_box() const { return algorithm_; }
  QLabel* description_label() const { return description_; }
  QLabel* finished_label() const { return finished_; }
  QLabel* details_label() const { return details_; }
  QLabel* method_label() const { return text_method_; }
  QGroupBox* details_bar() const { return details_bar_; }
  QRadioButton* restart_choice() const { return restart_; }
  QRadioButton* exit_choice() const { return exit_; }
  QProgressBar* partial_gauge() const { return partial_; }
  QProgressBar* global_gauge() const { return global_; }
  // The Confirmation page's lines as they stand in the memo.
  QStringList memo_lines() const;
  bool running() const { return running_; }
  // The drive's own erase chosen on the Algorithm Selection page, if one is.
  std::optional<DriveErase> chosen_drive_erase() const;
  // How the last run ended (none before any).
  RunStatus last_status() const { return status_; }
  const std::vector<std::string>& last_messages() const { return messages_; }
  const std::string& certificate_path() const { return certificate_; }
  // Every box the run showed, text as shown (tests).
  const QStringList& shown_boxes() const { return shown_; }
  // How often the drive list was read (tests: device announcements).
  int list_refreshes() const { return refreshes_; }
  // Device announcements are listened to.
  bool following_devices() const { return device_notifier_ != nullptr; }
  // Pauses or resumes the running wipe; asks to abort it (the question
  // first, unless `confirmed`).
  void toggle_pause();
  void abort_run(bool confirmed = false);
  // An exception as the person is shown it: the category text of its
  // class, the generic text for anything else (what it said goes to the
  // exception log, never to the window).
  void show_error(const std::exception& e);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void done(int r) override;

 private:
  class Sink;
  QWidget* make_welcome();
  QWidget* make_selection();
  QWidget* make_algorithm();
  QWidget* make_options();
  QWidget* make_confirmation();
  QWidget* make_wipe();
  QWidget* make_finished();
  void show_page(int page);
  void update_buttons();
  void selection_changed();
  void options_to_controls();
  void report_controls();
  void browse_log();
  void fill_memo();
  // `with_erase`: the checks of the chosen drive's own erase too (only on
  // the Confirmation page, so that the list never holds a person back from
  // choosing another method).
  bool chosen_allowed(bool with_erase = false);
  const fs::DriveEraseCaps& caps_of(const TBlockDisk& d);
  void offer_drive_erases();
  void describe_algorithm();
  void enable_run_controls();
  void start_run();
  void run_ended();
  void tick();
  int ask_question(const QString& text, const QString& caption, int buttons, int kind);
  bool ask_go_on(TBlockDisk& d, bool last);
  void show_box(const QString& text, int kind);
  void devices_announced();
  void refresh_for_devices();
  void place_window();

  MethodList& methods_;
  TFSOptions options_;
  WizardSetup setup_;
  std::unique_ptr<Sink> sink_;
  DiskListModel* model_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QTreeView* list_ = nullptr;
  QGroupBox* details_bar_ = nullptr;
  QLabel* details_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QPushButton* view_ = nullptr;
  QComboBox* algorithm_ = nullptr;
  QLabel* description_ = nullptr;
  QCheckBox* allow_abort_ = nullptr;
  QCheckBox* no_intervention_ = nullptr;
  QCheckBox* isaac_ = nullptr;
  QCheckBox* no_buffering_ = nullptr;
  QComboBox* buffer_ = nullptr;
  QCheckBox* quick_ = nullptr;
  QCheckBox* format_ = nullptr;
  QCheckBox* ask_ = nullptr;
  QCheckBox* report_ = nullptr;
  QCheckBox* dod_ = nullptr;
  QCheckBox* append_ = nullptr;
  QLineEdit* log_file_ = nullptr;
  QPushButton* browse_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  QLabel* notes_ = nullptr;
  QCheckBox* confirm_ = nullptr;
  QProgressBar* partial_ = nullptr;
  QProgressBar* global_ = nullptr;
  QLabel* text_partial_ = nullptr;
  QLabel* text_global_ = nullptr;
  QLabel* text_method_ = nullptr;
  QPushButton* pause_ = nullptr;
  QPushButton* abort_ = nullptr;
  QTimer* timer_ = nullptr;
  QLabel* finished_ = nullptr;
  QLabel* finished_files_ = nullptr;
  QRadioButton* restart_ = nullptr;
  QRadioButton* exit_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* finish_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* help_ = nullptr;
  QLabel* methods_note_ = nullptr;
  QLabel* options_note_ = nullptr;
  QString next_text_;
  int name_width_ = -1;
  QString nav_taken_;

  // Device announcements: gathered for a moment (one stick brings a burst),
  // then the list is read anew where that is safe, else marked stale.
  std::unique_ptr<fs::DeviceEvents> device_events_;
  QSocketNotifier* device_notifier_ = nullptr;
  QTimer* device_timer_ = nullptr;
  bool list_stale_ = false;
  int refreshes_ = 0;

  // The run.
  std::thread worker_;
  std::atomic<bool> worker_done_{false};
  bool running_ = false;
  std::vector<TBlockDisk*> chosen_;
  // What each listed disk's drive reported of its own erase commands (an
  // IDENTIFY each time it is asked), asked once per listing; the check at
  // Next on the Confirmation page asks again and keeps its answer here.
  std::map<const TBlockDisk*, fs::DriveEraseCaps> caps_;
  bool own_erase_run_ = false;
  std::unique_ptr<TFSReport> report_file_;
  WipeRecord record_;
  RunStatus status_ = RunStatus::none;
  bool wiped_ = false;
  std::vector<std::string> messages_;
  std::string certificate_;
  std::atomic<int> disks_done_{0};
  QStringList shown_;
};

}  // namespace vp::disk
