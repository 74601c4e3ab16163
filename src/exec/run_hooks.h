#pragma once
// silent's start-up hands over here: leftovers of an interrupted run are
// removed, then the run controller runs the jobs with the console as its
// front end (the progress window takes its place where there is a display).
#include <functional>
#include <string>

#include "exec/run_controller.h"
#include "exec/startup.h"

namespace vp {

class RunHooks : public StartupHooks {
 public:
  // The shipped language file into the string table; when it cannot be
  // used, one line on standard error and the built-in texts.
  void load_texts(const ProcessSettings& settings) override;
  void remove_leftovers(const ProcessSettings& settings) override;
  int run_jobs(ProcessSettings& settings, SingleInstance& instance) override;

 protected:
  using MethodName = std::function<std::string(const std::string&)>;
  // Runs the controller with a front end; the console's here, the windows'
  // where there is a display. `finish` turns the outcome into the exit code.
  virtual RunOutcome run_controller(RunEnvironment env, const ProcessSettings& settings, const MethodName& method_name);
  int exit_code_of(const RunOutcome& outcome) const;

 private:
  bool leftovers_left_ = false;  // own items of an interrupted run stay
};

}  // namespace vp
