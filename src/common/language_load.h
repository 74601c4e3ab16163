// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loading language.lng into the program's string table at start.
//
// A file that exists but cannot be read (still being copied by an update, a
// network folder that is slow to answer) is tried again a few times; a
// missing file is not, so that a program without a language file starts at
// once with its built-in texts. A file that was read but is damaged is not
// tried again either: reading it again gives the same bytes.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "common/language_file.h"
#include "common/string_table.h"
#include "platform/folders.h"

namespace vp {

inline constexpr std::string_view kLanguageFileName = "language.lng";

// The shipped language file: in the shipped-data folder beside the
// program's folder.
std::string language_file_path(const SystemFolders& folders);

struct LanguageRetry {
  int attempts = 5;
  std::chrono::milliseconds pause{1000};
};

// 0 or an error number, as read_small_file.
using LanguageFileReader = std::function<int(const std::string& path, std::size_t limit, std::string& out)>;
using LanguagePause = std::function<void(std::chrono::milliseconds)>;

struct LanguageLoad {
  enum class Outcome { loaded, missing, unreadable, damaged };
  Outcome outcome = Outcome::missing;
  std::string path;
  int attempts = 0;
  int error = 0;  // the last read's error number (missing, unreadable)
  LanguageFileError damage = LanguageFileError::none;

  bool loaded() const { return outcome == Outcome::loaded; }
  // The one line that says the built-in texts are used, and why; empty
  // when the file was loaded.
  std::string notice() const;
};

// LoadBinary of the file at `path` into `table`, with the retry rule above.
// Whatever the outcome, `table` holds either the whole file or nothing.
LanguageLoad load_language_file(const std::string& path, TValueList& table, const LanguageRetry& retry = {},
                                const LanguageFileReader& read = {}, const LanguagePause& pause = {});

}  // namespace vp
