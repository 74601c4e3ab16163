// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/job_options.h"

#include <charconv>

namespace vp::purgo {

namespace {

// Accepts only a whole decimal integer: from_chars must use up every character, so "12" gives 12,
// while "12k", " 12" or an empty string fail and the caller keeps its default.
bool parse_number(const std::string& s, int64_t& out) {
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

// Compares the stored index as exact text, so "01" or " 1" get the empty name just like any
// unknown value.
std::string priority_name(std::string_view index) {
  if (index == "0") return "IDLE";
  if (index == "1") return "NORMAL";
  if (index == "2") return "HIGH";
  if (index == "3") return "REALTIME";
  return {};
}

JobOptions job_options_from_settings(Settings& settings, const OptionChoices& choices) {
  SettingsSection& eo = settings.erase_options;
  SettingsSection& cf = settings.configurations;
  // This is written before the options are read so that show_confirmations below sees the new
  // value: with FolderTreeErasing on and FileErasing off, ShowConfirmation becomes "1".
  eo.set_string("ShowConfirmation", eo.is_on("FolderTreeErasing") || eo.is_on("FileErasing") ? "1" : "0");

  JobOptions op;
  op.sl_files = cf.is_on("SheduleLockedFiles");
  op.nsl_files = cf.is_on("DontSheduleLockedFiles");
  op.auto_restart = cf.is_on("AutorRestart");
  op.auto_close = cf.is_on("AutoCloseProgressBox");
  op.auto_shutdown = cf.is_on("AUTOSHUTDOWN");
  op.shutdown_instead_restart = cf.is_on("SHUTDOWNINSTEADRESTART");

  op.wipe_files = eo.is_on("WipeFileUsingMethod");
  op.low_level_wipe = eo.is_on("WipeCompressedFiles");
  op.wipe_file_slack = eo.is_on("WipeFileSlack");
  op.recycle = eo.is_on("UseRecycleBin");
  op.scramble_file_properties = eo.is_on("ScrambleFileProperties");
  op.alternate_streams = eo.is_on("ScrambleAlternateData");
  op.folder_conf = eo.is_on("FolderTreeErasing");
  op.file_conf = eo.is_on("FileErasing");
  op.spetial_file_conf = eo.is_on("FileErasingType");
  op.show_confirmations = eo.is_on("ShowConfirmation");
  op.erase_interrupt = eo.is_on("EraseInterrupt");
  op.show_errors = eo.is_on("ShowErrorBox");
  op.use_log = eo.is_on("UserLogFile");
  op.log_file = eo.get("LogFile");
  op.append_log = eo.is_on("AppendToLogFile");
  op.log_errors_only = eo.is_on("LogErrorsOnly");
  op.show_statistic = eo.is_on("ShowStatistic");
  op.show_overall = eo.is_on("ShowOverallProcessIndicator");
  op.allow_interrupt = eo.is_on("AllowEraseInterrupt");
  op.minimize = eo.is_on("MinimizedMode");
  op.keep_restore = eo.is_on("KEEP_RESTORE");
  op.method = eo.get("CurrentMethod");
  op.isaac = eo.is_on("UseIsaac");
  op.no_buffering = eo.is_on("NoBuffering");
  op.priority = priority_name(eo.get("PRIORITY"));

  // The buffer exponent counts kilobytes. For example, DiskBuffer "6" gives (1 << 6) * 1024 =
  // 65536 bytes. The cap of 20 makes the largest value 2^30 bytes, which still fits in int32_t.
  int64_t n = 0;
  // 2^n KB; a value that is no exponent of a sane buffer keeps the default
  // rather than overflow into a negative size.
  if (parse_number(eo.get("DiskBuffer"), n) && n >= 0 && n <= 20) op.buffer_size = static_cast<int32_t>((int64_t{1} << n) * 1024);

  if (choices.retention_and_exclude) {
    // Retention is set only when DataRetention is on, the user did not answer "delete now", and
    // the day count is positive and fits int32_t. Otherwise erase_older_then keeps its default.
    if (eo.is_on("DataRetention") && !choices.delete_now && parse_number(eo.get("ERASEOLDERTHEN"), n) && n > 0 &&
        n <= INT32_MAX)
      op.erase_older_then = static_cast<int32_t>(n);
    if (eo.is_on("ExcludeFiles")) op.exclude = eo.get("EXCLUDE");
  }
  return op;
}

JobOptions privacy_job_options(Settings& settings, const OptionChoices& choices) {
  SettingsSection& eo = settings.erase_options;
  // Write-through is switched off so that both the swap and the ShowConfirmation recompute stay in
  // memory. The old ScrambleFileProperties value is then put back and the earlier write-through
  // mode restored, in reverse order.
  const bool write_through = eo.write_through();
  eo.set_write_through(false);
  const std::string scramble = eo.get("ScrambleFileProperties");
  eo.set_string("ScrambleFileProperties", eo.get("ScrambleFilePropertiesPrivacy"));
  JobOptions op = job_options_from_settings(settings, choices);
  eo.set_string("ScrambleFileProperties", scramble);
  eo.set_write_through(write_through);
  return op;
}

}  // namespace vp::purgo
