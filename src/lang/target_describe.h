// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text that lists and the standard editor show for a target.
#include <array>
#include <cstdint>
#include <string>

#include "lang/model_program.h"

namespace vp {

// For a target that is not a user target its TARGETNAME; for a user target
// the description of its type, built from its arguments with variable
// references expanded against the built-in variables (`builtins`: WINDIR,
// SYSTEMDIR, EXEDIR, WIN32_PLATFORM), the area's formal parameters with
// their defaults and the area's variables. The stored arguments do not
// change. Empty for indexes that name no target.
std::string describe_target(const Program& program, int32_t area, int32_t target,
                            const std::array<std::string, 4>& builtins);

// The description of a user target of `type` with arguments already
// expanded.
std::string describe_user_target(int32_t type, const std::string& arg1, const std::string& arg2);

}  // namespace vp
