// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/console_keys.h"

#include <termios.h>
#include <unistd.h>

namespace vp {

struct ConsoleKeys::Saved {
  termios mode{};
};

ConsoleKeys::ConsoleKeys() {
  termios mode{};
  if (::isatty(STDIN_FILENO) != 1 || ::tcgetattr(STDIN_FILENO, &mode) != 0) return;
  saved_ = std::make_unique<Saved>();
  saved_->mode = mode;
  resume();
}

ConsoleKeys::~ConsoleKeys() { suspend(); }

void ConsoleKeys::resume() {
  if (!saved_ || keys_) return;
  termios keys = saved_->mode;
  // Each key at once, no echo, and a read that never waits. Signals (Ctrl-C)
  // stay as they are: they are the run's stop.
  keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  keys.c_cc[VMIN] = 0;
  keys.c_cc[VTIME] = 0;
  keys_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
}

void ConsoleKeys::suspend() {
  if (!saved_ || !keys_) return;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_->mode);
  keys_ = false;
}

std::optional<char> ConsoleKeys::poll() {
  if (!keys_) return std::nullopt;
  char c = 0;
  if (::read(STDIN_FILENO, &c, 1) == 1) return c;
  return std::nullopt;
}

}  // namespace vp
