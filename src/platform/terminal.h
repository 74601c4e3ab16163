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

// One line from standard input without its line end; nothing at end of input
// or on a read error.
std::optional<std::string> read_stdin_line();

}  // namespace vp
