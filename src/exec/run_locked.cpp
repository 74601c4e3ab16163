// SPDX-License-Identifier: GPL-3.0-or-later
// The run controller's hand-over of locked items at the end of the erase
// stage.
#include "common/texts.h"
#include "exec/erase_log.h"
#include "exec/locked_items.h"
#include "exec/locked_texts.h"
#include "exec/run_controller.h"
#include "exec/run_sink.h"
#include "job/purgo_msg.h"
#include "platform/fs_handle.h"

namespace vp {

// Hands the erase stage's locked candidates over to the locked-items handling. First it marks each
// candidate as a folder when the file system reports a folder at its path. Then it normalises the
// list, and an empty result ends the call. Otherwise decide_locked picks a choice: ignore only
// logs each path, and any other choice posts RESTART, shows the renaming stage and passes a
// LockedSetup built from env_ to schedule_locked. Once scheduling succeeds, the registration's
// RunOnce entry is handed over, and restart and log-off flags are left for the caller.
void RunController::handle_locked_items(const std::vector<LockedCandidate>& candidates, const JobOptions& options) {
  // Cleared first, so a call whose list normalises to nothing reports no locked items even if an
  // earlier call set the flag.
  flags_.locked_items = false;
  std::vector<LockedCandidate> raw = candidates;
  for (LockedCandidate& c : raw) {
    fs::Fd parent;
    std::string last;
    fs::ItemInfo info;
    // A path whose parent cannot be opened or whose item cannot be examined keeps the kind it came
    // with.
    if (fs::open_parent(c.path, parent, last) == 0 && fs::info_at(parent.get(), last, info) == 0 &&
        info.kind == fs::ItemKind::kFolder)
      c.kind = kLockedFolder;
  }
  const std::vector<LockedCandidate> items = normalise_locked(raw);
  if (items.empty()) return;
  flags_.locked_items = true;
  const LockedChoice choice = decide_locked(options, env_.front, env_.modes.stealth, items);
  if (choice == LockedChoice::ignore) {
    for (const LockedCandidate& item : items) log_->error_line(locked_text("LOCKED_IGNORED") + " " + item.path);
    return;
  }
  post("RESTART");
  sink_->stage(silent_text("ERASE_RENAMING"));
  LockedSetup setup;
  setup.registry = env_.registry;
  setup.modes = env_.modes;
  setup.silent_path = env_.silent_path;
  setup.autostart_entry = env_.autostart_entry;
  setup.restarters_path = env_.restart_script_path;
  setup.app_data = env_.app_data;
  setup.draw = env_.draw;
  // Written whatever LOG_ERRORS_ONLY says: the log is where the user finds
  // the name a file of theirs has now.
  setup.log_info = [this](const std::string& line) { log_->error_line(line); };
  setup.log_error = [this](const std::string& line) {
    log_->error_line(line);
    if (env_.error_line) env_.error_line(line);
  };
  const LockedResult result =
      schedule_locked(setup, options, choice == LockedChoice::now || choice == LockedChoice::log_off_now, items);
  if (!result.scheduled) return;
  if (registration_) registration_->run_once_taken();
  if (result.restart_now) {
    flags_.restart_now = true;
    flags_.log_off_now = choice == LockedChoice::log_off_now;
  }
}

}  // namespace vp
