// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of purgo's main window and the windows it opens (welcome page,
// entry password, confirmation before erasing, exception list, add by
// mask), section "MainWindow". No window code here, so that the language
// checks can list the table without linking the windows.
#include <span>
#include <string>
#include <string_view>

#include "common/key_tables.h"

namespace vp::purgo {

inline constexpr std::string_view kMainSection = "MainWindow";

// Throws UnknownTextKey for a key this table does not hold.
std::string main_text(std::string_view key);
std::span<const KeyDefault> main_text_keys();

}  // namespace vp::purgo
