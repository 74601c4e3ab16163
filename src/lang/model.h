// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program model of the definition language: the records a loaded script
// is made of. Records are plain data; areas and targets refer to each other
// and to lines by index, so a program can be copied and its arrays can grow.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "job/target_entry.h"
#include "lang/descriptor.h"
#include "lang/model_text.h"

namespace vp {

// Statement kinds of t_line::kind.
enum StatementKind : uint32_t {
  kKindNone = 0,  // marker lines and lines outside code blocks
  kKindRunDll = 1,
  kKindGoto = 2,
  kKindSwitch = 3,
  kKindNoAction = 4,  // produced by no statement
  kKindMoveConst = 5,
  kKindGetRes = 6,
  kKindEndCase = 7,
  kKindExecTarget = 10,
  kKindExecArea = 11,
  kKindSetRes = 12,
  kKindExecExported = 13,
  kKindEndOfBlock = 14,
  kKindDefVar = 15,
  kKindMoveVar = 16,
  kKindUserTarget = 17,
  kKindErase = 18,
  kKindFormCancel = 19,
  kKindFormOk = 20,
  kKindUncheck = 21,
  kKindRestartNt = 22,
  kKindForce = 23,
};
inline constexpr uint32_t kKindLast = 23;

// "FILES", "FOLDER", ... for codes 1..11; "" for any other code.
std::string_view target_type_name(int32_t type);
// 1..11 for a type name (exact, upper case); 0 when it is none.
int32_t target_type_code(std::string_view name);
// Arguments an ERASE statement of that type takes: 0, 1 or 2.
int32_t target_type_arg_count(int32_t type);

// Actual parameter of a statement.
struct dll_param {
  uint8_t kind = 0;  // 0: text names a variable; 1: text is a string constant
  ModelText text;
  bool operator==(const dll_param&) const = default;
};
inline constexpr uint8_t kParamVariable = 0;
inline constexpr uint8_t kParamConstant = 1;

// One record per non-blank line. A large script has hundreds of thousands of
// them and most carry no operands, so the operand texts and lists use the
// compact forms of model_text.h (empty ones take no heap) and the numbers
// are packed together.
struct t_line {
  // The fields that own storage come first: dropping a large program then
  // reads one cache line per record.
  ModelText text;  // normalized text
  ModelText op1;
  ModelText op2;
  ModelText callee;
  ModelText var_name;
  CompactList<dll_param> params;
  CompactList<int32_t> case_lines;
  int32_t line_no = 0;  // 1-based physical line number
  uint32_t kind = kKindNone;
  int32_t param_high = -1;
  int32_t case_high = -1;
  int32_t else_line = -1;
  int32_t end_line = -1;
  int32_t switch_line = -1;
  int32_t jump_line = -1;
  int32_t call_line = -1;
  int32_t call_target = -1;
  int32_t area_index = -1;
  int32_t target_type = 0;
  int32_t force_count = 0;
  uint8_t op1_const = 0;
};

struct t_variable {
  std::string name;  // upper case
  std::string value;
  std::string saved;  // copy kept while a dialog edits the variable
  uint8_t has_data = 0;  // value came from a DATA block; written back as one
};

// A formal parameter: `value` holds the default.
using t_param = t_variable;

struct t_label {
  std::string name;
  int32_t line = -1;  // line index of the DEFLABEL line
};

// The four variables every run starts with, bottom of the stack first.
inline constexpr std::array<std::string_view, 4> kBuiltinVariableNames = {
    "WINDIR", "SYSTEMDIR", "EXEDIR", "WIN32_PLATFORM"};

struct t_target {
  std::string name;  // upper case; for a user target the DEFINT_NOTDEFINED text
  uint8_t exported = 0;
  uint8_t removed = 0;
  // TARGETNAME. For a user target the reader leaves it empty: its description
  // depends on the area's variables and is built when it is shown.
  std::string display_name;
  int32_t first_line = -1;
  int32_t last_line = -1;
  std::vector<t_label> labels;
  std::vector<t_param> params;
  std::vector<t_variable> vars;
  uint8_t user = 0;
  int32_t type = 0;
  int32_t arg_count = 0;
  std::array<std::string, 2> args;
  int32_t area = -1;  // index of the owning area

  int32_t label_high() const { return static_cast<int32_t>(labels.size()) - 1; }
  int32_t param_high() const { return static_cast<int32_t>(params.size()) - 1; }
  int32_t var_high() const { return static_cast<int32_t>(vars.size()) - 1; }
};

struct t_area {
  uint8_t removed = 0;
  uint8_t checked = 0;
  std::string on_create;
  std::string on_show;
  std::string on_check;
  std::string on_done;
  std::string filter;
  std::string name;
  int32_t main_line = -1;
  int32_t main_end_line = -1;
  std::string full_name;
  std::vector<std::string> description;
  std::vector<t_target> targets;
  std::vector<t_label> labels;  // main block and descriptor code
  std::vector<t_param> params;
  std::vector<t_variable> vars;
  // Descriptor block.
  int32_t help_context = 0;
  int32_t descriptor_line = -1;
  int32_t descriptor_end_line = -1;
  uint8_t has_descriptor = 0;
  std::string title;
  int32_t width = 0;
  int32_t height = 0;
  int32_t top = 0;
  int32_t left = 0;
  uint8_t screen_center = 0;
  int32_t dialog_main_line = -1;
  uint8_t disable_standard = 0;
  uint8_t standard = 0;
  std::vector<t_component> views;  // dialog components in source order

  int32_t desc_high() const { return static_cast<int32_t>(description.size()) - 1; }
  int32_t target_high() const { return static_cast<int32_t>(targets.size()) - 1; }
  int32_t label_high() const { return static_cast<int32_t>(labels.size()) - 1; }
  int32_t param_high() const { return static_cast<int32_t>(params.size()) - 1; }
  int32_t var_high() const { return static_cast<int32_t>(vars.size()) - 1; }
  int32_t view_high() const { return static_cast<int32_t>(views.size()) - 1; }
};

}  // namespace vp
