// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/purgo_run.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>

#include "app/command_line.h"
#include "app/erase_list.h"
#include "app/good_job.h"
#include "app/guard_choice.h"
#include "app/guard_window.h"
#include "app/job_options.h"
#include "app/job_script.h"
#include "app/launch.h"
#include "app/main_front.h"
#include "app/permissions_switch.h"
#include "app/purgo_texts.h"
#include "app/rights.h"
#include "app/run_result.h"
#include "app/schedule.h"
#include "app/settings.h"
#include "app/shell_integration.h"
#include "common/language_load.h"
#include "common/product_version.h"
#include "guard/catalog_start.h"
#include "guard/guard_run.h"
#include "common/string_table.h"
#include "common/texts.h"
#include "lang/normalize.h"
#include "platform/accounts.h"
#include "platform/append_file.h"
#include "platform/folders.h"
#include "platform/fs_handle.h"
#include "platform/named_mutex.h"
#include "platform/output_file.h"
#include "platform/password_hash.h"
#include "platform/paths.h"
#include "platform/process_id.h"
#include "platform/small_file.h"
#include "platform/terminal.h"
#include "wipe/leftovers.h"
#include "wipe/method_folder.h"
#include "wipe/method_list.h"

namespace vp::purgo {

namespace {

constexpr std::string_view kGuiMutex = "Zentrix Graphical User Interface Module";
constexpr std::size_t kMaxListFile = 16u << 20;

// Every line said, for the result a --json run writes; null otherwise.
std::vector<std::string>* g_said = nullptr;

void say(const std::string& line) {
  std::cerr << "purgo: " << line << '\n';
  if (g_said) g_said->push_back(line);
}

SettingsSection& group_section(Settings& s, SettingGroup g) {
  return g == SettingGroup::configurations ? s.configurations : s.erase_options;
}

// Every list file is read (once: what is checked is what is erased) and
// every path checked before anything is written: a refused argument or line
// leaves the whole run undone.
bool build_erase_list(const CommandLine& cl, EraseList& list, std::vector<std::string>& delete_after) {
  auto refuse = [](const std::string& key, const std::string& what) {
    say(fill(text(key), {what}));
    return false;
  };
  auto refusal_of = [](const std::string& item) {
    const bool mask = item.find_first_of("*?") != std::string::npos;
    const std::string path = mask && item.starts_with('-') ? item.substr(1) : item;
    std::string key = path_refusal(path);
    // A mask over the root folder names every matching file of the system.
    if (key.empty() && mask && paths::parent(path).find_first_not_of('/') == std::string::npos)
      key = "CL_DANGEROUS_PATH";
    return key;
  };
  std::vector<std::string> items;
  for (const ListSource& src : cl.sources) {
    if (!src.list_file) {
      if (std::string key = refusal_of(src.text); !key.empty()) return refuse(key, src.text);
      items.push_back(src.text);
      continue;
    }
    if (std::string key = path_refusal(src.text); !key.empty()) return refuse(key, src.text);
    std::string body;
    int err = read_small_file(src.text, kMaxListFile, body);
    if (err != 0) {
      say(fill(text("CL_LIST_MISSING"), {src.text, fs::error_message(err)}));
      return false;
    }
    std::size_t start = 0;
    int number = 0;
    while (start < body.size()) {
      std::size_t end = body.find('\n', start);
      if (end == std::string::npos) end = body.size();
      std::string line = body.substr(start, end - start);
      start = end + 1;
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find_first_not_of(" \t") == std::string::npos) continue;
      if (std::string key = refusal_of(line); !key.empty()) {
        say(fill(text("CL_LIST_LINE"), {std::to_string(number), src.text, fill(text(key), {line})}));
        return false;
      }
      items.push_back(line);
    }
    if (src.delete_after) delete_after.push_back(src.text);
  }
  for (const std::string& item : items) list.add_by_mask(item);
  bool missing = false;
  for (const RefusedPath& r : list.exceptions()) {
    say(fill(text(refusal_key(r.reason)), {r.path}));
    if (r.reason != AddRefusal::already_in_list) missing = true;
  }
  return !missing;
}

// Asks a question that erases: in a window where one can be shown, else
// on the terminal; No is the answer Enter gives, and a run that nobody can
// answer erases nothing.
enum class Answer { yes, no, nobody };
using AskErase = std::function<Answer(const std::string& text)>;
using Inform = std::function<void(const std::string& text)>;

Answer ask_on_terminal(const std::string& question) {
  if (!is_terminal(StdStream::in) || !is_terminal(StdStream::err)) return Answer::nobody;
  std::cerr << question << "\n" << text("ASK_YES_NO") << std::flush;
  const std::optional<std::string> line = read_stdin_line();
  if (!line) return Answer::nobody;
  std::string a;
  for (char c : *line)
    if (c != ' ' && c != '\t') a += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return a == "y" || a == "yes" ? Answer::yes : Answer::no;
}

class Run {
 public:
  Run(Registry& registry, Settings& settings, const SystemFolders& folders, const MethodList& methods, AskErase ask,
      Inform inform)
      : registry_(registry), settings_(settings), folders_(folders), methods_(methods), rights_(registry),
        ask_(std::move(ask)), inform_(std::move(inform)) {}

