// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run controller: chooses the jobs of this start (the job named on the
// command line, a job left by an interrupted start, or in restart mode the
// jobs registered for the next log-on), runs each through its stages (read,
// execute, identify, erase, ONDONE handlers, self-destruction), keeps the
// statistics and ends the run with the final action the job asked for.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exec/run_front_end.h"
#include "exec/run_registration.h"
#include "exec/run_state.h"
#include "exec/target_guard.h"
#include "lang/options.h"
#include "lang/target_list.h"
#include "platform/process_priority.h"
#include "platform/read_file.h"
#include "wipe/temp_names.h"

namespace vp {

class EraseLog;
class EraseStage;
struct EraseStageSetup;
class FinalActions;
class Interpreter;
class MethodList;
class method;
class Program;
class Registry;
class RunSink;
class StatusPoster;
struct LockedCandidate;

// user: the Stop button (Ctrl-C); session_end: the session is closing;
// yield: a stealth run gives way to a normal one, or is told to give up;
// external: a controller's abort message; user_unasked: a Stop that needs no
// confirmation (the network agent's "ALL"); agent_lost: the network agent
// failed, and the job stays registered for the next log-on.
enum class StopRequest { none, user, session_end, yield, external, user_unasked, agent_lost };

struct RunEnvironment {
  Registry* registry = nullptr;  // null: registry targets and registrations fail
  MethodList* methods = nullptr;
  RunFrontEnd* front = nullptr;
  StatusPoster* status = nullptr;  // null: nothing posted
  FinalActions* final_actions = nullptr;
  std::function<void(PriorityClass)> set_priority;  // empty: priority kept
  std::function<void(const std::string&)> error_line;  // one line on standard error
  // Stop requests from outside, polled between items: the user's Stop
  // (Ctrl-C on a console) and the end of the session. Taking the request
  // clears it.
  std::function<StopRequest()> external_stop;
  RandomBelow draw;
  std::string silent_path;  // for the restart command
  std::string restart_script_path;  // RESTARTERS: (external-control mode)
  std::string app_data;  // where restart job scripts go otherwise
  std::string autostart_entry;  // the log-on entry that runs RunOnce commands; empty: none
  RunModes modes;
  bool restart_mode = false;
  std::string job_path;  // absolute; empty: none named
  bool wipe_system_files_slack = false;  // silent.ini
  bool fill_file_system_reserve = false;  // silent.ini
  // Tests replace the free-space wipe (it fills a whole volume); empty: the real one.
  std::function<bool(const std::string& path, bool full)> free_space;
  // Tests confine the Recycle Bin target to bins of their own; empty: the real ones.
  std::function<std::vector<std::string>()> trash_folders;
  // Another instance made this one yield: the job script must not destroy itself.
  std::function<bool()> relaunch_pending;
  // What no job may erase besides the system folders: the program, its
  // libraries, methods and registry store (see target_guard.h).
  GuardedPlaces guarded;
};

// PRIORITY option to priority class: HIGH, IDLE, REALTIME, anything else normal.
PriorityClass priority_from_option(const std::string& value);

class RunController {
 public:
  explicit RunController(RunEnvironment env);
  ~RunController();
  RunController(const RunController&) = delete;
  RunController& operator=(const RunController&) = delete;

  // Job sources, "DONE", final actions. The outcome decides the exit code.
  RunOutcome run();
  // One job; a path that is empty runs nothing.
  void run_job(const std::string& path);

  const RunFlags& flags() const { return flags_; }
  const RunStats& stats() const { return stats_; }
  const RunOutcome& outcome() const { return outcome_; }
  RunSink& sink() { return *sink_; }
  EraseLog& log() { return *log_; }

 private:
  void run_registered(const std::string& path, const std::string& listed_as = {});
  // run_registered, with an exception of the job logged, said and counted.
  void run_guarded(const std::string& path, const std::string& listed_as = {});
  // The steps of run_job (run_job.cpp), in their order.
  bool read_script(const std::string& path, Program& program);
  void start_job(const JobOptions& options);
  method* method_for_job(const JobOptions& options, method& fallback);
  bool collect_targets(Interpreter& interp);  // true: the script ran into one of its limits
  bool refuse_job(const Interpreter& interp, bool runaway);
  EraseStageSetup stage_setup(const JobOptions& options, method* job_method);
  bool check_settings(EraseStage& stage);
  void identify_targets(EraseStage& stage, const eitemlist& entries, bool erase);
  void write_log_header(const JobOptions& options, const method& job_method);
  void erase_targets(EraseStage& stage, const Interpreter& interp, const eitemlist& entries);
  void finish_job(const std::string& path, Interpreter& interp, bool job_refused);
  // A line for the job's log that the person who started the run must see too.
  void job_error_line(const std::string& line);
  void post(const std::string& status);
  bool poll_stop();
  void final_actions();
  void self_destroy(const std::string& path, const JobOptions& options);
  // Decides, renames, writes and registers the items left for the next
  // log-on (run_locked.cpp).
  void handle_locked_items(const std::vector<LockedCandidate>& candidates, const JobOptions& options);
  // Failed writes of the registry store since the run began, not told yet:
  // said in the job's log (or on standard error) and in the exit code.
  void note_store_failures(bool in_log);
  void report_script_error(const std::string& path, int32_t code, const std::string& text, int32_t line,
                           const ReadFileResult& file);

  RunEnvironment env_;
  RunFlags flags_;
  RunStats stats_;
  RunOutcome outcome_;
  JobOptions last_options_;
  bool job_running_ = false;  // between reading a job's options and its end
  uint64_t store_failures_at_start_ = 0;
  int jobs_started_ = 0;
  uint64_t store_failures_told_ = 0;
  std::unique_ptr<EraseLog> log_;
  std::unique_ptr<RunSink> sink_;
  std::unique_ptr<RunRegistration> registration_;
};

// The exit code of a run (see exit_codes.h).
int exit_code_for(const RunOutcome& outcome);

}  // namespace vp
