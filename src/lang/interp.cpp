// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/interp.h"

#include <climits>
#include <utility>

#include "common/path_constants.h"
#include "common/texts.h"
#include "lang/dll_call.h"
#include "job/mask.h"

namespace vp {

namespace {

// Fills each slot with the value of the system variable whose name matches kBuiltinVariableNames;
// an unlisted builtin stays empty.
std::array<std::string, 4> default_builtins() {
  std::array<std::string, 4> out;
  for (const auto& v : system_variables()) {
    for (size_t i = 0; i < kBuiltinVariableNames.size(); ++i) {
      if (v.name == kBuiltinVariableNames[i]) out[i] = v.value;
    }
  }
  return out;
}

}  // namespace

// read_ok_ decides whether run, run_ondone and create_all do anything; the read's code stays in
// error_code().
Interpreter::Interpreter(const std::string& path) : builtins_(default_builtins()) {
  read_ok_ = program_.load(path) == kErrNone;
}

Interpreter::Interpreter(Program program)
    : program_(std::move(program)), builtins_(default_builtins()) {
  read_ok_ = program_.error_code == kErrNone;
}

Interpreter::~Interpreter() = default;

// Any loader set here, null included, drops a loader the interpreter made itself; after null,
// RUNDLL fails to load instead of searching the standard folders.
void Interpreter::set_library_loader(DllLoader* loader) {
  loader_ = loader;
  loader_set_ = true;
  own_loader_.reset();
}

int32_t Interpreter::count_checked() const {
  int32_t n = 0;
  for (const auto& a : program_.areas) n += a.checked ? 1 : 0;
  return n;
}

// Records code, text and the script line of pc (0 when pc is outside the program), then sets
// halted_ so later steps return false at once.
bool Interpreter::fail(int32_t code, RunEnd why) {
  program_.error_code = code;
  program_.error_text = interp_error_text(code);
  program_.error_line = (pc >= 0 && pc <= program_.last_line()) ? program_.lines[pc].line_no : 0;
  run_end_ = why;
  halted_ = true;
  return false;
}

// With the default limits a 1000-line program gets 1048576 + 16 * 1000 = 1064576 steps.
uint64_t Interpreter::step_budget() const {
  return limits_.max_steps + limits_.steps_per_line * program_.lines.size();
}

size_t Interpreter::entry_budget() const { return limits_.max_entries + program_.lines.size(); }

bool Interpreter::push_var_checked(const t_variable& v) {
  // Checked pushes end the run with kVarLimit; unchecked push_var serves builtins, globals and
  // handler setup, whose counts the program fixes.
  if (stack.var_high() + 1 >= limits_.max_vars) return fail(kErrVariableHandling, RunEnd::kVarLimit);
  stack.push_var(v);
  return true;
}

bool Interpreter::push_frame_checked(int32_t return_line) {
  if (stack.frame_high() + 1 >= limits_.max_frames) {
    return fail(kErrVariableHandling, RunEnd::kFrameLimit);
  }
  stack.push_frame(return_line);
  return true;
}

void Interpreter::push_builtins() {
  for (size_t i = 0; i < kBuiltinVariableNames.size(); ++i) {
    t_variable v;
    v.name = std::string(kBuiltinVariableNames[i]);
    v.value = builtins_[i];
    stack.push_var(v);
  }
}

void Interpreter::prepare_run(PurgoMsg* msg) {
  msg_ = msg;
  stack.reset();
  push_builtins();
  run_list.clear();
  // The run list is fixed here: one entry per area checked now, in area order, starting at the
  // dialog main line when the area has a descriptor.
  for (int32_t i = 0; i <= program_.last_area(); ++i) {
    const t_area& a = program_.areas[i];
    if (!a.checked) continue;
    run_list.push_back({a.has_descriptor ? a.dialog_main_line : a.main_line, i});
  }
  for (const auto& g : program_.globals) stack.push_var(g);
  pc = -1;
  run_pos = -1;
  current_area_ = -1;
  handler_area_ = -1;
  current_target_ = -1;
  targets_.clear();
  force_counter_ = 0;
  result_.clear();
  form_result_ = FormResult::kNone;
  steps_ = 0;
  run_end_ = RunEnd::kRunning;
  end_text_ = silent_text("DEFINT_ENDOFPROGRAM");
  current_line_ = -1;
  program_.error_code = kErrTerminatedNormally;
  program_.error_text = interp_error_text(kErrTerminatedNormally);
  program_.error_line = 0;
  halted_ = false;
  // A mask that cannot be matched would leave unprotected the very files it
  // names: the script is in error and nothing of it runs.
  if (!parse_exclude_masks(program_.options.exclude)) {
    pc = -1;
    fail(kErrInvalidFormat, RunEnd::kBadExclude);
  }
}

std::string Interpreter::current_text() const {
  if (current_line_ >= 0 && current_line_ <= program_.last_line()) {
    return program_.lines[current_line_].text;
  }
  return end_text_;
}

// A constant gives its own text; any other kind is looked up as a variable by name, and a missing
// one gives false, which callers turn into kErrVariableHandling.
bool Interpreter::value_of(const dll_param& p, std::string& out) {
  if (p.kind == kParamConstant) {
    out = p.text;
    return true;
  }
  const t_variable* v = stack.find(p.text);
  if (v == nullptr) return false;
  out = v->value;
  return true;
}

bool Interpreter::values_of(const t_line& line, paramlist& out) {
  out.clear();
  out.reserve(line.params.size());
  for (const auto& p : line.params) {
    std::string v;
    if (!value_of(p, v)) return false;
    out.push_back(std::move(v));
  }
  return true;
}

// Actuals beyond the formals are ignored and a formal with no actual takes its declared value:
// formals (A, B = x) called with one actual 5 push A = 5 and B = x.
bool Interpreter::push_actuals(const std::vector<t_param>& formals, const t_line& line) {
  // Values first: a formal pushed early must not change what a later actual
  // of the same name evaluates to.
  std::vector<t_variable> pushed;
  pushed.reserve(formals.size());
  for (size_t i = 0; i < formals.size(); ++i) {
    t_variable v;
    v.name = formals[i].name;
    if (i < line.params.size()) {
      if (!value_of(line.params[i], v.value)) return fail(kErrVariableHandling, RunEnd::kVariable);
    } else {
      v.value = formals[i].value;
    }
    pushed.push_back(std::move(v));
  }
  for (const auto& v : pushed) {
    if (!push_var_checked(v)) return false;
  }
  return true;
}

// Checks the stop request and the step budget first, then moves on inside the current frame or,
// with no frame left, starts the next run-list entry.
bool Interpreter::step() {
  if (halted_) return false;
  program_.error_code = kErrTerminatedNormally;
  current_line_ = -1;
  if (stop_check_ && stop_check_()) return fail(kErrWrongCode, RunEnd::kStopped);
  // A max_steps of 0 turns the whole budget off, steps_per_line included.
  if (limits_.max_steps != 0 && steps_ >= step_budget()) {
    return fail(kErrWrongCode, RunEnd::kStepLimit);
  }
  ++steps_;

  while (pc < 0 && stack.frame_high() >= 0) pc = stack.pop_frame();
  if (stack.frame_high() < 0) {
    ++run_pos;
    // Past the last entry the run ends normally without fail; run_pos stays clamped so further
    // steps keep returning false.
    if (run_pos >= static_cast<int32_t>(run_list.size())) {
      run_pos = static_cast<int32_t>(run_list.size());
      run_end_ = RunEnd::kNormal;
      program_.error_text = interp_error_text(kErrTerminatedNormally);
      return false;
    }
    const RunListEntry entry = run_list[run_pos];
    pc = entry.start_line;
    if (!push_frame_checked(pc)) return false;
    current_area_ = entry.area;
    current_target_ = -1;
    // An entry with area -1, as run_handler makes, pushes nothing here: the handler pushed those
    // variables itself.
    if (entry.area >= 0 && entry.area <= program_.last_area()) {
      const t_area& a = program_.areas[entry.area];
      for (const auto& p : a.params) {
        if (!push_var_checked(p)) return false;
      }
      for (const auto& v : a.vars) {
        if (!push_var_checked(v)) return false;
      }
    }
    // An area with neither main block nor descriptor code: the next step
    // pops its frame and goes on with the next area.
    if (pc < 0) return true;
  } else {
    ++pc;
  }
  if (pc > program_.last_line()) return fail(kErrWrongCode, RunEnd::kWrongCode);

  current_line_ = pc;
  if (force_counter_ > 0) --force_counter_;
  const t_line& line = program_.lines[pc];
  return execute(line);
}

bool Interpreter::jump_to(int32_t line_index) {
  if (line_index < 0 || line_index > program_.last_line()) {
    return fail(kErrWrongCode, RunEnd::kWrongCode);
  }
  pc = line_index;
  return true;
}

bool Interpreter::execute(const t_line& line) {
  switch (line.kind) {
    case kKindNone:
    case kKindNoAction:
    case 8:
    case 9:
      return true;
    case kKindRunDll: {
      paramlist values;
      if (!values_of(line, values)) return fail(kErrVariableHandling, RunEnd::kVariable);
      // result_ is replaced on every RUNDLL, with "" when the call fails, so a later GETRES sees
      // only this call's result.
      result_ = call_library(library_loader(), msg_, line.callee, values);
      return true;
    }
    case kKindGoto:
      return jump_to(line.jump_line);
    case kKindSwitch:
      return exec_switch(line);
    case kKindMoveConst:
    case kKindGetRes: {
      t_variable* v = stack.find(line.op1);
      if (v == nullptr) return fail(kErrVariableHandling, RunEnd::kVariable);
      v->value = line.kind == kKindMoveConst ? line.op2 : result_;
      return true;
    }
    case kKindMoveVar: {
      const t_variable* src = stack.find(line.op2);
      t_variable* dst = stack.find(line.op1);
      if (src == nullptr || dst == nullptr) return fail(kErrVariableHandling, RunEnd::kVariable);
      if (dst != src) dst->value = src->value;
      return true;
    }
    case kKindEndCase: {
      if (line.switch_line < 0 || line.switch_line > program_.last_line()) {
        return fail(kErrWrongCode, RunEnd::kWrongCode);
      }
      return jump_to(program_.lines[line.switch_line].end_line);
    }
    case kKindExecTarget: {
      if (line.area_index < 0 || line.area_index > program_.last_area()) {
        return fail(kErrWrongCode, RunEnd::kWrongCode);
      }
      const t_area& a = program_.areas[line.area_index];
      if (line.call_target < 0 || line.call_target > a.target_high()) {
        return fail(kErrWrongCode, RunEnd::kWrongCode);
      }
      // The return line is the call itself: when the target's end of block pops this frame, the
      // increment resumes after the call.
      if (!push_frame_checked(pc)) return false;
      if (!push_actuals(a.targets[line.call_target].params, line)) return false;
      return jump_to(line.call_line);
    }
    case kKindExecArea: {
      if (line.area_index < 0 || line.area_index > program_.last_area()) {
        return fail(kErrWrongCode, RunEnd::kWrongCode);
      }
      const t_area& a = program_.areas[line.area_index];
      if (!push_frame_checked(pc)) return false;
      for (const auto& v : a.vars) {
        if (!push_var_checked(v)) return false;
      }
      if (!push_actuals(a.params, line)) return false;
      // An area with no block: its frame is popped at once and the run goes on after the call.
      if (line.call_line < 0) {
        pc = stack.pop_frame();
        return true;
      }
      return jump_to(line.call_line);
    }
    case kKindSetRes: {
      if (line.op1_const) {
        result_ = line.op1;
        return true;
      }
      const t_variable* v = stack.find(line.op1);
      if (v == nullptr) return fail(kErrVariableHandling, RunEnd::kVariable);
      result_ = v->value;
      return true;
    }
    case kKindExecExported:
      return exec_exported();
    case kKindEndOfBlock:
      if (stack.frame_high() < 0) return fail(kErrWrongCode, RunEnd::kWrongCode);
      pc = stack.pop_frame();
      return true;
    case kKindDefVar: {
      t_variable v;
      v.name = line.var_name;
      v.value = line.op1;
      return push_var_checked(v);
    }
    case kKindUserTarget:
      return exec_user_target(line);
    case kKindErase:
      return exec_erase(line);
    case kKindFormCancel:
      form_result_ = FormResult::kCancel;
      return true;
    case kKindFormOk:
      form_result_ = FormResult::kOk;
      return true;
    case kKindUncheck: {
      // In a handler current_area_ is -1, so the handler's own area is unchecked; an area's
      // run-list entry is not removed and still runs.
      const int32_t area = current_area_ >= 0 ? current_area_ : handler_area_;
      if (area >= 0 && area <= program_.last_area()) program_.areas[area].checked = 0;
      return true;
    }
    case kKindRestartNt:
      // The page-file request has no counterpart here: nothing to schedule,
      // and never a reason to restart the machine. It is only logged.
      if (notice_) notice_(RunNotice{RunNotice::kRestartNtIgnored, line.line_no, line.text});
      return true;
    case kKindForce:
      // Stores n + 1 because step decrements before each statement: FORCE 2 stores 3, the next two
      // statements see 2 and 1 and are forced; the cap prevents overflow.
      force_counter_ = line.force_count >= INT32_MAX ? INT32_MAX : line.force_count + 1;
      return true;
    default:
      return fail(kErrWrongCode, RunEnd::kWrongCode);
  }
}

// Cases are tried in line order, value by value; the first exact string match jumps to that case,
// otherwise to else_line or, without one, end_line: "B" against cases (A) and (B, C) picks the
// second.
bool Interpreter::exec_switch(const t_line& line) {
  std::string value;
  if (line.op1_const) {
    value = line.op1;
  } else {
    const t_variable* v = stack.find(line.op1);
    if (v == nullptr) return fail(kErrVariableHandling, RunEnd::kVariable);
    value = v->value;
  }
  for (int32_t case_index : line.case_lines) {
    if (case_index < 0 || case_index > program_.last_line()) {
      return fail(kErrWrongCode, RunEnd::kWrongCode);
    }
    for (const auto& p : program_.lines[case_index].params) {
      std::string candidate;
      if (!value_of(p, candidate)) return fail(kErrVariableHandling, RunEnd::kVariable);
      if (candidate == value) return jump_to(case_index);
    }
  }
  return jump_to(line.else_line >= 0 ? line.else_line : line.end_line);
}

// Pushes a frame back to the EXEC line, then from the highest target index down each exported
// target's parameters and a frame returning to first_line - 1; popping starts the lowest index,
// and each end of block pops to the next.
bool Interpreter::exec_exported() {
  if (!push_frame_checked(pc)) return false;
  if (current_area_ >= 0 && current_area_ <= program_.last_area()) {
    const t_area& a = program_.areas[current_area_];
    for (int32_t i = a.target_high(); i >= 0; --i) {
      const t_target& t = a.targets[i];
      // A target the user removed from the area is not run: it would erase
      // what was taken off the list.
      if (!t.exported || t.removed) continue;
      // first_line must be at least 1 so the return line first_line - 1 is not negative, which
      // step would treat as nothing to continue.
      if (t.first_line < 1 || t.first_line > program_.last_line()) {
        return fail(kErrWrongCode, RunEnd::kWrongCode);
      }
      for (const auto& p : t.params) {
        if (!push_var_checked(p)) return false;
      }
      if (!push_frame_checked(t.first_line - 1)) return false;
    }
  }
  pc = stack.pop_frame();
  return true;
}

bool Interpreter::add_entry_room() {
  if (targets_.size() >= entry_budget()) return fail(kErrWrongCode, RunEnd::kEntryLimit);
  return true;
}

// Adds one entry from the target's stored arguments, then ends the current block by popping its
// frame.
bool Interpreter::exec_user_target(const t_line& line) {
  if (line.area_index < 0 || line.area_index > program_.last_area()) {
    return fail(kErrWrongCode, RunEnd::kWrongCode);
  }
  t_area& a = program_.areas[line.area_index];
  if (line.call_target < 0 || line.call_target > a.target_high()) {
    return fail(kErrWrongCode, RunEnd::kWrongCode);
  }
  if (!add_entry_room()) return false;
  t_target& t = a.targets[line.call_target];
  // At most two arguments are taken: an arg_count of 5 gives 2 and -1 gives 0.
  int32_t n = t.arg_count < 0 ? 0 : (t.arg_count > 2 ? 2 : t.arg_count);
  paramlist args(t.args.begin(), t.args.begin() + n);
  int32_t empty_ref = empty_reference_arg(t.type, args, stack);
  for (int32_t i = 0; i < n; ++i) {
    // The expanded text is written back into the target, so a later call of the same target starts
    // from the expanded values.
    t.args[i] = expand_refs(t.args[i], stack);
    args[i] = t.args[i];
  }
  targets_.set_current_area(current_area_);
  targets_.add_user_target_entry(t.type, std::move(args), method_now(), line.line_no, empty_ref);
  if (stack.frame_high() < 0) return fail(kErrWrongCode, RunEnd::kWrongCode);
  pc = stack.pop_frame();
  return true;
}

bool Interpreter::exec_erase(const t_line& line) {
  paramlist values;
  if (!values_of(line, values)) return fail(kErrVariableHandling, RunEnd::kVariable);
  if (!add_entry_room()) return false;
  int32_t empty_ref = empty_reference_arg(line.target_type, values, stack);
  for (auto& v : values) v = expand_refs(v, stack);
  targets_.set_current_area(current_area_);
  targets_.add_erase_entry(line.target_type, std::move(values), method_now(), force_counter_ > 0,
                           line.line_no, empty_ref);
  return true;
}

// A set loader is used as is; otherwise one is made on first use, over the standard folders when
// none was ever set and over no folders after set_library_loader(nullptr).
DllLoader& Interpreter::library_loader() {
  if (loader_ != nullptr) return *loader_;
  if (!own_loader_) {
    own_loader_ = std::make_unique<DllLoader>(loader_set_ ? DllLoader({}) : DllLoader::standard());
  }
  return *own_loader_;
}

// A program that failed to read returns its read code without running.
int32_t Interpreter::run(PurgoMsg* msg) {
  if (!read_ok()) return program_.error_code;
  prepare_run(msg);
  while (step()) {
  }
  current_line_ = -1;
  handler_area_ = -1;
  return program_.error_code;
}

// Runs ONDONE for each area with one, checked or not; entries the handlers collect are added to
// the target list, which run_handler does not clear.
void Interpreter::run_ondone() {
  if (!read_ok()) return;
  for (int32_t i = 0; i <= program_.last_area(); ++i) {
    if (!program_.areas[i].on_done.empty()) run_handler(i, program_.areas[i].on_done);
  }
}

void Interpreter::create_all() {
  if (!read_ok()) return;
  for (int32_t i = 0; i <= program_.last_area(); ++i) {
    const t_area& a = program_.areas[i];
    if (a.has_descriptor && !a.on_create.empty()) run_handler(i, a.on_create);
  }
}

// Deselecting runs no handler; selecting runs ONCHECK, where an UNCHECK can clear the tick again.
void Interpreter::set_checked(int32_t area, bool checked) {
  if (area < 0 || area > program_.last_area()) return;
  program_.areas[area].checked = checked ? 1 : 0;
  if (checked && !program_.areas[area].on_check.empty()) {
    run_handler(area, program_.areas[area].on_check);
  }
}

void Interpreter::save_globals() {
  for (auto& g : program_.globals) g.saved = g.value;
}

void Interpreter::restore_globals() {
  for (auto& g : program_.globals) g.value = g.saved;
}

// When several targets share the name, the one with the highest index is used; an unknown name
// leaves all state untouched.
void Interpreter::run_handler(int32_t area, const std::string& target) {
  if (area < 0 || area > program_.last_area()) return;
  int32_t found = -1;
  {
    const t_area& a = program_.areas[area];
    for (int32_t i = a.target_high(); i >= 0; --i) {
      if (a.targets[i].name == target) {
        found = i;
        break;
      }
    }
  }
  if (found < 0) return;

  // With no sink, a failing RUNDLL in a handler reports through the loader's notice line.
  msg_ = nullptr;  // handlers run without the sink
  stack.reset();
  push_builtins();
  const t_area& a = program_.areas[area];
  const t_target& t = a.targets[found];
  // Area -1 keeps step from pushing the area's variables, pushed here instead; a run-list start
  // line runs without being incremented.
  run_list.assign(1, RunListEntry{t.first_line, -1});
  // These positions let the handler's changes to globals and area variables be copied back
  // afterwards.
  const size_t globals_at = stack.vars.size();
  for (const auto& g : program_.globals) stack.push_var(g);
  for (const auto& p : a.params) stack.push_var(p);
  const size_t vars_at = stack.vars.size();
  for (const auto& v : a.vars) stack.push_var(v);
  for (const auto& p : t.params) stack.push_var(p);
  pc = -1;
  run_pos = -1;
  current_area_ = -1;
  handler_area_ = area;
  current_target_ = -1;
  // The step budget starts anew for each handler, while the target list and form result carry
  // over.
  steps_ = 0;
  run_end_ = RunEnd::kRunning;
  halted_ = false;
  end_text_ = silent_text("DEFINT_ENDOFPROGRAM");
  while (step()) {
  }
  current_line_ = -1;
  handler_area_ = -1;

  // Handlers keep what they did to the area's variables and the globals.
  // Frames only ever drop variables above their own start, so the slots
  // below are still where they were pushed, also after a failed handler.
  t_area& out = program_.areas[area];
  for (size_t i = 0; i < out.vars.size() && vars_at + i < stack.vars.size(); ++i) {
    out.vars[i].value = stack.vars[vars_at + i].value;
  }
  for (size_t i = 0; i < program_.globals.size() && globals_at + i < stack.vars.size(); ++i) {
    program_.globals[i].value = stack.vars[globals_at + i].value;
  }
  stack.reset();
  result_.clear();
}

}  // namespace vp
