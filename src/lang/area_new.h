// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A new user-defined area ("Add a new Sensitive Area"): an area edited with
// the standard editor, whose descriptor runs all its user targets.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "lang/model_program.h"

namespace vp {

// Asks the user for the new area's full name; nothing = cancelled.
using AskFullName = std::function<std::optional<std::string>()>;
// A random 32-bit number for the name suffix.
using RandomWord = std::function<uint32_t()>;

// Appends the area and its line records to `program`. Returns the new area's
// index, or -1 when the user cancelled (the program is then unchanged). The
// name is DEFINT_USERAREA + 8 hexadecimal digits, unique among the areas
// whatever the letter case. `random` defaults to the system's entropy.
int32_t new_user_area(Program& program, const AskFullName& ask, const RandomWord& random = {});

}  // namespace vp
