// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/erase_log.h"

#include <cerrno>
#include <cstdio>

#include "common/texts.h"
#include "exec/run_texts.h"
#include "platform/append_file.h"
#include "platform/output_file.h"

namespace vp {
namespace {

// Every log line, and the break inside a retry question, ends in CR LF.
constexpr std::string_view kLineEnd = "\r\n";

std::string enabled_text(bool on) { return silent_text(on ? "LOG_ENABLED" : "LOG_DISABLED"); }

// Carriage returns are dropped and each line feed becomes a space, so a multi-line system message
// stays on its error's single log line; "a\r\nb" gives "a b".
std::string one_line(std::string_view message) {
  std::string out;
  out.reserve(message.size());
  for (char c : message) {
    if (c == '\r') continue;
    out += c == '\n' ? ' ' : c;
  }
  return out;
}

}  // namespace

// One leading quote is removed, and a trailing quote only when a leading one was there: "x.log" in
// quotes gives x.log, while x.log followed by a lone quote is kept as it is.
std::string log_path_from_option(std::string_view value) {
  if (!value.empty() && value.front() == '"') {
    value.remove_prefix(1);
    if (!value.empty() && value.back() == '"') value.remove_suffix(1);
  }
  return std::string(value);
}

// Up to and including 1024 the exact byte count is shown. A larger value is divided by 1024 while
// it stays above 1024, up to GB, so 1536 gives 1.5 with the KB text and 1 048 576 gives 1024.0 KB.
std::string log_size_text(uint64_t bytes) {
  if (bytes <= 1024) return std::to_string(bytes) + " " + silent_text("GENERIC_BYTE");
  double n = static_cast<double>(bytes) / 1024.0;
  const char* unit = "GENERIC_KB";
  if (n > 1024.0) {
    n /= 1024.0;
    unit = "GENERIC_MB";
    if (n > 1024.0) {
      n /= 1024.0;
      unit = "GENERIC_GB";
    }
  }
  char number[64];
  std::snprintf(number, sizeof number, "%.1f", n);
  return std::string(number) + " " + silent_text(unit);
}

EraseLog::EraseLog(FailureQuestion ask, Clock clock) : ask_(std::move(ask)), clock_(std::move(clock)) {}

// end_job runs first, so lines held back by the previous job reach that job's path before the path
// and options are replaced. A No-to-all answer is reset too, so a new job asks again when a write
// fails.
void EraseLog::begin_job(const LogOptions& options) {
  end_job();
  options_ = options;
  path_ = log_path_from_option(options.log_file);
  pending_item_.clear();
  pending_ = false;
  failure_answer_ = LogWriteAnswer::kNone;
  lines_lost_ = 0;
  header_written_ = false;
  held_back_.clear();
}

void EraseLog::end_job() {
  // Lines are held back only when a job emitted lines but never wrote its header. The file is then
  // started or appended to as write_header would, without the header block, and held_back_ is
  // moved out before writing so it ends empty.
  if (options_.use_log && !header_written_ && !held_back_.empty()) {
    header_written_ = true;
    if (!options_.append_log || !path_exists(path_)) new_log();
    std::vector<std::string> lines;
    lines.swap(held_back_);
    for (const std::string& line : lines) write_to_file(line);
  }
  held_back_.clear();
}

// The line is retried as long as the question is answered Yes. Any other answer drops this line,
// and No to all also drops every later failing line of the job without asking. Dropped lines are
// counted in lines_lost_, and without a callback the first failure counts as No to all.
void EraseLog::write_to_file(const std::string& line) {
  std::string bytes = line;
  bytes += kLineEnd;
  for (;;) {
    int error = append_output_file(path_, bytes);
    if (error == 0) return;
    if (failure_answer_ == LogWriteAnswer::kNoToAll) {
      ++lines_lost_;
      return;
    }
    // The reason goes with the question: "full volume" and "read-only" ask
    // for different remedies before a retry.
    std::string question = silent_text("LOG_WRITINGERROR") + " " + path_ + ". (" + system_message(error) + ")";
    question += kLineEnd;
    question += silent_text("LOG_RETRY") + "? ";
    failure_answer_ = ask_ ? ask_(question, error) : LogWriteAnswer::kNoToAll;
    if (failure_answer_ != LogWriteAnswer::kYes) {
      ++lines_lost_;
      return;
    }
  }
}

void EraseLog::emit(std::string_view line) {
  if (!options_.use_log) return;
  pending_ = false;
  if (!header_written_) {
    held_back_.emplace_back(line);
    return;
  }
  write_to_file(std::string(line));
}

void EraseLog::new_log() {
  // Only a regular file of ours (or a link in its place, never followed) is
  // removed; anything else at that path, a file another account put into a
  // shared folder included, makes the writes below fail and ask.
  const int usable = check_output_file(path_);
  // Only the results 0 and ELOOP lead to removal; with any other result the path is left alone,
  // and the writes below meet it.
  if (usable == 0 || usable == ELOOP) remove_regular_file(path_);
  // A new file starts with the two header texts, a blank line and the log-file line. Each goes
  // through write_to_file, so a failure asks just as any line does.
  for (const char* key : {"SOFTID_LOGHEADER1", "SOFTID_LOGHEADER2"}) write_to_file(silent_text(key));
  write_to_file("");
  write_to_file(silent_text("LOG_LOGFILE"));
}

std::string EraseLog::stamp_line(std::string_view key) {
  LocalStamp now = clock_ ? clock_() : LocalStamp{};
  return silent_text(key) + " " + now.date + " " + silent_text("LOG_AT") + " " + now.time;
}

// The header is marked written before the first emit, so the lines below go straight to the file.
// Lines emitted before this call are written after the header block.
void EraseLog::write_header(const LogHeader& h) {
  if (!options_.use_log) return;
  header_written_ = true;
  if (!options_.append_log || !path_exists(path_)) new_log();
  emit("");
  emit(std::string(78, '*'));
  emit(stamp_line("LOG_ERASEDSTARTED"));
  emit(silent_text("LOG_OPTIONS"));
  emit(silent_text("LOG_SECURITYLEVEL") + " " + h.security_level);
  // The buffer size is shown in whole KB, rounded down: 65 536 bytes gives 64.
  emit(silent_text("LOG_DISKBUFFERSIZE") + " " + std::to_string(h.buffer_size / 1024) +
       silent_text("GENERIC_KB"));
  const std::pair<const char*, bool> states[] = {
      {"LOG_USEISAAC", h.isaac},
      {"LOG_WIPEFILE", h.wipe_files},
      {"LOG_WIPECOMPRESSED", h.low_level_wipe},
      {"LOG_WIPEFILESLACK", h.wipe_file_slack},
      {"LOG_RECYCLE", h.recycle},
      {"LOG_SCRAMBLEPROPERTIES", h.scramble_file_properties},
      {"LOG_SCRAMBLEADS", h.alternate_streams},
      {"LOG_ALLOWINTERRUPT", h.allow_interrupt},
  };
  for (const auto& [key, on] : states) {
    // No low-level pass for compressed files exists on this system: the
    // switch changes nothing, and the log says so rather than "Enabled".
    const bool no_effect = on && std::string_view(key) == "LOG_WIPECOMPRESSED";
    emit(silent_text(key) + " " + (no_effect ? run_text("LOG_NOLOWLEVEL") : enabled_text(on)));
  }
  emit(silent_text("LOG_ACTION"));
  bool any = false;
  // A section is listed only when it has something; a job with none of the three gets the single
  // none line.
  if (h.files != 0 || h.file_bytes != 0) {
    emit(" " + silent_text("LOG_ERASING") + " " + std::to_string(h.files) + " " +
         silent_text("LOG_FILECONTAINING") + " " + log_size_text(h.file_bytes) + " " +
         silent_text("LOG_SENSITIVEDATA"));
    any = true;
  }
  if (h.registry_entries != 0) {
    emit(" " + silent_text("LOG_ERASING") + " " + std::to_string(h.registry_entries) + " " +
         silent_text("LOG_REGISTRYENTRY"));
    any = true;
  }
  if (h.free_space_drives != 0) {
    emit(" " + silent_text("LOG_ELIMINATING") + " " + log_size_text(h.free_bytes) + " " +
         silent_text("LOG_DELETEDINFORMATION"));
    any = true;
  }
  if (!any) emit(" " + silent_text("LOG_NONE"));

  // Item or error lines emitted before the header follow the header block, in the order they were
  // emitted.
  std::vector<std::string> lines;
  lines.swap(held_back_);
  for (const std::string& line : lines) write_to_file(line);
}

// A stopped run gets no finished line, so its log ends at the last item or error line.
void EraseLog::write_closing_line(bool stopped) {
  if (stopped) return;
  emit(stamp_line("LOG_ERASEFINISHED"));
}

void EraseLog::write_line(std::string_view line) { emit(line); }

void EraseLog::item_line(std::string_view line) {
  pending_item_ = line;
  // pending_item_ is kept even when it is not written, so that in errors-only mode an error can
  // put it first.
  if (!options_.errors_only) emit(line);
}

void EraseLog::info_line(std::string_view line) {
  if (!options_.errors_only) emit(line);
}

void EraseLog::error_line(std::string_view line) {
  // In errors-only mode the item line was never written, so it goes before
  // every error line, also a second error of the same item.
  if ((pending_ || options_.errors_only) && !pending_item_.empty()) emit(pending_item_);
  emit(line);
}

// Nothing is written yet: the line appears only if an error line comes before any other emitted
// line.
void EraseLog::mark_pending(std::string_view line) {
  pending_item_ = line;
  pending_ = true;
}

void EraseLog::error_with_system_message(std::string_view text, std::string_view system_message) {
  std::string line(text);
  line += " ( " + silent_text("LOG_WINDOWSERROR") + " ";
  line += system_message;
  line += ")";
  error_line(line);
}

void EraseLog::item_file(std::string_view path) {
  item_line(silent_text("ERASE_LOGFILE") + std::string(path));
}

void EraseLog::item_folder(std::string_view path) {
  item_line(silent_text("ERASE_LOGFOLDER") + std::string(path));
}

void EraseLog::pending_folder(std::string_view path) {
  mark_pending(silent_text("ERASE_LOGFOLDER") + std::string(path));
}

void EraseLog::item_file_slack(std::string_view path) {
  item_line(silent_text("ERASE_LOGFILESLACK") + std::string(path));
}

void EraseLog::item_free_space(std::string_view drive) {
  item_line(silent_text("ERASE_LOGFREESPACE") + std::string(drive));
}

void EraseLog::erased_ok() { info_line(silent_text("ERASE_LOGOK")); }
void EraseLog::not_completed() { info_line(silent_text("ERASE_LOGNOTCOMPLETED")); }
void EraseLog::user_skipped() { info_line(silent_text("ERASE_LOGSKIP")); }
void EraseLog::user_abort() { error_line(silent_text("LOG_USER_ABORT")); }

// 4, 8 and 16 are logged as Retry, Abort and Ignore; any other value is logged as its number.
void EraseLog::decision(uint32_t decision) {
  std::string answer;
  switch (decision) {
    case 4: answer = silent_text("LOG_RETRY"); break;
    case 8: answer = silent_text("LOG_ABORT"); break;
    case 16: answer = silent_text("LOG_IGNORE"); break;
    default: answer = std::to_string(decision); break;
  }
  error_line(silent_text("LOG_DECISION") + answer);
}

// The system message goes on its own line after a CR LF, within the same log entry.
void EraseLog::fatal_error(std::string_view system_message) {
  std::string line = silent_text("LOG_FATALERROR");
  line += kLineEnd;
  line += system_message;
  error_line(line);
}

void EraseLog::engine_error(int error_kind, std::string_view system_message) {
  // The system message is flattened to one line, so the error kind and its reason stay together on
  // a single log line.
  error_line(wipe_error_text(error_kind) + "  -  " + one_line(system_message));
}

}  // namespace vp
