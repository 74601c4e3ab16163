// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether windows can be shown: a graphical display this process can reach.
#include <string>

namespace vp {

// True when the X display named by DISPLAY accepts a connection, or when the
// window toolkit is told explicitly which platform to use (QT_QPA_PLATFORM,
// as tests do with "offscreen"). `why` says what is missing otherwise.
bool display_reachable(std::string* why = nullptr);

}  // namespace vp
