// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The front end of runs without a display. Progress goes to the terminal as
// one line that keeps updating, or as plain lines when standard output is a
// file or a pipe. Questions are asked on the terminal when standard input is
// one; otherwise nobody can answer, and the run takes the answers a stealth
// run takes: errors are ignored (the item counts as not erased) unless the
// engine offers only Abort, and erase confirmations are answered No.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "exec/run_front_end.h"

namespace vp {

struct ConsoleIo {
  // Null streams show nothing (a stealth run): questions then get the
  // unattended answers.
  std::ostream* out = nullptr;  // progress
  std::ostream* err = nullptr;  // questions, messages
  std::function<std::optional<std::string>()> read_line;
  bool out_is_terminal = false;
  bool in_is_terminal = false;
  int columns = 80;
  std::function<int64_t()> now_ms;  // monotonic milliseconds

  // The process's standard streams and terminal.
  static ConsoleIo standard();
};

class ConsoleSink : public RunFrontEnd {
 public:
  explicit ConsoleSink(ConsoleIo io);
  ~ConsoleSink() override;

  void ReportProgress() override;
  void ReportError() override;
  int Confirm(const ConfirmQuestion& question) override;
  bool AskYesNo(const std::string& text) override;
  // The restart question at a terminal: restart now, later, or ignore
  // (confirmed); nothing where nobody can answer.
  RestartAnswer AskRestart(const std::vector<RestartItem>& items) override;
  bool CanAsk() const override { return io_.err != nullptr && interactive(); }
  void Message(const std::string& text, MessageKind kind) override;
  void Finished(const std::string& caption) override;

  bool interactive() const { return io_.in_is_terminal && static_cast<bool>(io_.read_line); }
  // Clears the updating status line, so that a line written to standard
  // error next (a warning, an error) starts at the left edge and is not
  // glued to the progress text; the next progress report draws it again.
  void clear_status_line() { end_status_line(); }

 private:
  void end_status_line();
  std::string fit(const std::string& text, size_t width) const;
  // Reads answers until one of `letters` is typed; nothing at end of input.
  std::optional<char> ask(const std::string& prompt, const std::string& letters);
  void update_rate();
  // "~2m 10s left" for the item under way; empty while there is no estimate.
  std::string time_left();

  ConsoleIo io_;
  bool status_line_open_ = false;
  uint32_t last_op_ = 0xFFFFFFFFu;
  int64_t last_refresh_ms_ = 0;
  std::string last_plain_;
  int64_t sample_ms_ = -1;
  uint64_t sample_bytes_ = 0;
  uint64_t kb_per_s_ = 0;
  std::string item_object_;
  int64_t item_start_ms_ = 0;
  double item_start_fraction_ = 0.0;
};

}  // namespace vp
