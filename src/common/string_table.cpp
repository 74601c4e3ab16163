// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/string_table.h"

#include <algorithm>

namespace vp {

// Only the bytes 'a' to 'z' change; bytes above 127, such as those of an 8-bit or UTF-8 accented
// letter, pass through unchanged.
std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

namespace {

// std::string compares through char_traits<char>, which orders bytes as
// unsigned char: the plain byte order a sorted language file is written in.
auto lower_bound_by_name(const std::vector<TValue>& values, const std::string& name) {
  // The values must already be in byte order of name. The result is the first entry not less than
  // name: where the name is, or where it would be inserted.
  return std::lower_bound(values.begin(), values.end(), name,
                          [](const TValue& v, const std::string& n) { return v.name < n; });
}

}  // namespace

bool TValueList::add(std::string_view name, std::string_view value) {
  std::string key = upper_ascii(name);
  // While unsorted, duplicates are kept; find's backward scan and set_sorted both let the last one
  // added win.
  if (!sorted_) {
    values_.push_back(TValue{std::move(key), std::string(value)});
    return true;
  }
  // E.g. adding "silent.x" while "SILENT.X" is held is refused, and the upper-cased name is noted.
  auto it = lower_bound_by_name(values_, key);
  if (it != values_.end() && it->name == key) {
    note_rejected(key);
    return false;
  }
  // Inserting at the lower bound keeps the byte order that later binary searches rely on.
  values_.insert(it, TValue{std::move(key), std::string(value)});
  return true;
}

bool TValueList::find(std::string_view name, std::string* value) const {
  std::string key = upper_ascii(name);
  if (sorted_) {
    auto it = lower_bound_by_name(values_, key);
    if (it == values_.end() || it->name != key) return false;
    if (value) *value = it->value;
    return true;
  }
  // Scans from the back, so of repeated names the one added last answers.
  for (auto it = values_.rbegin(); it != values_.rend(); ++it) {
    if (it->name == key) {
      if (value) *value = it->value;
      return true;
    }
  }
  return false;
}

std::string TValueList::lookup(std::string_view section, std::string_view key,
                               std::string_view default_text) const {
  std::string full;
  full.reserve(section.size() + 1 + key.size());
  // E.g. section "General" and key "Ok" give "General.Ok", which find upper-cases to "GENERAL.OK".
  full.append(section).append(".").append(key);
  std::string value;
  if (find(full, &value)) return value;
  return std::string(default_text);
}

void TValueList::assign(bool sorted, std::vector<TValue> entries) {
  sorted_ = sorted;
  values_ = std::move(entries);
  // Refusals noted for the earlier content no longer describe what the table holds.
  rejected_.clear();
}

void TValueList::clear() {
  values_.clear();
  rejected_.clear();
  // An empty table counts as sorted, so later adds insert in order and refuse duplicates.
  sorted_ = true;
}

void TValueList::set_sorted(bool sorted) {
  if (sorted && !sorted_) {
    // Keep the rule "the last added wins" that held while unsorted.
    std::vector<TValue> kept;
    // Walks newest first, so of a repeated name the first one met, the last added, is kept and
    // older copies are skipped; e.g. A=1, B=2, A=3 becomes A=3, B=2.
    for (auto it = values_.rbegin(); it != values_.rend(); ++it) {
      auto pos = lower_bound_by_name(kept, it->name);
      if (pos != kept.end() && pos->name == it->name) continue;
      kept.insert(pos, *it);
    }
    values_ = std::move(kept);
  }
  sorted_ = sorted;
}

void TValueList::note_rejected(std::string_view name) {
  // E.g. rejecting "SILENT.A" and then "SILENT.B" leaves "SILENT.A, SILENT.B".
  if (!rejected_.empty()) rejected_ += ", ";
  rejected_ += name;
}

TValueList& string_table() {
  // A function-local static: built on the first call, with initialization guarded by the language,
  // and the same object is returned to every caller.
  static TValueList instance;
  return instance;
}

std::string lookup(std::string_view section, std::string_view key, std::string_view default_text) {
  return string_table().lookup(section, key, default_text);
}

}  // namespace vp
