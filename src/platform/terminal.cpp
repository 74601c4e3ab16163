#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace vp {

bool is_terminal(StdStream stream) {
  const int fd = stream == StdStream::in ? STDIN_FILENO
                 : stream == StdStream::out ? STDOUT_FILENO
                                            : STDERR_FILENO;
  return ::isatty(fd) == 1;
}

int terminal_columns() {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

std::optional<std::string> read_stdin_line() {
  // Byte-wise from the descriptor, so nothing is read ahead of the answer and
  // left in a buffer another reader of stdin would miss.
  std::string line;
  for (;;) {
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
