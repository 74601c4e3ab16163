// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Many small files erased together, as a database commits a group of
// transactions at once. Each file goes through its passes as alone (every
// pass but the last is on the medium before the next is written); the last
// pass of the files of a group is then put on the medium with one flush of
// the volume, the scramble journal records the whole group in one
// transaction, and the files are cut, renamed and removed one after the
// other. What reaches the disk is the same as file by file; the flushes and
// journal commits are one per group instead of one or two per file.
//
// Each file's log lines are held until the file is settled and then written
// together, in the order the files were met; a file that cannot join a
// group (it failed, was filtered, has named streams) settles the group
// before it, and so does any question to the user: the log reads as file by
// file. At most kBatchFiles files wait, each with its descriptors.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs_volume.h"
#include "wipe/erase_file.h"
#include "wipe/erase_run.h"

namespace vp {

class fileMNGR;
class method;

inline constexpr std::size_t kBatchFiles = 64;
// Files of a group up to this size per pass are written through the page
// cache: the group's flush puts them on the medium at once, where writes
// past the cache would wait for the device file by file.
inline constexpr uint64_t kBatchCachedBytes = 256 * 1024;

// Log lines of one item, held until it is settled (or written at once
// from the moment it asks the user something).
class HeldLines : public EraseLogLines {
 public:
  explicit HeldLines(EraseLogLines* out) : out_(out) {}
  void item(const std::string& line) override { add(Kind::item, line); }
  void error(const std::string& line) override { add(Kind::error, line); }
  void warning(const std::string& line) override { add(Kind::warning, line); }
  void notice(const std::string& line) override { add(Kind::notice, line); }
  // Writes what is held; from then on lines go straight out.
  void go_live();
  // Writes what is held, and holds again.
  void emit();

 private:
  enum class Kind { item, error, warning, notice };
  void add(Kind k, const std::string& line);
  void write(Kind k, const std::string& line) const;
  EraseLogLines* out_;
  bool live_ = false;
  std::vector<std::pair<Kind, std::string>> lines_;
};

class FileBatch {
 public:
  explicit FileBatch(EraseRun& run);
  ~FileBatch();
  FileBatch(const FileBatch&) = delete;
  FileBatch& operator=(const FileBatch&) = delete;

  // Erases file `name` of the open folder `dir` (as erase_one_file does);
  // `settled` learns the outcome, at once or when its group is settled.
  // `dir` must stay open until then: callers settle the group (flush)
  // before they close a folder or move on to another.
  void erase(int dir, const std::string& name, const std::string& path, method& m, bool no_filter,
             fs::FsKind fs_kind, std::function<void(FileOutcome)> settled);
  // Settles every file waiting: the flush of their last pass, their
  // journal records, their removal and their log lines.
  void flush();

  // Whether file `f` may wait for its group (see erase_file.cpp).
  static bool takes(const fileMNGR& f, const EraseRun& run);
  // A file whose passes are written but whose last pass is not yet flushed.
  void hold(std::unique_ptr<fileMNGR> f, fs::FsKind fs_kind);

 private:
  struct Waiting {
    std::unique_ptr<fileMNGR> file;
    fs::FsKind fs_kind;
    std::unique_ptr<HeldLines> lines;
    std::function<void(FileOutcome)> settled;
  };
  void before_report();
  void settle_waiting();
  EraseRun& run_;
  EraseLogLines* log_;
  std::function<void()> saved_hook_;
  std::vector<Waiting> waiting_;
  HeldLines* current_ = nullptr;  // the lines of the item under way
  bool flushing_ = false;
};

}  // namespace vp
