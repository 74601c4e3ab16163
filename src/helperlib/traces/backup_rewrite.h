// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Other programs' files are never edited in place. The file is copied line
// by line into a working file beside it, keeping the lines a rule keeps, the
// original is moved to a backup name and the working file takes its place.
// The caller gets the backup name back; the script erases that file with the
// wipe engine, so the old contents are overwritten, not just unlinked.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/write_place.h"

namespace vp {
class PurgoMsg;
}

namespace vp::helper {

// One line of a text file: its text and the bytes that ended it ("\n",
// "\r\n", "\r", or nothing for a last line without an end).
struct TextLine {
  std::string text;
  std::string end;
};

// Splits at every line end a text file may use: LF, CR LF, and a lone CR
// (classic Mac files, some tools' settings), mixed as they come. The ends
// are kept, so that a file is written back with its own line ends.
std::vector<TextLine> split_lines(std::string_view bytes);

// The same for a file read in pieces: lines are handed out as they are
// complete, a CR at the end of one piece waits for the next.
class LineSplitter {
 public:
  using Sink = std::function<void(const TextLine&)>;
  explicit LineSplitter(Sink sink) : sink_(std::move(sink)) {}
  void feed(std::string_view bytes);
  // The last line, when the file does not end with a line end.
  void finish();

 private:
  void emit(std::string_view end);
  Sink sink_;
  TextLine line_;
  bool cr_pending_ = false;
};

enum class RewriteProblem {
  kNone,
  kBadPath,       // empty, relative, or holding a zero byte
  kNotFound,      // no such file: nothing to rewrite
  kRefusedLink,   // the way to the folder leads through a link it may not follow (see `refusal`)
  kProtected,     // the file is immutable or append-only
  kCannotRead,    // the folder or the file cannot be opened or read
  kCannotWrite,   // the working file cannot be made or written
  kCannotSwap,    // a rename failed; the file is back under its own name
};

struct RewriteResult {
  std::string backup;  // the name the old contents now lie under; empty on failure
  RewriteProblem problem = RewriteProblem::kNone;
  int error = 0;  // the system's error number where one applies
  fs::WriteRefusal refusal;  // on kRefusedLink
};

using KeepLine = std::function<bool(const std::string& text)>;

// Rewrites folder/name without the lines `keep` refuses. Working file:
// folder/XXXXXXXX.wip (8 upper-case hex digits), backup: folder/name.XXX
// (3 upper-case hex digits), each drawn again while the name is taken. Kept
// lines keep their own line ends; the file is read and written in pieces,
// whatever its size. The folder is reached as every write path is
// (write_place.h). Any failure leaves the file under its own name with its
// old contents and removes the working file.
RewriteResult rewrite_with_backup(const std::string& folder, const std::string& name, const KeepLine& keep);

// A rewrite that did not happen, for a file that is there, is reported to
// the run's sink as an item not erased, with the file and why: the script
// only sees an empty answer, and the run would end as done. Without a sink
// (handler runs) the empty answer is all there is.
void report_rewrite_left(PurgoMsg* sink, const std::string& path, const RewriteResult& r);

// `digits` (1..8) upper-case hex digits from the system's entropy source:
// the working and backup names of a rewrite.
std::string random_hex_name(int digits);

// Largest file the readers take whole into memory (history and cookie
// files are far smaller); rewrites have no such limit.
inline constexpr size_t kRewriteLimit = size_t{256} << 20;

}  // namespace vp::helper
