// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/scramble_journal.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <set>
#include <algorithm>

#include "platform/fs_handle.h"
#include "platform/item_birth.h"
#include "platform/kill_point.h"
#include "platform/paths.h"
#include "wipe/erase_run.h"
#include "wipe/run_random.h"

namespace vp {

namespace {

// Number of successive renames finish_scrambled makes. kRedraws is the number of fresh names tried
// in each round while the rename reports EEXIST.
constexpr int kRenameRounds = 25;
constexpr int kRedraws = 256;

// Parses the decimal field up to the next colon and consumes the field and its colon. It fails on
// a missing colon, an empty field, non-digits or overflow. For example, "12:34:x" yields 12 and
// leaves "34:x".
bool read_number(std::string_view& rest, uint64_t& out) {
  const size_t colon = rest.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + colon, out);
  if (ec != std::errc() || end != rest.data() + colon) return false;
  rest.remove_prefix(colon + 1);
  return true;
}

std::string random_name_of_shape(const std::string& shape, const RandomBelow& draw) {
  std::string out = shape;
  for (char& c : out)
    if (c != '.') c = static_cast<char>('A' + draw(26));
  return out;
}

// The item `r` names among the entries of `dir`: its current name, "" when
// no entry has its identity.
std::string find_by_identity(int dir, const ScrambleRecord& r, fs::ItemInfo& info) {
  // Skips entries whose info cannot be read. On a match, `info` holds that entry's data for the
  // caller's kind, size and link checks.
  std::vector<fs::DirEntry> entries;
  if (fs::list_folder(dir, entries) != 0) return {};
  for (const fs::DirEntry& e : entries) {
    if (fs::info_at(dir, e.name, info) != 0) continue;
    if (info.device == r.device && info.inode == r.inode) return e.name;
  }
  return {};
}

// A folder that cannot be opened or listed counts as not empty, so finish_scrambled treats it as
// changed.
bool folder_is_empty(int dir, const std::string& name) {
  fs::Fd sub;
  std::vector<fs::DirEntry> entries;
  return fs::open_folder_at(dir, name, sub) == 0 && fs::list_folder(sub.get(), entries) == 0 && entries.empty();
}

}  // namespace

std::string name_shape(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c != '.') c = '?';
  return out;
}