  int command_line(const CommandLine& cl);
  // Each job's exit code and silent's result go to `jobs` (--json).
  void record_jobs_into(std::vector<JobResult>* jobs) { jobs_ = jobs; }
  // Opens the Erase Deleted Data window for the file manager's entries and
  // answers its exit code; nothing when no window can be shown.
  void set_good_window(std::function<std::optional<int>()> open) { good_window_ = std::move(open); }

 private:
  bool allowed(uint32_t right) {
    const std::string refusal = current_account_refusal(rights_, right);
    if (!refusal.empty()) say(refusal);
    return refusal.empty();
  }

  int launch(const std::string& script) {
    const bool stealth = settings_.erase_options.is_on("StealthMode");
    const LaunchReport r = launch_job(folders_.program, script, stealth, {}, result_file());
    detached_ = stealth && r.exit_code == kExitOk;
    say(r.message);
    return r.exit_code;
  }

  // Where silent writes the result of the job that starts now (a file in
  // purgo's own folder, read back and removed after the job); "" when no
  // result is recorded.
  const std::string& result_file() {
    if (jobs_ && silent_result_.empty())
      silent_result_ = paths::join(folders_.data_folder(), "result-" + std::to_string(current_process_id()) + "-" +
                                                                std::to_string(jobs_->size()) + ".json");
    return silent_result_;
  }

  void record_job(JobKind kind, int code) {
    if (!jobs_) return;
    JobResult j{kind, code, detached_, {}};
    if (!silent_result_.empty()) {
      read_small_file(silent_result_, 64u << 20, j.silent_json);
      remove_regular_file(silent_result_);
    }
    jobs_->push_back(std::move(j));
    silent_result_.clear();
    detached_ = false;
  }

  JobOptions options(const CommandLine& cl, bool retention_and_exclude, bool privacy_guard = false) {
    const OptionChoices choices{false, retention_and_exclude};
    JobOptions op = privacy_guard ? privacy_job_options(settings_, choices) : job_options_from_settings(settings_, choices);
    if (cl.shell_mode && settings_.configurations.is_on("AutoCloseFromShell")) op.auto_close = true;
    return op;
  }

  // Writes the script; "" (after saying why) when it cannot.
  std::string write(std::string_view kind, const std::function<std::string(const std::string&)>& text_for) {
    try {
      return write_new_script(folders_.data_folder(), kind, text_for, draw_script_number);
    } catch (const ScriptTextError& e) {
      say(fill(text(e.kind() == ScriptTextError::kLineBreak ? "CL_LINE_BREAK" : "CL_BACKSLASHES"), {e.text()}));
    } catch (const std::exception& e) {
      say(fill(text("SCRIPT_NOT_WRITTEN"), {folders_.data_folder(), e.what()}));
    }
    return {};
  }

  // Emptying the bin beyond recovery is asked first, unless the run is
  // quiet (/K) or hidden (/B); anything but Yes erases nothing.
  bool recycle_confirmed(const CommandLine& cl, bool always_ask, int& code) {
    if (cl.quiet || cl.keep_hidden) return true;
    if (!always_ask && !settings_.erase_options.is_on("RecycleDestruct")) return true;
    const Answer a = ask_ ? ask_(fill(message_text("msg_RecycleWarning"), {kProductTitle, kProductTitle})) : Answer::nobody;
    if (a == Answer::yes) return true;
    say(text(a == Answer::no ? "RECYCLE_DECLINED" : "RECYCLE_NOONETOASK"));
    code = kExitNotConfirmed;
    return false;
  }

