// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A loaded program: its lines, areas, global variables, the option block and
// the error state of reading. The reader fills it (load, load_from), the
// writer writes it back (write, write_to, write_options); the interpreter
// runs it.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "lang/model.h"
#include "lang/options.h"
#include "lang/reader_errors.h"
#include "platform/read_file.h"

namespace vp {

// Line ending of the scripts this system writes (the reader takes CR LF and
// LF alike).
inline constexpr std::string_view kScriptEol = "\r\n";

// The largest script file read. Definition files of a few megabytes are
// usual; a file far beyond that is not a script (or is one that would run
// for ever), and reading it would only fill the memory.
inline constexpr std::size_t kMaxScriptBytes = std::size_t{64} << 20;

struct SwitchEntry {
  int32_t switch_line = -1;
  uint8_t case_seen = 0;
};

// A GOTO, EXECTARGET or EXECAREA waiting for the end of the file.
struct PendingRef {
  std::string name;
  int32_t line = -1;    // line index of the statement
  int32_t area = -1;    // area of the statement (EXECAREA: area being read)
  int32_t target = -1;  // GOTO in a target: its index; else -1
};

class Program {
 public:
  // ---- reading -------------------------------------------------------------
  // Reads a program from a file. "." makes an empty program without opening
  // anything. Returns error_code (0 on success, -1 when the file cannot be
  // opened).
  int32_t load(const std::string& path);
  // Reads from the current position of `in` up to a line ".END" (consumed) or
  // the end of the stream. Returns error_code.
  int32_t load_from(std::istream& in);
  // Reads a whole script held in memory, as load() reads a file.
  int32_t load_text(const std::string& text);

  // ---- writing (throw ScriptTextError for a text that cannot be written,
  // std::runtime_error when the file cannot be written) ----------------------
  // Writes the program; `all` also writes areas that are not checked.
  void write(const std::string& path, bool all) const;
  // Writes the checked areas to an open stream.
  void write_to(std::ostream& out) const;
  // Writes the program to `out`; `all` as for write().
  void write_program(std::ostream& out, bool all) const;
  // Writes the option block to an open stream.
  void write_options(std::ostream& out) const;

  // ---- pieces the interpreter and the editors use -------------------------
  // Appends a line record (kind 0) for the current physical line.
  int32_t add_line(std::string_view text);
  // Reads a USERTARGET line's text (after "USERTARGET ") into a new user
  // target of `area`, for line `line`; returns a code.
  int32_t parse_user_target(int32_t area, int32_t line, std::string text);
  // Name declared for `area` (-1: none) and `target` (-1: none)?
  bool is_declared(int32_t area, int32_t target, std::string_view name) const;
  // Sets the error state; returns `code`.
  int32_t set_error(int32_t code, int32_t line_no);

  int32_t last_line() const { return static_cast<int32_t>(lines.size()) - 1; }
  int32_t last_area() const { return static_cast<int32_t>(areas.size()) - 1; }
  int32_t global_high() const { return static_cast<int32_t>(globals.size()) - 1; }

  // ---- state ---------------------------------------------------------------
  // Hold the texts and parameter lists of the lines read from a file;
  // declared before `lines` so that they outlive them. A copied program's
  // lines own their texts and lists instead.
  TextArena text_arena;
  ListPool<dll_param> param_pool;  // parameters of the lines read
  std::string error_text;
  int32_t error_line = 0;
  int32_t error_code = kErrNone;
  // Why a file could not be read (code -1): not found, not a regular file,
  // too large, a read error, with the system's error number.
  ReadFileResult file_problem;
  std::vector<t_line> lines;
  int32_t dialog_area = -1;
  std::vector<t_area> areas;
  uint32_t file_version = 0;
  int32_t line_counter = 0;
  std::vector<t_variable> globals;
  JobOptions options;
  // The script's own SLFILES / NSLFILES, before stealth mode forced them:
  // a restart job decides its locked items by what it says.
  bool script_sl_files = false;
  bool script_nsl_files = false;
  // Set before reading when the run is in stealth mode: the stealth settings
  // then override what the script says.
  bool stealth = false;

  // Asked while a descriptor is read for each EXTERNAL component's XCLASS
  // spec; answers 0 or 45 (library or its CREATE export missing). Unset:
  // every spec is accepted.
  std::function<int32_t(const std::string& xclass)> external_loader;

  // Reading state (kept here so that the editors can read single lines into a
  // loaded program the way the file reader does).
  uint8_t in_descriptor = 0;
  uint8_t in_area = 0;
  uint8_t in_target = 0;
  uint8_t in_main = 0;
  std::vector<SwitchEntry> switch_stack;
  std::vector<PendingRef> goto_refs;
  std::vector<PendingRef> exectarget_refs;
  std::vector<PendingRef> execarea_refs;

  int32_t switch_depth() const { return static_cast<int32_t>(switch_stack.size()) - 1; }
};

}  // namespace vp
