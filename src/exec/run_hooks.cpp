// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/run_hooks.h"

#include "exec/autostart_entry.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "common/language_load.h"
#include "common/string_table.h"
#include "common/texts.h"
#include "exec/console_sink.h"
#include "exec/console_text.h"
#include "exec/exit_codes.h"
#include "exec/final_actions.h"
#include "exec/instance.h"
#include "exec/run_controller.h"
#include "exec/network_relay.h"
#include "exec/result_json.h"
#include "exec/run_texts.h"
#include "exec/status_front_end.h"
#include "exec/status_texts.h"
#include "exec/target_guard.h"
#include "platform/append_file.h"
#include "platform/folders.h"
#include "platform/output_file.h"
#include "platform/process.h"
#include "platform/process_id.h"
#include "platform/process_priority.h"
#include "platform/registry.h"
#include "platform/terminal.h"
#include "wipe/leftovers.h"
#include "wipe/method_folder.h"
#include "wipe/method_list.h"
#include "wipe/random.h"

namespace vp {

namespace {

void print_line(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }


}  // namespace

RunHooks::RunHooks() : channel_(print_line), window_(print_line) {}

bool RunHooks::open_status_channel(const ProcessSettings& settings) {
  const CommandLine& c = settings.command_line;
  std::string error;
  if (channel_.open(c.external_control, c.status_record_name, c.status_file, &error) ==
      StatusChannel::OpenResult::ok)
    return true;
  print_line(error);
  return false;
}

void RunHooks::create_windows(const ProcessSettings&) { window_.create(current_process_id()); }

void RunHooks::load_texts(const ProcessSettings&) {
  const LanguageLoad load = load_language_file(language_file_path(system_folders()), string_table());
  if (!load.loaded()) print_line(load.notice());
}

void RunHooks::remove_leftovers(const ProcessSettings& settings) {
  std::unique_ptr<Registry> registry = Registry::open_default();
  if (!registry) return;
  const LeftoverStats stats =
      remove_leftovers_at_silent_start(*registry, TempRecordKeys::for_mode(settings.stealth(), settings.network()));
  // What an interrupted run left and this start could not remove is named,
  // and the run does not end as a success while it stays.
  for (const std::string& path : stats.finished) print_line(silent_text("LEFTOVER_FINISHED") + path);
  for (const std::string& path : stats.left) print_line(silent_text("LEFTOVER_NOTREMOVED") + path);
  leftovers_left_ = !stats.left.empty();
}

int RunHooks::run_jobs(ProcessSettings& settings, SingleInstance&) {
  const CommandLine& c = settings.command_line;
  install_stop_signals();
  // A result file that could never be written (a link, a device, a FIFO, a
  // file of another account) is refused before anything is erased: a fleet
  // would otherwise erase without learning what happened.
  if (!c.result_file.empty()) {
    if (const int e = check_output_file(c.result_file); e != 0) {
      print_line(run_text("RUN_RESULTFILEREFUSED") + " " + c.result_file + " (" + system_message(e) + ")");
      result_refused_ = true;
      status().post_status("DONE");
      return exit_code::bad_command_line;
    }
  }

  MethodList methods;
  if (std::optional<MethodError> err = load_user_methods(methods, system_folders(), settings.network())) {
    // A broken method file ends the process before any job: erasing with
    // something other than what the user chose is not an option.
    print_line(err->message());
    status().post_status("DONE");
    outcome_ = std::make_unique<RunOutcome>();
    outcome_->method_error = true;
    return exit_code::method_file_error;
  }

  std::unique_ptr<Registry> registry = Registry::open_default();
  // Network mode: the agent answers the questions and sees the progress;
  // it is started from silent's own folder when it is not there.
  // A signal noticed while a busy agent is waited for is kept for the
  // stop checks below.
  StopSignal held_signal = StopSignal::none;
  NetworkRelay relay(
      [] {
        ChildProcess agent;
        if (!agent.start(system_folders().program + "/" + std::string(kAgentProgram), {std::string(kAgentProgram)}))
          return false;
        agent.detach();
        return true;
      },
      [&held_signal] {
        if (held_signal == StopSignal::none) held_signal = take_stop_signal();
        return held_signal != StopSignal::none;
      });
  relay_ = settings.network() ? &relay : nullptr;
  NetworkAbortServer abort_server;
  if (settings.network()) {
    std::string error;
    if (!abort_server.open(&error)) print_line(status_text("STATUS_NOABORTSERVER") + " " + error);
  }
  // Runs that are told to record their final action instead (tests, trial
  // runs) never switch the machine off.
  std::unique_ptr<FinalActions> final_actions;
  if (const auto record = process_environment()("VP_FINAL_ACTIONS_RECORD"); record && !record->empty())
    final_actions = std::make_unique<RecordingFinalActions>(*record);
  else
    final_actions = std::make_unique<SystemFinalActions>();

  RunEnvironment env;
  env.registry = registry.get();
  env.methods = &methods;
  env.status = &status();
  env.final_actions = final_actions.get();
  env.set_priority = [](PriorityClass p) { set_process_priority(p); };
  env.error_line = print_line;
  // The checks the hidden progress window's timer makes in stealth mode:
  // give way to a normal instance (and start again after it), or give up
  // when the main program says so. Every 100 ms at most.
  StatusPoster& poster = status();
  auto last_tick = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  auto own_checks = [&settings, &poster, &held_signal, last_tick]() mutable {
    const StopSignal signal = held_signal != StopSignal::none ? held_signal : take_stop_signal();
    held_signal = StopSignal::none;
    switch (signal) {
      case StopSignal::interrupt: return StopRequest::user;
      case StopSignal::session_end: return StopRequest::session_end;
      default: break;
    }
    if (!settings.stealth()) return StopRequest::none;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_tick < std::chrono::milliseconds(100)) return StopRequest::none;
    last_tick = now;
    return stealth_tick(settings.yield, poster) == StealthTick::carry_on ? StopRequest::none : StopRequest::yield;
  };
  // A controller's pause holds the run in the poll until it is resumed;
  // the signals and stealth checks above still end the pause.
  ExternalControl control(window_, channel_, settings.stealth() ? std::function<void(const std::string&)>()
                                                                : std::function<void(const std::string&)>(print_line));
  const bool network = settings.network();
  env.external_stop = [own_checks, &control, &relay, &abort_server, network]() mutable {
    const StopRequest own = own_checks();
    if (own != StopRequest::none) return own;
    if (network) {
      // A relay that failed stops the run: an agent that says it is not
      // available lets the job end as usual, any other failure keeps it
      // registered for the next log-on.
      switch (relay.take_failure()) {
        case NetFailure::unavailable:
          print_line(status_text("STATUS_AGENTUNAVAILABLE"));
          return StopRequest::yield;
        case NetFailure::timeout:
          print_line(status_text("STATUS_AGENTLOST"));
          return StopRequest::agent_lost;
        default:
          break;
      }
      if (const std::optional<std::string> reason = abort_server.poll())
        return *reason == "ALL" ? StopRequest::user_unasked : StopRequest::user;
    }
    StopRequest during_pause = StopRequest::none;
    switch (control.poll([&] { return (during_pause = own_checks()) != StopRequest::none; })) {
      case ExternalControl::Outcome::abort: return StopRequest::external;
      case ExternalControl::Outcome::stop_signal: return during_pause;
      default: return StopRequest::none;
    }
  };
  env.draw = [](uint32_t bound) { return standard_generator().below(bound); };
  env.silent_path = self_executable_path();
  env.restart_script_path = c.restart_script_path;
  env.app_data = system_folders().app_data();
  env.autostart_entry = autostart_entry_path();
  env.modes = RunModes{settings.stealth(), settings.network(), c.external_control};
  env.restart_mode = c.restart_mode;
  env.job_path = c.job_path;
  env.wipe_system_files_slack = settings.wipe_system_files_slack;
  env.fill_file_system_reserve = settings.fill_file_system_reserve;
  env.relaunch_pending = [&settings] { return settings.yield.relaunch_pending; };
  const SystemFolders& folders = system_folders();
  env.guarded = guarded_places_of_this_run(
      {folders.user_methods_folder(settings.network()), folders.shipped_methods_folder()}, registry.get());

