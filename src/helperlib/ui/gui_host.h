// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the library's windows live. The library is loaded into a program
// that may already run a window thread (silent shows its progress window on
// its main thread while the job runs on another), may run its windows on
// the calling thread, or may have no windows at all. A window of the library
// is always created, shown and destroyed on the thread of the program's
// QApplication; long work (a search, a copy) stays on the calling thread and
// talks to its window through the calls below.
#include <functional>

namespace vp::helper {

// True when windows can be shown: the program has a QApplication, or it has
// none, a display is reachable and the library could create one (on the
// calling thread, which then becomes the window thread). A program with a
// plain QCoreApplication, or no display, gets the headless fall-backs.
bool windows_available();

// Whether the calling thread is the window thread.
bool on_window_thread();

// Runs `call` on the window thread and waits for it (at once when the
// caller is that thread).
void run_on_window_thread(const std::function<void()>& call);

// Lets the window thread handle what is pending when the caller is that
// thread (a search in the button handler of a window); nothing otherwise,
// since the window thread then runs its own event loop.
void let_windows_work();

}  // namespace vp::helper
