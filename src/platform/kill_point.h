// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Points where a test may end the process as a crash or a kill -9 would:
// with VP_KILL_AT="<step>:<n>" in the environment, the n-th time the process
// passes `step` it sends itself SIGKILL. Tests of interrupted runs use it to
// stop a real process at an exact point instead of guessing with timers.
// Without the variable a pass costs one comparison; nothing else reads it.
namespace vp {

void kill_point(const char* step);

}  // namespace vp
