// SPDX-License-Identifier: GPL-3.0-or-later
// The run controller's job: one erase job script from reading to its end.
#include <exception>

#include "common/texts.h"
#include "exec/erase_log.h"
#include "exec/locked_items.h"
#include "exec/run_controller.h"
#include "exec/run_erase.h"
#include "exec/run_sink.h"
#include "exec/run_texts.h"
#include "exec/target_guard.h"
#include "lang/interp.h"
#include "lang/model.h"
#include "lang/reader_errors.h"
#include "wipe/method.h"
#include "wipe/method_list.h"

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

// One job of the run controller, step by step: read the script, start the
// job, collect its targets, refuse what no job may do, identify, write the
// log's header, erase and hand over what stays, finish.
void RunController::run_job(const std::string& path) {
  if (path.empty()) return;
  flags_.stop_a = flags_.stop_b = flags_.stop_c = false;
  flags_.not_completed = false;
  stats_ = RunStats{};
  sink_->stage(silent_text("EXEC_PREPROCDEF"));

  Program program;
  if (!read_script(path, program)) return;
  Interpreter interp(std::move(program));
  const JobOptions& options = interp.program().options;
  start_job(options);
  method fallback = method::make_default();
  method* job_method = method_for_job(options, fallback);
  sink_->begin_job(SinkOptions{options.show_errors, options.allow_interrupt, options.show_confirmations,
                               options.file_conf, options.folder_conf, options.spetial_file_conf});

  const bool runaway = collect_targets(interp);
  const bool job_refused = refuse_job(interp, runaway);

  EraseStage stage(stage_setup(options, job_method));
  sink_->set_file_progress(
      [&stage](const std::string& object, double fraction) { return stage.file_progress(object, fraction); });
  const bool settings_ok = check_settings(stage);
  const eitemlist& entries = interp.targets().entries();
  // A stop while the script ran is the user's answer for the whole job:
  // nothing of it is erased afterwards.
  const bool erase = settings_ok && !flags_.stop_c && !job_refused;
  identify_targets(stage, entries, erase);
  write_log_header(options, *job_method);
  // The machine-readable name stays English whatever the language: scripts match it.
  std::string method_name = job_method->name.empty() ? job_method->filename : job_method->name;
  if (method_name.empty()) method_name = "built-in: one pass of zeros";
  bool known = false;
  for (const std::string& m : outcome_.methods) known = known || m == method_name;
  if (!known) outcome_.methods.push_back(method_name);
  if (erase) erase_targets(stage, interp, entries);
  sink_->set_file_progress({});
  finish_job(path, interp, job_refused);
}

bool RunController::read_script(const std::string& path, Program& program) {
  program.stealth = env_.modes.stealth;
  program.load(path);
  if (program.error_code == kErrNone) return true;
  report_script_error(path, program.error_code, program.error_text, program.error_line, program.file_problem);
  return false;
}

void RunController::start_job(const JobOptions& options) {
  last_options_ = options;
  if (env_.front != nullptr) {
    env_.front->task_id = options.net_task_id.empty() ? "ERROR" : options.net_task_id;
    env_.front->JobStarted(options);
  }
  job_running_ = true;
  flags_.not_completed = false;
  if (!options.safe_key && registration_) registration_->unregister_job();
  log_->begin_job(LogOptions{options.use_log, options.log_file, options.append_log, options.log_errors_only});
  if (env_.set_priority) env_.set_priority(priority_from_option(options.priority));
}

method* RunController::method_for_job(const JobOptions& options, method& fallback) {
  // A method that is not installed: the default method does the work, and
  // everybody is told so (the log's security level included).
  method* job_method = env_.methods ? env_.methods->lookup(options.method) : nullptr;
  if (job_method == nullptr && env_.methods) job_method = &env_.methods->at(0);
  if (job_method == nullptr) job_method = &fallback;
  if (!options.method.empty() && (env_.methods == nullptr || env_.methods->lookup(options.method) == nullptr)) {
    const std::string line = run_text("RUN_METHODMISSING") + " " + options.method;
    log_->error_line(line);
    if (env_.error_line) env_.error_line(line);
    // Erased all the same, but not the way the job asked: the exit code
    // tells a caller that checks nothing else.
    outcome_.method_missing = true;
  }
  return job_method;
}

void RunController::job_error_line(const std::string& line) {
  log_->error_line(line);
  if (env_.error_line) env_.error_line(line);
}

bool RunController::collect_targets(Interpreter& interp) {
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
      job_error_line(line);
      post("ERROR ERS:" + std::to_string(code));
      outcome_.script_error = true;
    }
  }
  for (const RefusedEntry& r : interp.targets().refused()) {
    job_error_line(run_text("RUN_REFUSEDENTRY") + " " + shown_args(r.item.args) + " (" +
                   refuse_reason_text(r.reason) + ", " + run_text("RUN_LINE") + " " +
                   std::to_string(r.item.line_no) + ")");
    ++stats_.refused_entries;
  }
  // A script that holds targets but selected none ran without a fault and
  // erased nothing; say which areas never ran theirs, or the run looks done.
  // Areas whose library calls reported work left undone did run: those
  // reports already say why nothing was erased.
  if (code == kErrTerminatedNormally && !flags_.any_stop() && interp.targets().entries().empty() &&
      interp.targets().refused().empty() && stats_.library_failures == 0) {
    std::string names;
    for (const t_area& a : interp.program().areas) {
      if (a.removed || a.targets.empty()) continue;
      names += (names.empty() ? "" : ", ") + a.name;
    }
    if (!names.empty()) job_error_line(run_text("RUN_NOTHINGSELECTED") + " " + names);
  }
  return !runaway.empty();
}

