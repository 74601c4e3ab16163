// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of the security-level window (section "FSecurityLevel") and of the
// method editor with its character table (section "FNEWMETHOD"). No window
// code here, so that the language checks can list the tables.
#include <span>
#include <string>
#include <string_view>

#include "common/key_tables.h"

namespace vp::purgo {

inline constexpr std::string_view kSecurityLevelSection = "FSecurityLevel";
inline constexpr std::string_view kNewMethodSection = "FNEWMETHOD";

std::string security_text(std::string_view key);
std::string new_method_text(std::string_view key);
std::span<const KeyDefault> security_text_keys();
std::span<const KeyDefault> new_method_text_keys();

}  // namespace vp::purgo
