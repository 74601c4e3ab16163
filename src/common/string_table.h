// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The in-memory string table: one per program, filled once from the language
// file at start and then only read.
#include <string>
#include <string_view>
#include <vector>

namespace vp {

struct TValue {
  std::string name;  // section + "." + key
  std::string value;
};

class TValueList {
 public:
  // Upper-cases the name. Sorted: refuses an existing name (false, and the
  // name is noted as rejected), else inserts in byte order. Unsorted:
  // appends, always true.
  bool add(std::string_view name, std::string_view value);

  // Upper-cases the name. Sorted: binary search, plain byte comparison.
  // Unsorted: the last matching entry wins.
  bool find(std::string_view name, std::string* value) const;

  // Section + "." + key; the default when the table does not hold it.
  std::string lookup(std::string_view section, std::string_view key,
                     std::string_view default_text) const;

  // Replaces the whole content with entries whose names are taken as they
  // stand (a language file stores them upper-cased already). A file that
  // claims to be sorted but is not only makes some names unfindable.
  void assign(bool sorted, std::vector<TValue> entries);
  void clear();

  bool sorted() const { return sorted_; }
  // Switching an unsorted table to sorted sorts it; of duplicate names the
  // last one added stays.
  void set_sorted(bool sorted);
  size_t size() const { return values_.size(); }
  const std::vector<TValue>& values() const { return values_; }

  // Full names of the duplicates refused while loading, joined with ", ".
  const std::string& rejected() const { return rejected_; }
  void note_rejected(std::string_view name);

 private:
  bool sorted_ = true;
  std::vector<TValue> values_;
  std::string rejected_;
};

// The program's one table, created on first use and kept to the end.
TValueList& string_table();

// Lookup in the program's table: section + "." + key, else the default.
std::string lookup(std::string_view section, std::string_view key, std::string_view default_text);

// ASCII upper case: language-file names are 8-bit and compared by bytes.
std::string upper_ascii(std::string_view text);

}  // namespace vp
