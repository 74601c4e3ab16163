// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The scramble journal: the items the removal step is giving random names to
// right now. A file is cut to zero length and then renamed 25 times before
// it is deleted; a process killed in between leaves a zero-byte file (or an
// empty folder) under a random name that nobody can find again. One record
// is written before the first rename and removed once the item is gone, so
// that the next start of silent finishes the item, by its identity:
// device and inode, in the same folder (also by identity), a file still of
// zero length or a folder still empty, with a name of the same shape.
// Anything else is left alone.
//
// The record holds the item's name only for the user's sake: the start that
// finishes it says which item that was. The store overwrites a deleted
// value's bytes, so the name does not outlive the record.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "wipe/temp_names.h"

namespace vp {

struct EraseRun;

struct ScrambleRecord {
  bool folder = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t parent_device = 0;
  uint64_t parent_inode = 0;
  uint64_t born = 0;   // birth time (ns), 0 unknown: a reused inode number is another item
  std::string name;    // its name before the first rename
  std::string parent;  // full path of the folder holding the item
  std::string path() const;
};

// "?" for every byte of a name but its dots.
std::string name_shape(const std::string& name);
// A name of that shape: same length, dots in the same places, nowhere else.
bool fits_shape(const std::string& name, const std::string& shape);

std::string encode_scramble_record(const ScrambleRecord& r);
std::optional<ScrambleRecord> decode_scramble_record(const std::string& text);

// Items follow each other through the removal step, so a few values serve
// them all in turn: each item's record overwrites the one of an item
// before (a group of files recorded at once takes one value per file, in
// one transaction). The record of an item that is gone is not emptied
// (that would cost a flush of the store per item for nothing): found again
// after a kill, it leads to nothing of that identity, and a later item
// under the reused inode number differs in its birth time. A record that
// must stay (an item left under a random name) keeps its value, and the
// next item takes a new one. The values in use are deleted when the journal
// ends, which also scrubs the store of the names they held.
class ScrambleJournal {
 public:
  // `key`: below HKEY_CURRENT_USER (TempRecordKeys::scrambling).
  ScrambleJournal(Registry& registry, std::string key) : registry_(registry), key_(std::move(key)) {}
  ~ScrambleJournal();
  ScrambleJournal(const ScrambleJournal&) = delete;
  ScrambleJournal& operator=(const ScrambleJournal&) = delete;
  // Records an item; the value name, "" when it could not be written.
  std::string begin(const ScrambleRecord& r, const RandomBelow& draw);
  // Records several items in one transaction (one flush of the store for
  // a whole group of files); their value names in order, each "" when the
  // records could not be written.
  std::vector<std::string> begin_batch(const std::vector<ScrambleRecord>& records, const RandomBelow& draw);
  // The item is gone (or was never renamed): its record may be overwritten.
  void end(const std::string& value);
  // The item stays under a random name: its record is kept for the next start.
  void keep(const std::string& value);
  // Drops a record for good (the start that finished its item).
  void drop(const std::string& value);
  // Every record: value name and what it says (unreadable ones are dropped).
  std::vector<std::pair<std::string, ScrambleRecord>> entries();

 private:
  Registry& registry_;
  std::string key_;
  // The values items take in turn: one per item of the largest group.
  std::vector<std::string> slots_;
};

// The record of the item `current` names in `dir` (full path `path`); none
// when it cannot be looked at or the path is not its own.
std::optional<ScrambleRecord> scramble_record_of(int dir, const std::string& path, const std::string& current,
                                                 bool folder);

// Held by the removal step from just before the first rename: records the
// item `current` names in `dir` (full path `path`). On leaving: an item
// still there under a random name (a later step failed) keeps its record,
// so that the next start finishes it; one still under its own name (the
// first rename failed, and the run reports it) loses it; for one that is
// gone the record is left for the next item to overwrite. `current` is the
// caller's variable that follows the renames.
class ScrambleMark {
 public:
  ScrambleMark(EraseRun& run, int dir, const std::string& path, const std::string& current, bool folder);
  // Takes over the record `value` written beforehand for the item.
  ScrambleMark(EraseRun& run, int dir, const std::string& current, std::string value);
  ~ScrambleMark();
  ScrambleMark(const ScrambleMark&) = delete;
  ScrambleMark& operator=(const ScrambleMark&) = delete;

 private:
  EraseRun& run_;
  int dir_;
  const std::string& current_;
  std::string original_;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
  std::string value_;
};

// What finishing a recorded item came to.
enum class ScrambleFinish {
  finished,    // found by its identity and removed
  gone,        // nothing of that identity is there any more
  changed,     // found, but no longer an empty item of that shape: left alone
  unreachable, // its folder cannot be reached (not mounted, no access) or the item would not go
};

// Finishes one recorded item; `where` receives its path as found (or the
// folder's). Renames it to random names of its shape (the original name's
// length and dots) before deleting it.
ScrambleFinish finish_scrambled(const ScrambleRecord& r, const RandomBelow& draw, std::string& where);

}  // namespace vp
