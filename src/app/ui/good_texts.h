// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of the Erase for Good window (section "FEraseForGood"), of the
// file search (section "FSearchFiles"), of the deleted e-mail wizard
// (section "FDeletedEmail") and of the window of scheduled runs (section
// "FSchedules"). No window code here, so that the
// language checks can list the tables.
#include <span>
#include <string>
#include <string_view>

#include "common/key_tables.h"

namespace vp::purgo {

inline constexpr std::string_view kEraseForGoodSection = "FEraseForGood";
inline constexpr std::string_view kSearchFilesSection = "FSearchFiles";
inline constexpr std::string_view kDeletedEmailSection = "FDeletedEmail";
inline constexpr std::string_view kSchedulesSection = "FSchedules";

std::string good_text(std::string_view key);
std::string search_files_text(std::string_view key);
std::string deleted_email_text(std::string_view key);
std::span<const KeyDefault> good_text_keys();
std::span<const KeyDefault> search_files_text_keys();
std::span<const KeyDefault> deleted_email_text_keys();
std::string schedule_window_text(std::string_view key);
std::span<const KeyDefault> schedule_window_text_keys();

}  // namespace vp::purgo