  int recycle_job(const CommandLine& cl) {
    RecycleLines bins = trash_lines(settings_);
    if (trash_empty(bins)) {
      if (!cl.keep_hidden) {
        say(text("RECYCLE_EMPTY"));
        if (inform_) inform_(text("RECYCLE_EMPTY"));
      }
      return kExitOk;
    }
    if (int code = kExitOk; !recycle_confirmed(cl, false, code)) return code;
    // The Recycle Bin job never scrambles names: it erases what is there.
    const std::string scramble = settings_.erase_options.get("ScrambleFileProperties");
    settings_.erase_options.set_string("ScrambleFileProperties", "0");
    JobOptions op = options(cl, false);
    settings_.erase_options.set_string("ScrambleFileProperties", scramble);
    const std::string method = settings_.erase_options.get("CurrentMethod");
    std::string script =
        write("Rcyl", [&](const std::string& path) { return rcyl_script(path, method, bins, op); });
    return script.empty() ? kExitStore : launch(script);
  }

  int good_job(const CommandLine& cl);
  int list_job(const CommandLine& cl, EraseList& list);
  int privacy_guard_job(const CommandLine& cl);
  int privacy_guard_preview(const guard::GuardRunSettings& g);

  Registry& registry_;
  Settings& settings_;
  const SystemFolders& folders_;
  const MethodList& methods_;
  Rights rights_;
  AskErase ask_;
  Inform inform_;
  std::function<std::optional<int>()> good_window_;
  std::vector<JobResult>* jobs_ = nullptr;
  std::string silent_result_;
  bool detached_ = false;
};

int Run::good_job(const CommandLine& cl) {
  SettingsSection& g = settings_.erase_for_good;
  g.set_string("EraseForGoodDeletedInfo", "1");
  if (cl.drives_given && !cl.drives.empty()) {
    g.set_string("EraseForGoodDrives", good_drives_text(cl.drives));
  }
  if (cl.good_recycle) g.set_string("EraseForGoodDestroyRecycle", "1");
  if (cl.good_free_space) g.set_string("EraseForGoodWipefreespace", "1");
  if (cl.good_properties) g.set_string("EraseForGoodscrambleproperties", "1");
  if (cl.good_slack) g.set_string("EraseForGoodwipeslack", "1");
  const bool any_part = cl.good_free_space || cl.good_properties || cl.good_slack;
  // From the Trash entry the bin alone is erased at once, under the context
  // menu's right (checked before any job); every other form is the Erase
  // Deleted Data window's work and needs that window's right.
  if (cl.shell_mode && cl.good_recycle && !any_part) return recycle_job(cl);
  if (!allowed(kRightEraseDeletedData)) return kExitRefusedRight;
  // The file manager's entries open the window with these choices ticked;
  // what it starts is the window's own job.
  if (cl.shell_mode) {
    if (good_window_) {
      if (const std::optional<int> code = good_window_()) {
        keep_good_window_choices(g);
        return *code;
      }
    }
    return kExitNotAvailable;
  }
  if (!any_part) {
    g.set_string("EraseForGoodDestroyRecycle", "1");
    g.set_string("EraseForGoodWipefreespace", "1");
    g.set_string("EraseForGoodwipeslack", "1");
  }
  GoodChoices c = good_choices(g);
  c.deleted_info = true;
  if (c.slack || c.free_space || c.properties) {
    for (const std::string& v : stored_good_drives(g.get("EraseForGoodDrives"))) {
      if (std::string key = path_refusal(v); !key.empty() && key != "CL_DANGEROUS_PATH") {
        say(fill(text(key), {v}));
        return kExitBadInput;
      }
      fs::Fd dir;
      if (fs::open_folder(v, dir) != 0) {
        say(fill(text("CL_NOT_A_FOLDER"), {v}));
        return kExitBadInput;
      }
      c.volumes.push_back(v);
    }
    if (c.volumes.empty()) {
      say(text("CL_NO_DRIVES"));
      return kExitBadInput;
    }
  }
  c.recycle_lines = trash_lines(settings_);
  c.recycle = g.is_on("EraseForGoodDestroyRecycle") && !trash_empty(c.recycle_lines);
  if (g.is_on("EraseForGoodDestroyRecycle") && !c.recycle && !cl.keep_hidden) say(text("RECYCLE_EMPTY"));
  if (int code = kExitOk; c.recycle && !recycle_confirmed(cl, true, code)) return code;
  JobOptions op = options(cl, false);
  const std::string method = settings_.erase_options.get("CurrentMethod");
  std::string script = write("Good", [&](const std::string& path) { return good_script(path, method, c, op); });
  return script.empty() ? kExitStore : launch(script);
}

int Run::privacy_guard_job(const CommandLine& cl) {
  if (!allowed(kRightPrivacyGuard)) return kExitRefusedRight;
  guard::GuardRunSettings g;
  g.folders = guard::guard_folders(folders_);
  g.options = options(cl, true, true);
  g.silent = paths::join(folders_.program, "silent");
  g.stealth = settings_.erase_options.is_on("StealthMode");
  g.only_given = cl.guard_areas_given;
  g.only_areas = cl.guard_areas;
  g.preview_stages = silent_preview_stages();
  if (!cl.guard_preview && !cl.guard_list) g.result_file = result_file();
  if (cl.guard_list || !cl.guard_check.empty() || !cl.guard_uncheck.empty()) {
    const FolderInputs inputs = read_folder_inputs();
    g.app_sources = guard::system_app_sources(inputs.env, inputs.home);
    std::vector<std::string> out, err;
    const int code = cl.guard_list ? guard_list(g, out, err) : guard_marks(g, cl.guard_check, cl.guard_uncheck, out, err);
    for (const std::string& line : err) say(line);
    for (const std::string& line : out) std::cout << line << '\n';
    std::cout << std::flush;
    // Storing check marks runs nothing unless a run or a preview was asked for too.
    if (code != kExitOk || cl.guard_list || (!cl.guard_preview && !cl.guard_areas_given)) return code;
  }
  if (cl.guard_preview) return privacy_guard_preview(g);
  const guard::GuardRun r = guard::run_privacy_guard(g);
  for (const std::string& line : guard::report_lines(r)) say(line);
  if (r.bad_input) return kExitBadInput;
  if (r.exit_code < 0) {
    // Nothing checked is nothing done, not success; a job that was written
    // but never ran names what was to be erased, so it goes again.
    if (!r.job_path.empty()) {
      remove_regular_file(r.job_path);
      return kExitNoSilent;
    }
    return r.error.empty() ? kExitBadInput : kExitStore;
  }
  if (r.exit_code == 0) {
    say(text("SILENT_DONE"));
    return kExitOk;
  }
  say(silent_failed_text(r.exit_code, r.job_path));
  return r.exit_code;
}

int Run::privacy_guard_preview(const guard::GuardRunSettings& g) {
  const guard::GuardPreviewRun r = guard::preview_privacy_guard(g);
  for (const guard::LoadProblem& p : r.problems) say(guard::describe(p));
  if (!r.error.empty()) {
    say(r.error);
    return r.bad_input ? kExitBadInput : kExitStore;
  }
  for (const std::string& line : preview_lines(r.preview, true)) std::cout << line << '\n';
  std::cout << std::flush;
  return kExitOk;
}

int Run::list_job(const CommandLine& cl, EraseList& list) {
  if (!allowed(kRightFileErasing)) return kExitRefusedRight;
  if (list.entries().empty()) {
    say(text("CL_NOTHING_TO_DO"));
    return kExitBadInput;
  }
  JobOptions op = options(cl, true);
  const std::string method = settings_.erase_options.get("CurrentMethod");
  const auto entries = list.script_entries();
  std::string script = write("Main", [&](const std::string& path) { return main_script(path, method, entries, op); });
  if (script.empty()) return kExitStore;
  list.clear();
  return launch(script);
}

int Run::command_line(const CommandLine& cl) {
  // Refusals first: nothing is written or started for a run that cannot be
  // done as asked.
  EraseList list;
  std::vector<std::string> delete_after;
  // A method number no method has would leave the erase to whatever method
  // was set before, which the person did not choose.
  for (const SettingChange& c : cl.changes)
    if (c.kind == SettingChange::Kind::method_number && (c.number < 1 || c.number > methods_.count())) {
      say(fill(text("CL_BAD_METHOD_NUMBER"), {c.value}));
      return kExitBadInput;
    }
  if (cl.queued(JobKind::erase_list) && !build_erase_list(cl, list, delete_after)) {
    say(text("CL_NOTHING_REFUSED"));
    return kExitBadInput;
  }
  for (const std::string& d : cl.drives) {
    if (std::string key = path_refusal(d); !key.empty() && key != "CL_DANGEROUS_PATH") {
      say(fill(text(key), {d}));
      return kExitBadInput;
    }
  }
  if (cl.shell_mode && !allowed(kRightShellIntegration)) return kExitRefusedRight;

  settings_.erase_options.set_write_through(false);
  settings_.configurations.set_write_through(false);
  settings_.erase_for_good.set_write_through(false);
  for (const SettingChange& c : cl.changes) {
    SettingsSection& s = group_section(settings_, c.group);
    if (c.kind == SettingChange::Kind::set) {
      s.set_string(c.name, c.value);
    } else if (c.kind == SettingChange::Kind::erase_defaults) {
      s.apply_defaults();
    } else {
      s.set_string("CurrentMethod", paths::last_component(methods_.at(static_cast<std::size_t>(c.number)).filename));
    }
  }
  for (const std::string& f : delete_after) remove_regular_file(f);

  int result = kExitOk;
  if (cl.kill_stealth) {
    KillStealthResult k = kill_stealth(registry_, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1000)); });
    if (k.still_running) {
      say(text("STEALTH_STILL_RUNNING"));
      result = kExitStealthAlive;
    } else {
      say(text(k.was_running || k.had_records ? "STEALTH_KILLED" : "STEALTH_NOT_RUNNING"));
    }
  }
  for (JobKind job : cl.queue) {
    int r = job == JobKind::erase_for_good  ? good_job(cl)
            : job == JobKind::privacy_guard ? privacy_guard_job(cl)
                                            : list_job(cl, list);
    record_job(job, r);
    if (result == kExitOk) result = r;
  }

  for (SettingsSection* s : {&settings_.erase_options, &settings_.configurations, &settings_.erase_for_good}) {
    s->set_write_through(true);
    s->load();
  }
  return result;
}

