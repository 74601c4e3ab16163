// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of purgo's options dialog and its pages, section "FEraseOptions".
// No window code here, so that the language checks can list the table.
#include <span>
#include <string>
#include <string_view>

#include "common/key_tables.h"

namespace vp::purgo {

inline constexpr std::string_view kOptionsSection = "FEraseOptions";

std::string options_text(std::string_view key);
std::span<const KeyDefault> options_text_keys();

}  // namespace vp::purgo
