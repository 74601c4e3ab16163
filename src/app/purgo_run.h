#pragma once
// purgo's start without windows and its command-line run.
#include <string>
#include <vector>

namespace vp::purgo {

// purgo's own exit codes; a job that silent ran and that failed ends purgo
// with silent's code (1..9) instead.
enum ExitCode {
  kExitOk = 0,
  kExitNoWindow = 1,        // no command line: the main window is not built yet
  kExitBadInput = 10,       // bad command line, refused path or list file
  kExitRefusedRight = 11,   // a right refused, or undecided
  kExitNoSilent = 12,       // silent missing or not started
  kExitStore = 13,          // settings store or data folder unusable, script not written
  kExitNotAvailable = 14,   // a feature not built yet (/P)
  kExitPassword = 15,       // entry password wrong or not typed
  kExitStealthAlive = 16,   // /KV: the stealth run did not stop
};

int purgo_main(const std::vector<std::string>& args);

}  // namespace vp::purgo
