// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/startup_texts.h"

#include <iterator>

#include "common/string_table.h"
#include "common/texts.h"

namespace vp {
namespace {

using StartupKey = KeyDefault;

// Each entry pairs a key of the "SILENT" section with its "*"-marked default. startup_text and
// startup_text_keys both read this one array, so a key added here can be looked up at once and is
// also offered to the language file's checks.
constexpr StartupKey startup_keys[] = {
    {"STARTUP_EMPTYJOBPATH", "*The job script path is empty."},
    {"STARTUP_NOCURRENTFOLDER", "*The job script path is relative and the current folder is unknown:"},
    {"STARTUP_ARGTOOLONG", "*A command-line argument is longer than a path may be:"},
    {"STARTUP_JOBNOTFIRST", "*The job script must be the first argument; nothing was run for:"},
    {"STARTUP_USAGE",
     "*Usage: silent <job script> [/V] [/E] [/N] [STATUSFILE:<path>] [RESTARTERS:<path>] "
     "[STATUSSHAREDMEM:<name>]  |  silent /R [switches]  |  silent -XP  |  silent --run-once"},
    {"STARTUP_NOPAGEFILE",
     "*-XP: this system has no page file to clear at shutdown; the registry value is reset and nothing else is done."},
    {"STARTUP_NOREGISTRY", "*The registry store cannot be opened:"},
    {"STARTUP_GAVEUP", "*This stealth-mode run was told to give up before it started."},
    {"STARTUP_IGNOREDARG", "*This argument changes nothing here and is ignored:"},
    {"STARTUP_NOLOCK", "*The lock that keeps one run at a time cannot be taken, so nothing was run:"},
    {"STARTUP_RELAUNCHFAILED", "*The run could not be started again:"},
    {"STARTUP_HELP_ABOUT",
     "*Runs an erase job script: the files, folders, free space and registry entries it selects are overwritten "
     "pass by pass with the job's erase method and removed."},
    {"STARTUP_HELP_OTHERS", "*silent --help | -h   this text;   silent --version   the version"},
    {"STARTUP_HELP_V", "*stealth run: nothing shown, nothing asked, errors ignored"},
    {"STARTUP_HELP_E", "*under external control: progress is posted to the status record"},
    {"STARTUP_HELP_N", "*network mode (Purgo for Networks settings)"},
    {"STARTUP_HELP_R",
     "*restart mode (first argument only): runs the jobs kept for the next start, and so resumes a job that a "
     "crash or power loss cut off"},
    {"STARTUP_HELP_XP", "*page-file maintenance only (first argument only)"},
    {"STARTUP_HELP_RUNONCE",
     "*runs the commands left for this log-on, each once (only argument; the autostart entry starts it)"},
    {"STARTUP_HELP_STATUSFILE", "*file the status is written to"},
    {"STARTUP_HELP_RESTARTERS", "*restart job script to run"},
    {"STARTUP_HELP_STATUSSHAREDMEM", "*name of the status record"},
    {"STARTUP_HELP_EXIT",
     "*Exit codes: 0 every named item erased, 1 status record not created, 2 script error, 3 items not erased, "
     "4 stopped, 5 method file error, 6 bad command line, 7 copies may remain (copy-on-write), 8 log not written, "
     "9 erase method not installed (the built-in method was used), 10 registry store records not written."},
    {"STARTUP_HELP_MORE", "*More: man silent, man silent-job, man silent-method."},
    {"STARTUP_PARSED", "*Command line read (the run controller is not part of this version; nothing is erased):"},
};

}  // namespace

// The help is built only from translatable texts plus the fixed switch names. A language file
// therefore changes every sentence of the help, while the layout and the switch spellings stay the
// same.
std::string help_text() {
  // The switch names are the command line's grammar and are never translated.
  struct Row {
    const char* name;
    const char* key;
  };
  // The switches are printed in the order of these rows. Every key named here must be in
  // startup_keys, or startup_text throws UnknownTextKey while the help is being built.
  constexpr Row rows[] = {
      {"/V", "STARTUP_HELP_V"},
      {"/E", "STARTUP_HELP_E"},
      {"/N", "STARTUP_HELP_N"},
      {"/R", "STARTUP_HELP_R"},
      {"-XP", "STARTUP_HELP_XP"},
      {"--run-once", "STARTUP_HELP_RUNONCE"},
      {"STATUSFILE:<path>", "STARTUP_HELP_STATUSFILE"},
      {"RESTARTERS:<path>", "STARTUP_HELP_RESTARTERS"},
      {"STATUSSHAREDMEM:<name>", "STARTUP_HELP_STATUSSHAREDMEM"},
  };
  // The usage line and the line for the other commands come first. A blank line and the summary
  // follow, then a second blank line before the switch rows.
  std::string out = startup_text("STARTUP_USAGE") + "\n" + startup_text("STARTUP_HELP_OTHERS") + "\n\n" +
                    startup_text("STARTUP_HELP_ABOUT") + "\n\n";
  for (const Row& row : rows) {
    std::string name = std::string("  ") + row.name;
    // Pads the switch column to 26 characters so that the descriptions line up. The longest name,
    // "  STATUSSHAREDMEM:<name>", is 24 characters, which leaves two blanks before its text. A
    // name longer than 26 characters would be cut by resize.
    name.resize(26, ' ');
    out += name + startup_text(row.key) + "\n";
  }
  // The exit codes and the pointer to the manual pages close the text, each on its own line.
  out += "\n" + startup_text("STARTUP_HELP_EXIT") + "\n" + startup_text("STARTUP_HELP_MORE") + "\n";
  return out;
}

// Looks the key up in the "SILENT" section through table_text, with this array supplying the
// defaults.
std::string startup_text(std::string_view key) { return table_text(startup_keys, "SILENT", key); }

// Copies the whole array in declaration order, so the caller owns the list it gets.
std::vector<KeyDefault> startup_text_keys() { return {std::begin(startup_keys), std::end(startup_keys)}; }

}  // namespace vp
