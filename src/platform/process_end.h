// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ending the process, or parking a thread, where unwinding is not possible:
// a handler the window toolkit calls just before it would end the process.

namespace vp {

// Flushes standard output and error, then ends the process with `code`
// without running destructors or exit handlers.
[[noreturn]] void end_process_now(int code);

// Stops the calling thread for good; the other threads go on.
[[noreturn]] void park_thread_forever();

}  // namespace vp
