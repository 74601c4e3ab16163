// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>

#include "platform/sys_calls.h"

namespace vp {

void hold_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Without O_CLOEXEC: the stream reaches the programs this one starts.
    const int null_fd = sys::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null_fd >= 0 && null_fd != fd) ::close(null_fd);
  }
}

void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

bool is_terminal(StdStream stream) {
  const int fd = stream == StdStream::in ? STDIN_FILENO
                 : stream == StdStream::out ? STDOUT_FILENO
                                            : STDERR_FILENO;
  return ::isatty(fd) == 1;
}

int terminal_columns() {
  winsize ws{};
  if (sys::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

namespace {

volatile std::sig_atomic_t g_stop_signal = 0;
volatile std::sig_atomic_t g_pause_signal = 0;

extern "C" void on_pause_signal(int) { g_pause_signal = 1; }

extern "C" void on_stop_signal(int sig) {
  // SIGINT only counts when nothing stronger came first.
  if (sig == SIGINT) {
    if (g_stop_signal == 0) g_stop_signal = 1;
  } else {
    g_stop_signal = 2;
  }
}

}  // namespace

void install_stop_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

StopSignal take_stop_signal() {
  const std::sig_atomic_t seen = g_stop_signal;
  if (seen == 0) return StopSignal::none;
  // A signal arriving between the read and the reset is the same request.
  g_stop_signal = 0;
  return seen == 1 ? StopSignal::interrupt : StopSignal::session_end;
}

void install_pause_signal() {
  struct sigaction sa {};
  sa.sa_handler = on_pause_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTSTP, &sa, nullptr);
}

bool take_pause_signal() {
  if (g_pause_signal == 0) return false;
  g_pause_signal = 0;
  return true;
}

void stop_until_continued() {
  // SIGSTOP stops every thread at once and cannot be caught; the process
  // runs on from here when SIGCONT comes.
  ::kill(::getpid(), SIGSTOP);
}

StopSignal peek_stop_signal() {
  const std::sig_atomic_t seen = g_stop_signal;
  if (seen == 0) return StopSignal::none;
  return seen == 1 ? StopSignal::interrupt : StopSignal::session_end;
}

std::optional<std::string> read_stdin_line() {
  // Byte-wise from the descriptor, so nothing is read ahead of the answer and
  // left in a buffer another reader of stdin would miss.
  std::string line;
  for (;;) {
    // A stop signal while the answer is awaited ends the wait: the signal
    // stays pending for the run to take, as it would between items. The
    // handlers restart reads, so the wait is a poll that looks at the flag.
    if (g_stop_signal != 0) return std::nullopt;
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, 100);
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    char c = 0;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (line.empty()) return std::nullopt;
      break;
    }
    if (c == '\n') break;
    line.push_back(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace vp
