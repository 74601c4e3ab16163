// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The filter expressions of definition files (APPFILTER_KEYS) that say when
// an area's application is installed, e.g.
//   'Package'::'firefox-esr' | 'DesktopId':'firefox'
// "&" and "|" combine strictly from left to right, without precedence;
// "'name':'text'" holds when a pair of that name contains the text,
// "'name'::'text'" when its data equals the text (letter case ignored).
#include <optional>
#include <string_view>

#include "guard/app_list.h"

namespace vp::guard {

// What the catalog stores in APPFILTER_VISIBLE.
enum class FilterVisibility : char { kNotInstalled = '0', kInstalled = '1', kUnreadable = '2' };

// The expression against one application; nothing when it cannot be read.
std::optional<bool> evaluate_filter(std::string_view expression, const TAppValues& app);

// The expression against the list: installed when it holds for any
// application. An expression that cannot be read is kUnreadable whatever
// the list holds, an empty list included, so that a broken filter shows up
// on every machine and not only on the ones that have applications.
FilterVisibility filter_visibility(std::string_view expression, const TAppList& list);

}  // namespace vp::guard
