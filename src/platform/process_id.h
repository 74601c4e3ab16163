// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Process ids, for names that carry them ("<pid>:silent.exe").
namespace vp {

long current_process_id();
// Whether a process of this id runs (of any user).
bool process_exists(long pid);

}  // namespace vp
