// Statement lines of code blocks: what each keyword takes, and the names
// that have to wait for the end of the file to be resolved.
#include "lang/normalize.h"
#include "lang/reader_impl.h"
#include "lang/reader_params.h"

namespace vp {

namespace {

// The inside of "( ... )" after a keyword: 7 without "(", 6 without ")".
int32_t parenthesised(std::string rest, std::string& inside) {
  if (rest.empty() || rest[0] != '(') return kErrParameterExpected;
  if (rest.back() != ')') return kErrCloseParenExpected;
  inside = rest.substr(1, rest.size() - 2);
  return kErrNone;
}

}  // namespace

CompactList<dll_param> ScriptReader::take_params() { return p_.param_pool.keep(params_); }

int32_t ScriptReader::actual_params(std::string text, t_line& ln) {
  std::string callee;
  params_.clear();
  int32_t code = parse_actual_params(std::move(text), callee, params_, &p_.text_arena);
  ln.callee = keep(callee);
  ln.params = take_params();
  ln.param_high = static_cast<int32_t>(ln.params.size()) - 1;
  return code;
}

int32_t ScriptReader::check_declared(const t_line& ln, int32_t area, int32_t target) const {
  for (const dll_param& prm : ln.params) {
    if (prm.kind == kParamVariable && !p_.is_declared(area, target, prm.text)) {
      return kErrUndeclaredIdentifier;
    }
  }
  return kErrNone;
}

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

int32_t ScriptReader::parse_statement(int32_t idx, const std::string& line, int32_t area, int32_t target) {
  t_line& ln = p_.lines[static_cast<size_t>(idx)];
  auto& sw = p_.switch_stack;

  if (starts_with_keyword(line, "SWITCH")) {
    sw.push_back({idx, 0});
    ln.kind = kKindSwitch;
    std::string inside;
    int32_t code = parenthesised(after(line, "SWITCH"), inside);
    if (code != kErrNone) return code;
    inside = normalize(inside);
    if (!inside.empty() && inside[0] == '"') {
      ln.op1_const = 1;
      std::string value;
      if (!read_string(inside, value)) return kErrUnterminatedString;
      ln.op1 = keep(value);
      if (!normalize(inside).empty()) return kErrSyntax;
    } else {
      ln.op1_const = 0;
      if (!is_identifier(inside)) return kErrInvalidIdentifier;
      if (!p_.is_declared(area, target, inside)) return kErrUndeclaredIdentifier;
      ln.op1 = keep(inside);
    }
    return kErrNone;
  }
  if (line == "ENDSWITCH") {
    if (sw.empty()) return kErrSwitchExpected;
    p_.lines[static_cast<size_t>(sw.back().switch_line)].end_line = idx;
    sw.pop_back();
    return kErrNone;
  }
  if (line == "ELSECASE") {
    if (sw.empty()) return kErrSwitchExpected;
    sw.back().case_seen = 1;
    p_.lines[static_cast<size_t>(sw.back().switch_line)].else_line = idx;
    return kErrNone;
  }
  if (starts_with_keyword(line, "CASE")) {
    if (sw.empty()) return kErrSwitchExpected;
    sw.back().case_seen = 1;
    std::string inside;
    int32_t code = parenthesised(after(line, "CASE"), inside);
    if (code != kErrNone) return code;
    params_.clear();
    code = parse_value_list(inside, params_, &p_.text_arena);
    ln.params = take_params();
    ln.param_high = static_cast<int32_t>(ln.params.size()) - 1;
    if (code != kErrNone) return code;
    t_line& s = p_.lines[static_cast<size_t>(sw.back().switch_line)];
    s.case_lines.push_back(idx);
    s.case_high = static_cast<int32_t>(s.case_lines.size()) - 1;
    return kErrNone;
  }
  if (line == "ENDCASE") {
    ln.kind = kKindEndCase;
    if (sw.empty()) return kErrCaseExpected;
    ln.switch_line = sw.back().switch_line;
    return kErrNone;
  }
  if (!sw.empty() && sw.back().case_seen == 0) return kErrCaseExpected;

  if (starts_with_keyword(line, "FORCE")) {
    ln.kind = kKindForce;
    const std::string rest = after(line, "FORCE");
    const std::string_view count = rest.empty() ? std::string_view("1") : std::string_view(rest);
    if (!parse_int(count, ln.force_count)) return kErrInvalidNumber;
    return kErrNone;
  }
  if (starts_with_keyword(line, "ERASE ")) return parse_erase(ln, after(line, "ERASE "), area, target);
  if (starts_with_keyword(line, "MOVE ")) {
    std::string rest = after(line, "MOVE ");
    if (rest.empty()) return kErrParametersExpected;
    ln.op1 = keep(read_identifier(rest));
    if (ln.op1.empty()) return kErrParametersExpected;
    // Main blocks and descriptor code may move into variables that only a
    // caller's frame has; targets must name their own.
    if (target >= 0 && !p_.is_declared(area, target, ln.op1)) return kErrUndeclaredIdentifier;
    rest = normalize(rest);
    if (rest.empty() || rest[0] != ',') return kErrParametersExpected;
    rest = normalize(rest.substr(1));
    if (!rest.empty() && rest[0] == '"') {
      std::string value;
      if (!read_string(rest, value)) return kErrConstantMustBeString;
      ln.op2 = keep(value);
      ln.kind = kKindMoveConst;
    } else {
      ln.op2 = keep(read_identifier(rest));
      if (ln.op2.empty()) return kErrParameterExpected;
      ln.kind = kKindMoveVar;
      if (target >= 0 && !p_.is_declared(area, target, ln.op2)) return kErrUndeclaredIdentifier;
    }
    if (!normalize(rest).empty()) return kErrSyntax;
    return kErrNone;
  }
  if (starts_with_keyword(line, "RUNDLL ")) {
    ln.kind = kKindRunDll;
    int32_t code = actual_params(after(line, "RUNDLL "), ln);
    if (code != kErrNone) return code;
    return check_declared(ln, area, target);
  }
  if (starts_with_keyword(line, "GETRES ")) {
    ln.kind = kKindGetRes;
    ln.op1 = keep(after(line, "GETRES "));
    if (!p_.is_declared(area, target, ln.op1)) return kErrUndeclaredIdentifier;
    return kErrNone;
  }
  if (starts_with_keyword(line, "SETRES ")) {
    ln.kind = kKindSetRes;
    std::string rest = after(line, "SETRES ");
    if (!rest.empty() && rest[0] == '"') {
      ln.op1_const = 1;
      std::string value;
      if (!read_string(rest, value)) return kErrUnterminatedString;
      ln.op1 = keep(value);
    } else {
      ln.op1_const = 0;
      ln.op1 = keep(rest);
      if (!p_.is_declared(area, target, ln.op1)) return kErrUndeclaredIdentifier;
    }
    return kErrNone;
  }
  if (starts_with_keyword(line, "EXECTARGET ")) {
    ln.kind = kKindExecTarget;
    ln.call_line = -1;
    int32_t code = actual_params(after(line, "EXECTARGET "), ln);
    if (code != kErrNone) return code;
    p_.exectarget_refs.push_back({ln.callee.str(), idx, area, target});
    return check_declared(ln, area, target);
  }
  if (starts_with_keyword(line, "EXECAREA ")) {
    if (!p_.in_descriptor) return kErrCannotExecuteArea;
    ln.kind = kKindExecArea;
    ln.call_line = -1;
    int32_t code = actual_params(after(line, "EXECAREA "), ln);
    if (code != kErrNone) return code;
    p_.execarea_refs.push_back({ln.callee.str(), idx, area, -1});
    return check_declared(ln, area, target);
  }
  if (starts_with_keyword(line, "GOTO")) {
    ln.kind = kKindGoto;
    ln.jump_line = -1;
    int32_t code = actual_params(after(line, "GOTO"), ln);
    if (code != kErrNone) return code;
    p_.goto_refs.push_back({ln.callee.str(), idx, area, target});
    return check_declared(ln, area, target);
  }
  if (line == "FORM_CANCEL") {
    ln.kind = kKindFormCancel;
    return kErrNone;
  }
  if (line == "FORM_OK") {
    ln.kind = kKindFormOk;
    return kErrNone;
  }
  if (line == "UNCHECK") {
    ln.kind = kKindUncheck;
    return kErrNone;
  }
  if (line == "RESTARTNT") {
    ln.kind = kKindRestartNt;
    return kErrNone;
  }
  return kErrUnrecognizedCommand;
}

int32_t resolve_references(Program& p, int32_t& error_line_no) {
  auto fail = [&](int32_t code, const PendingRef& r) {
    error_line_no = p.lines[static_cast<size_t>(r.line)].line_no;
    return code;
  };
  for (const PendingRef& r : p.goto_refs) {
    const t_area& a = p.areas[static_cast<size_t>(r.area)];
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
    for (int32_t i = r.area; i >= 0; --i) {
      if (p.areas[static_cast<size_t>(i)].name == r.name) {
        found = i;
        break;
      }
    }
    if (found < 0) return fail(kErrUndeclaredArea, r);
    t_line& ln = p.lines[static_cast<size_t>(r.line)];
    ln.call_line = p.areas[static_cast<size_t>(found)].main_line;
    ln.area_index = found;
  }
  return kErrNone;
}

}  // namespace vp
