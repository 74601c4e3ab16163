// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts of silent's windows that the named key table does not hold: field
// labels, the waiting window's caption, what a run says when its display
// goes away.
#include <string>
#include <string_view>
#include <vector>

#include "common/key_tables.h"

namespace vp {

std::string window_text(std::string_view key);
std::vector<KeyDefault> window_text_keys();

}  // namespace vp
