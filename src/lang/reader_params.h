// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Parameter lists and DEFVAR declarations: the small grammars inside
// statement lines. Each returns 0 or the reader's error code.
#include <cstdint>
#include <string>
#include <vector>

#include "lang/model.h"

namespace vp {

// "NAME" or "NAME(arg, "const", ...)": callee and actual parameters in source
// order (kind 0: a variable name, possibly empty; kind 1: a constant). Names
// are not checked for declaration here.
// With `arena`, the parameter texts are kept there (see TextArena); without,
// each owns its bytes.
int32_t parse_actual_params(std::string text, std::string& callee, std::vector<dll_param>& params,
                            TextArena* arena = nullptr);

// The inside of a parenthesised value list (no name, no parentheses), as
// CASE takes it. `arena` as for parse_actual_params.
int32_t parse_value_list(std::string text, std::vector<dll_param>& params, TextArena* arena = nullptr);

// "NAME" or "NAME(P1, P2 = "default", ...)" after AREA and TARGET. `name` may
// come back empty; the caller has its own code for that.
int32_t parse_formal_params(std::string text, std::string& name, std::vector<t_param>& params);

// A whole normalized "DEFVAR NAME" or "DEFVAR NAME = "value"" line.
int32_t parse_defvar(std::string line, t_variable& var);

}  // namespace vp
