// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Single key presses from the terminal while a long run shows its progress
// line (a key pauses it, the same key lets it go on). While keys are taken
// the terminal hands over each key at once and without echo; it is put back
// as it was for a question that needs a whole line, and when the object goes.
// Without a terminal on standard input nothing changes and no key comes.
#include <memory>
#include <optional>

namespace vp {

class ConsoleKeys {
 public:
  ConsoleKeys();
  ~ConsoleKeys();
  ConsoleKeys(const ConsoleKeys&) = delete;
  ConsoleKeys& operator=(const ConsoleKeys&) = delete;

  // A key pressed since the last call, without waiting for one.
  std::optional<char> poll();
  // Lines again (for a question), and back to single keys.
  void suspend();
  void resume();

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;  // the terminal's own settings; null without a terminal
  bool keys_ = false;
};

}  // namespace vp
