// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The value stack a program runs on: variables in push order and call
// frames. Lookup goes from the top down, so the variable pushed last hides
// older ones of the same name (dynamic scoping).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lang/model.h"

namespace vp {

struct StackFrame {
  int32_t return_line = -1;
  int32_t var_high = -1;  // var_high when the frame was pushed
};

class StackOBJ {
 public:
  void reset();
  void push_var(const t_variable& v);
  // Copies the top variable out and removes it; false on an empty stack.
  bool pop_var(t_variable& out);
  void push_frame(int32_t return_line);
  // Drops every variable pushed since the frame and returns its return line.
  // Callers never pop an empty frame stack.
  int32_t pop_frame();

  // Upper-cases `name` and searches from the top; nullptr when none.
  t_variable* find(std::string_view name);
  const t_variable* find(std::string_view name) const;

  int32_t frame_high() const { return static_cast<int32_t>(frames.size()) - 1; }
  int32_t var_high() const { return static_cast<int32_t>(vars.size()) - 1; }

  std::vector<StackFrame> frames;
  std::vector<t_variable> vars;
};

// Replaces every \\NAME\\ in `text` by the value of the variable NAME on
// `stack`. A name no variable has stays in the text as written, and a pair of
// backslashes without a closing pair stays as it is.
std::string expand_refs(std::string_view text, const StackOBJ& stack);

// True when `text` still holds a complete \\NAME\\ reference (after
// expand_refs: one that named no variable). An argument holding one names a
// path nobody meant and must not be erased.
bool holds_var_ref(std::string_view text);

}  // namespace vp
