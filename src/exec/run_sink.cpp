// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/run_sink.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>
#include <system_error>

#include "common/texts.h"
#include "exec/erase_log.h"
#include "exec/window_texts.h"
#include "platform/fs_handle.h"
#include "platform/local_time.h"
#include "platform/paths.h"

namespace vp {

std::string confirm_date_text(std::time_t when);

namespace {

std::string size_text(uint64_t bytes) {
  static const char* const kUnits[] = {"GENERIC_BYTE", "GENERIC_KBYTE", "GENERIC_MBYTE", "GENERIC_GBYTE"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  while (value > 1024.0 && unit < 3) {
    value /= 1024.0;
    ++unit;
  }
  char buf[64];
  if (unit == 0) std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(bytes));
  else std::snprintf(buf, sizeof buf, "%.2f", value);
  return std::string(buf) + " " + silent_text(kUnits[unit]);
}

// The rows of the confirmation question: what the item is, as far as the
// file system tells without opening it. Nine rows; what the file system does
// not keep (a birth time) stays empty.
void item_rows(const std::string& path, bool is_folder, ConfirmQuestion& q) {
  auto& rows = q.rows;
  rows.clear();
  const std::string name = paths::last_component(path);
  fs::Fd parent;
  std::string last;
  fs::ItemInfo info;
  const bool found = fs::open_parent(path, parent, last) == 0 && fs::info_at(parent.get(), last, info) == 0;
  std::string type;
  if (is_folder) {
    type = silent_text("GENERIC_DIRECTORY");
  } else {
    type = window_text("WIN_FILETYPE");
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0 && dot + 1 < name.size()) type += " (" + name.substr(dot) + ")";
  }
  std::string attrs;
  if (found) {
    auto add = [&attrs](const std::string& a) { attrs += (attrs.empty() ? "" : ", ") + a; };
    if (info.kind == fs::ItemKind::kFolder) add(silent_text("GENERIC_DIRECTORY"));
    if (!(info.mode & 0200)) add(silent_text("GENERIC_READONLY"));
    if (!name.empty() && name[0] == '.') add(silent_text("GENERIC_HIDDEN"));
    if (info.kind == fs::ItemKind::kSpecial) add(silent_text("GENERIC_SYSFILE"));
  }
  auto when = [found](int64_t t) { return found && t != 0 ? confirm_date_text(static_cast<std::time_t>(t)) : std::string(); };
  rows.emplace_back(silent_text("GENERIC_NAME"), name);
  rows.emplace_back(silent_text("GENERIC_TYPE"), type);
  if (found && !is_folder) q.row_bytes[rows.size()] = info.size;
  rows.emplace_back(silent_text("GENERIC_SIZE"), found && !is_folder ? size_text(info.size) : std::string());
  auto when_row = [&](const char* key, int64_t t) {
    if (found && t != 0) q.row_times[rows.size()] = t;
    rows.emplace_back(silent_text(key), when(t));
  };
  rows.emplace_back(silent_text("GENERIC_ATTR"), attrs);
  when_row("GENERIC_CREATED", info.created);
  when_row("GENERIC_MODIFIED", info.modified);
  when_row("GENERIC_ACCESSED", info.accessed);
  rows.emplace_back(silent_text("GENERIC_FULLPATH"), path);
  // Names have no short form here: the long name stands in for it.
  rows.emplace_back(silent_text("GENERIC_DOSNAME"), name);
}

}  // namespace

std::string confirm_date_text(std::time_t when) {
  struct tm t {};
  if (::localtime_r(&when, &t) == nullptr) return {};
  int hour = t.tm_hour;
  std::string suffix;
  // Midnight is 12 AM and afternoon hours lose twelve; the others keep
  // their number and carry no suffix.
  if (hour == 0) {
    hour = 12;
    suffix = " " + silent_text("CONFIRMATION_AM");
  } else if (hour >= 13) {
    hour -= 12;
    suffix = " " + silent_text("CONFIRMATION_PM");
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, hour, t.tm_min,
                t.tm_sec);
  return buf + suffix;
}

std::string system_message_line(uint32_t error) {
  if (error == 0) return {};
  std::string text = std::system_category().message(static_cast<int>(error));
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    out.push_back(c == '\n' ? ' ' : c);
  }
  return out;
}

RunSink::RunSink(RunFlags& flags, RunStats& stats, RunFrontEnd* front, EraseLog* log)
    : flags_(flags), stats_(stats), front_(front), log_(log) {}

void RunSink::begin_job(const SinkOptions& options) {
  options_ = options;
  remembered_confirm_ = 0;
}

