// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/main_run.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>

#include "app/exit_codes.h"
#include "app/guard_window.h"
#include "app/purgo_texts.h"
#include "app/rights.h"
#include "app/ui/guard_front.h"
#include "app/ui/main_dialogs.h"
#include "app/ui/main_window.h"
#include "guard/catalog_start.h"
#include "platform/accounts.h"
#include "platform/append_file.h"
#include "platform/display.h"
#include "platform/folders.h"
#include "platform/fs_handle.h"
#include "platform/password_hash.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/small_file.h"
#include "ui/look.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"
#include "wipe/method_list.h"

namespace vp::purgo {

namespace {

constexpr std::size_t kMaxListFile = 16u << 20;

void say(const std::string& line) { std::fprintf(stderr, "purgo: %s\n", line.c_str()); }

SettingsSection& group_section(Settings& s, SettingGroup g) {
  return g == SettingGroup::configurations ? s.configurations : s.erase_options;
}

// The switches beside the paths hold for this run only.
void apply_changes(const CommandLine& cl, Settings& settings, const MethodList& methods) {
  settings.erase_options.set_write_through(false);
  settings.configurations.set_write_through(false);
  for (const SettingChange& c : cl.changes) {
    SettingsSection& s = group_section(settings, c.group);
    if (c.kind == SettingChange::Kind::set) s.set_string(c.name, c.value);
    else if (c.kind == SettingChange::Kind::erase_defaults) s.apply_defaults();
    else if (c.number >= 1 && c.number <= methods.count())
      s.set_string("CurrentMethod", paths::last_component(methods.at(static_cast<std::size_t>(c.number)).filename));
  }
}

void restore_changes(Settings& settings) {
  for (SettingsSection* s : {&settings.erase_options, &settings.configurations}) {
    s->set_write_through(true);
    s->load();
  }
}

// The items of the command line: paths and masks as given, and the lines
// of list files (a missing list file is said and skipped).
std::vector<AddItem> command_line_items(const CommandLine& cl, std::vector<std::string>& delete_after) {
  std::vector<AddItem> items;
  for (const ListSource& src : cl.sources) {
    if (!src.list_file) {
      items.push_back({src.text, false, {}});
      continue;
    }
    std::string body;
    if (const int err = read_small_file(src.text, kMaxListFile, body); err != 0) {
      say(fill(text("CL_LIST_MISSING"), {src.text, fs::error_message(err)}));
      continue;
    }
    std::size_t start = 0;
    while (start < body.size()) {
      std::size_t end = body.find('\n', start);
      if (end == std::string::npos) end = body.size();
      std::string line = body.substr(start, end - start);
      start = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find_first_not_of(" \t") == std::string::npos) continue;
      items.push_back({line, false, {}});
    }
    if (src.delete_after) delete_after.push_back(src.text);
  }
  return items;
}

GuardWindowPlaces guard_places(const SystemFolders& folders) {
  GuardWindowPlaces p;
  p.program_folder = folders.program;
  p.folders = guard::guard_folders(folders);
  const FolderInputs inputs = read_folder_inputs();
  p.apps = guard::system_app_sources(inputs.env, inputs.home);
  const std::optional<std::string> account = current_account_name();
  p.administrator = account && is_administrator(*account);
  return p;
}

}  // namespace

QtMainFront::QtMainFront() = default;
QtMainFront::~QtMainFront() = default;

bool QtMainFront::open(std::string& why) {
  if (!open_purgo_application(app_, why)) return false;
  if (app_) {
    QApplication::setApplicationName(QStringLiteral("purgo"));
    QApplication::setDesktopFileName(QStringLiteral("velmar-purgo"));
  }
  return true;
}

namespace {

// What the main window reaches beyond itself: the Privacy Guard window and
// the Trash.
MainContext main_context(MainStart& s) {
  MainContext ctx{s.registry, s.settings, s.folders, s.methods, {}, {}};
  ctx.privacy_guard = [&s] {
    QtGuardFront front;
    run_guard_window(s.registry, s.settings, guard_places(s.folders), front);
  };
  // The Trash is emptied as the file manager's entry does it, by purgo
  // itself in a process of its own: its question, its job, silent's
  // windows; this window waits without freezing.
  ctx.erase_trash = [] {
    ChildProcess child;
    std::string error;
    if (!child.start(self_executable_path(), {"purgo", "/X", "/GR="}, &error)) {
      ui::message_box(nullptr, ui::from_bytes(fill(text("TRASH_NOT_STARTED"), {error})), ui::MsgKind::error, ui::kMsgOk);
      return;
    }
    QEventLoop loop;
    while (!child.wait_for(std::chrono::milliseconds(0))) {
      QTimer::singleShot(100, &loop, &QEventLoop::quit);
      loop.exec();
    }
  };
  return ctx;
}

}  // namespace

int QtMainFront::run_erase_for_good(MainStart& s) {
  MainContext ctx = main_context(s);
  MainWindow window(ctx);
  const int code = window.erase_deleted_data();
  window.say_store_problem();
  return code;
}

int QtMainFront::run(MainStart& s) {
  MainContext ctx = main_context(s);
  MainWindow window(ctx);

  // The entry password: Cancel ends the start, before the command line.
  const std::string stored = s.settings.configurations.get("Reserved20");
  if (!stored.empty()) {
    if (!is_password_hash(stored)) {
      say(text("PASSWORD_OLD_FORM"));
      ui::message_box(nullptr, ui::from_bytes(text("PASSWORD_OLD_FORM")), ui::MsgKind::error, ui::kMsgOk);
      return kExitPassword;
    }
    PasswordDialog password(stored);
    if (password.exec() != QDialog::Accepted) return kExitPassword;
  }

  const CommandLine& cl = s.command_line;
  // The options dialog alone: purgo ends when it closes.
  if (cl.options_window) return window.open_options();
  if (cl.shell_mode && !cl.sources.empty()) {
    Rights rights(s.registry);
    if (const std::string refusal = current_account_refusal(rights, kRightShellIntegration); !refusal.empty()) {
      say(refusal);
      ui::message_box(nullptr, ui::from_bytes(refusal), ui::MsgKind::information, ui::kMsgOk);
      return kExitRefusedRight;
    }
  }
  if (!cl.sources.empty()) {
    apply_changes(cl, s.settings, s.methods);
    // From a file manager with auto-close: the confirmation alone shows,
    // and purgo ends after the job.
    const bool window_after = !(cl.shell_mode && s.settings.configurations.is_on("AutoCloseFromShell"));
    if (window_after) window.show();
    std::vector<std::string> delete_after;
    window.add_items(command_line_items(cl, delete_after));
    window.wait_for_fill();
    for (const std::string& f : delete_after) remove_regular_file(f);
    const int code = window.erase_all(cl.shell_mode);
    restore_changes(s.settings);
    // Closed meanwhile (or never shown): the start ends with the job.
    if (!window_after || !window.isVisible()) return code;
  }
  window.say_store_problem();

  if (s.settings.configurations.is_on("ShowTipOfDay")) window.show_welcome();
  window.show();
  const std::string auto_open = s.settings.configurations.get("AutoOpenAddBox");
  if (auto_open == "1") window.open_add_files();
  else if (auto_open == "2") window.open_search();
  else if (auto_open == "3") window.open_add_folders();
  if (!window.isVisible()) return kExitOk;
  QApplication::exec();
  return kExitOk;
}

}  // namespace vp::purgo