bool RunController::refuse_job(const Interpreter& interp, bool runaway) {
  // A job that names "/" or the program's own files is wrong as a whole:
  // nothing of it is counted or erased, whatever else it names.
  bool job_refused = runaway && !flags_.any_stop();
  const TargetGuard guard(env_.guarded);
  for (const eitem& e : interp.targets().entries()) {
    const GuardVerdict v = guard.check(e);
    if (!v) continue;
    job_refused = true;
    job_error_line(run_text(v.reason == GuardReason::kSystemFolder ? "RUN_GUARD_SYSTEM" : "RUN_GUARD_HOLDS") + " \"" +
                   v.target + "\" (" + v.guarded + ", " + run_text("RUN_LINE") + " " + std::to_string(e.line_no) +
                   ")");
  }
  if (job_refused) {
    job_error_line(run_text("RUN_JOBREFUSED"));
    outcome_.script_error = true;
    flags_.not_completed = true;
  }
  return job_refused;
}

EraseStageSetup RunController::stage_setup(const JobOptions& options, method* job_method) {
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
  setup.log_warning = [this](const std::string& line) { job_error_line(line); };
  setup.log_notice = [this](const std::string& line) {
    // The engine's only notice: storage under a volume does not overwrite in place.
    outcome_.storage_keeps_copies = true;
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
  setup.trash_folders = env_.trash_folders;
  if (env_.free_space) {
    setup.free_space = [this](const eitem& e, method&) {
      return env_.free_space(e.args.empty() ? std::string() : e.args[0], e.type == kTargetFreeSpaceFull);
    };
  }
  return setup;
}

bool RunController::check_settings(EraseStage& stage) {
  std::string bad_mask;
  if (stage.settings_ok(&bad_mask)) return true;
  job_error_line(run_text("RUN_BADEXCLUDE") + " " + bad_mask);
  post("ERROR ERS:" + std::to_string(kErrInvalidFormat));
  outcome_.script_error = true;
  return false;
}

void RunController::identify_targets(EraseStage& stage, const eitemlist& entries, bool erase) {
  sink_->stage(silent_text("EXEC_SEARCHING"));
  flags_.stop_a = flags_.stop_b = false;
  if (!erase) return;
  try {
    stage.identify(entries, stats_);
  } catch (const std::exception& e) {
    log_->error_with_system_message(silent_text("EXEC_ERRORMODULESEARCHFILES"), e.what());
  }
}

void RunController::write_log_header(const JobOptions& options, const method& job_method) {
  LogHeader header;
  header.security_level = job_method.name.empty() ? run_text("RUN_DEFAULTMETHOD") : job_method.name;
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
}

void RunController::erase_targets(EraseStage& stage, const Interpreter& interp, const eitemlist& entries) {
  const JobOptions& options = interp.program().options;
  sink_->stage(silent_text("EXEC_WIPEFILES"));
  try {
    stage.erase(group_for_erasing(entries), stats_);
  } catch (const std::exception& e) {
    log_->error_with_system_message(silent_text("EXEC_ERRORMODULEWIPELIST"), e.what());
    ++stats_.items_not_erased;
  }
  for (const EraseStage::Leftover& item : stage.not_erased()) outcome_.not_erased.push_back({item.path, item.why});
  const bool stopped = flags_.stop_a || flags_.stop_b;
  log_->write_closing_line(stopped);
  if (stopped) return;
  std::vector<LockedCandidate> candidates;
  for (const EraseStage::Leftover& item : stage.not_erased()) {
    // Without error questions the log alone would name them.
    if (!options.show_errors && !env_.modes.stealth && env_.error_line)
      env_.error_line(run_text("RUN_NOTERASEDITEM") + " " + item.path + (item.why.empty() ? "" : " (" + item.why + ")"));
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

void RunController::finish_job(const std::string& path, Interpreter& interp, bool job_refused) {
  const JobOptions& options = interp.program().options;
  if (!flags_.stop_c && !job_refused) interp.run_ondone();
  // A job that is to run again (after a yield, or at the next log-on)
  // needs its script; so does a refused one, for the user to mend.
  const bool again = (env_.relaunch_pending && env_.relaunch_pending()) || (registration_ && registration_->kept());
  if (options.self_destroy && !again && !job_refused) self_destroy(path, options);
  if (options.safe_key && registration_) registration_->unregister_job();
  sink_->stage(silent_text("EXEC_DONE"));

  const uint64_t failures = stats_.items_not_erased + stats_.declined + stats_.refused_entries +
                            stats_.unsupported_targets + stats_.library_failures;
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

}  // namespace vp
