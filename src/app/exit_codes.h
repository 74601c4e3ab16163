// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How purgo ends, for the scripts and menus that start it.

namespace vp::purgo {

// purgo's own exit codes; a job that silent ran and that failed ends purgo
// with silent's code (1..19; silent's own codes stay below 20) instead.
enum ExitCode {
  kExitOk = 0,
  kExitNoWindow = 1,        // the main window was asked for and there is no display
  kExitBadInput = 20,       // bad command line, refused path or list file
  kExitRefusedRight = 21,   // a right refused, or undecided
  kExitNoSilent = 22,       // silent missing or not started
  kExitStore = 23,          // settings store or data folder unusable, script not written
  kExitNotAvailable = 24,   // a feature not built yet, or a window without a display
  kExitPassword = 25,       // entry password wrong or not typed
  kExitStealthAlive = 26,   // /KV: the stealth run did not stop
  kExitNotConfirmed = 27,   // an erasing question was answered No, or there was no one to ask
};

}  // namespace vp::purgo
