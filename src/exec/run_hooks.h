// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// silent's start-up hands over here: leftovers of an interrupted run are
// removed, then the run controller runs the jobs with the console as its
// front end (the progress window takes its place where there is a display).
#include <functional>
#include <memory>
#include <string>

#include "exec/control_window.h"
#include "exec/network_relay.h"
#include "exec/run_controller.h"
#include "exec/startup.h"
#include "exec/status_channel.h"
#include "exec/status_front_end.h"

namespace vp {

class RunHooks : public StartupHooks {
 public:
  RunHooks();
  // The status file and record (external-control mode), and the window
  // by which controllers pause, resume and abort the run (every mode).
  bool open_status_channel(const ProcessSettings& settings) override;
  StatusPoster& status() override { return channel_; }
  void create_windows(const ProcessSettings& settings) override;
  // The shipped language file into the string table; when it cannot be
  // used, one line on standard error and the built-in texts.
  void load_texts(const ProcessSettings& settings) override;
  void remove_leftovers(const ProcessSettings& settings) override;
  int run_jobs(ProcessSettings& settings, SingleInstance& instance) override;
  void write_result(const ProcessSettings& settings, int exit_code) override;

 protected:
  using MethodName = std::function<std::string(const std::string&)>;
  // Runs the controller with a front end; the console's here, the windows'
  // where there is a display. `finish` turns the outcome into the exit code.
  virtual RunOutcome run_controller(RunEnvironment env, const ProcessSettings& settings, const MethodName& method_name);
  int exit_code_of(const RunOutcome& outcome) const;
  // What the run talks to: the front end the user sees, behind the network
  // relay (network mode) and the status record. Lives until the next call.
  RunFrontEnd& outer_front(RunFrontEnd& shown);

 private:
  bool leftovers_left_ = false;  // own items of an interrupted run stay
  std::unique_ptr<RunOutcome> outcome_;  // of run_jobs, for the result file
  bool result_refused_ = false;  // the result file's name was refused before the run
  StatusChannel channel_;
  ControlWindow window_;
  NetworkRelay* relay_ = nullptr;  // during run_jobs in network mode
  std::unique_ptr<NetworkFrontEnd> network_front_;
  std::unique_ptr<StatusFrontEnd> status_front_;
};

}  // namespace vp