  const RunOutcome outcome = run_controller(std::move(env), settings, [&methods](const std::string& name) {
    // The method really used: a job naming one that is not installed gets the built-in one.
    const method& m = methods.find(name);
    return m.name.empty() ? m.filename : m.name;
  });
  relay_ = nullptr;
  outcome_ = std::make_unique<RunOutcome>(outcome);
  return exit_code_of(outcome);
}

// Written whole at the end, whatever the end: a reader never sees half a
// result. A failure is said, and does not change the exit code.
void RunHooks::write_result(const ProcessSettings& settings, int code) {
  const std::string& path = settings.command_line.result_file;
  if (path.empty() || result_refused_) return;
  RunOutcome before_any_job;
  before_any_job.aborted = code == exit_code::aborted;
  const RunResultFacts facts{outcome_ ? outcome_.get() : &before_any_job, code, leftovers_left_};
  if (const int e = write_output_file(path, run_result_json(facts), 0644); e != 0)
    print_line(run_text("RUN_RESULTFILEFAILED") + " " + path + " (" + system_message(e) + ")");
}

RunFrontEnd& RunHooks::outer_front(RunFrontEnd& shown) {
  RunFrontEnd* inner = &shown;
  if (relay_ != nullptr) {
    network_front_ = std::make_unique<NetworkFrontEnd>(shown, *relay_);
    inner = network_front_.get();
  }
  status_front_ = std::make_unique<StatusFrontEnd>(*inner, channel_);
  return *status_front_;
}

int RunHooks::exit_code_of(const RunOutcome& outcome) const {
  const int code = exit_code_for(outcome);
  return code == exit_code::ok && leftovers_left_ ? exit_code::items_not_erased : code;
}

RunOutcome RunHooks::run_controller(RunEnvironment env, const ProcessSettings& settings, const MethodName&) {
  // A stealth run shows nothing; what must not go unseen (script errors,
  // a missing method) still reaches standard error through error_line.
  ConsoleIo io = ConsoleIo::standard();
  if (settings.stealth()) io.out = io.err = nullptr;
  ConsoleSink console(std::move(io));
  if (env.error_line) {
    env.error_line = [&console, plain = env.error_line](const std::string& line) {
      console.clear_status_line();
      plain(line);
    };
  }
  env.front = &outer_front(console);
  const auto started = std::chrono::steady_clock::now();
  RunController controller(std::move(env));
  const RunOutcome outcome = controller.run();
  // A person at a terminal gets the totals; a caller reading a pipe or a
  // file has the exit code and the lines before.
  if (!settings.stealth() && is_terminal(StdStream::out)) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::printf("%s\n", summary_line(outcome.items_erased, outcome.items_failed, outcome.bytes_erased, ms.count()).c_str());
    std::fflush(stdout);
  }
  return outcome;
}

}  // namespace vp
