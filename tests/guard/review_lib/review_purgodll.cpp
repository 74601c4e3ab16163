// SPDX-License-Identifier: GPL-3.0-or-later
// The helper library as the review of the shipped definition files sees the
// world: HOME is "/srv/reviewer" and no other variable is set, every file
// and folder exists and every folder holds two subfolders, "PROFILE" and
// one named as a program names a folder per version ("warzone2100-4.3", for
// the areas that pick subfolders by how their names start), so that running
// a definition file reaches every path it can name. The list and
// string functions work as the real ones; the functions that rewrite a file
// or clean a store answer with the backup name the real ones would give.
#include <string>

#include "helperlib/dll_frame.h"
#include "helperlib/string_functions.h"

namespace {

using vp::helper::Params;

std::string expand(const Params& p) {
  std::string s = p[0];
  const std::string var = "%HOME%";
  for (size_t at = s.find(var); at != std::string::npos; at = s.find(var, at)) s.replace(at, var.size(), "/srv/reviewer");
  return s;
}
std::string concat(const Params& p) {
  std::string out;
  for (const auto& s : p) out += s;
  return out;
}
std::string yes(const Params&) { return "1"; }
std::string no(const Params&) { return "0"; }
std::string subfolders(const Params&) { return std::string("PROFILE") + '\0' + "warzone2100-4.3" + '\0'; }
std::string first(const Params& p) { return p[0].substr(0, p[0].find('\0')); }
std::string rest(const Params& p) {
  const size_t z = p[0].find('\0');
  return z == std::string::npos ? std::string() : p[0].substr(z + 1);
}

std::string del_after(const Params& p) { return vp::helper::str_delete_after(p[0], p[1], 1); }
std::string contains(const Params& p) {
  for (size_t i = 1; i < p.size(); ++i)
    if (vp::helper::find_nocase(p[0], p[i]) != std::string::npos) return "1";
  return "0";
}
std::string nothing(const Params&) { return {}; }
// The old contents lie beside the file under its name and three hex digits.
std::string text_backup(const Params& p) { return p[0] + "/" + p[1] + ".1A2"; }
std::string path_backup(const Params& p) { return p[0] + ".1A2"; }
std::string store_backup(const Params& p) { return p[0] + "/store.sqlite.1A2"; }

}  // namespace

using namespace vp::helper;

VP_HELPER_EXPORT(EXPANDENVIROMENTSTRINGS, reads(), exactly(1), expand)
VP_HELPER_EXPORT(CONCATSTR, reads(), any_count(), concat)
VP_HELPER_EXPORT(FILE_EXISTS, reads(), exactly(1), yes)
VP_HELPER_EXPORT(DIRECTORY_EXISTS, reads(), exactly(1), yes)
VP_HELPER_EXPORT(GET_DIR_SUBDIRS, reads(), at_least(1), subfolders)
VP_HELPER_EXPORT(STRS_GET_FIRST, reads(), exactly(1), first)
VP_HELPER_EXPORT(STRS_DEL_FIRST, reads(), exactly(1), rest)
VP_HELPER_EXPORT(STR_DELETE_AFTER, reads(), at_least(2), del_after)
VP_HELPER_EXPORT(STR_CONTAINS, reads(), at_least(2), contains)
VP_HELPER_EXPORT(SHOW_MESSAGE, tells(), at_least(1), nothing)
VP_HELPER_EXPORT(CLEAR_TEXT_LINES, changes(), at_least(3), text_backup)
VP_HELPER_EXPORT(CLEAR_TEXT_LINES_BETWEEN, changes(), at_least(5), path_backup)
VP_HELPER_EXPORT(FIREFOX_COOKIES_DELETE, changes(), at_least(2), store_backup)
VP_HELPER_EXPORT(FIREFOX_FORMHISTORY_DELETE, changes(), exactly(1), store_backup)
VP_HELPER_EXPORT(FIREFOX_HISTORY_DELETE, changes(), exactly(1), store_backup)
VP_HELPER_EXPORT(FIREFOX_STORAGE_ORIGINS_DELETE, changes(), exactly(1), store_backup)
VP_HELPER_EXPORT(THUNDERBIRD_COOKIES_DELETE, changes(), at_least(2), store_backup)
VP_HELPER_EXPORT(THUNDERBIRD_STORAGE_ORIGINS_DELETE, changes(), exactly(1), store_backup)
VP_HELPER_EXPORT(CHROMIUM_COOKIES_DELETE, changes(), at_least(2), store_backup)
VP_HELPER_EXPORT(CHROMIUM_HISTORY_DELETE, changes(), exactly(1), store_backup)
VP_HELPER_EXPORT(CHROMIUM_WEBDATA_DELETE, changes(), exactly(1), store_backup)
VP_HELPER_EXPORT(CHROMIUM_SITE_RECORDS_DELETE, changes(), exactly(1), store_backup)
VP_HELPER_EXPORT(RECENT_APP_DELETE, changes(), exactly(2), store_backup)
// No browser holds the reviewer's profiles.
VP_HELPER_EXPORT(BROWSER_PROFILE_IN_USE, reads(), exactly(3), no)
VP_HELPER_EXPORT(USER_FOLDER_CHECK, reads(), exactly(2), yes)
