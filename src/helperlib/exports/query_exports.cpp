// SPDX-License-Identifier: GPL-3.0-or-later
// Exports of the file, drive and registry queries.
#include "helperlib/dir_queries.h"
#include "helperlib/dll_frame.h"
#include "helperlib/drives.h"
#include "helperlib/find_file.h"
#include "helperlib/registry_queries.h"
#include "helperlib/ui/library_windows.h"

namespace vp::helper {
namespace {

// Takes the second parameter as the mask only when it is given and not empty, otherwise "*.*"; for
// example {"/home", ""} and {"/home"} both give "*.*".
std::string mask_or_all(const Params& p) { return p.size() > 1 && !p[1].empty() ? p[1] : "*.*"; }

// Every export answers with a string, so the two existence checks answer "1" or "0" rather than a
// boolean.
std::string file_exists_x(const Params& p) { return file_exists(p[0]) ? "1" : "0"; }
std::string dir_exists_x(const Params& p) { return directory_exists(p[0]) ? "1" : "0"; }
// Unlike the subfolder and file lists below, the mask here is passed exactly as given, with no
// "*.*" default; GET_DIR_CONTENTS declares at least two parameters.
std::string contents_x(const Params& p) { return dir_contents(folder_prefix(p[0]), p[1]); }
std::string subdirs_x(const Params& p) { return dir_subdirs(folder_prefix(p[0]), mask_or_all(p)); }
std::string files_x(const Params& p) { return dir_files(folder_prefix(p[0]), mask_or_all(p)); }
// Ignores its parameters and lists the drives found at the moment of the call;
// GET_FIXED_DRIVE_LIST and GET_FIXED_DRIVES_STRS are both bound to it and give the same answer.
std::string drive_list_x(const Params&) { return drive_list(usable_drives()); }
// The same list with the FAT-family drives taken out.
std::string stream_drive_list_x(const Params&) { return drive_list(stream_drives(usable_drives())); }
// The second parameter is optional and becomes an empty string when absent.
std::string find_x(const Params& p) { return find_with_window(p[0], p.size() > 1 ? p[1] : std::string()); }
// The library registry can be absent; each registry query then answers an empty string rather than
// dereferencing a null pointer.
std::string reg_value_x(const Params& p) {
  Registry* reg = library_registry();
  return reg ? reg_string_value(*reg, p[0], p[1]) : std::string();
}
std::string reg_values_x(const Params& p) {
  Registry* reg = library_registry();
  return reg ? reg_value_names(*reg, p[0]) : std::string();
}
std::string reg_keys_x(const Params& p) {
  Registry* reg = library_registry();
  return reg ? reg_subkey_names(*reg, p[0]) : std::string();
}
// The third parameter defaults to "DF" when only two are given.
std::string chkstrs_x(const Params& p) {
  return update_check_strings(p[0], p[1], p.size() > 2 ? p[2] : std::string("DF"));
}
// Only the folder is used, although the export declares at least two parameters.
std::string contents_ads_x(const Params& p) { return dir_contents_streams(folder_prefix(p[0])); }

}  // namespace
}  // namespace vp::helper

using namespace vp::helper;

// Each export states its effect and parameter count here; the functions above index parameters up
// to that count and check p.size() only beyond it.
VP_HELPER_EXPORT(FILE_EXISTS, reads(), exactly(1), file_exists_x)
VP_HELPER_EXPORT(DIRECTORY_EXISTS, reads(), exactly(1), dir_exists_x)
VP_HELPER_EXPORT(GET_DIR_CONTENTS, reads(), at_least(2), contents_x)
VP_HELPER_EXPORT(GET_DIR_SUBDIRS, reads(), at_least(1), subdirs_x)
VP_HELPER_EXPORT(GET_DIR_FILES, reads(), at_least(1), files_x)
VP_HELPER_EXPORT(GET_FIXED_DRIVE_LIST, reads(), exactly(0), drive_list_x)
VP_HELPER_EXPORT(GET_FIXED_DRIVES_STRS, reads(), exactly(0), drive_list_x)
VP_HELPER_EXPORT(FIND, reads(), at_least(1), find_x)
VP_HELPER_EXPORT(GETREGVALUE, reads(), exactly(2), reg_value_x)
VP_HELPER_EXPORT(GET_REG_VALUES, reads(), exactly(1), reg_values_x)
VP_HELPER_EXPORT(GET_REG_KEYS, reads(), exactly(1), reg_keys_x)
VP_HELPER_EXPORT(CHKSTRS_UPDATE_WITH_DIRCONTENT, reads(), at_least(2), chkstrs_x)
VP_HELPER_EXPORT(GET_DIR_CONTENTS_ADS, reads(), at_least(2), contents_ads_x)
VP_HELPER_EXPORT(GET_NTFS_DRIVE_LIST, reads(), exactly(0), stream_drive_list_x)
