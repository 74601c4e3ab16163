// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file reader behind Program::load and Program::load_from. Internal to
// the language library.
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "lang/model_program.h"

namespace vp {

// One statement line on its way into the program: the line record it fills,
// where it stands, and the keyword it begins with.
struct Statement {
  t_line& ln;
  int32_t idx;
  const std::string& line;
  int32_t area;
  int32_t target;
  std::string_view keyword;
};

class ScriptReader {
 public:
  // Reads lines from `in` one by one (up to ".END" when `stop_at_end`).
  ScriptReader(Program& program, std::istream* in, bool stop_at_end)
      : p_(program), in_(in), stop_at_end_(stop_at_end) {}
  // Reads the lines of a whole file held in `text`, which outlives the
  // reader.
  ScriptReader(Program& program, std::string_view text) : p_(program), text_(text), stop_at_end_(false) {}

  // Reads the whole program; returns the error code. `complete` false: the
  // file could not be read to its end.
  int32_t read(bool complete);

  // Pieces shared by the reader files.
  bool next_line(std::string& line);
  int32_t parse_statement(int32_t idx, const std::string& line, int32_t area, int32_t target);
  int32_t read_descriptor(int32_t idx, std::string name);

  // One per statement keyword (reader_statement.cpp, where the keyword
  // table is).
  int32_t parse_switch(const Statement& s);
  int32_t parse_endswitch(const Statement& s);
  int32_t parse_elsecase(const Statement& s);
  int32_t parse_case(const Statement& s);
  int32_t parse_endcase(const Statement& s);
  int32_t parse_force(const Statement& s);
  int32_t parse_erase_line(const Statement& s);
  int32_t parse_move(const Statement& s);
  int32_t parse_rundll(const Statement& s);
  int32_t parse_getres(const Statement& s);
  int32_t parse_setres(const Statement& s);
  int32_t parse_exectarget(const Statement& s);
  int32_t parse_execarea(const Statement& s);
  int32_t parse_goto(const Statement& s);
  int32_t parse_plain(const Statement& s);

 private:
  int32_t interpret(int32_t idx, const std::string& line);
  int32_t top_line(int32_t idx, const std::string& line);
  int32_t area_line(int32_t idx, const std::string& line);
  int32_t target_line(int32_t idx, const std::string& line);
  int32_t main_line(int32_t idx, const std::string& line);
  int32_t read_data(std::string name);
  int32_t finish();
  int32_t parse_erase(t_line& ln, const std::string& rest, int32_t area, int32_t target);
  int32_t check_declared(const t_line& ln, int32_t area, int32_t target) const;
  int32_t read_component(ComponentKind kind, int32_t idx, int32_t area);
  int32_t component_attribute(t_component& c, const std::string& line, int32_t area);
  bool next_raw(std::string_view& raw);
  // A copy of `s` in the program's text store.
  ModelText keep(std::string_view s) { return p_.text_arena.keep(s); }
  // "NAME(params)" into the callee and parameters of `ln`.
  int32_t actual_params(std::string text, t_line& ln);
  // The parameters parsed into params_, as a line's list.
  CompactList<dll_param> take_params();

  Program& p_;
  std::istream* in_ = nullptr;
  std::string_view text_;  // whole-file mode when in_ is null
  size_t pos_ = 0;
  bool stop_at_end_;
  std::string raw_;
  std::vector<dll_param> params_;  // reused for each statement's parameters
};

// The rest of `line` after `keyword`, normalized again.
std::string after(const std::string& line, std::string_view keyword);

// A string-constant argument: 19 when it does not start with a quote, 10 when
// it is not closed.
int32_t string_arg(std::string rest, std::string& value);

// Resolves GOTO, EXECTARGET and EXECAREA references; 0 or the error code
// (the error line is set by the caller from `error_line_no`).
int32_t resolve_references(Program& p, int32_t& error_line_no);

}  // namespace vp
