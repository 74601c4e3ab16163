// SPDX-License-Identifier: GPL-3.0-or-later
// Statement lines of code blocks: what each keyword takes, and the names
// that have to wait for the end of the file to be resolved.
#include "lang/normalize.h"
#include "lang/reader_impl.h"
#include "lang/reader_params.h"

namespace vp {

namespace {

// The inside of "( ... )" after a keyword: 7 without "(", 6 without ")".
int32_t parenthesised(std::string rest, std::string& inside) {
  // Checks only the first and last characters. "" gives 7 and "(X" gives 6; "(X)" yields "X" and
  // "()" yields an empty inside.
  if (rest.empty() || rest[0] != '(') return kErrParameterExpected;
  if (rest.back() != ')') return kErrCloseParenExpected;
  inside = rest.substr(1, rest.size() - 2);
  return kErrNone;
}

}  // namespace

// params_ is scratch space that is cleared and refilled for each statement, so the parsed list is
// copied into the program's param_pool, which the line record then refers to.
CompactList<dll_param> ScriptReader::take_params() { return p_.param_pool.keep(params_); }

// The callee and parameters are stored on the line even when parsing failed, so the record is
// filled as far as parsing got. param_high is the count minus one, so it is -1 when there are no
// parameters.
int32_t ScriptReader::actual_params(std::string text, t_line& ln) {
  std::string callee;
  params_.clear();
  int32_t code = parse_actual_params(std::move(text), callee, params_, &p_.text_arena);
  ln.callee = keep(callee);
  ln.params = take_params();
  ln.param_high = static_cast<int32_t>(ln.params.size()) - 1;
  return code;
}

// Only variable parameters are looked up, and constants pass unchecked. The first undeclared name
// returns 23.
int32_t ScriptReader::check_declared(const t_line& ln, int32_t area, int32_t target) const {
  for (const dll_param& prm : ln.params) {
    if (prm.kind == kParamVariable && !p_.is_declared(area, target, prm.text)) {
      return kErrUndeclaredIdentifier;
    }
  }
  return kErrNone;
}

// The callee names a target type, which must be known (0 means unknown and gives 1). The argument
// count must then equal that type's count exactly, so a type needing 2 arguments and given 3
// returns 44.
int32_t ScriptReader::parse_erase(t_line& ln, const std::string& rest, int32_t area, int32_t target) {
  ln.kind = kKindErase;
  int32_t code = actual_params(rest, ln);
  if (code != kErrNone) return code;
  ln.target_type = target_type_code(ln.callee);
  if (ln.target_type == 0) return kErrUnrecognizedCommand;
  int32_t need = target_type_arg_count(ln.target_type);
  int32_t have = static_cast<int32_t>(ln.params.size());
  if (have < need) return kErrTooFewParameters;
  if (have > need) return kErrTooManyParameters;
  return check_declared(ln, area, target);
}

namespace {

// The keywords of statement lines, tried in this order: a keyword given with
// its blank ("ERASE ") needs its operands, one without ("GOTO") may stand
// alone and is then refused by its operands' check; an exact one is a line of
// its own. The switch keywords come first: a line after SWITCH must be a
// CASE or ELSECASE before anything else may stand there.
struct StatementKeyword {
  // The keyword as it is matched, including its trailing blank where it has one.
  std::string_view word;
  // True means the whole line must equal the word.
  bool exact;
  // The member that parses the line, called on the reader with the Statement built for it.
  int32_t (ScriptReader::*parse)(const Statement&);
};

constexpr StatementKeyword kSwitchKeywords[] = {
    {"SWITCH", false, &ScriptReader::parse_switch},
    {"ENDSWITCH", true, &ScriptReader::parse_endswitch},
    {"ELSECASE", true, &ScriptReader::parse_elsecase},
    {"CASE", false, &ScriptReader::parse_case},
    {"ENDCASE", true, &ScriptReader::parse_endcase},
};

// FORCE carries no blank because parse_force lets its count be left out, so a bare "FORCE" line
// must match as well.
constexpr StatementKeyword kStatementKeywords[] = {
    {"FORCE", false, &ScriptReader::parse_force},
    {"ERASE ", false, &ScriptReader::parse_erase_line},
    {"MOVE ", false, &ScriptReader::parse_move},
    {"RUNDLL ", false, &ScriptReader::parse_rundll},
    {"GETRES ", false, &ScriptReader::parse_getres},
    {"SETRES ", false, &ScriptReader::parse_setres},
    {"EXECTARGET ", false, &ScriptReader::parse_exectarget},
    {"EXECAREA ", false, &ScriptReader::parse_execarea},
    {"GOTO", false, &ScriptReader::parse_goto},
    {"FORM_CANCEL", true, &ScriptReader::parse_plain},
    {"FORM_OK", true, &ScriptReader::parse_plain},
    {"UNCHECK", true, &ScriptReader::parse_plain},
    {"RESTARTNT", true, &ScriptReader::parse_plain},
};

// An exact keyword must be the entire line, while any other only has to begin the line.
bool matches(const StatementKeyword& k, const std::string& line) {
  return k.exact ? line == k.word : starts_with_keyword(line, k.word);
}

}  // namespace

// Every parse_ method fills the record lines[idx] through Statement.ln. The first table entry that
// matches wins, and a line matching none returns 1.
int32_t ScriptReader::parse_statement(int32_t idx, const std::string& line, int32_t area, int32_t target) {
  t_line& ln = p_.lines[static_cast<size_t>(idx)];
  for (const StatementKeyword& k : kSwitchKeywords)
    if (matches(k, line)) return (this->*k.parse)(Statement{ln, idx, line, area, target, k.word});
  const auto& sw = p_.switch_stack;
  // Inside a switch that has had neither CASE nor ELSECASE yet, any other statement returns 27.
  if (!sw.empty() && sw.back().case_seen == 0) return kErrCaseExpected;
  for (const StatementKeyword& k : kStatementKeywords)
    if (matches(k, line)) return (this->*k.parse)(Statement{ln, idx, line, area, target, k.word});
  return kErrUnrecognizedCommand;
}

// The switch is pushed before its operand is checked, so the entry stays open even when this
// returns an error. The operand is either one quoted constant (op1_const 1) or a declared variable
// name (op1_const 0).
int32_t ScriptReader::parse_switch(const Statement& s) {
  t_line& ln = s.ln;
  p_.switch_stack.push_back({s.idx, 0});
  ln.kind = kKindSwitch;
  std::string inside;
  int32_t code = parenthesised(after(s.line, s.keyword), inside);
  if (code != kErrNone) return code;
  inside = normalize(inside);
  if (!inside.empty() && inside[0] == '"') {
    ln.op1_const = 1;
    std::string value;
    if (!read_string(inside, value)) return kErrUnterminatedString;
    ln.op1 = keep(value);
    // Nothing may follow the closing quote, so SWITCH("a" X) returns 24.
    if (!normalize(inside).empty()) return kErrSyntax;
  } else {
    ln.op1_const = 0;
    if (!is_identifier(inside)) return kErrInvalidIdentifier;
    if (!p_.is_declared(s.area, s.target, inside)) return kErrUndeclaredIdentifier;
    ln.op1 = keep(inside);
  }
  return kErrNone;
}

// Records this line as the end of the innermost open switch and closes it. With no open switch it
// returns 26.
int32_t ScriptReader::parse_endswitch(const Statement& s) {
  auto& sw = p_.switch_stack;
  if (sw.empty()) return kErrSwitchExpected;
  p_.lines[static_cast<size_t>(sw.back().switch_line)].end_line = s.idx;
  sw.pop_back();
  return kErrNone;
}

// A later ELSECASE in the same switch overwrites else_line.
int32_t ScriptReader::parse_elsecase(const Statement& s) {
  auto& sw = p_.switch_stack;
  if (sw.empty()) return kErrSwitchExpected;
  sw.back().case_seen = 1;
  p_.lines[static_cast<size_t>(sw.back().switch_line)].else_line = s.idx;
  return kErrNone;
}

// The value list is stored on the CASE line even when it fails. The line is added to its switch's
// case_lines only on success, and case_high is then the case count minus one.
int32_t ScriptReader::parse_case(const Statement& s) {
  auto& sw = p_.switch_stack;
  if (sw.empty()) return kErrSwitchExpected;
  sw.back().case_seen = 1;
  std::string inside;
  int32_t code = parenthesised(after(s.line, s.keyword), inside);
  if (code != kErrNone) return code;
  params_.clear();
  code = parse_value_list(inside, params_, &p_.text_arena);
  s.ln.params = take_params();
  s.ln.param_high = static_cast<int32_t>(s.ln.params.size()) - 1;
  if (code != kErrNone) return code;
  t_line& sl = p_.lines[static_cast<size_t>(sw.back().switch_line)];
  sl.case_lines.push_back(s.idx);
  sl.case_high = static_cast<int32_t>(sl.case_lines.size()) - 1;
  return kErrNone;
}

// The kind is set before the check. switch_line links this ENDCASE to the innermost open switch,
// and with none open it returns 27, not 26.
int32_t ScriptReader::parse_endcase(const Statement& s) {
  const auto& sw = p_.switch_stack;
  s.ln.kind = kKindEndCase;
  if (sw.empty()) return kErrCaseExpected;
  s.ln.switch_line = sw.back().switch_line;
  return kErrNone;
}

// "FORCE" alone counts as 1 and "FORCE 3" as 3. Text that does not parse as an integer returns 33.
int32_t ScriptReader::parse_force(const Statement& s) {
  s.ln.kind = kKindForce;
  const std::string rest = after(s.line, s.keyword);
  const std::string_view count = rest.empty() ? std::string_view("1") : std::string_view(rest);
  if (!parse_int(count, s.ln.force_count)) return kErrInvalidNumber;
  return kErrNone;
}

int32_t ScriptReader::parse_erase_line(const Statement& s) {
  return parse_erase(s.ln, after(s.line, s.keyword), s.area, s.target);
}

// MOVE A, "x" stores op1 A and op2 x as kKindMoveConst, while MOVE A, B is kKindMoveVar. A missing
// name or comma returns 25.
int32_t ScriptReader::parse_move(const Statement& s) {
  t_line& ln = s.ln;
  std::string rest = after(s.line, s.keyword);
  if (rest.empty()) return kErrParametersExpected;
  ln.op1 = keep(read_identifier(rest));
  if (ln.op1.empty()) return kErrParametersExpected;
  // Main blocks and descriptor code may move into variables that only a
  // caller's frame has; targets must name their own.
  if (s.target >= 0 && !p_.is_declared(s.area, s.target, ln.op1)) return kErrUndeclaredIdentifier;
  rest = normalize(rest);
  if (rest.empty() || rest[0] != ',') return kErrParametersExpected;
  rest = normalize(rest.substr(1));
  if (!rest.empty() && rest[0] == '"') {
    std::string value;
    // An unterminated quote returns 9 here, not 10 as in SWITCH or SETRES.
    if (!read_string(rest, value)) return kErrConstantMustBeString;
    ln.op2 = keep(value);
    ln.kind = kKindMoveConst;
  } else {
    ln.op2 = keep(read_identifier(rest));
    if (ln.op2.empty()) return kErrParameterExpected;
    ln.kind = kKindMoveVar;
    if (s.target >= 0 && !p_.is_declared(s.area, s.target, ln.op2)) return kErrUndeclaredIdentifier;
  }
  // Anything left after the second operand returns 24.
  if (!normalize(rest).empty()) return kErrSyntax;
  return kErrNone;
}

int32_t ScriptReader::parse_rundll(const Statement& s) {
  s.ln.kind = kKindRunDll;
  int32_t code = actual_params(after(s.line, s.keyword), s.ln);
  if (code != kErrNone) return code;
  return check_declared(s.ln, s.area, s.target);
}

// The whole rest of the line is taken as the variable name and must be declared.
int32_t ScriptReader::parse_getres(const Statement& s) {
  s.ln.kind = kKindGetRes;
  s.ln.op1 = keep(after(s.line, s.keyword));
  if (!p_.is_declared(s.area, s.target, s.ln.op1)) return kErrUndeclaredIdentifier;
  return kErrNone;
}

// A leading quote makes the operand a constant. Otherwise the rest of the line is a variable name
// that must be declared.
int32_t ScriptReader::parse_setres(const Statement& s) {
  t_line& ln = s.ln;
  ln.kind = kKindSetRes;
  std::string rest = after(s.line, s.keyword);
  if (!rest.empty() && rest[0] == '"') {
    ln.op1_const = 1;
    std::string value;
    if (!read_string(rest, value)) return kErrUnterminatedString;
    ln.op1 = keep(value);
  } else {
    ln.op1_const = 0;
    ln.op1 = keep(rest);
    if (!p_.is_declared(s.area, s.target, ln.op1)) return kErrUndeclaredIdentifier;
  }
  return kErrNone;
}

// call_line stays -1 until resolve_references runs after the whole file is read, so a target
// defined further down can still be called.
int32_t ScriptReader::parse_exectarget(const Statement& s) {
  s.ln.kind = kKindExecTarget;
  s.ln.call_line = -1;
  int32_t code = actual_params(after(s.line, s.keyword), s.ln);
  if (code != kErrNone) return code;
  p_.exectarget_refs.push_back({s.ln.callee.str(), s.idx, s.area, s.target});
  return check_declared(s.ln, s.area, s.target);
}

// Allowed only while a descriptor is being read, and returns 39 elsewhere. The reference carries
// target -1 because areas are looked up by area alone.
int32_t ScriptReader::parse_execarea(const Statement& s) {
  if (!p_.in_descriptor) return kErrCannotExecuteArea;
  s.ln.kind = kKindExecArea;
  s.ln.call_line = -1;
  int32_t code = actual_params(after(s.line, s.keyword), s.ln);
  if (code != kErrNone) return code;
  p_.execarea_refs.push_back({s.ln.callee.str(), s.idx, s.area, -1});
  return check_declared(s.ln, s.area, s.target);
}

// jump_line stays -1 until resolve_references finds the label, so a jump may go to a label further
// down.
int32_t ScriptReader::parse_goto(const Statement& s) {
  s.ln.kind = kKindGoto;
  s.ln.jump_line = -1;
  int32_t code = actual_params(after(s.line, s.keyword), s.ln);
  if (code != kErrNone) return code;
  p_.goto_refs.push_back({s.ln.callee.str(), s.idx, s.area, s.target});
  return check_declared(s.ln, s.area, s.target);
}

// The statements that are a keyword alone.
int32_t ScriptReader::parse_plain(const Statement& s) {
  // The matched keyword picks the kind, and RESTARTNT is the one left when none of the other three
  // matched.
  if (s.keyword == "FORM_CANCEL") s.ln.kind = kKindFormCancel;
  else if (s.keyword == "FORM_OK") s.ln.kind = kKindFormOk;
  else if (s.keyword == "UNCHECK") s.ln.kind = kKindUncheck;
  else s.ln.kind = kKindRestartNt;
  return kErrNone;
}

// Resolves in three passes (GOTO, then EXECTARGET, then EXECAREA) and stops at the first failure.
// That failure reports the source line_no of the failing statement, and references resolved before
// it keep their values.
int32_t resolve_references(Program& p, int32_t& error_line_no) {
  auto fail = [&](int32_t code, const PendingRef& r) {
    error_line_no = p.lines[static_cast<size_t>(r.line)].line_no;
    return code;
  };
  for (const PendingRef& r : p.goto_refs) {
    const t_area& a = p.areas[static_cast<size_t>(r.area)];
    // A GOTO inside a target sees only that target's labels, and one outside any target sees only
    // the area's labels.
    const std::vector<t_label>& labels =
        r.target >= 0 ? a.targets[static_cast<size_t>(r.target)].labels : a.labels;
    const t_label* found = nullptr;
    for (const t_label& l : labels) {
      if (l.name == r.name) {
        found = &l;
        break;
      }
    }
    if (found == nullptr) return fail(kErrUndeclaredLabel, r);
    p.lines[static_cast<size_t>(r.line)].jump_line = found->line;
  }
  for (const PendingRef& r : p.exectarget_refs) {
    const t_area& a = p.areas[static_cast<size_t>(r.area)];
    int32_t found = -1;
    // Only targets of the calling statement's own area are searched, and the first one whose name
    // matches is taken.
    for (int32_t i = 0; i <= a.target_high(); ++i) {
      if (a.targets[static_cast<size_t>(i)].name == r.name) {
        found = i;
        break;
      }
    }
    if (found < 0) return fail(kErrUndeclaredTarget, r);
    const t_target& t = a.targets[static_cast<size_t>(found)];
    if (t.exported) return fail(kErrExportedTargetCall, r);
    t_line& ln = p.lines[static_cast<size_t>(r.line)];
    ln.call_line = t.first_line;
    ln.call_target = found;
    ln.area_index = r.area;
  }
  for (const PendingRef& r : p.execarea_refs) {
    int32_t found = -1;
    // Searches from the calling area back to the first, so an area can execute itself or an
    // earlier area but never a later one. The nearest earlier area with that name wins.
    for (int32_t i = r.area; i >= 0; --i) {
      if (p.areas[static_cast<size_t>(i)].name == r.name) {
        found = i;
        break;
      }
    }
    if (found < 0) return fail(kErrUndeclaredArea, r);
    t_line& ln = p.lines[static_cast<size_t>(r.line)];
    // The call enters at the found area's main block.
    ln.call_line = p.areas[static_cast<size_t>(found)].main_line;
    ln.area_index = found;
  }
  return kErrNone;
}

}  // namespace vp
