// SPDX-License-Identifier: GPL-3.0-or-later
// fontconfig and the desktop bus keep caches for the life of the process
// that they never free; the leak checker would report them after every
// window test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
