// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/console_sink.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <cmath>
#include <iostream>
#include <sstream>

#include "common/texts.h"
#include "exec/console_text.h"
#include "exec/run_texts.h"
#include "platform/folders.h"
#include "platform/terminal.h"

namespace vp {

namespace {

// Monotonic milliseconds, so a change of the wall clock during a run cannot make elapsed times
// negative or jump; it is also the clock a ConsoleIo without `now_ms` falls back to.
int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// `!(fraction >= 0.0)` is also true for NaN, so NaN shows as 0%; the value is clamped to [0, 1]
// and floored, so 0.4567 gives "45%" and 0.999 gives "99%", never an early "100%".
std::string percent_text(double fraction) {
  if (!(fraction >= 0.0)) fraction = 0.0;
  if (fraction > 1.0) fraction = 1.0;
  return std::to_string(static_cast<int>(std::floor(fraction * 100.0))) + "%";
}

// A button caption without its accelerator mark, and that mark's letter; a letter of 0 is skipped
// by every menu that offers choices.
struct Choice {
  std::string caption;
  char letter = 0;
};

Choice choice(std::string_view caption) {
  Choice c;
  c.caption = strip_accelerator(caption, &c.letter);
  return c;
}

}  // namespace

// When stdout is not a usable terminal the width is fixed at 80, and ReportProgress writes plain
// lines instead of redrawing.
ConsoleIo ConsoleIo::standard() {
  ConsoleIo io;
  io.out = &std::cout;
  io.err = &std::cerr;
  io.read_line = [] { return read_stdin_line(); };
  // A terminal that cannot move its cursor back gets plain lines, as a file does.
  const std::string term = process_environment()("TERM").value_or(std::string());
  const bool dumb = term.empty() || term == "dumb";
  io.out_is_terminal = is_terminal(StdStream::out) && !dumb;
  io.in_is_terminal = is_terminal(StdStream::in);
  io.columns = io.out_is_terminal ? terminal_columns() : 80;
  io.now_ms = steady_ms;
  return io;
}

// Fewer than 20 columns is raised to 20 so the width arithmetic in ReportProgress (columns - 1,
// then minus the parts) keeps room to work with.
ConsoleSink::ConsoleSink(ConsoleIo io) : io_(std::move(io)) {
  if (!io_.now_ms) io_.now_ms = steady_ms;
  if (io_.columns < 20) io_.columns = 20;
}

// A status line still open when the sink goes is ended with a line break, so the shell's prompt
// does not start on top of it.
ConsoleSink::~ConsoleSink() {
  if (status_line_open_ && io_.out != nullptr) {
    *io_.out << '\n';
    io_.out->flush();
  }
}

// "\r\033[K" returns to the line's start and erases it, so a message or prompt written next starts
// on an empty row.
void ConsoleSink::end_status_line() {
  if (!status_line_open_ || io_.out == nullptr) return;
  *io_.out << "\r\033[K";
  io_.out->flush();
  status_line_open_ = false;
}

std::string ConsoleSink::fit(const std::string& text, size_t width) const {
  // The end of a path says most about it.
  return fit_columns(text, width, true);
}

// A new object, or a fraction that went down, starts a new baseline and gives no estimate yet.
// Example: 6000 ms elapsed while the fraction went from 0.2 to 0.5 gives 6000 * 0.5 / 0.3 = 10000
// ms. With a rate the byte figures win: 5,000,000 bytes at 0.25 means 20,000,000 in all, so
// 15,000,000 left / 1000 = 15000 ms.
std::string ConsoleSink::time_left() {
  const int64_t now = io_.now_ms();
  if (current_object != item_object_ || item_fraction < item_start_fraction_) {
    item_object_ = current_object;
    item_start_ms_ = now;
    item_start_fraction_ = item_fraction;
    return {};
  }
  const int64_t elapsed = now - item_start_ms_;
  const double done = item_fraction - item_start_fraction_;
  // Only long items get an estimate, and only once there is something to
  // go by: a guess from the first moments jumps about.
  if (elapsed < 3000 || done <= 0.005 || item_fraction >= 1.0) return {};
  // By the rate of the last second where there is one: passes of patterns
  // and of random data run at very different speeds.
  double left = static_cast<double>(elapsed) * (1.0 - item_fraction) / done;
  if (kb_per_s_ > 0 && byte_count > 0 && item_fraction > 0.0) {
    const double total = static_cast<double>(byte_count) / item_fraction;
    left = (total - static_cast<double>(byte_count)) / static_cast<double>(kb_per_s_);
  }
  if (left < 1000.0) return {};  // nearly done: a figure would only flicker
  return "~" + duration_text(static_cast<int64_t>(left)) + " " + run_text("CONSOLE_LEFT");
}

// A negative `sample_ms_` means no sample yet, and a count smaller than the sample means the count
// started again; both only set a new baseline. The rate is measured over windows of more than a
// second: 3,000,000 bytes in 1500 ms gives 2000.
void ConsoleSink::update_rate() {
  const int64_t now = io_.now_ms();
  if (sample_ms_ < 0 || byte_count < sample_bytes_) {
    sample_ms_ = now;
    sample_bytes_ = byte_count;
    return;
  }
  const int64_t elapsed = now - sample_ms_;
  if (elapsed >= 1001) {
    // Bytes per millisecond is close enough to KB per second for a display.
    kb_per_s_ = (byte_count - sample_bytes_) / static_cast<uint64_t>(elapsed);
    sample_ms_ = now;
    sample_bytes_ = byte_count;
  }
}

// Idle ends the status line. On a terminal, redraws of the same operation come at most every 100
// ms, but a change of operation is drawn at once.
void ConsoleSink::ReportProgress() {
  if (io_.out == nullptr) return;
  if (operation_code == kOpIdle) {
    end_status_line();
    return;
  }
  update_rate();
  if (io_.out_is_terminal) {
    const int64_t now = io_.now_ms();
    if (operation_code == last_op_ && now - last_refresh_ms_ < 100) return;
    last_op_ = operation_code;
    last_refresh_ms_ = now;
    // One column is left free: a line that fills the terminal's width
    // wraps on some terminals, and the next "\r" then redraws the wrong row.
    const size_t width = static_cast<size_t>(io_.columns - 1);
    // Pass counts are shown only for file and stream erasing with more than one pass; the shown
    // pass number is capped at the count.
    const bool passes = (operation_code == kOpFiles || operation_code == kOpFolderStreams) && pass_count > 1 &&
                        pass_number >= 1;
    // The parts after the stage, most wanted first; each is shown only
    // when it fits whole.
    std::string parts[4] = {percent_text(overall_fraction)};
    if (passes)
      parts[1] = run_text("CONSOLE_PASS") + " " + std::to_string(std::min(pass_number, pass_count)) + "/" +
                 std::to_string(pass_count);
    if (operation_code == kOpFiles || operation_code == kOpFolderStreams) parts[2] = time_left();
    if (kb_per_s_ > 0) parts[3] = std::to_string(kb_per_s_) + " " + run_text("CONSOLE_KBPS");
    std::string head = fit_columns(stage_text, width);
    size_t used = display_width(head);
    std::string tail;
    // A part that does not fit is dropped, but a later, shorter one may still fit: with width 79
    // and a 30-column stage, "45%" takes 5 columns (2 for the gap), leaving 44.
    for (const std::string& part : parts) {
      if (part.empty()) continue;
      const size_t w = display_width(part) + 2;
      if (used + w > width) continue;
      tail += "  " + terminal_safe(part);
      used += w;
    }
    std::string line = head;
    // The object gets a separating blank and at least 8 columns, or it is left out rather than cut
    // to nothing.
    if (!current_object.empty() && width > used + 1 && width - used - 1 >= 8)
      line += " " + fit(current_object, width - used - 1);
    line += tail;
    *io_.out << '\r' << line << "\033[K";
    io_.out->flush();
    status_line_open_ = true;
    return;
  }
  // A file or a pipe gets one line per stage and object, no updates.
  std::string line = terminal_safe(stage_text);
  if (!current_object.empty()) line += ": " + terminal_safe(current_object);
  // Without a terminal, a line equal to the last one written is skipped, so repeated reports of
  // the same stage and object give one line.
  if (line.empty() || line == last_plain_) return;
  last_plain_ = line;
  *io_.out << line << '\n';
  io_.out->flush();
}

// Asks until the first non-blank character, upper-cased, is one of `letters`; an empty line or
// another letter repeats the prompt. Only upper-case entries in `letters` can ever match. Returns
// nothing at end of input.
std::optional<char> ConsoleSink::ask(const std::string& prompt, const std::string& letters) {
  for (;;) {
    *io_.err << prompt << ": ";
    io_.err->flush();
    std::optional<std::string> line = io_.read_line();
    if (!line) {
      *io_.err << '\n';
      return std::nullopt;
    }
    for (char c : *line) {
      if (c == ' ' || c == '\t') continue;
      const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (letters.find(up) != std::string::npos) return up;
      break;
    }
  }
}

// With no error stream, or without interactive input, the decision is made without asking: Abort
// when it is the only one allowed, else Ignore.
void ConsoleSink::ReportError() {
  end_status_line();
  if (io_.err == nullptr) {
    decision = allowed == kDecisionAbort ? kDecisionAbort : kDecisionIgnore;
    return;
  }
  // Only Abort offered: a write that wrote nothing cannot be passed over.
  const uint32_t unattended = allowed == kDecisionAbort ? kDecisionAbort : kDecisionIgnore;
  std::ostream& err = *io_.err;
  err << silent_text("ERRORDLG_CAPTION") << ": " << error_text << '\n';
  err << "  " << kind_text;
  if (!system_message.empty()) err << "  -  " << system_message;
  err << '\n';
  if (!interactive()) {
    decision = unattended;
    err << "  " << run_text("CONSOLE_NOINPUT") << ", " << run_text("CONSOLE_ANSWERED") << " "
        << strip_accelerator(silent_text(unattended == kDecisionAbort ? "GENERIC_BTN_ABORT"
                                                                       : "GENERIC_BTN_IGNORECONTINUE"),
                             nullptr)
        << '\n';
    err.flush();
    return;
  }
  const Choice ignore = choice(silent_text("GENERIC_BTN_IGNORECONTINUE"));
  const Choice retry = choice(silent_text("GENERIC_BTN_RETRY"));
  const Choice abort = choice(silent_text("GENERIC_BTN_ABORT"));
  Choice dont_show;
  dont_show.caption = silent_text("ERRORDLG_DONTSHOW");
  dont_show.letter = 'D';
  std::string letters;
  std::ostringstream menu;
  // Choices are offered in order, so on a shared letter the earlier one wins; "don't show" has the
  // fixed letter 'D' and is dropped if Ignore already uses it.
  auto offer = [&](const Choice& c) {
    // Two choices sharing a letter would make one of them unreachable.
    if (c.letter == 0 || letters.find(c.letter) != std::string::npos) return;
    letters.push_back(c.letter);
    menu << "  [" << c.letter << "] " << c.caption << '\n';
  };
  offer(ignore);
  if (allowed & kDecisionRetry) offer(retry);
  if (abort_allowed) offer(abort);
  offer(dont_show);
  err << menu.str();
  const std::optional<char> answer = ask(run_text("CONSOLE_CHOICE"), letters);
  // End of input gives the unattended decision; a letter whose choice was not offered falls
  // through to Ignore.
  if (!answer) decision = unattended;
  else if (*answer == retry.letter && (allowed & kDecisionRetry)) decision = kDecisionRetry;
  else if (*answer == abort.letter && abort_allowed) decision = kDecisionAbort;
  else if (*answer == dont_show.letter) {
    dont_show_again = true;
    decision = kDecisionIgnore;
  } else decision = kDecisionIgnore;
}

// Page-file items are not listed by path. Declining the confirmation of Ignore starts another
// round; after three rounds the answer is Ignore anyway.
RestartAnswer ConsoleSink::AskRestart(const std::vector<RestartItem>& items) {
  if (!CanAsk()) return RestartAnswer::ignore;
  end_status_line();
  std::ostream& err = *io_.err;
  const Choice now = choice(silent_text("RSTDLG_RESTARTNOW"));
  const Choice later = choice(silent_text("RSTDLG_RESTARTLATER"));
  const Choice ignore = choice(silent_text("RSTDLG_IGNOREANDCONTINUE"));
  // Ignoring is confirmed, as in the dialog; a person who keeps declining
  // the confirmation is asked again, a few times at most.
  for (int round = 0; round < 3; ++round) {
    err << silent_text("RSTDLG_CAPTION") << ": " << silent_text("RSTDLG_UNABLETOERASE") << '\n';
    for (const RestartItem& item : items)
      if (!item.page_file) err << "  " << item.path << '\n';
    err << "  [" << now.letter << "] " << now.caption << " - " << silent_text("RSTDLG_RESTARTNOWTEXT") << '\n';
    err << "  [" << later.letter << "] " << later.caption << " - " << silent_text("RSTDLG_RESTARTLATERTEXT")
        << '\n';
    err << "  [" << ignore.letter << "] " << ignore.caption << " - " << silent_text("RSTDLG_INGNOREANDCONTINUE")
        << '\n';
    const std::optional<char> answer =
        ask(run_text("CONSOLE_CHOICE"), std::string{now.letter, later.letter, ignore.letter});
    if (!answer) return RestartAnswer::ignore;
    if (*answer == now.letter) return RestartAnswer::now;
    if (*answer == later.letter) return RestartAnswer::later;
    if (AskYesNo(silent_text("SOFTID_DONOTRESTARTMSG"))) return RestartAnswer::ignore;
  }
  return RestartAnswer::ignore;
}

// Without an error stream, or without interactive input, the answer is No. When there are no
// detail rows the path is shown instead.
int ConsoleSink::Confirm(const ConfirmQuestion& question) {
  end_status_line();
  if (io_.err == nullptr) return kConfirmNo;
  std::ostream& err = *io_.err;
  err << silent_text("CONFIRMATION_CAPTION") << ": " << question.question << '\n';
  for (const auto& [label, value] : question.rows) err << "  " << label << ": " << value << '\n';
  if (question.rows.empty()) err << "  " << question.path << '\n';
  if (!interactive()) {
    err << "  " << run_text("CONSOLE_NOINPUT") << ", " << run_text("CONSOLE_ANSWERED") << " "
        << strip_accelerator(silent_text("GENERIC_BTN_NO"), nullptr) << '\n';
    err.flush();
    return kConfirmNo;
  }
  const Choice yes = choice(silent_text("GENERIC_BTN_YES"));
  const Choice yes_all = choice(silent_text("GENERIC_BTN_YESTOALL"));
  const Choice no = choice(silent_text("GENERIC_BTN_NO"));
  const Choice no_all = choice(silent_text("GENERIC_BTN_NOTOALL"));
  Choice cancel = choice(silent_text("GENERIC_BTN_CANCEL"));
  // Cancel always answers to 'C', whatever its caption marks; it is still skipped if an earlier
  // choice already uses 'C'.
  cancel.letter = 'C';
  std::string letters;
  for (const Choice* c : std::initializer_list<const Choice*>{&yes, &yes_all, &no, &no_all, &cancel}) {
    if (c->letter == 0 || letters.find(c->letter) != std::string::npos) continue;
    letters.push_back(c->letter);
    err << "  [" << c->letter << "] " << c->caption << '\n';
  }
  const std::optional<char> answer = ask(run_text("CONSOLE_CHOICE"), letters);
  if (!answer) return kConfirmNo;
  // Yes is tested first, so on a shared letter it wins; No needs no test of its own, since every
  // other answer ends there.
  if (*answer == yes.letter) return kConfirmYes;
  if (*answer == yes_all.letter) return kConfirmYesToAll;
  if (*answer == no_all.letter) return kConfirmNoToAll;
  if (*answer == cancel.letter) return kConfirmCancel;
  return kConfirmNo;
}

// The question is printed even when nobody can answer, so a log shows what was declined; no input
// and end of input both mean No.
bool ConsoleSink::AskYesNo(const std::string& text) {
  end_status_line();
  if (io_.err == nullptr) return false;
  *io_.err << text << '\n';
  if (!interactive()) return false;
  const Choice yes = choice(silent_text("GENERIC_BTN_YES"));
  const Choice no = choice(silent_text("GENERIC_BTN_NO"));
  *io_.err << "  [" << yes.letter << "] " << yes.caption << "  [" << no.letter << "] " << no.caption
           << '\n';
  const std::optional<char> answer = ask(run_text("CONSOLE_CHOICE"), std::string{yes.letter, no.letter});
  return answer && *answer == yes.letter;
}

// The kind picks only the caption printed before the text; every kind goes to the error stream.
void ConsoleSink::Message(const std::string& text, MessageKind kind) {
  end_status_line();
  if (io_.err == nullptr) return;
  const char* key = kind == MessageKind::error     ? "MsgBoxError"
                    : kind == MessageKind::warning ? "MsgBoxWarning"
                                                   : "MsgBoxInformation";
  *io_.err << general_text(key) << ": " << text << '\n';
  io_.err->flush();
}

// The closing caption goes to the output stream after any status line is ended, so it stands on
// its own line.
void ConsoleSink::Finished(const std::string& caption) {
  end_status_line();
  if (io_.out == nullptr) return;
  *io_.out << caption << '\n';
  io_.out->flush();
}

}  // namespace vp
