// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One application's traces for the forensic test of the shipped definition
// files: the files to make in a home folder, which of them the Privacy Guard
// must erase, take lines out of or clean in place, and the markers that must
// be gone from (or still be in) the raw image afterwards.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "guard_files.h"

namespace vp::guard::test {

struct File {
  std::string rel;   // below the home folder
  std::string text;  // content; a marker repeated fills 8 KiB so it lies in data blocks
  // `text` is an SQL script that makes the file as an SQLite store (the
  // browsers' stores are opened and cleaned, so they must be real ones).
  bool sqlite = false;
};

// A marker a real program writes into its own file while it runs in the
// home: that file (below the home; a "*" stands for one name) must hold it
// before the job runs wherever the program is installed, so that a program
// that wrote nothing fails the test instead of passing it unseen.
struct RealTrace {
  std::vector<std::string> tools;  // the program, and what drives it (script for a terminal)
  std::string rel;
  std::string marker;
};

struct GuardCase {
  std::string app;
  std::vector<std::string> areas;    // areas checked for the run
  std::vector<File> files;           // made before the run (traces and files to keep)
  std::vector<std::string> gone;     // files and folders whose content must go (relative)
  std::vector<std::string> emptied;  // folders that must stay, emptied
  std::vector<File> edited;          // files that stay with lines taken out: their content afterwards
  std::vector<std::string> cleaned;  // stores that stay cleaned in place (content not known beforehand)
  std::vector<std::string> trace_markers;  // never found in the image afterwards
  std::vector<std::string> kept_markers;   // still found afterwards
  // XDG folder variables for the run: a value starting with "/" is below
  // the home folder, any other is used as it stands. Unset ones point to
  // their usual folders in the home.
  std::map<std::string, std::string> xdg;
  // Runs the real program in the home folder; false with a note when it
  // cannot run here (the documented files are checked all the same).
  std::function<bool(const std::string& home, std::string& note)> real;
  std::vector<RealTrace> real_traces;  // their markers are trace markers too

  // A marker the real program `tools[0]` writes into `rel`, which must go.
  void real_trace(std::vector<std::string> tools, std::string rel, std::string m) {
    trace_markers.push_back(m);
    real_traces.push_back({std::move(tools), std::move(rel), std::move(m)});
  }
};

std::string marker(const std::string& app, const std::string& what);
std::string block(const std::string& m);
// Firefox's (and Thunderbird's) storage.sqlite as the browser writes it:
// its tables, the `repositories` (SQL values) and the `origin_rows` (SQL
// statements), in one transaction.
std::string firefox_storage_sqlite(const std::string& repositories, const std::string& origin_rows);
// Makes an SQLite store at `p` from an SQL script (with Python's sqlite3).
bool put_sqlite(const std::filesystem::path& p, const std::string& sql);

std::vector<GuardCase> browser_cases(const std::filesystem::path& scratch);
std::vector<GuardCase> application_cases(const std::filesystem::path& scratch);
std::vector<GuardCase> editor_player_and_chat_cases(const std::filesystem::path& scratch);
std::vector<GuardCase> desktop_cases(const std::filesystem::path& scratch);
// Documented layouts only, one case per area.
std::vector<GuardCase> family_cases();

// Runs `command` (a shell command line) on a terminal of its own, as a
// person would: waits until the terminal shows `ready`, then types `typed`
// (programs that set up the terminal as they start drop what was typed
// before), and waits up to a minute for the program to end. True when it
// ended with 0. `scratch` holds the keys and the screen (outside the home).
bool type_on_terminal(const std::filesystem::path& scratch, const std::string& name, const std::string& command,
                      const std::string& ready, const std::string& typed);

}  // namespace vp::guard::test
