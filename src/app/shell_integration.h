// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file-manager entries that call purgo with the selected items (shell
// mode, "/X"), the desktop entries (purgo and its Privacy Guard window),
// the former scheduler's log-on entry (removed), and the add-ons listed in AddOns.ini.
#include <string>
#include <vector>

namespace vp::purgo {

struct ShellPlaces {
  std::string data_home;    // $XDG_DATA_HOME
  std::string config_home;  // $XDG_CONFIG_HOME
};

struct ShellWishes {
  bool files_and_folders = true;  // PurgoInContextFiles / Folders
  bool trash = true;              // PurgoInContextRecycleBin
};

struct ShellFile {
  std::string path;
  std::string content;  // empty: the entry is removed
  unsigned mode = 0644;
};

// One argument of a desktop entry's Exec line, escaped by the Desktop Entry
// rules: quoted when it holds a reserved character, with '"', '`', '$' and
// '\' escaped, and '%' doubled.
std::string desktop_exec_arg(const std::string& arg);

// What each entry holds (files to write, and to delete when unwanted).
std::vector<ShellFile> shell_files(const ShellPlaces& places, const std::string& purgo_path, const ShellWishes& wishes,
                                   const std::string& existing_thunar_actions);

// Writes (or removes) the entries; returns the first failure's text, "" when
// all went well.
std::string install_shell_files(const std::vector<ShellFile>& files);

struct AddOn {
  std::string name;
  std::string command;
  std::string display_name;
  std::string type;     // "Command" or "Message"
  std::string message;  // lines joined, each ended by CR LF
};

// Sections of AddOns.ini in file order; a section without Command is skipped.
std::vector<AddOn> read_add_ons(const std::string& ini_text);

// AddOns.ini read from `path`: its add-ons start programs, so the file is
// code and is read only where no other account could have written it or its
// folders. "" with the add-ons in `out` (none for a missing file), else why
// the file was not read: the refusal naming it with owner and mode, or the
// system's reason.
std::string read_add_ons_file(const std::string& path, std::vector<AddOn>& out);

// Runs a "Command" add-on: its command with the folder constants expanded
// ("{app}" and the others) must name an existing program file, which is
// started by its path alone (no shell, no arguments split out of the text)
// and left running. "" on success, else the refusal text.
std::string run_add_on(const AddOn& add_on, const std::string& expanded_command);

}  // namespace vp::purgo