// "" when the run may go on, else why not (already said on the terminal's
// line when there is one).
std::string password_refusal(Settings& settings) {
  const std::string stored = settings.configurations.get("Reserved20");
  if (stored.empty()) return {};
  if (!is_password_hash(stored)) return text("PASSWORD_OLD_FORM");
  if (!is_terminal(StdStream::in)) return text("PASSWORD_NO_TERMINAL");
  std::cerr << text("PASSWORD_PROMPT") << std::flush;
  auto typed = read_stdin_line();
  if (typed && verify_password(*typed, stored)) return {};
  return text("PASSWORD_WRONG");
}

GuardWindowPlaces guard_window_places(const SystemFolders& folders) {
  GuardWindowPlaces p;
  p.program_folder = folders.program;
  p.folders = guard::guard_folders(folders);
  const FolderInputs inputs = read_folder_inputs();
  p.apps = guard::system_app_sources(inputs.env, inputs.home);
  const std::optional<std::string> account = current_account_name();
  p.administrator = account && is_administrator(*account);
  return p;
}

int shell_integration(Settings& settings, const SystemFolders& folders) {
  std::vector<std::string> wrote, removed;
  std::string err = write_shell_entries(settings, folders, &wrote, &removed);
  if (!err.empty()) {
    say(err);
    return kExitStore;
  }
  for (const std::string& p : wrote) std::cout << "wrote " << p << '\n';
  for (const std::string& p : removed) std::cout << "removed " << p << '\n';
  return kExitOk;
}

}  // namespace

