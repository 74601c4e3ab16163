// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/language_load.h"

#include <cerrno>
#include <thread>

#include "common/texts.h"
#include "platform/fs_handle.h"
#include "platform/paths.h"
#include "platform/small_file.h"

namespace vp {
namespace {

// Maps each parse error to its key in the silent texts. The none case gives an empty view.
std::string_view damage_key(LanguageFileError e) {
  switch (e) {
    case LanguageFileError::no_header: return "LANG_ERR_HEADER";
    case LanguageFileError::size_too_large: return "LANG_ERR_SIZE";
    case LanguageFileError::truncated_stream: return "LANG_ERR_TRUNCATED";
    case LanguageFileError::bad_sorted_flag: return "LANG_ERR_FLAG";
    case LanguageFileError::truncated_table: return "LANG_ERR_TABLE";
    case LanguageFileError::too_many_entries: return "LANG_ERR_COUNT";
    case LanguageFileError::entry_too_long: return "LANG_ERR_LENGTH";
    case LanguageFileError::none: break;
  }
  return {};
}

}  // namespace

std::string language_file_path(const SystemFolders& folders) {
  if (folders.share.empty()) return {};
  return paths::join(folders.share, kLanguageFileName);
}

// Loaded gives an empty notice. Otherwise the notice is the outcome's text, a space, the path, and
// a reason in parentheses when there is one.
std::string LanguageLoad::notice() const {
  std::string reason;
  std::string text;
  switch (outcome) {
    case Outcome::loaded: return {};
    case Outcome::missing: text = silent_text("LANG_MISSING"); break;
    case Outcome::unreadable:
      text = silent_text("LANG_UNREADABLE");
      reason = fs::error_message(error);
      break;
    case Outcome::damaged:
      text = silent_text("LANG_DAMAGED");
      // A file refused as too large stops before parsing, so damage is still none there. EFBIG has
      // to be tested before falling back to the damage key.
      reason = error == EFBIG ? silent_text("LANG_ERR_TOOBIG") : silent_text(damage_key(damage));
      break;
  }
  text += " " + path;
  if (!reason.empty()) text += " (" + reason + ")";
  return text;
}

// The table is cleared first and stays empty unless parsing succeeds. The read and pause
// callbacks, when set, replace read_small_file and sleeping.
LanguageLoad load_language_file(const std::string& path, TValueList& table, const LanguageRetry& retry,
                                const LanguageFileReader& read, const LanguagePause& pause) {
  LanguageLoad result;
  result.path = path;
  table.clear();
  std::string bytes;
  for (;;) {
    // Each pass counts one read. With retry.attempts at 3 there are up to three reads and two
    // pauses. A value of 0 or 1 gives a single read.
    ++result.attempts;
    result.error = read ? read(path, kLanguageMaxFile, bytes) : read_small_file(path, kLanguageMaxFile, bytes);
    if (result.error == 0) break;
    if (is_missing_file_error(result.error)) {
      result.outcome = LanguageLoad::Outcome::missing;
      return result;
    }
    // Too large is what the file is, not a passing state of it.
    if (result.error == EFBIG) {
      result.outcome = LanguageLoad::Outcome::damaged;
      return result;
    }
    if (result.attempts >= retry.attempts) {
      result.outcome = LanguageLoad::Outcome::unreadable;
      return result;
    }
    if (pause) {
      pause(retry.pause);
    } else {
      std::this_thread::sleep_for(retry.pause);
    }
  }
  // Any parse error makes the outcome damaged, and load_language_binary has then left the table
  // empty.
  result.damage = load_language_binary(bytes, table);
  result.outcome =
      result.damage == LanguageFileError::none ? LanguageLoad::Outcome::loaded : LanguageLoad::Outcome::damaged;
  return result;
}

}  // namespace vp
