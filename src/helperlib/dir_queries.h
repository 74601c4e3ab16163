// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Looking at folders before a script decides what to erase: whether an item
// exists, what a folder holds (with the attribute bits scripts compare), and
// check-string lists rebuilt from a folder's entries. Nothing is changed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vp::helper {

// Attribute bits in the numbering scripts know.
enum AttributeBits : uint32_t {
  kAttrReadOnly = 0x0001,
  kAttrHidden = 0x0002,
  kAttrSystem = 0x0004,
  kAttrDirectory = 0x0010,
  kAttrNormal = 0x0080,
  kAttrReparsePoint = 0x0400,
};

struct FolderEntry {
  std::string name;
  bool folder = false;
  uint32_t attributes = 0;
};

// Every entry of the folder ("." and ".." never), in the order the file
// system gives them; links are entries of their own and never followed.
// False when the folder cannot be listed.
bool list_entries(const std::string& folder, std::vector<FolderEntry>& out);

// The folder with exactly one trailing separator ("" stays "").
std::string folder_prefix(std::string_view folder);

bool file_exists(const std::string& path);
// One trailing separator is ignored.
bool directory_exists(const std::string& path);

// Subfolder names, zero byte, ..., byte 1, then name + four upper-case
// hexadecimal attribute digits + zero byte for each file matching `mask`.
std::string dir_contents(const std::string& folder, const std::string& mask);
std::string dir_subdirs(const std::string& folder, const std::string& mask);
std::string dir_files(const std::string& folder, const std::string& mask);
// Subfolder names and byte 1, no file part.
std::string dir_contents_streams(const std::string& folder);

// "%04X" of the attribute bits.
std::string attribute_digits(uint32_t attributes);

// A new check-string list of the entries that `pattern` (a folder and a
// name mask) finds, kinds "D" (folders) and/or "F" (files); an entry is
// checked when the old list had an item of that name (case ignored) checked.
std::string update_check_strings(std::string_view old_list, const std::string& pattern,
                                 const std::string& kinds);

}  // namespace vp::helper
