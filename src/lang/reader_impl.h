#pragma once
// The file reader behind Program::load and Program::load_from. Internal to
// the language library.
#include <cstdint>
#include <istream>
#include <string>

#include "lang/model_program.h"

namespace vp {

class ScriptReader {
 public:
  ScriptReader(Program& program, std::istream* in, bool stop_at_end)
      : p_(program), in_(in), stop_at_end_(stop_at_end) {}

  // Reads the whole program; returns the error code.
  int32_t read();

  // Pieces shared by the reader files.
  bool next_line(std::string& line);
  int32_t parse_statement(int32_t idx, const std::string& line, int32_t area, int32_t target);
  int32_t read_descriptor(int32_t idx, std::string name);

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

  Program& p_;
  std::istream* in_;
  bool stop_at_end_;
  std::string raw_;
};

// Resolves GOTO, EXECTARGET and EXECAREA references; 0 or the error code
// (the error line is set by the caller from `error_line_no`).
int32_t resolve_references(Program& p, int32_t& error_line_no);

}  // namespace vp
