// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console front end: `blankora --console [switches] DEVICE...` wipes
// without a window, over SSH or from a script. It prints the confirmation,
// takes "yes" typed in full (or --yes), shows each device's pass, percent,
// rate and time left, asks its questions on the terminal (or answers them
// as /W says), writes the report and tells by its exit code whether every
// device was wiped and verified as asked.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "diskwiper/options.h"
#include "diskwiper/wipe_record.h"

namespace vp {
class MethodList;
class Registry;
}

namespace vp::disk {

enum ExitCode : int {
  kExitWiped = 0,        // every device wiped (and verified where the method asks)
  kExitNotWiped = 1,     // a device failed, a block was skipped or a verification differed
  kExitAborted = 2,      // the user stopped the run
  kExitRefused = 3,      // bad command line or a device refused: nothing written
  kExitNotConfirmed = 4, // the confirmation was not given: nothing written
  kExitMethodFile = 5,   // the method files could not be loaded
};

struct ConsoleIo {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  // One answer line; nothing at end of input.
  std::function<std::optional<std::string>()> read_line;
  // A key pressed while a wipe runs, without waiting ("p" pauses and lets
  // it go on); the terminal's keys when not given.
  std::function<std::optional<char>()> poll_key;
  // Around a question: the terminal gives whole lines again, then keys.
  std::function<void(bool)> keys_for_question;
  // Writes the PDF certificate (the Qt side, given by main).
  std::function<bool(const WipeRecord& record, const std::string& report, const std::string& pdf, std::string* error)>
      write_certificate;
};

// Loads the language, the method list and the stored options, then runs.
int run_console(const std::vector<std::string>& args, ConsoleIo io = {});
// The run itself with a method list and stored options given by the caller.
int run_console_with(const std::vector<std::string>& args, ConsoleIo io, MethodList& methods, TFSOptions options);
// The run between loading the stored options from `reg` and saving them at
// exit: a command line sets the options of this run only, and what was
// stored is written back whole (every value, missing ones with their
// defaults).
int run_console_stored(const std::vector<std::string>& args, ConsoleIo io, MethodList& methods, Registry* reg);

}  // namespace vp::disk