std::string write_shell_entries(Settings& settings, const SystemFolders& folders, std::vector<std::string>* wrote,
                                std::vector<std::string>* removed) {
  ShellPlaces places;
  places.data_home = folders.app_data();
  places.config_home = paths::parent(folders.folder("StartUp"));
  ShellWishes wishes;
  wishes.files_and_folders = settings.configurations.is_on("PurgoInContextFiles") ||
                             settings.configurations.is_on("PurgoInContextFolders");
  wishes.trash = settings.configurations.is_on("PurgoInContextRecycleBin");
  std::vector<bool> existed;
  std::string thunar;
  read_small_file(paths::join(places.config_home, "Thunar/uca.xml"), 1 << 20, thunar);
  const auto files = shell_files(places, paths::join(folders.program, "purgo"), wishes, thunar);
  for (const ShellFile& f : files) existed.push_back(item_exists(f.path));
  std::string err = install_shell_files(files);
  if (!err.empty()) return err;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i].content.empty()) {
      if (wrote) wrote->push_back(files[i].path);
    } else if (existed[i] && removed) {
      removed->push_back(files[i].path);
    }
  }
  return {};
}

namespace {

int run_parsed(const std::vector<std::string>& args, const CommandLine& cl, const PurgoWindows& windows,
               std::vector<JobResult>* jobs) {
  // Held to the end; a second purgo may run (the windows decide what that means).
  NamedMutex gui;
  const SystemFolders& folders = system_folders();
  // Root's switch of the permissions touches nothing of root's own: no
  // window, no settings, no data folder.
  if (cl.permissions) {
    if (args.size() != 1) {
      say(text("PERMISSIONS_ALONE"));
      return kExitBadInput;
    }
    return run_permissions_switch(*cl.permissions);
  }
  // A preview leaves not even the instance lock behind.
  const bool preview_only = cl.guard_preview && cl.guard_check.empty() && cl.guard_uncheck.empty();
  if (!preview_only) gui.create(kGuiMutex);
  if (cl.help) {
    std::cout << text("USAGE");
    return kExitOk;
  }
  if (cl.version) {
    std::cout << version_line("purgo") << "\n";
    return kExitOk;
  }
  // The window is opened before anything else is done: without a display
  // the run ends here, having changed nothing.
  std::unique_ptr<GuardWindowFront> window;
  if (cl.privacy_guard_window) {
    if (args.size() != 1) {
      say(text("GUARD_WINDOW_ALONE"));
      return kExitBadInput;
    }
    std::string why = "no window toolkit";
    if (windows.privacy_guard) window = windows.privacy_guard();
    if (!window || !window->open(why)) {
      say(fill(text("GUARD_NO_DISPLAY"), {why}));
      return kExitNotAvailable;
    }
  }

  if (cl.options_window && args.size() != 1) {
    say(text("OPTIONS_WINDOW_ALONE"));
    return kExitBadInput;
  }
  // Without a display the paths run from the command line as before; a
  // start that asked for nothing but the window ends here, having changed
  // nothing.
  std::unique_ptr<MainWindowFront> main_window;
  if (!window && wants_main_window(args, cl)) {
    std::string why = "no window toolkit";
    if (windows.main_window) main_window = windows.main_window();
    if (!main_window || !main_window->open(why)) {
      main_window.reset();
      if (cl.queue.empty()) {
        say(fill(text("NO_WINDOW"), {why}));
        return kExitNoWindow;
      }
    }
  }

  auto registry = Registry::open_default();
  const bool look_only = preview_only && !window && !main_window;
  if (look_only) registry->set_look_only();
  Settings settings(*registry);
  // A preview changes nothing of purgo's own either: no default is stored,
  // no start counted, no folder made, nothing left from a run removed.
  if (look_only) {
    if (!settings.start_reading_only()) {
      say(fill(text("STORE_UNAVAILABLE"), {settings.error()}));
      return kExitStore;
    }
    if (const std::string refusal = password_refusal(settings); !refusal.empty()) {
      say(refusal);
      return kExitPassword;
    }
    MethodList no_methods;
    Run run(*registry, settings, folders, no_methods, {}, {});
    return run.command_line(cl);
  }
  // The window works on with a store it cannot write, and says so once.
  if (!settings.start() && !main_window) {
    say(fill(text("STORE_UNAVAILABLE"), {settings.error()}));
    return kExitStore;
  }
  const std::string data = folders.data_folder();
  const int made = data.empty() ? ENOENT : make_folders(data, 0700);
  if (made != 0) {
    say(fill(text("DATA_FOLDER_FAILED"), {data, system_message(made)}));
    return kExitStore;
  }
  // Job scripts name what is to be erased: nobody else needs to read them.
  change_mode(data, 0700);

  const bool first_start = settings.desktop.get("RunCount") == "0";
  long count = std::strtol(settings.desktop.get("RunCount").c_str(), nullptr, 10);
  settings.desktop.set_string("RunCount", std::to_string(count + 1));
  if (first_start) {
    settings.erase_options.set_string("LogFile", paths::join(data, "purgo.log"));
    settings.erase_options.set_string("CurrentMethod", "DOD.MET");
  }
  MethodList methods;
  if (auto err = load_user_methods(methods, folders, false)) {
    say(err->message());
    return kExitStore;
  }
  // What an interrupted run left and this start could not remove stays
  // where it is; the person must hear where, as silent tells it.
  const LeftoverStats leftovers =
      remove_leftovers_at_main_start(*registry, false, [](const std::string& m) { return NamedMutex::exists(m); });
  for (const std::string& path : leftovers.finished) say(silent_text("LEFTOVER_FINISHED") + path);
  for (const std::string& path : leftovers.left) say(silent_text("LEFTOVER_NOTREMOVED") + path);

  if (main_window) {
    MainStart start{*registry, settings, folders, methods, cl, first_start};
    return main_window->run(start);
  }
  if (const std::string refusal = password_refusal(settings); !refusal.empty()) {
    say(refusal);
    if (window) window->message(refusal, GuardMessageKind::error);
    return kExitPassword;
  }
  if (window) return run_guard_window(*registry, settings, guard_window_places(folders), *window, first_start);
  if (cl.shell_integration) {
    // The entries are chosen on the options pages: that window's right.
    Rights rights(*registry);
    if (const std::string refusal = current_account_refusal(rights, kRightOptions); !refusal.empty()) {
      say(refusal);
      return kExitRefusedRight;
    }
    return shell_integration(settings, folders);
  }
  if (cl.schedule) {
    Rights rights(*registry);
    if (const std::string refusal = current_account_refusal(rights, kRightScheduler); !refusal.empty()) {
      say(refusal);
      return kExitRefusedRight;
    }
    return run_schedule_command(*cl.schedule, paths::parent(folders.folder("StartUp")), data,
                                paths::join(folders.program, "purgo"), system_systemctl());
  }
  AskErase ask = [&windows](const std::string& question) {
    if (windows.ask_erase) {
      if (const std::optional<bool> a = windows.ask_erase(question)) return *a ? Answer::yes : Answer::no;
    }
    return ask_on_terminal(question);
  };
  Inform inform = [&windows](const std::string& line) {
    if (windows.inform) windows.inform(line);
  };
  Run run(*registry, settings, folders, methods, ask, inform);
  run.record_jobs_into(jobs);
  run.set_good_window([&]() -> std::optional<int> {
    std::string why = "no window toolkit";
    std::unique_ptr<MainWindowFront> front;
    if (windows.main_window) front = windows.main_window();
    if (!front || !front->open(why)) {
      say(fill(text("GOOD_NO_DISPLAY"), {why}));
      return std::nullopt;
    }
    MainStart start{*registry, settings, folders, methods, cl, first_start};
    return front->run_erase_for_good(start);
  });
  return run.command_line(cl);
}

}  // namespace

