// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The interpreter: holds a loaded program and runs it one statement at a
// time. Running collects the target list (ERASE statements and user
// targets) and calls helper-library functions (RUNDLL); it erases nothing
// itself.
//
// Results are codes (reader_errors.h): 40 after a normal end of a run, 41
// and 42 for run-time errors, with the script line in error_line(). A run
// that ends with anything but 40 did not run the whole program: the caller
// must report it, while the entries collected before the error stay valid.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lang/model_program.h"
#include "lang/stack_obj.h"
#include "lang/target_list.h"

namespace vp {

class PurgoMsg;
class DllLoader;

struct RunListEntry {
  int32_t start_line = -1;
  int32_t area = -1;
};

// Why a run ended; finer than the code, for the log.
enum class RunEnd {
  kNotRun,
  kRunning,
  kNormal,      // code 40
  kWrongCode,   // 41: a line kind that no statement produces, or a broken jump
  kVariable,    // 42: a variable missing while running
  kFrameLimit,  // 42: calls nested deeper than the frame limit
  kVarLimit,    // 42: more variables on the stack than the limit
  kEntryLimit,  // 41: the target list reached its limit
  kStepLimit,   // 41: the step budget ran out
  kStopped,     // 41: the stop check asked to end the run
  kBadExclude,  // 18: an EXCLUDE mask that does not parse; nothing was run
};

// Something the run controller should log that is not an error of the run.
struct RunNotice {
  enum Kind { kRestartNtIgnored } kind = kRestartNtIgnored;
  int32_t line_no = 0;
  std::string text;  // the statement
};

// Result of the FORM_OK / FORM_CANCEL statements for the descriptor dialog.
enum class FormResult { kNone, kOk, kCancel };

// Every run ends within bounds, whatever the script does: a GOTO loop, a
// target calling itself, a loop that keeps adding entries or variables. The
// step and entry budgets grow with the program, so that a long script of
// plain lines (one statement, at most one entry each) always fits; the
// bases are far above what a definition file or job script needs and low
// enough that a runaway ends within seconds. Steps are counted over the
// whole run and over each handler run.
struct RunLimits {
  int32_t max_frames = 4096;               // nested calls
  int32_t max_vars = 1 << 16;              // variables on the stack
  size_t max_entries = size_t{1} << 18;    // target-list entries, plus one per line
  uint64_t max_steps = uint64_t{1} << 20;  // statements run, plus steps_per_line per line; 0: unbounded
  uint64_t steps_per_line = 16;
};

class Interpreter {
 public:
  // Reads the program at `path` ("." makes an empty program); see
  // error_code() afterwards.
  explicit Interpreter(const std::string& path);
  // Takes over a program that was read elsewhere.
  explicit Interpreter(Program program);
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  Program& program() { return program_; }
  const Program& program() const { return program_; }
  int32_t error_code() const { return program_.error_code; }
  int32_t error_line() const { return program_.error_line; }
  const std::string& error_text() const { return program_.error_text; }

  // ---- running -------------------------------------------------------------
  void prepare_run(PurgoMsg* msg);
  // One statement; false when the run is over (code 40) or failed.
  bool step();
  // prepare_run, then step until false. Returns the code.
  int32_t run(PurgoMsg* msg);
  // Runs the ONDONE handler of every area that has one.
  void run_ondone();
  // Runs the last target named `target` of area `area` as an event handler.
  void run_handler(int32_t area, const std::string& target);
  int32_t count_checked() const;
  // Runs the ONCREATE handler of every area that has a descriptor and one.
  void create_all();
  // Selects or deselects an area; selecting runs its ONCHECK handler.
  void set_checked(int32_t area, bool checked);
  // Keep and restore the globals around a dialog that edits them.
  void save_globals();
  void restore_globals();

  RunEnd run_end() const { return run_end_; }
  const TargetList& targets() const { return targets_; }
  const std::string& result() const { return result_; }
  // The statement being run, or the end-of-program text between statements.
  std::string current_text() const;
  FormResult form_result() const { return form_result_; }
  // A dialog opening or a button's handler starts without a close request.
  void clear_form_result() { form_result_ = FormResult::kNone; }
  int32_t current_area() const { return current_area_; }

  // ---- environment ---------------------------------------------------------
  // Values of WINDIR, SYSTEMDIR, EXEDIR and WIN32_PLATFORM.
  void set_builtin_values(std::array<std::string, 4> values) { builtins_ = std::move(values); }
  const std::array<std::string, 4>& builtin_values() const { return builtins_; }
  // Library calls go through `loader`; null turns them off (each RUNDLL then
  // reports a library that cannot be loaded).
  void set_library_loader(DllLoader* loader);
  // Asked between statements; answering true ends the run (code 41). The run
  // controller keeps its windows alive and looks at its stop flags here.
  void set_stop_check(std::function<bool()> check) { stop_check_ = std::move(check); }
  void set_notice(std::function<void(const RunNotice&)> notice) { notice_ = std::move(notice); }
  void set_limits(const RunLimits& limits) { limits_ = limits; }

  // ---- state, as the dialogs and tests see it ------------------------------
  StackOBJ stack;
  int32_t pc = -1;
  std::vector<RunListEntry> run_list;
  int32_t run_pos = -1;

 private:
  bool read_ok() const { return read_ok_; }
  bool fail(int32_t code, RunEnd why);
  bool execute(const t_line& line);
  bool jump_to(int32_t line_index);
  bool add_entry_room();
  DllLoader& library_loader();
  bool value_of(const dll_param& p, std::string& out);
  bool values_of(const t_line& line, paramlist& out);
  bool push_actuals(const std::vector<t_param>& formals, const t_line& line);
  bool exec_switch(const t_line& line);
  bool exec_exported();
  bool exec_user_target(const t_line& line);
  bool exec_erase(const t_line& line);
  bool push_var_checked(const t_variable& v);
  bool push_frame_checked(int32_t return_line);
  void push_builtins();
  std::string method_now() const { return program_.options.method; }

  Program program_;
  std::array<std::string, 4> builtins_;
  TargetList targets_;
  std::string result_;
  std::string end_text_;
  int32_t current_line_ = -1;
  bool read_ok_ = false;
  bool halted_ = false;  // a failed run stays failed until the next prepare_run
  PurgoMsg* msg_ = nullptr;
  int32_t current_area_ = -1;
  // The area whose handler runs (run_handler): its run list has no area, so
  // that the area's variables are not pushed twice, but UNCHECK in an
  // ONCHECK handler is the handler refusing its own area's tick.
  int32_t handler_area_ = -1;
  int32_t current_target_ = -1;
  int32_t force_counter_ = 0;
  FormResult form_result_ = FormResult::kNone;
  RunEnd run_end_ = RunEnd::kNotRun;
  uint64_t steps_ = 0;
  RunLimits limits_;
  uint64_t step_budget() const;
  size_t entry_budget() const;
  std::function<bool()> stop_check_;
  std::function<void(const RunNotice&)> notice_;
  DllLoader* loader_ = nullptr;
  std::unique_ptr<DllLoader> own_loader_;
  bool loader_set_ = false;
};

}  // namespace vp
