// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shutting the machine down or restarting it at the end of a run, through
// the system's session manager, non-interactively: where the user may not do
// it without a password, the request fails instead of asking.
#include <string>

namespace vp {

enum class PowerAction { power_off, reboot };

// True when the session manager accepted the request; false with the reason.
bool request_power_action(PowerAction action, std::string* error);

// Ends the log-on session this program runs in (logind TerminateSession):
// what a person chooses when the next log-on is enough. True when logind
// accepted the request; false with the reason.
bool request_log_off(std::string* error);

}  // namespace vp
