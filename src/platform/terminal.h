// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The controlling terminal, for runs without a display: whether the standard
// streams are attached to one, how wide it is, and reading one answer line.
#include <optional>
#include <string>

namespace vp {

enum class StdStream { in, out, err };

// True when the stream is a terminal (a person may be watching or typing).
bool is_terminal(StdStream stream);

// Columns of the terminal on standard output; 80 when it cannot be told.
int terminal_columns();

// One line from standard input without its line end; nothing at end of input,
// on a read error, or when a stop signal (below) is pending: a person who
// presses Ctrl-C again, or a SIGTERM, must not wait for an answer to come.
std::optional<std::string> read_stdin_line();

// A standard stream closed by the caller ("silent job >&-") would otherwise
// be the number the next open() returns: progress lines would go into the
// log or into a file being erased. /dev/null takes the place instead.
void hold_standard_streams();

// A reader that goes away ("silent job | head") must not end the process in
// the middle of an item: the write fails instead and the run goes on.
void ignore_broken_pipes();

// Stop requests by signal. Ctrl-C (SIGINT) is the Stop button of a run
// without a window; SIGTERM and SIGHUP come when the session ends. Once the
// handlers are installed these signals only set a flag the run polls
// between blocks and items, so a file is never left half written by them.
enum class StopSignal { none, interrupt, session_end };
void install_stop_signals();
// The strongest request since the last call, which clears it.
StopSignal take_stop_signal();
// The request the next take_stop_signal() would return, left pending: for a
// window thread that must end a question the run is blocked in.
StopSignal peek_stop_signal();

// Job-control stop (Ctrl-Z, or SIGTSTP sent by another program to a run
// without a terminal). Once the handler is installed the signal only sets a
// flag; a run that may be paused takes it between transfers, says it pauses
// and then stops itself, so it never stops in the middle of one. SIGCONT
// (the shell's fg or bg, or kill -CONT) lets it go on. Without the handler
// the system stops the process wherever it is.
void install_pause_signal();
// True once for every SIGTSTP since the last call.
bool take_pause_signal();
// Stops the whole process as SIGTSTP would have; returns once it is continued.
void stop_until_continued();

}  // namespace vp
