// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the run controller shows and asks. The progress window is one front
// end, the console another; tests script one. The run controller keeps the
// decision rules (log lines, stop flags, muted state, "do not show again") and
// turns to the front end only where a person is to see or answer something.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lang/options.h"
#include "job/purgo_msg.h"

namespace vp {

// Answers of the confirmation question, numbered as the dialog's buttons.
enum ConfirmAnswer : int {
  kConfirmCancel = 2,
  kConfirmYes = 6,
  kConfirmNo = 7,
  kConfirmNoToAll = 9,
  kConfirmYesToAll = 10,
  // Not an answer of the dialog: the question could not be put to anyone.
  kConfirmUnasked = -1,
};

struct ConfirmQuestion {
  std::string question;  // "Are you sure you want to erase the following file?"
  std::string path;
  bool is_folder = false;
  // Label and value of each detail row (name, type, size, attributes, times, ...).
  std::vector<std::pair<std::string, std::string>> rows;
  // The numbers behind the size and time rows (by row index; times in
  // seconds since the epoch), so that a window writes them in the user's
  // locale and with its own size units.
  std::map<size_t, uint64_t> row_bytes;
  std::map<size_t, int64_t> row_times;
};

enum class MessageKind { information, warning, error };

// Items that could not be erased now, as the restart question shows them.
struct RestartItem {
  std::string path;
  bool page_file = false;
};
enum class RestartAnswer { now, later, ignore };

class RunFrontEnd : public PurgoMsg {
 public:
  // ReportProgress: show the report in the fields (the run controller has
  // already put its overall fraction into `overall_fraction`).
  // ReportError: ask the error question; the fields below are filled first.
  // Write `decision` (4 retry, 8 abort, 16 ignore) and may set
  // `dont_show_again`.
  std::string error_text;      // the question line, with the object
  std::string kind_text;       // the error kind's text
  std::string system_message;  // the system's message for `win_error`
  bool abort_allowed = true;   // Abort may be chosen (the user may interrupt)
  bool dont_show_again = false;
  // The task identifier of the job under way (NETTASKID), for front ends
  // that relay to a network agent.
  std::string task_id = "ERROR";

  // The erase confirmation; returns one of ConfirmAnswer.
  virtual int Confirm(const ConfirmQuestion& question) = 0;
  // A yes/no question (stopping the run); true for yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  // Whether a person can answer questions here (a window, or a terminal on
  // standard input); where nobody can, the run takes the stealth answers.
  virtual bool CanAsk() const { return true; }
  // A message for the user (a job script that cannot be read, ...).
  virtual void Message(const std::string& text, MessageKind kind) = 0;
  // The run is over: the final caption.
  virtual void Finished(const std::string& caption) = 0;
  // A job's options as read (stealth overrides applied): what the window
  // shows (statistics, overall bar, Stop) and what the automation window
  // starts from.
  virtual void JobStarted(const JobOptions& /*options*/) {}
  // The automation choices the user made during the run, laid over the
  // running job's options before locked items and final actions are decided.
  virtual void ApplyAutomation(JobOptions& /*options*/) {}
  // Items left for the next log-on: erase them then (now: and restart),
  // or leave them. The default asks with yes/no questions.
  virtual RestartAnswer AskRestart(const std::vector<RestartItem>& items);
};

}  // namespace vp
