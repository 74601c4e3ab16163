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

namespace {

std::string refuse_reason_text(RefuseReason reason) {
  switch (reason) {
    case RefuseReason::kEmptyArgument: return run_text("RUN_REFUSE_EMPTY");
    case RefuseReason::kRelativePath: return run_text("RUN_REFUSE_RELATIVE");
    case RefuseReason::kUnresolvedReference: return run_text("RUN_REFUSE_UNRESOLVED");
    case RefuseReason::kUnknownType: return run_text("RUN_REFUSE_TYPE");
    case RefuseReason::kEmptyReference: return run_text("RUN_REFUSE_EMPTYREF");
    case RefuseReason::kUnpassableByte: return run_text("RUN_REFUSE_ZEROBYTE");
    case RefuseReason::kAboveRoot: return run_text("RUN_REFUSE_ABOVEROOT");
    default: return run_text("RUN_REFUSE_OTHER");
  }
}

// The text for a run the interpreter ended at one of its limits; empty for
// any other end.
std::string runaway_text(RunEnd end) {
  switch (end) {
    case RunEnd::kStepLimit: return run_text("RUN_LIMIT_STEPS");
    case RunEnd::kFrameLimit: return run_text("RUN_LIMIT_FRAMES");
    case RunEnd::kVarLimit: return run_text("RUN_LIMIT_VARS");
    case RunEnd::kEntryLimit: return run_text("RUN_LIMIT_ENTRIES");
    default: return {};
  }
}

// Arguments as the log shows them: quoted, a zero byte written as \0 so
// that the line stays one line of text.
std::string shown_args(const paramlist& args) {
  std::string out;
  for (const std::string& a : args) {
    out += out.empty() ? "\"" : ", \"";
    for (char c : a) {
      if (c == '\0') out += "\\0";
      else out += c;
    }
    out += "\"";
  }
  return out;
}

bool starts_with(const std::string& s, const std::string& prefix) {
  return !prefix.empty() && s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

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

void RunController::run_job(const std::string& path) {
  if (path.empty()) return;
  flags_.stop_a = flags_.stop_b = flags_.stop_c = false;
  flags_.not_completed = false;
  stats_ = RunStats{};
  sink_->stage(silent_text("EXEC_PREPROCDEF"));

  Program program;
  program.stealth = env_.modes.stealth;
  program.load(path);
  if (program.error_code != kErrNone) {
    report_script_error(path, program.error_code, program.error_text, program.error_line, program.file_problem);
    return;
  }
  Interpreter interp(std::move(program));
  const JobOptions& options = interp.program().options;
  last_options_ = options;
  if (env_.front != nullptr) {
    env_.front->task_id = options.net_task_id.empty() ? "ERROR" : options.net_task_id;
    env_.front->JobStarted(options);
  }
  job_running_ = true;

  if (env_.set_priority) env_.set_priority(priority_from_option(options.priority));
  flags_.not_completed = false;
  if (!options.safe_key && registration_) registration_->unregister_job();

  log_->begin_job(LogOptions{options.use_log, options.log_file, options.append_log, options.log_errors_only});

  // A method that is not installed: the default method does the work, and
  // everybody is told so (the log's security level included).
  method* job_method = env_.methods ? env_.methods->lookup(options.method) : nullptr;
  if (job_method == nullptr && env_.methods) job_method = &env_.methods->at(0);
  method fallback = method::make_default();
  if (job_method == nullptr) job_method = &fallback;
  if (!options.method.empty() && (env_.methods == nullptr || env_.methods->lookup(options.method) == nullptr)) {
    const std::string line = run_text("RUN_METHODMISSING") + " " + options.method;
    log_->error_line(line);
    if (env_.error_line) env_.error_line(line);
    // Erased all the same, but not the way the job asked: the exit code
    // tells a caller that checks nothing else.
    outcome_.method_missing = true;
  }
  sink_->begin_job(SinkOptions{options.show_errors, options.allow_interrupt, options.show_confirmations,
                               options.file_conf, options.folder_conf, options.spetial_file_conf});

  // Execute: collects the target list.
  sink_->stage(silent_text("EXEC_PREPROCDEF"));
  interp.set_stop_check([this] { return poll_stop(); });
  interp.set_notice([this](const RunNotice& n) { log_->info_line(n.text); });
  const int32_t code = interp.run(sink_.get());
  // A script that ran into a limit is broken (a loop without end, a target
  // calling itself): what it collected on the way is not what anybody
  // asked for, so nothing of it is erased.
  const std::string runaway = runaway_text(interp.run_end());
  if (code != kErrTerminatedNormally) {
    // The entries collected before the error are still erased (not after a
    // limit, above); the job is not reported complete. A bad EXCLUDE mask is
    // reported below, with the mask.
    if (!flags_.any_stop() && interp.run_end() != RunEnd::kBadExclude) {
      std::string line = run_text("RUN_SCRIPTERROR") + ": " + interp_error_text(code) + " (" +
                         run_text("RUN_CODELINE") + " " + std::to_string(code) + ", " + run_text("RUN_LINE") + " " +
                         std::to_string(interp.error_line()) + ")";
      if (!runaway.empty()) line += " - " + runaway;
      log_->error_line(line);
      if (env_.error_line) env_.error_line(line);
      post("ERROR ERS:" + std::to_string(code));
      outcome_.script_error = true;
    }
  }
  for (const RefusedEntry& r : interp.targets().refused()) {
    const std::string line = run_text("RUN_REFUSEDENTRY") + " " + shown_args(r.item.args) + " (" +
                             refuse_reason_text(r.reason) + ", " + run_text("RUN_LINE") + " " +
                             std::to_string(r.item.line_no) + ")";
    log_->error_line(line);
    if (env_.error_line) env_.error_line(line);
    ++stats_.refused_entries;
  }
  // A script that holds targets but selected none ran without a fault and
  // erased nothing; say which areas never ran theirs, or the run looks done.
  if (code == kErrTerminatedNormally && !flags_.any_stop() && interp.targets().entries().empty() &&
      interp.targets().refused().empty()) {
    std::string names;
    for (const t_area& a : interp.program().areas) {
      if (a.removed || a.targets.empty()) continue;
      names += (names.empty() ? "" : ", ") + a.name;
    }
    if (!names.empty()) {
      const std::string line = run_text("RUN_NOTHINGSELECTED") + " " + names;
      log_->error_line(line);
      if (env_.error_line) env_.error_line(line);
    }
  }
  // A job that names "/" or the program's own files is wrong as a whole:
  // nothing of it is counted or erased, whatever else it names.
  bool job_refused = !runaway.empty() && !flags_.any_stop();
  const TargetGuard guard(env_.guarded);
  for (const eitem& e : interp.targets().entries()) {
    const GuardVerdict v = guard.check(e);
    if (!v) continue;
    job_refused = true;
    const std::string line = run_text(v.reason == GuardReason::kSystemFolder ? "RUN_GUARD_SYSTEM" : "RUN_GUARD_HOLDS") +
                             " \"" + v.target + "\" (" + v.guarded + ", " + run_text("RUN_LINE") + " " +
                             std::to_string(e.line_no) + ")";
    log_->error_line(line);
    if (env_.error_line) env_.error_line(line);
  }
  if (job_refused) {
    const std::string line = run_text("RUN_JOBREFUSED");
    log_->error_line(line);
    if (env_.error_line) env_.error_line(line);
    outcome_.script_error = true;
    flags_.not_completed = true;
  }

  EraseStageSetup setup;
  setup.sink = sink_.get();
  setup.log_item = [this](const std::string& line) {
    if (starts_with(line, silent_text("ERASE_LOGFILE")) || starts_with(line, silent_text("ERASE_LOGFOLDER")) ||
        starts_with(line, silent_text("ERASE_LOGFILESLACK")) || starts_with(line, silent_text("ERASE_LOGFREESPACE")))
      log_->item_line(line);
    else
      log_->info_line(line);
  };
  setup.log_error = [this](const std::string& line) { log_->error_line(line); };
  setup.log_warning = [this](const std::string& line) {
    log_->error_line(line);
    if (env_.error_line) env_.error_line(line);
  };
  setup.log_notice = [this](const std::string& line) {
    log_->write_line(line);
    if (env_.error_line) env_.error_line(line);
  };
  setup.stopped = [this] { return poll_stop(); };
  setup.job_method = job_method;
  setup.options = &options;
  setup.registry = env_.registry;
  setup.stealth = env_.modes.stealth;
  setup.network = env_.modes.network;
  setup.wipe_system_files_slack = env_.wipe_system_files_slack;
  setup.fill_file_system_reserve = env_.fill_file_system_reserve;
  if (env_.free_space) {
    setup.free_space = [this](const eitem& e, method&) {
      return env_.free_space(e.args.empty() ? std::string() : e.args[0], e.type == kTargetFreeSpaceFull);
    };
  }
  EraseStage stage(setup);
  sink_->set_file_progress(
      [&stage](const std::string& object, double fraction) { return stage.file_progress(object, fraction); });
  std::string bad_mask;
  const bool settings_ok = stage.settings_ok(&bad_mask);
  if (!settings_ok) {
    log_->error_line(run_text("RUN_BADEXCLUDE") + " " + bad_mask);
    if (env_.error_line) env_.error_line(run_text("RUN_BADEXCLUDE") + " " + bad_mask);
    post("ERROR ERS:" + std::to_string(kErrInvalidFormat));
    outcome_.script_error = true;
  }

  const eitemlist& entries = interp.targets().entries();
  // A stop while the script ran is the user's answer for the whole job:
  // nothing of it is erased afterwards.
  const bool erase = settings_ok && !flags_.stop_c && !job_refused;
  sink_->stage(silent_text("EXEC_SEARCHING"));
  flags_.stop_a = flags_.stop_b = false;
  if (erase) {
    try {
      stage.identify(entries, stats_);
    } catch (const std::exception& e) {
      log_->error_with_system_message(silent_text("EXEC_ERRORMODULESEARCHFILES"), e.what());
    }
  }
  LogHeader header;
  header.security_level = job_method->name.empty() ? run_text("RUN_DEFAULTMETHOD") : job_method->name;
  header.buffer_size = static_cast<uint32_t>(options.buffer_size);
  header.isaac = options.isaac;
  header.wipe_files = options.wipe_files;
  header.low_level_wipe = options.low_level_wipe;
  header.wipe_file_slack = options.wipe_file_slack;
  header.recycle = options.recycle;
  header.scramble_file_properties = options.scramble_file_properties;
  header.alternate_streams = options.alternate_streams;
  header.allow_interrupt = options.allow_interrupt;
  header.files = stats_.identified_files;
  header.file_bytes = stats_.identified_bytes;
  header.registry_entries = stats_.identified_registry;
  header.free_space_drives = stats_.identified_drives;
  header.free_bytes = stats_.identified_free_bytes;
  log_->write_header(header);

  if (erase) {
    sink_->stage(silent_text("EXEC_WIPEFILES"));
    try {
      stage.erase(group_for_erasing(entries), stats_);
    } catch (const std::exception& e) {
      log_->error_with_system_message(silent_text("EXEC_ERRORMODULEWIPELIST"), e.what());
      ++stats_.items_not_erased;
    }
    const bool stopped = flags_.stop_a || flags_.stop_b;
    log_->write_closing_line(stopped);
    if (!stopped) {
      std::vector<LockedCandidate> candidates;
      for (const EraseStage::Leftover& item : stage.not_erased()) {
        // Without error questions the log alone would name them.
        if (!options.show_errors && !env_.modes.stealth && env_.error_line)
          env_.error_line(run_text("RUN_NOTERASEDITEM") + " " + item.path);
        if (item.schedulable) candidates.push_back(LockedCandidate{kLockedFile, item.path, true, 4});
      }
      // A restart job of a stealth run says NSLFILES itself: what stays
      // locked then is not scheduled again at every log-on.
      JobOptions decide_by = options;
      if (env_.restart_mode && env_.modes.stealth) {
        decide_by.sl_files = interp.program().script_sl_files;
        decide_by.nsl_files = interp.program().script_nsl_files;
      }
      if (env_.front != nullptr) env_.front->ApplyAutomation(decide_by);
      handle_locked_items(candidates, decide_by);
      sink_->stage(silent_text("ERASE_END"));
    }
  }
  sink_->set_file_progress({});

  if (!flags_.stop_c && !job_refused) interp.run_ondone();
  // A job that is to run again (after a yield, or at the next log-on)
  // needs its script; so does a refused one, for the user to mend.
  const bool again = (env_.relaunch_pending && env_.relaunch_pending()) || (registration_ && registration_->kept());
  if (options.self_destroy && !again && !job_refused) self_destroy(path, options);
  if (options.safe_key && registration_) registration_->unregister_job();
  sink_->stage(silent_text("EXEC_DONE"));

  const uint64_t failures =
      stats_.items_not_erased + stats_.declined + stats_.refused_entries + stats_.unsupported_targets;
  if (failures > 0) {
    outcome_.items_not_erased = true;
    flags_.not_completed = true;
    log_->error_line(run_text("RUN_ITEMSNOTERASED") + " " + std::to_string(failures));
  }
  if (stats_.copies_may_remain > 0) outcome_.data_may_remain = true;
  outcome_.items_erased += stats_.wiped_files + stats_.erased_registry + stats_.free_drives_done;
  outcome_.items_failed += failures;
  outcome_.bytes_erased += stats_.bytes_written;
  if (flags_.stop_c) outcome_.aborted = true;
  job_running_ = false;
  note_store_failures(true);
  log_->end_job();
  if (log_->lines_lost() > 0) outcome_.log_not_written = true;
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
  run_job(path);
  if (registration_) registration_->unregister_job();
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
        try {
          run_registered(path, name);
        } catch (const std::exception&) {
        }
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
        try {
          run_registered(restart);
        } catch (const std::exception&) {
        }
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
          try {
            run_registered(*later);
          } catch (const std::exception&) {
          }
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
      try {
        run_registered(path);
      } catch (const std::exception& e) {
        const std::string text = silent_text("LOG_FATALERROR") + "\r\n" + e.what();
        log_->fatal_error(e.what());
        if (env_.front != nullptr && !env_.modes.stealth) env_.front->Message(text, MessageKind::error);
        else if (env_.error_line) env_.error_line(silent_text("LOG_FATALERROR") + " " + e.what());
        outcome_.fatal = true;
      }
    }
  }
  note_store_failures(false);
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
  if (env_.front != nullptr && !env_.modes.stealth) env_.front->Finished(silent_text(caption));
  if (env_.front != nullptr) env_.front->ApplyAutomation(last_options_);
  // Nothing to wait for on a console: the run ends when its work does.
  if (env_.modes.external || env_.final_actions == nullptr) return;
  std::string error;
  bool ok = true;
  if (flags_.restart_now) {
    ok = last_options_.shutdown_instead_restart ? env_.final_actions->shut_down(&error)
                                                : env_.final_actions->restart(&error);
  } else if (!outcome_.aborted && last_options_.auto_shutdown && !flags_.locked_items) {
    ok = env_.final_actions->shut_down(&error);
  }
  if (!ok && env_.error_line) env_.error_line(run_text("RUN_FINALFAILED") + " " + error);
}

}  // namespace vp
