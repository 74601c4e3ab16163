// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of the dialogs that configure users and groups, section
// "Form_File_Configurations". No window code here, so that the language
// checks can list the table.
#include <span>
#include <string>
#include <string_view>

#include "common/key_tables.h"

namespace vp::purgo {

inline constexpr std::string_view kConfigurationsSection = "Form_File_Configurations";

std::string configurations_text(std::string_view key);
std::span<const KeyDefault> configurations_text_keys();

}  // namespace vp::purgo
