// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The string and list operations that definition scripts lack. Everything
// is byte-wise; letter case is ignored only where a function says so, and
// then for ASCII letters only.
#include <optional>
#include <string>
#include <string_view>

#include "platform/folders.h"

namespace vp::helper {

// Bytes of value 32 or below are trimmed.
std::string trim_both(std::string_view s);
std::string trim_left(std::string_view s);
std::string trim_right(std::string_view s);

// Text before / after the first occurrence of `sub`; unchanged without one.
std::string delete_after(std::string_view text, std::string_view sub);
std::string delete_before(std::string_view text, std::string_view sub);

// Text up to and including the count-th separator (count below 1 counts as
// 1); the whole text when it holds fewer.
std::string str_delete_after(std::string_view text, std::string_view sep, long count);

// Position of `needle` in `hay` from `from`, ASCII case ignored; npos when
// absent or when `needle` is empty.
size_t find_nocase(std::string_view hay, std::string_view needle, size_t from = 0);

// First occurrence replaced (case ignored); the replacement as given.
std::string replace_first(std::string_view searched, std::string_view replacement, std::string_view text);
// Every occurrence replaced. Each round searches the current text from its
// start; when the replacement itself holds the searched text that would
// never end, so then the search goes on after each inserted replacement.
std::string replace_all(std::string_view searched, std::string_view replacement, std::string_view text);

// Name without its extension is one to eight hexadecimal digits.
bool is_hex_name(std::string_view path);
// Path without its last component ("" when it holds no separator).
std::string delete_last_name(std::string_view path);
// Last component of a path.
std::string extract_file_name(std::string_view path);
// %NAME% replaced by the variable's value where one is set; the result ends
// at its first zero byte.
std::string expand_environment(std::string_view text, const EnvLookup& env);

// Lists: items each ended by a zero byte (the last may lack it).
std::string strs_first(std::string_view list);
std::string strs_del_first(std::string_view list);
// Items count from 1; n below 2 gives the first item.
std::string strs_index(std::string_view list, long n);
std::string strs_value(std::string_view list, std::string_view name, std::string_view sep);

// Decimal number as scripts write it (blanks around it and a "+" allowed);
// nothing when it does not read.
std::optional<long> read_decimal(std::string_view text);
// The same with `fallback` when it does not read.
long read_number(std::string_view text, long fallback);

// Check strings: an item may begin with a flag byte 1..3 (bit 1 checked,
// bit 2 selected).
unsigned chk_flags(std::string_view item);
std::string chk_text(std::string_view item);
inline constexpr unsigned kChkChecked = 1;
inline constexpr unsigned kChkSelected = 2;

// ASCII upper case.
std::string upper(std::string_view s);

}  // namespace vp::helper
