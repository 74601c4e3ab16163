// SPDX-License-Identifier: GPL-3.0-or-later
// Exports of the string and list family.
#include "helperlib/dll_frame.h"
#include "helperlib/message_box.h"
#include "helperlib/string_functions.h"
#include "helperlib/ui/library_windows.h"

namespace vp::helper {
namespace {

// Joins every parameter in order with no separator; CONCATSTR accepts any count, so no parameters
// gives "".
std::string concat(const Params& p) {
  std::string out;
  for (const auto& s : p) out += s;
  return out;
}
std::string trim(const Params& p) { return trim_both(p[0]); }
std::string trimleft(const Params& p) { return trim_left(p[0]); }
std::string trimright(const Params& p) { return trim_right(p[0]); }
// Drops the first byte, for example "abc" gives "bc"; the empty check is needed because substr(1)
// on an empty string throws.
std::string del_first(const Params& p) { return p[0].empty() ? std::string() : p[0].substr(1); }
// Drops the last byte, for example "abc" gives "ab"; without the check, size() - 1 on an empty
// string would wrap around to a huge length.
std::string del_last(const Params& p) {
  return p[0].empty() ? std::string() : p[0].substr(0, p[0].size() - 1);
}
std::string del_after(const Params& p) { return delete_after(p[0], p[1]); }
std::string del_before(const Params& p) { return delete_before(p[0], p[1]); }
// The optional third parameter is read with read_number and a second argument of 1; when it is
// absent the count is 1.
std::string str_del_after(const Params& p) {
  return str_delete_after(p[0], p[1], p.size() > 2 ? read_number(p[2], 1) : 1);
}
// Answers "1" as soon as any later parameter is found in the first by find_nocase; for example
// {"Hello", "x", "ell"} stops at i = 2. It answers "0" only after all of them miss.
std::string str_contains(const Params& p) {
  for (size_t i = 1; i < p.size(); ++i)
    if (find_nocase(p[0], p[i]) != std::string::npos) return "1";
  return "0";
}
// REPLACESTR and REPLACE_TEXT are both bound to this function, so they behave identically.
std::string replace_str(const Params& p) { return replace_first(p[0], p[1], p[2]); }
std::string replace_text_all(const Params& p) { return replace_all(p[0], p[1], p[2]); }
std::string ishex(const Params& p) { return is_hex_name(p[0]) ? "1" : "0"; }
std::string dellastname(const Params& p) { return delete_last_name(p[0]); }
std::string file_name(const Params& p) { return extract_file_name(p[0]); }
std::string expand_env(const Params& p) { return expand_environment(p[0], process_environment()); }
std::string get_first(const Params& p) { return strs_first(p[0]); }
std::string del_first_item(const Params& p) { return strs_del_first(p[0]); }
// The index goes through read_number with 1 as its second argument.
std::string index_item(const Params& p) { return strs_index(p[0], read_number(p[1], 1)); }
std::string value_item(const Params& p) { return strs_value(p[0], p[1], p[2]); }
// Answers the item's text when the checked flag is set and "" otherwise, so a checked item with
// empty text looks the same as an unchecked one.
std::string is_checked(const Params& p) {
  return (chk_flags(p[0]) & kChkChecked) ? chk_text(p[0]) : std::string();
}
std::string is_selected(const Params& p) {
  return (chk_flags(p[0]) & kChkSelected) ? chk_text(p[0]) : std::string();
}
// The message kind comes from the optional second parameter, with "" passed when it is absent; the
// export always answers "".
std::string show(const Params& p) {
  show_message_window(message_kind(p.size() > 1 ? p[1] : std::string()), p[0]);
  return {};
}

}  // namespace
}  // namespace vp::helper

using namespace vp::helper;

// Only CONCATSTR accepts any number of parameters; the others index up to their declared minimum.
VP_HELPER_EXPORT(CONCATSTR, reads(), any_count(), concat)
VP_HELPER_EXPORT(TRIM, reads(), exactly(1), trim)
VP_HELPER_EXPORT(TRIMLEFT, reads(), exactly(1), trimleft)
VP_HELPER_EXPORT(TRIMRIGHT, reads(), exactly(1), trimright)
VP_HELPER_EXPORT(DELETE_FIRST, reads(), at_least(1), del_first)
VP_HELPER_EXPORT(DELETE_LAST, reads(), at_least(1), del_last)
VP_HELPER_EXPORT(DELETE_AFTER, reads(), at_least(2), del_after)
VP_HELPER_EXPORT(DELETE_BEFORE, reads(), at_least(2), del_before)
VP_HELPER_EXPORT(STR_DELETE_AFTER, reads(), at_least(2), str_del_after)
VP_HELPER_EXPORT(STR_CONTAINS, reads(), at_least(2), str_contains)
VP_HELPER_EXPORT(REPLACESTR, reads(), at_least(3), replace_str)
VP_HELPER_EXPORT(REPLACE_TEXT, reads(), at_least(3), replace_str)
VP_HELPER_EXPORT(REPLACE_TEXT_ALL, reads(), at_least(3), replace_text_all)
VP_HELPER_EXPORT(ISHEX, reads(), exactly(1), ishex)
VP_HELPER_EXPORT(DELLASTNAME, reads(), exactly(1), dellastname)
VP_HELPER_EXPORT(EXTRACT_FILE_NAME, reads(), exactly(1), file_name)
VP_HELPER_EXPORT(EXPANDENVIROMENTSTRINGS, reads(), exactly(1), expand_env)
VP_HELPER_EXPORT(STRS_GET_FIRST, reads(), exactly(1), get_first)
VP_HELPER_EXPORT(STRS_DEL_FIRST, reads(), exactly(1), del_first_item)
VP_HELPER_EXPORT(STRS_INDEX, reads(), exactly(2), index_item)
VP_HELPER_EXPORT(STRS_VALUE, reads(), exactly(3), value_item)
VP_HELPER_EXPORT(CHKSTR_IS_CHECKED, reads(), exactly(1), is_checked)
VP_HELPER_EXPORT(CHKSTR_IS_SELECTED, reads(), exactly(1), is_selected)
VP_HELPER_EXPORT(SHOW_MESSAGE, tells(), at_least(1), show)
