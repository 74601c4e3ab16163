// silent: the execution module.
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "exec/run_hooks.h"
#include "exec/startup.h"
#include "platform/folders.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  vp::StartupEnvironment env;
  env.program_folder = vp::system_folders().program;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd)) env.current_folder = cwd;
  vp::RunHooks hooks;
  return vp::run_silent(args, env, hooks);
}