int purgo_main(const std::vector<std::string>& args, const PurgoWindows& windows) {
  load_language_file(language_file_path(system_folders()), string_table(), LanguageRetry{1, {}});
  CommandLine cl;
  std::string error;
  if (!parse_command_line(args, cl, error, item_exists)) {
    say(error);
    return kExitBadInput;
  }
  // pkexec asks the administrator's password for switching the permissions;
  // anything else it were handed would run as root behind that question.
  if (running_as_root() && started_by_pkexec() && !(cl.permissions && args.size() == 1)) {
    say(text("PKEXEC_PERMISSIONS_ONLY"));
    return kExitRefusedRight;
  }
  if (cl.json_file.empty()) return run_parsed(args, cl, windows, nullptr);

  // A name that cannot take the result is said while nothing has been done.
  if (const int e = check_output_file(cl.json_file); e != 0) {
    say(fill(text("JSON_REFUSED"), {cl.json_file, system_message(e)}));
    return kExitBadInput;
  }
  PurgoResult result;
  g_said = &result.messages;
  result.exit_code = run_parsed(args, cl, windows, &result.jobs);
  g_said = nullptr;
  if (const int e = write_output_file(cl.json_file, purgo_result_json(result), 0600); e != 0)
    say(fill(text("JSON_FAILED"), {cl.json_file, system_message(e)}));
  return result.exit_code;
}

}  // namespace vp::purgo
