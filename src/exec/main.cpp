// silent: the execution module.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <climits>
#include <string>
#include <vector>

#include "exec/autostart_entry.h"
#include "exec/run_hooks.h"
#include "exec/ui/window_hooks.h"
#include "exec/run_once.h"
#include "exec/startup.h"
#include "platform/folders.h"

namespace {

// A standard stream closed by the caller ("silent job >&-") would otherwise
// be the number the next open() returns: progress lines would go into the
// log or into a file being erased. /dev/null takes the place instead.
void hold_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null_fd = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null_fd >= 0 && null_fd != fd) ::close(null_fd);
  }
}

}  // namespace

int main(int argc, char** argv) {
  hold_standard_streams();
  // A reader that goes away ("silent job | head") must not kill the run in
  // the middle of an item; the write fails and the erase goes on.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv, argv + argc);
  // Started by the log-on entry: the commands left for this log-on, nothing else.
  if (args.size() == 2 && args[1] == vp::kRunOnceSwitch) return vp::run_once_main();
  vp::StartupEnvironment env;
  env.program_folder = vp::system_folders().program;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd)) env.current_folder = cwd;
  vp::WindowRunHooks hooks;
  return vp::run_silent(args, env, hooks);
}
