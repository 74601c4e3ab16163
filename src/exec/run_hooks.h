#pragma once
// silent's start-up hands over here: leftovers of an interrupted run are
// removed, then the run controller runs the jobs with the console as its
// front end (the progress window takes its place where there is a display).
#include "exec/control_window.h"
#include "exec/startup.h"
#include "exec/status_channel.h"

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

 private:
  bool leftovers_left_ = false;  // own items of an interrupted run stay
  StatusChannel channel_;
  ControlWindow window_;
};

}  // namespace vp
