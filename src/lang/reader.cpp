// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>

#include "common/texts.h"
#include "lang/normalize.h"
#include "lang/reader_impl.h"
#include "lang/reader_params.h"

namespace vp {

namespace {

// Puts the program back into its empty state so each load starts fresh. stealth and
// external_loader are not touched here, so values set on them before a load stay in place.
void clear_program(Program& p) {
  p.options.reset();
  p.error_text.clear();
  p.error_line = 0;
  p.error_code = kErrNone;
  p.file_problem = ReadFileResult{};
  p.lines.clear();
  p.param_pool.clear();
  p.text_arena.clear();
  p.dialog_area = -1;
  p.areas.clear();
  p.file_version = 0;
  p.line_counter = 0;
  p.globals.clear();
  p.in_descriptor = p.in_area = p.in_target = p.in_main = 0;
  p.switch_stack.clear();
  p.goto_refs.clear();
  p.exectarget_refs.clear();
  p.execarea_refs.clear();
}

// `args` is how many string constants must follow the keyword; parse_user_target reads exactly
// that many.
struct UserTypeDef {
  std::string_view keyword;
  int32_t type;
  int32_t args;
};

// In the order they are tested: longer keywords before their prefixes.
constexpr UserTypeDef kUserTypes[] = {
    {"EMPTYRECYCLEBIN", kTargetEmptyRecycleBin, 0},
    {"FILESLACK ", kTargetFileSlack, 1},
    {"FREESPACEFULL ", kTargetFreeSpaceFull, 1},
    {"FREESPACE", kTargetFreeSpace, 1},
    {"SUBFILES ", kTargetSubFiles, 2},
    {"SINGLEFILE ", kTargetSingleFile, 1},
    {"FILES&FOLDERS ", kTargetFilesAndFolders, 1},
    {"FILES ", kTargetFiles, 2},
    {"FOLDER ", kTargetFolder, 1},
    {"REGKEY ", kTargetRegKey, 1},
    {"REGVALUE ", kTargetRegValue, 2},
};

}  // namespace

// ---- Program members --------------------------------------------------------

int32_t Program::load(const std::string& path) {
  // Clearing comes first, so even a failed load leaves no lines, areas or options from an earlier
  // one.
  clear_program(*this);
  if (path == ".") return set_error(kErrNone, 0);
  // The whole file at once: its line count sizes the line array up front,
  // and lines are cut out of one buffer instead of read one by one.
  std::string text;
  file_problem = read_regular_file(path, kMaxScriptBytes, text);
  if (file_problem.problem != ReadFileProblem::kNone && file_problem.problem != ReadFileProblem::kReadFailed)
    return set_error(kErrCannotOpen, 0);
  ScriptReader reader(*this, text);
  return reader.read(file_problem.ok());
}

// In-memory text is always complete, so only parse errors can fail it.
int32_t Program::load_text(const std::string& text) {
  clear_program(*this);
  ScriptReader reader(*this, text);
  return reader.read(true);
}

int32_t Program::load_from(std::istream& in) {
  clear_program(*this);
  // Lines come from the stream one at a time; read() checks the stream's bad() state instead of a
  // completeness flag.
  ScriptReader reader(*this, &in, true);
  return reader.read(true);
}

// next_line has already counted this line, so line_no is its 1-based place in the file. Lines
// inside a descriptor belong to dialog_area; all other lines belong to the last area opened.
// Returns the index of the new record.
int32_t Program::add_line(std::string_view text) {
  t_line ln;
  ln.line_no = line_counter;
  ln.text = text_arena.keep(text);
  ln.area_index = in_descriptor ? dialog_area : last_area();
  lines.push_back(std::move(ln));
  return last_line();
}

int32_t Program::set_error(int32_t code, int32_t line_no) {
  error_code = code;
  error_line = line_no;
  error_text = interp_error_text(code);
  return code;
}

// Searches the globals, then the area's variables and parameters, then the target's, then the
// built-in names. An out-of-range area or target skips that scope, so area -1 checks only globals
// and built-ins.
bool Program::is_declared(int32_t area, int32_t target, std::string_view name) const {
  auto in = [&](const std::vector<t_variable>& vars) {
    for (const t_variable& v : vars) {
      if (v.name == name) return true;
    }
    return false;
  };
  if (in(globals)) return true;
  if (area >= 0 && area < static_cast<int32_t>(areas.size())) {
    const t_area& a = areas[static_cast<size_t>(area)];
    if (in(a.vars) || in(a.params)) return true;
    if (target >= 0 && target < static_cast<int32_t>(a.targets.size())) {
      const t_target& t = a.targets[static_cast<size_t>(target)];
      if (in(t.vars) || in(t.params)) return true;
    }
  }
  for (std::string_view b : kBuiltinVariableNames) {
    if (b == name) return true;
  }
  return false;
}

// Turns text such as FILES "C:\X" "*.TMP" into a new user target of the area, with both constants
// as its arguments, and marks the line as a call of it. EMPTYRECYCLEBIN reads no constant but
// still gets arg_count 1.
int32_t Program::parse_user_target(int32_t area, int32_t line, std::string text) {
  // Both indexes must name an existing area and line record before either one is used to index
  // below.
  if (area < 0 || area > last_area() || line < 0 || line > last_line()) return kErrUndefinedArea;
  text = normalize(text);
  if (text.empty()) return kErrParameterExpected;
  const UserTypeDef* def = nullptr;
  for (const UserTypeDef& d : kUserTypes) {
    if (starts_with_keyword(text, d.keyword)) {
      def = &d;
      break;
    }
  }
  if (def == nullptr) return kErrUnrecognizedCommand;
  strip_keyword(text, def->keyword);
  t_target t;
  t.name = silent_text("DEFINT_NOTDEFINED");
  t.exported = 1;
  t.user = 1;
  t.first_line = t.last_line = line;
  t.type = def->type;
  t.arg_count = def->args == 0 ? 1 : def->args;
  t.area = area;
  // Each pass normalizes again, which drops the blank left in front of the next quote.
  for (int32_t i = 0; i < def->args; ++i) {
    text = normalize(text);
    if (text.empty() || text[0] != '"') return kErrStringExpected;
    if (!read_string(text, t.args[static_cast<size_t>(i)])) return kErrUnterminatedString;
  }
  t_area& a = areas[static_cast<size_t>(area)];
  a.targets.push_back(std::move(t));
  t_line& ln = lines[static_cast<size_t>(line)];
  ln.kind = kKindUserTarget;
  // call_target is taken from target_high() after the push, so the line calls the target appended
  // just above.
  ln.call_target = a.target_high();
  ln.area_index = area;
  return kErrNone;
}

// ---- The reader -------------------------------------------------------------

bool ScriptReader::next_raw(std::string_view& raw) {
  // A stream line is copied into raw_, so `raw` stays valid only until the next call.
  if (in_ != nullptr) {
    if (!std::getline(*in_, raw_)) return false;
    raw = raw_;
    return true;
  }
  // A last line without '\n' is still returned. For "A\nB", the first call gives "A" and sets pos_
  // to 2; the second gives "B" and sets pos_ to 4, past the size of 3, which ends the text.
  if (pos_ >= text_.size()) return false;
  size_t end = text_.find('\n', pos_);
  if (end == std::string_view::npos) end = text_.size();
  raw = text_.substr(pos_, end - pos_);
  pos_ = end + 1;
  return true;
}

bool ScriptReader::next_line(std::string& line) {
  std::string_view raw;
  if (!next_raw(raw)) return false;
  // Scripts written on Windows end their lines with CR LF.
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  // Every physical line is counted, blank and ".END" lines included, so error lines match the
  // file.
  ++p_.line_counter;
  normalize_into(raw, line);
  // A ".END" line either ends the input or becomes an empty line, which callers skip.
  if (line == ".END") {
    if (stop_at_end_) return false;
    line.clear();  // several programs read from one file as one
  }
  return true;
}

int32_t ScriptReader::read(bool complete) {
  if (in_ == nullptr) {
    // One record per line at most: no line array regrowth, which for a large
    // file costs more than reading it.
    p_.lines.reserve(p_.lines.size() + static_cast<size_t>(std::count(text_.begin(), text_.end(), '\n')) + 1);
  }
  std::string line;
  int32_t code = kErrNone;
  // Reading stops at the first error or at the end of input.
  while (code == kErrNone && next_line(line)) {
    // Blank and comment-only lines get no line record.
    if (line.empty()) continue;
    code = interpret(p_.add_line(line), line);
  }
  // A read error (a folder given as the script, an I/O error) is not the end
  // of the file: a job cut short must not run as if it were complete.
  if (in_ != nullptr ? in_->bad() : !complete) return p_.set_error(kErrCannotOpen, p_.line_counter);
  // The error is placed at line_counter, the line where reading stopped.
  if (code != kErrNone) return p_.set_error(code, p_.line_counter);
  return finish();
}

int32_t ScriptReader::interpret(int32_t idx, const std::string& line) {
  // FILEVERSION is accepted in any block. A value that is not an integer stores 0.
  if (starts_with_keyword(line, "FILEVERSION ")) {
    int32_t v = 0;
    p_.file_version = parse_int(after(line, "FILEVERSION "), v) ? static_cast<uint32_t>(v) : 0;
    return kErrNone;
  }
  // Target and main blocks only open inside an area, so they are tested before the area itself.
  if (p_.in_target) return target_line(idx, line);
  if (p_.in_main) return main_line(idx, line);
  if (p_.in_area) return area_line(idx, line);
  return top_line(idx, line);
}

int32_t ScriptReader::top_line(int32_t idx, const std::string& line) {
  if (starts_with_keyword(line, "AREA ")) {
    t_area a;
    int32_t code = parse_formal_params(after(line, "AREA "), a.name, a.params);
    if (code == kErrNone && a.name.empty()) code = kErrAreaNameExpected;
    if (code != kErrNone) return code;
    p_.areas.push_back(std::move(a));
    p_.lines[static_cast<size_t>(idx)].area_index = p_.last_area();
    p_.in_area = 1;
    return kErrNone;
  }
  if (starts_with_keyword(line, "DESCRIPTOR ")) return read_descriptor(idx, after(line, "DESCRIPTOR "));
  bool matched = false;
  // Option lines are valid only at the top level; any other top-level line returns
  // kErrAreaExpected.
  int32_t code = parse_option_line(p_.options, line, matched);
  if (matched) return code;
  return kErrAreaExpected;
}

int32_t ScriptReader::area_line(int32_t idx, const std::string& line) {
  t_area& a = p_.areas.back();
  t_line& ln = p_.lines[static_cast<size_t>(idx)];
  if (starts_with_keyword(line, "FILTER ")) {
    a.filter = after(line, "FILTER ");
    return kErrNone;
  }
  if (line == "CHECKED") {
    a.checked = 1;
    return kErrNone;
  }
  if (starts_with_keyword(line, "USERTARGET ")) {
    return p_.parse_user_target(p_.last_area(), idx, after(line, "USERTARGET "));
  }
  if (starts_with_keyword(line, "DEFVAR ")) {
    t_variable v;
    int32_t code = parse_defvar(line, v);
    if (code != kErrNone) return code;
    a.vars.push_back(std::move(v));
    return kErrNone;
  }
  // in_area stays set while in_main is set, so ENDMAIN returns control to area_line.
  if (line == "AREAMAIN") {
    a.main_line = idx;
    p_.in_main = 1;
    return kErrNone;
  }
  if (line == "ENDAREA") {
    ln.kind = kKindEndOfBlock;
    p_.in_area = 0;
    return kErrNone;
  }
  if (starts_with_keyword(line, "TARGET ")) {
    t_target t;
    int32_t code = parse_formal_params(after(line, "TARGET "), t.name, t.params);
    if (code == kErrNone && t.name.empty()) code = kErrTargetNameExpected;
    if (code != kErrNone) return code;
    t.first_line = idx;
    t.area = p_.last_area();
    a.targets.push_back(std::move(t));
    p_.in_target = 1;
    return kErrNone;
  }
  if (starts_with_keyword(line, "FULLNAME ")) return string_arg(after(line, "FULLNAME "), a.full_name);
  // Every DESCRIPTION line adds one more entry; none of them replaces an earlier one.
  if (starts_with_keyword(line, "DESCRIPTION ")) {
    std::string d;
    int32_t code = string_arg(after(line, "DESCRIPTION "), d);
    if (code == kErrNone) a.description.push_back(std::move(d));
    return code;
  }
  // read_data consumes the following lines itself, up to END, and gives them no line records.
  if (starts_with_keyword(line, "DATA ")) return read_data(after(line, "DATA "));
  return kErrTargetExpected;
}

int32_t ScriptReader::target_line(int32_t idx, const std::string& line) {
  t_area& a = p_.areas.back();
  t_target& t = a.targets.back();
  t_line& ln = p_.lines[static_cast<size_t>(idx)];
  if (starts_with_keyword(line, "TARGETNAME ")) return string_arg(after(line, "TARGETNAME "), t.display_name);
  if (line == "EXPORT") {
    t.exported = 1;
    return kErrNone;
  }
  if (starts_with_keyword(line, "DEFVAR ")) {
    t_variable v;
    int32_t code = parse_defvar(line, v);
    if (code != kErrNone) return code;
    ln.kind = kKindDefVar;
    ln.var_name = keep(v.name);
    ln.op1 = keep(v.value);
    t.vars.push_back(std::move(v));
    return kErrNone;
  }
  if (line == "ENDTARGET") {
    // A SWITCH still open on switch_stack may not run past the end of the target.
    if (!p_.switch_stack.empty()) return kErrEndSwitchExpected;
    ln.kind = kKindEndOfBlock;
    t.last_line = idx;
    p_.in_target = 0;
    return kErrNone;
  }
  if (starts_with_keyword(line, "DEFLABEL ")) {
    // A label keeps its name and the index of its line record.
    t.labels.push_back({after(line, "DEFLABEL "), idx});
    return kErrNone;
  }
  // Everything else is a statement of this target, identified by area and target index.
  return parse_statement(idx, line, p_.last_area(), a.target_high());
}

int32_t ScriptReader::main_line(int32_t idx, const std::string& line) {
  t_area& a = p_.areas.back();
  if (line == "ENDMAIN") {
    if (!p_.switch_stack.empty()) return kErrEndSwitchExpected;
    p_.lines[static_cast<size_t>(idx)].kind = kKindEndOfBlock;
    a.main_end_line = idx;
    p_.in_main = 0;
    return kErrNone;
  }
  if (starts_with_keyword(line, "DEFLABEL ")) {
    a.labels.push_back({after(line, "DEFLABEL "), idx});
    return kErrNone;
  }
  // Main code passes target index -1; its labels go to the area, not to a target.
  return parse_statement(idx, line, p_.last_area(), -1);
}

int32_t ScriptReader::read_data(std::string name) {
  if (name.empty()) return kErrParameterExpected;
  t_area& a = p_.areas.back();
  t_variable* var = nullptr;
  // The search runs from the newest variable back, so the DATA goes to the most recent DEFVAR with
  // that name.
  for (auto it = a.vars.rbegin(); it != a.vars.rend(); ++it) {
    if (it->name == name) {
      var = &*it;
      break;
    }
  }
  if (var == nullptr) return kErrInvalidIdentifier;
  // The variable's old value is dropped, and has_data records that its value now comes from DATA
  // lines.
  var->value.clear();
  var->has_data = 1;
  std::string line;
  for (;;) {
    if (!next_line(line)) return kErrEndExpected;
    if (line.empty()) continue;
    if (line == "END") return kErrNone;
    size_t i = 0;
    while (i < line.size()) {
      if (line[i] == ' ') {
        ++i;
        continue;
      }
      if (line[i] == '"') {
        std::string rest = line.substr(i);
        std::string text;
        if (!read_string(rest, text)) return kErrUnterminatedString;
        var->value += text;
        // read_string shortened `rest` past the closing quote, so `i` moves to the first character
        // after the constant.
        i = line.size() - rest.size();
        continue;
      }
      // Up to two hexadecimal digits make one byte; other characters of the
      // item are passed over.
      unsigned byte = 0;
      // At most two characters form one item, so "4A" gives 74 and "ABC" gives 171 followed by 12.
      // A character that is not a digit or A..F still counts, so "G1" gives 1. The lines are
      // normalized, so lower-case hex has already been upper-cased.
      for (int n = 0; n < 2 && i < line.size() && line[i] != ' '; ++n, ++i) {
        char c = line[i];
        if (c >= '0' && c <= '9') {
          byte = byte * 16 + static_cast<unsigned>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
          byte = byte * 16 + static_cast<unsigned>(c - 'A' + 10);
        }
      }
      var->value.push_back(static_cast<char>(byte));
    }
  }
}

int32_t ScriptReader::finish() {
  // The script's own SLFILES and NSLFILES values are kept before stealth mode overrides them.
  p_.script_sl_files = p_.options.sl_files;
  p_.script_nsl_files = p_.options.nsl_files;
  if (p_.stealth) p_.options.apply_stealth();
  int32_t line_no = 0;
  // Reference errors are reported before unclosed blocks, at the line resolve_references returns.
  int32_t code = resolve_references(p_, line_no);
  if (code != kErrNone) return p_.set_error(code, line_no);
  // When blocks are still open, the innermost one is named, at the last line read.
  if (p_.in_target) return p_.set_error(kErrEndTargetExpected, p_.line_counter);
  if (p_.in_main) return p_.set_error(kErrEndMainExpected, p_.line_counter);
  if (p_.in_area) return p_.set_error(kErrEndAreaExpected, p_.line_counter);
  return p_.set_error(kErrNone, 0);
}

}  // namespace vp
