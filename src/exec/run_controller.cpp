// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/run_controller.h"

#include <cerrno>
#include <exception>

#include "common/texts.h"
#include "exec/erase_log.h"
#include "exec/final_actions.h"
#include "exec/exit_codes.h"
#include "exec/instance.h"
#include "exec/locked_items.h"
#include "exec/run_erase.h"
#include "exec/run_sink.h"
#include "exec/run_texts.h"
#include "exec/status_texts.h"
#include "exec/target_guard.h"
#include "lang/interp.h"
#include "lang/model.h"
#include "lang/reader_errors.h"
#include "platform/append_file.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "wipe/method.h"
#include "wipe/method_list.h"
#include "wipe/random.h"
#include "wipe/temp_records.h"

namespace vp {

PriorityClass priority_from_option(const std::string& value) {
  if (value == "HIGH") return PriorityClass::high;
  if (value == "IDLE") return PriorityClass::idle;
  if (value == "REALTIME") return PriorityClass::realtime;
  return PriorityClass::normal;
}

int exit_code_for(const RunOutcome& o) {
  if (o.method_error) return exit_code::method_file_error;
  if (o.script_error) return exit_code::script_error;
  if (o.aborted) return exit_code::aborted;
  if (o.items_not_erased || o.fatal) return exit_code::items_not_erased;
  if (o.data_may_remain) return exit_code::data_may_remain;
  if (o.method_missing) return exit_code::method_missing;
  if (o.log_not_written) return exit_code::log_not_written;
  if (o.records_not_written) return exit_code::records_not_written;
  return exit_code::ok;
}

RunController::RunController(RunEnvironment env) : env_(std::move(env)) {
  if (!env_.draw) env_.draw = [](uint32_t bound) { return standard_generator().below(bound); };
  log_ = std::make_unique<EraseLog>([this](const std::string& message, int error) {
    // Whoever started the run learns why its log is missing, at once and
    // by name; the exit code says it again at the end.
    const std::string reason = silent_text("LOG_WRITINGERROR") + " " + log_->path() + ": " + system_message(error);
    if (env_.error_line) env_.error_line(reason);
    // A person may answer in a window or at a terminal; a stealth run and a
    // run nobody watches give up on the log rather than on the erase.
    if (env_.modes.stealth || env_.front == nullptr || !env_.front->CanAsk()) {
      if (env_.error_line) env_.error_line(run_text("RUN_LOGUNATTENDED"));
      return LogWriteAnswer::kNoToAll;
    }
    return env_.front->AskYesNo(message) ? LogWriteAnswer::kYes : LogWriteAnswer::kNoToAll;
  });
  sink_ = std::make_unique<RunSink>(flags_, stats_, env_.front, log_.get());
  registration_ = env_.registry ? std::make_unique<RunRegistration>(*env_.registry, env_.modes, env_.silent_path,
                                                                   env_.draw, env_.autostart_entry)
                                : nullptr;
}

RunController::~RunController() = default;

void RunController::post(const std::string& status) {
  if (env_.status != nullptr) env_.status->post_status(status);
}

bool RunController::poll_stop() {
  if (env_.external_stop && !flags_.any_stop()) {
    const StopRequest request = env_.external_stop();
    switch (request) {
      case StopRequest::none:
        break;
      case StopRequest::user:
      case StopRequest::user_unasked: {
        // The console's Stop button: honoured while the job lets the user
        // interrupt, and confirmed first when the job asks for that.
        const JobOptions& o = last_options_;
        if (job_running_ && !o.allow_interrupt) break;
        if (request == StopRequest::user && job_running_ && o.erase_interrupt && env_.front != nullptr &&
            !env_.modes.stealth &&
            !env_.front->AskYesNo(silent_text("GUI_STOPCONFIRM") + "\r\n\r\n" + run_text("RUN_STOPQUESTION")) &&
            env_.external_stop() == StopRequest::none)
          break;  // a second Ctrl-C or SIGTERM while the question waited is the answer
        flags_.raise_stop();
        log_->user_abort();
        post("ABORT USER");
        break;
      }
      case StopRequest::yield:
        flags_.raise_stop();
        break;
      case StopRequest::agent_lost:
        flags_.raise_stop();
        if (registration_) registration_->keep_registration();
        break;
      case StopRequest::external:
        // A controller's abort stops everything and closes the window.
        flags_.raise_stop();
        flags_.close_requested = true;
        log_->error_line(status_text("STATUS_EXTERNALABORT"));
        post("ABORT EXTERNAL");
        break;
      case StopRequest::session_end:
        // A stealth job cut off by the end of the session resumes at the
        // next log-on.
        flags_.raise_stop();
        if (env_.modes.stealth && registration_) registration_->keep_registration();
        log_->user_abort();
        post("ABORT USER");
        break;
    }
  }
  return flags_.stop_a || flags_.stop_b;
}

void RunController::report_script_error(const std::string& path, int32_t code, const std::string& text,
                                        int32_t line, const ReadFileResult& file) {
  post("ERROR ERS:" + std::to_string(code));
  flags_.not_completed = true;
  outcome_.script_error = true;
  std::string message;
  if (code == kErrCannotOpen) {
    // A name that holds no script, or holds something that is not one:
    // say which, as nothing else tells the user what is wrong.
    switch (file.problem) {
      case ReadFileProblem::kNotRegular:
        message = run_text("RUN_SCRIPTNOTREGULAR") + " \"" + path + "\"";
        break;
      case ReadFileProblem::kTooLarge:
        message = run_text("RUN_SCRIPTTOOLARGE") + " " + std::to_string(kMaxScriptBytes >> 20) + " MB): \"" + path +
                  "\"";
        break;
      default:
        message = silent_text("EXEC_TARGETFILENOTFOUND") + " \"" + path + "\"";
        if (file.error != 0 && file.error != ENOENT) message += " (" + system_message(file.error) + ")";
        break;
    }
  } else {
    std::string reported = text.empty() ? interp_error_text(code) : text;
    if (!reported.empty() && reported.back() == '.') reported.pop_back();
    message = silent_text("EXEC_ERRORINTARGETFILE") + " \"" + path + "\".\r\n" + silent_text("EXEC_REPROTEDERROR") +
              ": " + reported + ", " + silent_text("EXEC_ATLINE") + " " + std::to_string(line);
  }
  // Never invisible: a stealth run shows no box, but standard error gets it.
  if (!env_.modes.stealth && env_.front != nullptr) {
    env_.front->Message(message, MessageKind::error);
  } else if (env_.error_line) {
    std::string one;
    for (char c : message) one += (c == '\r' ? ' ' : c == '\n' ? ' ' : c);
    env_.error_line(one);
  }
}

void RunController::self_destroy(const std::string& path, const JobOptions& options) {
  JobOptions o = options;
  o.buffer_size = 512;
  o.scramble_file_properties = false;
  o.wipe_file_slack = false;
  o.recycle = false;
  o.use_log = false;
  o.exclude.clear();
  o.erase_older_then = -1;
  flags_.muted = true;
  RunStats scratch;
  EraseStageSetup setup;
  setup.sink = sink_.get();
  setup.stopped = [] { return false; };
  method m = env_.methods ? env_.methods->find(options.method) : method::make_default();
  setup.job_method = &m;
  setup.options = &o;
  EraseStage stage(setup);
  if (stage.settings_ok(nullptr)) {
    eitem item;
    item.type = kTargetSingleFile;
    item.args = {path};
    item.forced = 1;
    try {
      stage.erase({item}, scratch);
    } catch (const std::exception&) {
      // Errors are ignored while the script destroys itself.
    }
  }
  flags_.muted = false;
}

void RunController::run_registered(const std::string& path, const std::string& listed_as) {
  if (!paths::is_absolute(path)) {
    // Recorded paths are absolute; anything else would depend on the folder
    // silent happens to start in.
    if (env_.error_line) env_.error_line(silent_text("EXEC_TARGETFILENOTFOUND") + " \"" + path + "\"");
    outcome_.script_error = true;
    return;
  }
  if (registration_) registration_->register_job(path, listed_as);
  ++jobs_started_;
  run_job(path);
  if (registration_) registration_->unregister_job();
}

void RunController::run_guarded(const std::string& path, const std::string& listed_as) {
  // A job that fails is said (in its log, on the window or standard error)
  // and fails the run, whether named now or resumed from an earlier start.
  try {
    run_registered(path, listed_as);
  } catch (const std::exception& e) {
    const std::string text = silent_text("LOG_FATALERROR") + "\r\n" + e.what() + " (" + path + ")";
    log_->fatal_error(e.what());
    // The job ended here: what its log holds back reaches the file now.
    log_->end_job();
    if (env_.front != nullptr && !env_.modes.stealth) env_.front->Message(text, MessageKind::error);
    else if (env_.error_line) env_.error_line(silent_text("LOG_FATALERROR") + " " + e.what() + " (" + path + ")");
    outcome_.fatal = true;
  }
}

void RunController::note_store_failures(bool in_log) {
  if (env_.registry == nullptr) return;
  const uint64_t failed = env_.registry->write_failures() - store_failures_at_start_;
  if (failed <= store_failures_told_) return;
  outcome_.records_not_written = true;
  const std::string line = run_text("RUN_RECORDSFAILED") + " " + std::to_string(failed) + " (" +
                           env_.registry->last_error() + ")";
  // The log holds what its job met; what the run met before or after its
  // jobs goes to standard error.
  if (in_log) log_->error_line(line);
  else if (env_.error_line) env_.error_line(line);
  store_failures_told_ = failed;
}

RunOutcome RunController::run() {
  if (env_.registry != nullptr) store_failures_at_start_ = env_.registry->write_failures();
  if (!env_.job_path.empty() && !env_.restart_mode && registration_) registration_->write_start_now(env_.job_path);
  if (env_.restart_mode) {
    if (registration_) {
      for (const auto& [name, path] : registration_->safe_jobs()) {
        run_guarded(path, name);
        if (flags_.restart_now) break;
      }
    }
    const std::string cfg = product_configuration_key(env_.modes.network);
    const std::string suffix = env_.modes.stealth ? "[V]" : "";
    if (env_.registry && !flags_.restart_now) {
      RegKey key;
      std::string restart;
      if (env_.registry->open_key(RegRoot::current_user, cfg + "\\RestartNow" + suffix, key) == RegStatus::ok &&
          key.get_string("Restart", restart) == RegStatus::ok) {
        key.delete_value("Restart");
        run_guarded(restart);
      }
    }
    if (env_.registry && !flags_.restart_now) {
      RegKey key;
      std::vector<RegValue> values;
      if (env_.registry->open_key(RegRoot::current_user, cfg + "\\RestartLater" + suffix, key) == RegStatus::ok &&
          key.enum_values(values) == RegStatus::ok) {
        for (const RegValue& v : values) {
          std::optional<std::string> later = v.as_string();
          key.delete_value(v.name);
          if (!later) continue;
          run_guarded(*later);
          if (flags_.restart_now) break;
        }
      }
    }
  } else {
    std::string path;
    bool found = registration_ && registration_->take_start_now(path);
    // Without a registry the named job still runs, only unprotected.
    if (!found && !env_.job_path.empty()) {
      path = env_.job_path;
      found = true;
    }
    if (found) {
      run_guarded(path);
    }
  }
  note_store_failures(false);
  // Not a single job: the run did nothing, and says so instead of
  // "completed".
  outcome_.nothing_to_do = jobs_started_ == 0 && !outcome_.script_error && !outcome_.aborted;
  if (!(env_.restart_mode && flags_.restart_now)) post("DONE");
  final_actions();
  return outcome_;
}

void RunController::final_actions() {
  sink_->stage({}, {}, kOpIdle);
  flags_.finished = true;
  const bool not_completed = flags_.not_completed || outcome_.items_not_erased || outcome_.script_error ||
                             outcome_.fatal;
  const char* caption = not_completed      ? "GUI_WIPINGNOTCOMPLETED"
                        : outcome_.aborted ? "GUI_WIPINGINTERRUPTED"
                                           : "GUI_WIPINGCOMPLETED";
  const std::string said = outcome_.nothing_to_do ? run_text("RUN_NOTHINGTODO") : silent_text(caption);
  if (env_.front != nullptr && !env_.modes.stealth) env_.front->Finished(said);
  if (env_.front != nullptr) env_.front->ApplyAutomation(last_options_);
  // Nothing to wait for on a console: the run ends when its work does.
  if (env_.modes.external || env_.final_actions == nullptr) return;
  std::string error;
  bool ok = true;
  if (flags_.restart_now && flags_.log_off_now) {
    ok = env_.final_actions->log_off(&error);
  } else if (flags_.restart_now) {
    ok = last_options_.shutdown_instead_restart ? env_.final_actions->shut_down(&error)
                                                : env_.final_actions->restart(&error);
  } else if (!outcome_.aborted && last_options_.auto_shutdown && !flags_.locked_items) {
    ok = env_.final_actions->shut_down(&error);
  }
  if (!ok && env_.error_line) env_.error_line(run_text("RUN_FINALFAILED") + " " + error);
}

}  // namespace vp