// Only length and dot positions must match; other characters are free. An empty name never fits.
bool fits_shape(const std::string& name, const std::string& shape) {
  if (name.size() != shape.size() || name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if ((name[i] == '.') != (shape[i] == '.')) return false;
  return true;
}

std::string ScrambleRecord::path() const { return paths::join(parent, name); }

// "<F|D>:<device>:<inode>:<parent device>:<parent inode>:<birth>:<name length>:<name><parent path>"
// (names and paths may hold ":" and anything else but NUL).
std::string encode_scramble_record(const ScrambleRecord& r) {
  // The name length lets the decoder split the name from the parent path, because both may contain
  // ':'. The parent follows the name with no separator: name "ab" under "/x" ends in "2:ab/x".
  return std::string(r.folder ? "D" : "F") + ":" + std::to_string(r.device) + ":" + std::to_string(r.inode) + ":" +
         std::to_string(r.parent_device) + ":" + std::to_string(r.parent_inode) + ":" + std::to_string(r.born) + ":" +
         std::to_string(r.name.size()) + ":" + r.name + r.parent;
}

std::optional<ScrambleRecord> decode_scramble_record(const std::string& text) {
  std::string_view rest(text);
  ScrambleRecord r;
  if (rest.size() < 2 || (rest[0] != 'F' && rest[0] != 'D') || rest[1] != ':') return std::nullopt;
  r.folder = rest[0] == 'D';
  rest.remove_prefix(2);
  if (!read_number(rest, r.device) || !read_number(rest, r.inode) || !read_number(rest, r.parent_device) ||
      !read_number(rest, r.parent_inode) || !read_number(rest, r.born))
    return std::nullopt;
  uint64_t length = 0;
  // A zero length, or one longer than what is left, is refused, so substr stays in range and the
  // name is never empty.
  if (!read_number(rest, length) || length == 0 || length > rest.size()) return std::nullopt;
  r.name = std::string(rest.substr(0, static_cast<size_t>(length)));
  r.parent = std::string(rest.substr(static_cast<size_t>(length)));
  // One name, and a full path: anything else would be looked up elsewhere.
  if (r.name.find('/') != std::string::npos || r.name == "." || r.name == "..") return std::nullopt;
  // An inode of 0 on the item or its parent makes the record unusable for identity checks, so it
  // is refused.
  if (!paths::is_absolute(r.parent) || r.inode == 0 || r.parent_inode == 0) return std::nullopt;
  return r;
}

ScrambleJournal::~ScrambleJournal() {
  // A copy is taken because drop() erases from slots_ while the loop runs.
  const std::vector<std::string> slots = slots_;  // drop() takes them out
  for (const std::string& s : slots) drop(s);
}

// Returns "" when the batch could not be recorded.
std::string ScrambleJournal::begin(const ScrambleRecord& r, const RandomBelow& draw) {
  const std::vector<std::string> v = begin_batch({r}, draw);
  return v.empty() ? std::string() : v.front();
}

std::vector<std::string> ScrambleJournal::begin_batch(const std::vector<ScrambleRecord>& records,
                                                      const RandomBelow& draw) {
  // On every failure this returns one empty string per record, so callers can index the result as
  // on success.
  std::vector<std::string> none(records.size());
  if (records.empty()) return none;
  RegKey key;
  if (registry_.create_key(RegRoot::current_user, key_, key) != RegStatus::ok) return none;
  // Existing slots are reused and their stored records are overwritten. New names are drawn only
  // until there is one slot per record. Each name is two 4-digit hex halves: 0x1A2B and 0x0003
  // give "1A2B0003". A name already drawn, or already a value in the key, is skipped.
  std::set<std::string> drawn(slots_.begin(), slots_.end());
  for (int attempt = 0; slots_.size() < records.size() && attempt < 1000; ++attempt) {
    char name[16];
    std::snprintf(name, sizeof name, "%04X%04X", draw(0x10000) & 0xFFFFu, draw(0x10000) & 0xFFFFu);
    if (drawn.count(name) == 0 && !key.value_exists(name)) {
      slots_.push_back(name);
      drawn.insert(name);
    }
  }
  // After 1000 attempts without enough slots the batch fails. Names drawn so far stay in slots_.
  if (slots_.size() < records.size()) return none;
  std::vector<std::pair<std::string, std::string>> values;
  // Record i goes to slot i. All are written in one set_strings call.
  for (size_t i = 0; i < records.size(); ++i) values.emplace_back(slots_[i], encode_scramble_record(records[i]));
  if (key.set_strings(values) != RegStatus::ok) return none;
  return std::vector<std::string>(slots_.begin(), slots_.begin() + static_cast<long>(records.size()));
}

// Only a value already taken out of slots_ by keep() is deleted here.
void ScrambleJournal::end(const std::string& value) {
  // A slot's record stays until the next item overwrites it.
  if (std::find(slots_.begin(), slots_.end(), value) == slots_.end()) drop(value);
}

// The value leaves the slot list but stays in the registry. entries() then finds it at the next
// start, and neither begin_batch nor the destructor touches it.
void ScrambleJournal::keep(const std::string& value) {
  slots_.erase(std::remove(slots_.begin(), slots_.end(), value), slots_.end());
}

// The slot is forgotten even when the key cannot be opened and the value stays stored.
void ScrambleJournal::drop(const std::string& value) {
  if (value.empty()) return;
  slots_.erase(std::remove(slots_.begin(), slots_.end(), value), slots_.end());
  RegKey key;
  if (registry_.open_key(RegRoot::current_user, key_, key) != RegStatus::ok) return;
  key.delete_value(value);
}

// Values that are not strings, or do not decode, are deleted while the values are walked.
std::vector<std::pair<std::string, ScrambleRecord>> ScrambleJournal::entries() {
  std::vector<std::pair<std::string, ScrambleRecord>> out;
  RegKey key;
  if (registry_.open_key(RegRoot::current_user, key_, key) != RegStatus::ok) return out;
  std::vector<RegValue> values;
  if (key.enum_values(values) != RegStatus::ok) return out;
  for (const RegValue& v : values) {
    std::optional<std::string> s = v.as_string();
    std::optional<ScrambleRecord> r = s ? decode_scramble_record(*s) : std::nullopt;
    if (r) out.emplace_back(v.name, *r);
    else key.delete_value(v.name);  // says nothing that could be finished
  }
  return out;
}

std::optional<ScrambleRecord> scramble_record_of(int dir, const std::string& path, const std::string& current,
                                                 bool folder) {
  fs::ItemInfo self, holder;
  // `dir` must be the folder holding `current`. The parent identity comes from that descriptor,
  // and `path` must end in `current` under an absolute parent.
  if (fs::info_at(dir, current, self) != 0 || fs::info_of(dir, holder) != 0) return std::nullopt;
  const std::string parent = paths::parent(path);
  if (!paths::is_absolute(parent) || paths::last_component(path) != current) return std::nullopt;
  ScrambleRecord r;
  r.folder = folder;
  r.device = self.device;
  r.inode = self.inode;
  r.parent_device = holder.device;
  r.parent_inode = holder.inode;
  // finish_scrambled compares this birth time, but skips the check when either side is 0.
  r.born = fs::birth_time_at(dir, current);
  r.name = current;
  r.parent = parent;
  return r;
}

ScrambleMark::ScrambleMark(EraseRun& run, int dir, const std::string& path, const std::string& current, bool folder)
    : run_(run), dir_(dir), current_(current), original_(current) {
  // Without a journal or a record, value_ stays empty and the destructor does nothing.
  if (run_.journal == nullptr) return;
  const std::optional<ScrambleRecord> r = scramble_record_of(dir, path, current, folder);
  if (!r) return;
  device_ = r->device;
  inode_ = r->inode;
  StandardGenerator& g = rng_of(run_);
  value_ = run_.journal->begin(*r, [&g](uint32_t bound) { return g.below(bound); });
  kill_point("scramble-recorded");
}

// Adopts a value already in the journal. If the item cannot be examined, the value is dropped at
// once and value_ stays empty.
ScrambleMark::ScrambleMark(EraseRun& run, int dir, const std::string& current, std::string value)
    : run_(run), dir_(dir), current_(current), original_(current) {
  if (run_.journal == nullptr) return;
  fs::ItemInfo self;
  if (fs::info_at(dir, current, self) != 0) {
    run_.journal->drop(value);
    return;
  }
  device_ = self.device;
  inode_ = self.inode;
  value_ = std::move(value);
}

ScrambleMark::~ScrambleMark() {
  if (value_.empty()) return;
  // Still there under a random name: a later step failed, and the next
  // start finishes it. Gone, or never renamed: nothing is left to finish.
  fs::ItemInfo now;
  // "there" needs the same device and inode under current_, so a different item now holding that
  // name counts as gone.
  const bool there = fs::info_at(dir_, current_, now) == 0 && now.device == device_ && now.inode == inode_;
  if (there && current_ != original_) {
    run_.journal->keep(value_);
  } else if (there) {
    // Never renamed (the first rename failed): the item keeps its name and
    // was reported; it is not for a later start to remove.
    run_.journal->drop(value_);
  } else {
    run_.journal->end(value_);
  }
}

ScrambleFinish finish_scrambled(const ScrambleRecord& r, const RandomBelow& draw, std::string& where) {
  where = r.parent;
  fs::Fd dir;
  const int err = fs::open_folder(paths::without_trailing_separator(r.parent), dir);
  // If the grandparent opens, the parent folder was removed (gone). If it does not, the whole
  // volume may be absent (unreachable).
  if (err == ENOENT) {
    // The folder is gone; unless its volume is simply not there now.
    std::string up = paths::parent(r.parent);
    fs::Fd above;
    return fs::open_folder(paths::without_trailing_separator(up), above) == 0 ? ScrambleFinish::gone
                                                                            : ScrambleFinish::unreachable;
  }
  if (err != 0) return ScrambleFinish::unreachable;
  fs::ItemInfo holder;
  if (fs::info_of(dir.get(), holder) != 0) return ScrambleFinish::unreachable;
  // Another folder under that path now (or another volume mounted there):
  // ours is not in it, wherever it is.
  if (holder.device != r.parent_device || holder.inode != r.parent_inode) return ScrambleFinish::unreachable;
  fs::ItemInfo info;
  std::string current = find_by_identity(dir.get(), r, info);
  if (current.empty()) return ScrambleFinish::gone;
  // The number was handed out again: that is somebody else's item.
  const uint64_t born = fs::birth_time_at(dir.get(), current);
  if (r.born != 0 && born != 0 && born != r.born) return ScrambleFinish::gone;
  where = paths::join(r.parent, current);
  const std::string shape = name_shape(r.name);
  // Ours only in the state a scrambled item is left in: the record's name shape, and an empty
  // folder or an empty file with one link. Anything else is reported as changed and left alone.
  const bool ours = fits_shape(current, shape) &&
                    (r.folder ? info.kind == fs::ItemKind::kFolder && folder_is_empty(dir.get(), current)
                              : info.kind == fs::ItemKind::kFile && info.size == 0 && info.links == 1);
  if (!ours) return ScrambleFinish::changed;
  // A draw equal to the current name is skipped but still uses one of the kRedraws tries.
  for (int i = 0; i < kRenameRounds; ++i) {
    int e = EEXIST;
    for (int k = 0; k < kRedraws && e == EEXIST; ++k) {
      const std::string next = random_name_of_shape(shape, draw);
      if (next == current) continue;
      e = fs::rename_no_replace(dir.get(), current, next);
      if (e == 0) current = next;
    }
    // Any failure ends the renaming, and removal goes ahead under the current name.
    if (e != 0) break;  // the name it has is as good as any
  }
  where = paths::join(r.parent, current);
  const int gone = r.folder ? fs::remove_folder_at(dir.get(), current) : fs::remove_file_at(dir.get(), current);
  // Any removal error reports unreachable.
  return gone == 0 ? ScrambleFinish::finished : ScrambleFinish::unreachable;
}

}  // namespace vp
