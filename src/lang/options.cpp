// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/options.h"

#include "lang/normalize.h"
#include "lang/reader_errors.h"

namespace vp {

namespace {

// Each kind fixes how apply() reads the value after the keyword. kFlag takes no value and kSwitch
// takes 0 or 1. kInteger takes any 32-bit integer and kBufferSize takes 1 to kDefaultBufferSize.
// kText and kMethod take the rest of the line, kExclude takes a string constant, and kLogFile
// takes a string constant or plain text.
enum class OptKind { kSwitch, kFlag, kInteger, kBufferSize, kText, kExclude, kLogFile, kMethod };

// Each table entry fills the member pointer its kind writes: flag for kSwitch and kFlag, number
// for kInteger and kBufferSize, and text for the others. apply() dereferences only that pointer.
struct OptionDef {
  std::string_view keyword;  // as matched: with its trailing blank where it takes a value
  OptKind kind;
  bool JobOptions::*flag = nullptr;
  std::string JobOptions::*text = nullptr;
  int32_t JobOptions::*number = nullptr;
};

// In the order the reader tests them; a keyword that is a prefix of a later
// one must never come first.
const OptionDef kOptions[] = {
    {"EXCLUDE ", OptKind::kExclude, nullptr, &JobOptions::exclude},
    {"ERASEOLDERTHEN ", OptKind::kInteger, nullptr, nullptr, &JobOptions::erase_older_then},
    {"PRIORITY ", OptKind::kText, nullptr, &JobOptions::priority},
    {"NETTASKID", OptKind::kText, nullptr, &JobOptions::net_task_id},
    {"SHUTDOWNINSTEADRESTART", OptKind::kSwitch, &JobOptions::shutdown_instead_restart},
    {"AUTOSHUTDOWN", OptKind::kSwitch, &JobOptions::auto_shutdown},
    {"KEEP_RESTORE", OptKind::kFlag, &JobOptions::keep_restore},
    {"SELFDESTROY", OptKind::kFlag, &JobOptions::self_destroy},
    {"AUTOCLOSE ", OptKind::kSwitch, &JobOptions::auto_close},
    {"RECYCLE ", OptKind::kSwitch, &JobOptions::recycle},
    {"NSLFILES ", OptKind::kSwitch, &JobOptions::nsl_files},
    {"SLFILES ", OptKind::kSwitch, &JobOptions::sl_files},
    {"SHOWOWERALL ", OptKind::kSwitch, &JobOptions::show_overall},
    {"SHOWSTATISTIC ", OptKind::kSwitch, &JobOptions::show_statistic},
    {"ALLOW_INTERRUPT ", OptKind::kSwitch, &JobOptions::allow_interrupt},
    {"ERASE_INTERRUPT ", OptKind::kSwitch, &JobOptions::erase_interrupt},
    {"NO_BUFFERING ", OptKind::kSwitch, &JobOptions::no_buffering},
    {"MINIMIZE ", OptKind::kSwitch, &JobOptions::minimize},
    {"SHOWCONFIRMATIONS ", OptKind::kSwitch, &JobOptions::show_confirmations},
    {"SPETIALFILECONF ", OptKind::kSwitch, &JobOptions::spetial_file_conf},
    {"FILECONF ", OptKind::kSwitch, &JobOptions::file_conf},
    {"FOLDERCONF ", OptKind::kSwitch, &JobOptions::folder_conf},
    {"APPEND_LOG ", OptKind::kSwitch, &JobOptions::append_log},
    {"LOG_ERRORS_ONLY ", OptKind::kSwitch, &JobOptions::log_errors_only},
    {"USE_LOG ", OptKind::kSwitch, &JobOptions::use_log},
    {"LOGFILE", OptKind::kLogFile, nullptr, &JobOptions::log_file},
    {"SAFEKEY ", OptKind::kSwitch, &JobOptions::safe_key},
    {"SCRAMBLE_FILE_PROPERTIES ", OptKind::kSwitch, &JobOptions::scramble_file_properties},
    {"METHOD ", OptKind::kMethod, nullptr, &JobOptions::method},
    {"BUFFER_SIZE ", OptKind::kBufferSize, nullptr, nullptr, &JobOptions::buffer_size},
    {"WIPE_FILES ", OptKind::kSwitch, &JobOptions::wipe_files},
    {"WIPE_FILE_SLACK ", OptKind::kSwitch, &JobOptions::wipe_file_slack},
    {"LOW_LEVEL_WIPE ", OptKind::kSwitch, &JobOptions::low_level_wipe},
    {"ALTERNATE_STEAMS ", OptKind::kSwitch, &JobOptions::alternate_streams},
    {"ISACC ", OptKind::kSwitch, &JobOptions::isaac},
    {"AUTORESTART ", OptKind::kSwitch, &JobOptions::auto_restart},
    {"SHOW_ERRORS ", OptKind::kSwitch, &JobOptions::show_errors},
};

// A flag line must be the keyword alone, so "SELFDESTROY 1" matches nothing. Other kinds match by
// prefix, and the trailing blank in most keywords keeps "RECYCLEBIN 1" from matching "RECYCLE ".
bool matches(const OptionDef& d, const std::string& line) {
  if (d.kind == OptKind::kFlag) return line == d.keyword;
  return starts_with_keyword(line, d.keyword);
}

// `rest` is the normalized text after the keyword, so outside quotes it is upper-case with single
// blanks. On any error the option keeps its old value: "AUTOCLOSE 2" returns kErrInvalidNumber and
// leaves auto_close as it was.
int32_t apply(JobOptions& o, const OptionDef& d, std::string rest) {
  switch (d.kind) {
    case OptKind::kFlag:
      o.*(d.flag) = true;
      return kErrNone;
    case OptKind::kSwitch: {
      int32_t v = 0;
      if (!parse_int(rest, v) || v < 0 || v > 1) return kErrInvalidNumber;
      o.*(d.flag) = v == 1;
      return kErrNone;
    }
    case OptKind::kInteger: {
      int32_t v = 0;
      if (!parse_int(rest, v)) return kErrInvalidNumber;
      o.*(d.number) = v;
      return kErrNone;
    }
    case OptKind::kBufferSize: {
      int32_t v = 0;
      // With kDefaultBufferSize at 524800, both "BUFFER_SIZE 0" and "BUFFER_SIZE 600000" are
      // refused; the default is also the largest size allowed.
      if (!parse_int(rest, v) || v < 1 || v > kDefaultBufferSize) return kErrInvalidNumber;
      o.*(d.number) = v;
      return kErrNone;
    }
    // The value is stored as normalized, so "PRIORITY high" keeps "HIGH", and an empty value
    // clears the field.
    case OptKind::kText:
      o.*(d.text) = rest;
      return kErrNone;
    case OptKind::kMethod:
      if (rest.empty()) return kErrParameterExpected;
      o.*(d.text) = rest;
      return kErrNone;
    case OptKind::kExclude: {
      // Only the first string constant is taken; nothing after its closing quote is looked at.
      if (rest.empty() || rest[0] != '"') return kErrStringExpected;
      std::string v;
      if (!read_string(rest, v)) return kErrUnterminatedString;
      o.*(d.text) = v;
      return kErrNone;
    }
    case OptKind::kLogFile: {
      // Written quoted, so that case, ";" and blank runs of the path survive;
      // the unquoted form of older scripts is still read.
      if (!rest.empty() && rest[0] == '"') {
        std::string v;
        if (!read_string(rest, v)) return kErrUnterminatedString;
        o.*(d.text) = v;
      } else {
        // An unquoted path arrives already upper-cased, with blank runs joined and anything after
        // a ";" cut off.
        o.*(d.text) = rest;
      }
      return kErrNone;
    }
  }
  // Reached only for a kind value outside the enumerators, since every case above returns.
  return kErrUnrecognizedCommand;
}

}  // namespace

// Tries the table in order and applies only the first match. strip_keyword takes the keyword off
// the front because the match is a prefix, and normalize() then drops the blank that followed it.
// With no match it returns kErrNone and leaves `matched` false, which top_line turns into
// kErrAreaExpected.
int32_t parse_option_line(JobOptions& options, const std::string& line, bool& matched) {
  matched = false;
  for (const OptionDef& d : kOptions) {
    if (!matches(d, line)) continue;
    matched = true;
    std::string rest = line;
    strip_keyword(rest, d.keyword);
    return apply(options, d, normalize(rest));
  }
  return kErrNone;
}

// Builds the line keyword + blank + value and sends it through the same normalize and apply() path
// as the reader. For example, set(" slfiles ", "1") gives the key "SLFILES", which equals the
// trimmed "SLFILES ". The line becomes "SLFILES 1", rest becomes "1", and sl_files ends up true.
// An unknown keyword returns kErrAreaExpected.
int32_t JobOptions::set(std::string_view keyword, std::string_view value) {
  std::string key = upper(trim(keyword));
  for (const OptionDef& d : kOptions) {
    if (trim(d.keyword) != key) continue;
    if (d.kind == OptKind::kFlag) {
      // A flag line has no value in a script; here "0" switches it off.
      this->*(d.flag) = trim(value) != "0";
      return kErrNone;
    }
    std::string line = d.kind == OptKind::kFlag ? std::string(d.keyword)
                                                : normalize(std::string(d.keyword) + " " +
                                                            std::string(value));
    // With an empty value, normalize() drops the trailing blank and leaves "AUTOCLOSE", which no
    // longer starts with "AUTOCLOSE ". Once the keyword is restored, rest is empty, so a switch
    // then fails with kErrInvalidNumber and METHOD fails with kErrParameterExpected.
    if (d.kind != OptKind::kFlag && !starts_with_keyword(line, d.keyword)) {
      // An empty value: the keyword alone, as the reader would see it.
      line = std::string(d.keyword);
    }
    std::string rest = line;
    strip_keyword(rest, d.keyword);
    return apply(*this, d, normalize(rest));
  }
  return kErrAreaExpected;
}

// Built once, on the first call; each value is one that set() accepts for its keyword.
const std::vector<std::pair<std::string, std::string>>& stealth_overrides() {
  static const std::vector<std::pair<std::string, std::string>> kTable = {
      {"SLFILES", "1"},         {"NSLFILES", "0"},          {"SHOW_ERRORS", "0"},
      {"ALLOW_INTERRUPT", "0"}, {"FOLDERCONF", "0"},        {"FILECONF", "0"},
      {"SPETIALFILECONF", "0"}, {"ERASE_INTERRUPT", "0"},   {"SHOWCONFIRMATIONS", "0"},
  };
  return kTable;
}

// Each pair goes through set(), so the overrides are read like script values. no_restart_dialog
// has no keyword in kOptions, so it is set directly.
void JobOptions::apply_stealth() {
  for (const auto& [key, value] : stealth_overrides()) set(key, value);
  no_restart_dialog = true;
}

}  // namespace vp
