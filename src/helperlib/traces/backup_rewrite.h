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

namespace vp::helper {

// One line of a text file: its text and the bytes that ended it ("\n",
// "\r\n", or nothing for a last line without an end).
struct TextLine {
  std::string text;
  std::string end;
};

// Splits at each line feed; a carriage return right before it belongs to
// the end, so that a file is written back with its own line ends.
std::vector<TextLine> split_lines(std::string_view bytes);

enum class RewriteProblem {
  kNone,
  kBadPath,       // empty, relative, or holding a zero byte
  kCannotRead,    // the folder or the file cannot be opened or read
  kCannotWrite,   // the working file cannot be made or written
  kCannotSwap,    // a rename failed; the file is back under its own name
};

struct RewriteResult {
  std::string backup;  // the name the old contents now lie under; empty on failure
  RewriteProblem problem = RewriteProblem::kNone;
  int error = 0;  // the system's error number where one applies
};

using KeepLine = std::function<bool(const std::string& text)>;

// Rewrites folder/name without the lines `keep` refuses. Working file:
// folder/XXXXXXXX.wip (8 upper-case hex digits), backup: folder/name.XXX
// (3 upper-case hex digits), each drawn again while the name is taken. Kept
// lines keep their own line ends. Any failure leaves the file under its own
// name with its old contents and removes the working file.
RewriteResult rewrite_with_backup(const std::string& folder, const std::string& name, const KeepLine& keep);

// `digits` (1..8) upper-case hex digits from the system's entropy source:
// the working and backup names of a rewrite.
std::string random_hex_name(int digits);

// Largest file rewritten (history and cookie files are far smaller).
inline constexpr size_t kRewriteLimit = size_t{256} << 20;

}  // namespace vp::helper
