// silent: the execution module.
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "exec/autostart_entry.h"
#include "exec/run_hooks.h"
#include "exec/run_once.h"
#include "exec/startup.h"
#include "platform/folders.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  // Started by the log-on entry: the commands left for this log-on, nothing else.
  if (args.size() == 2 && args[1] == vp::kRunOnceSwitch) return vp::run_once_main();
  vp::StartupEnvironment env;
  env.program_folder = vp::system_folders().program;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd)) env.current_folder = cwd;
  vp::RunHooks hooks;
  return vp::run_silent(args, env, hooks);
}