uint32_t RunSink::decide() {
  // A busy item (the sharing violation of the dialog-based product) is
  // passed over here and handled as locked by the engine.
  if (win_error == EBUSY || win_error == ETXTBSY) return kDecisionIgnore;
  if (flags_.any_stop()) return kDecisionAbort;
  if (flags_.muted) return kDecisionIgnore;
  if (!options_.show_errors || front_ == nullptr) return kDecisionIgnore;
  if (dont_show_again_) return kDecisionIgnore;
  front_->win_error = win_error;
  front_->error_code = error_code;
  front_->operation_text = operation_text;
  front_->current_object = current_object;
  front_->allowed = allowed;
  front_->report_kind = report_kind;
  front_->error_text = silent_text("GUI_MSGWIPINGERROR") + "\r\n" + current_object;
  front_->kind_text = error_code >= -1 && error_code <= 16 ? wipe_error_text(error_code) : operation_text;
  // A reason no system error number carries comes as the report's detail.
  front_->system_message = win_error != 0 ? system_message_line(win_error) : error_detail;
  front_->abort_allowed = options_.allow_interrupt;
  front_->dont_show_again = false;
  front_->decision = kDecisionIgnore;
  front_->ReportError();
  if (front_->dont_show_again) dont_show_again_ = true;
  uint32_t answer = front_->decision;
  // Only answers the question offered count; anything else is Ignore.
  if (answer == kDecisionRetry && !(allowed & kDecisionRetry)) answer = kDecisionIgnore;
  if (answer == kDecisionAbort && !options_.allow_interrupt) answer = kDecisionIgnore;
  if (answer != kDecisionRetry && answer != kDecisionAbort) answer = kDecisionIgnore;
  if (answer == kDecisionAbort) flags_.raise_stop();
  return answer;
}

void RunSink::ReportError() {
  // A library call offers no answers: it reports what it left undone (a
  // library or function missing, a store the browser holds), and that is
  // an item of the job not erased, whatever the script does afterwards.
  const bool library_report = allowed == kDecisionNone;
  if (library_report) ++stats_.library_failures;
  if (log_ != nullptr) {
    const std::string system = system_message_line(win_error);
    const std::string detail = !error_detail.empty() ? error_detail : library_report ? current_object : std::string();
    const std::string shown = detail.empty() ? system : system.empty() ? detail : detail + ": " + system;
    if (error_code >= -1 && error_code <= 16) log_->engine_error(error_code, shown);
    else log_->error_line(operation_text + "  -  " + system);
  }
  decision = decide();
  if (log_ != nullptr) log_->decision(decision);
}

double RunSink::overall_for_report() {
  switch (operation_code) {
    case kOpRegistry:
    case 3: {
      const double identified = stats_.identified_registry > 0 ? static_cast<double>(stats_.identified_registry) : 1.0;
      return static_cast<double>(stats_.erased_registry) / identified * 0.999;
    }
    case kOpFreeSpace:
    case 17:
    case kOpFreeSpaceFollowUp:
      return overall_fraction;
    case kOpScramble:
      return item_fraction;
    case kOpIdle:
      return 1.0;
    default:
      return file_progress_ ? file_progress_(current_object, item_fraction) : overall_fraction;
  }
}

void RunSink::ReportProgress() {
  if (flags_.muted || front_ == nullptr) return;
  front_->stage_text = stage_text;
  front_->current_object = current_object;
  front_->operation_code = operation_code;
  front_->item_fraction = item_fraction;
  front_->byte_count = byte_count;
  front_->pass_number = pass_number;
  front_->pass_count = pass_count;
  front_->overall_fraction = overall_for_report();
  front_->ReportProgress();
}

void RunSink::stage(const std::string& text, const std::string& object, uint32_t op) {
  stage_text = text;
  current_object = object;
  operation_code = op;
  item_fraction = 0.0;
  byte_count = 0;
  ReportProgress();
}

int32_t RunSink::ConfirmErase(const std::string& path, bool is_folder, bool special) {
  if (flags_.muted) return kConfirmYes;
  if (remembered_confirm_ == kConfirmYesToAll) return kConfirmYes;
  if (remembered_confirm_ == kConfirmNoToAll) {
    ++stats_.declined;
    return kConfirmNo;
  }
  const SinkOptions& o = options_;
  const bool ask = o.show_confirmations && (o.folder_conf || !is_folder) && (o.file_conf || is_folder) &&
                   (is_folder || !o.file_conf || !o.spetial_file_conf || special);
  if (!ask || front_ == nullptr) return kConfirmYes;
  ConfirmQuestion q;
  q.question = silent_text(is_folder ? "CONFIRMATION_FOLDERCONFIRM" : "CONFIRMATION_FILECONFIRM");
  q.path = path;
  q.is_folder = is_folder;
  item_rows(path, is_folder, q);
  // A "no" nobody gave (no terminal, no window to answer) is told apart
  // from a person's: the engine logs it as unasked, not as the user's.
  const bool person = front_->CanAsk();
  for (;;) {
    int answer = front_->Confirm(q);
    if (answer == kConfirmCancel) {
      // Cancel stops the whole run, after asking whether that is meant.
      if (!front_->AskYesNo(silent_text("CONFIRMATION_EXITCONFIRM"))) continue;
      flags_.raise_stop();
      if (log_ != nullptr) log_->user_abort();
      answer = kConfirmNoToAll;
    }
    if (answer == kConfirmYesToAll || answer == kConfirmNoToAll) remembered_confirm_ = answer;
    if (answer == kConfirmYes || answer == kConfirmYesToAll) return kConfirmYes;
    ++stats_.declined;
    return person ? kConfirmNo : kConfirmUnasked;
  }
}

}  // namespace vp
