// SPDX-License-Identifier: GPL-3.0-or-later
// Traces of the desktop's applications and of the system for the forensic
// test of the shipped definition files, laid out as the applications'
// documentation describes them; the shells, the Python prompt, less, Vim
// and the SQLite shell also write their histories for real.
#include "fs/fs_volume_fixture.h"
#include "guard_case.h"

namespace vp::guard::test {

namespace sfs = std::filesystem;

// Runs `command` under script on a terminal of its own, inside scratch/terminal-<name>, and types
// `typed` only once `ready` has shown on the copied screen. The result is true only when the bash
// driver exits with 0. That status is the command's own, passed back by script -e; timeout's 124
// or the driver's 90 (no pipe) make it false.
bool type_on_terminal(const sfs::path& scratch, const std::string& name, const std::string& command,
                      const std::string& ready, const std::string& typed) {
  const sfs::path dir = scratch / ("terminal-" + name);
  sfs::create_directories(dir);
  // The keys go to a file that the driver copies into the pipe with cat, so `typed` reaches the
  // program byte for byte, newlines included, with no shell quoting.
  put(dir / "typed", typed);
  // script gives the program its terminal and copies the screen to a file
  // as it goes; the keys come through a pipe that stays open until the
  // program ends, so that no end of input reaches it early.
  static const char* const kDrive = R"sh(keys="$1/keys" screen="$1/screen"
rm -f "$keys"; mkfifo "$keys" || exit 90
: > "$screen"
LC_ALL=C TERM=xterm timeout 60 script -qfec "$0" "$screen" < "$keys" > /dev/null 2>&1 & pid=$!
exec 3> "$keys"
for _ in $(seq 1 300); do grep -qF -- "$2" "$screen" && break; sleep 0.1; done
cat "$1/typed" >&3
wait "$pid"; rc=$?
exec 3>&-
exit "$rc")sh";
  // bash -c numbers the words after the script from $0: $0 is the command script runs, $1 the
  // folder holding keys, screen and typed, and $2 the ready text. script's redirect from the pipe
  // blocks until the driver opens it for writing. The driver then polls 300 times at 0.1 s, about
  // 30 s, for the ready text and types anyway if it never shows. timeout stops everything after 60
  // s.
  return fstest::run_tool({"bash", "-c", kDrive, command, dir.string(), ready}) == 0;
}

// Each block fills one GuardCase. The trace files sit under the paths in `gone`, `emptied` or
// `edited`, and files outside those paths carry the kept markers, so a run that erases too much
// fails as surely as one that erases too little.
std::vector<GuardCase> application_cases(const sfs::path& scratch) {
  std::vector<GuardCase> out;
  // M is a plain pointer to marker, so M("EV", "CAL") yields "VPG-EV-CAL-7f3a" on every call. That
  // is how a marker written into `files` is matched to its entry in trace_markers or kept_markers.
  auto M = marker;
  {
    GuardCase c;
    c.app = "evolution";
    c.areas = {"EVOLUTION_CACHE"};
    // Two files lie in the cache and two in the application's data and settings folders. Only the
    // cache subtrees are traces, so LOCALMAIL and SOURCE check that the area reaches no further
    // than .cache/evolution.
    c.files = {{".cache/evolution/mail/1a2b3c/folders/INBOX/cur/12", block(M("EV", "CACHEDMAIL"))},
               {".cache/evolution/calendar/trash/ev.ics", block(M("EV", "CAL"))},
               {".local/share/evolution/mail/local/cur/1", block(M("EV", "LOCALMAIL"))},
               {".config/evolution/sources/1a2b3c.source", block(M("EV", "SOURCE"))}};
    c.gone = {".cache/evolution/mail", ".cache/evolution/calendar"};
    // The cache folder itself must remain after its mail and calendar subfolders are gone, so the
    // area clears what is below it and leaves the folder.
    c.emptied = {".cache/evolution"};
    c.trace_markers = {M("EV", "CACHEDMAIL"), M("EV", "CAL")};
    c.kept_markers = {M("EV", "LOCALMAIL"), M("EV", "SOURCE")};
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "libreoffice";
    c.areas = {"LIBREOFFICE_BACKUP", "LIBREOFFICE_TEMP", "LIBREOFFICE_RECENT"};
    // u ends in "/", so u + "backup" and the other joins give paths below the user profile.
    const std::string u = ".config/libreoffice/4/user/";
    // Every setting is one <item> line; the recent documents are the
    // Histories items, with the document's address and its thumbnail.
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
        "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"FirstRun\" oor:op=\"fuse\"><value>false</value></prop></item>\n";
    // Both history items carry RECENT, one in the item's path and one in the order list's value.
    // The first also carries the THUMB block, so that line alone is over 8 KiB long.
    const std::string recent =
        "<item oor:path=\"/org.openoffice.Office.Histories/Histories/org.openoffice.Office.Histories:HistoryInfo['PickList']/ItemList/"
        "org.openoffice.Office.Histories:HistoryItem['file:///srv/" + M("LO", "RECENT") + ".odt']\"><prop oor:name=\"Thumbnail\" "
        "oor:op=\"fuse\"><value>" + block(M("LO", "THUMB")) + "</value></prop></item>\n"
        "<item oor:path=\"/org.openoffice.Office.Histories/Histories/org.openoffice.Office.Histories:HistoryInfo['PickList']/OrderList/"
        "org.openoffice.Office.Histories:HistoryItem['0']\"><prop oor:name=\"HistoryItemRef\" oor:op=\"fuse\"><value>file:///srv/" +
        M("LO", "RECENT") + ".odt</value></prop></item>\n";
    const std::string tail =
        "<item oor:path=\"/org.openoffice.Office.UserProfile/Data\"><prop oor:name=\"givenname\" oor:op=\"fuse\"><value>" +
        block(M("LO", "SETTINGS")) + "</value></prop></item>\n</oor:items>\n";
    // The settings file is written as head + recent + tail, and the `edited` entry below expects
    // head + tail afterwards. The document under Documents lies outside every area.
    c.files = {{u + "backup/salary_0.odt", block(M("LO", "BACKUP"))},
               {u + "temp/lu31415ab.tmp/lu1.tmp", block(M("LO", "TEMP"))},
               {u + "registrymodifications.xcu", head + recent + tail},
               {"Documents/salary.odt", block(M("LO", "DOCUMENT"))}};
    // The backup file and the whole temporary subfolder go, while `emptied` keeps their two parent
    // folders in place.
    c.gone = {u + "backup/salary_0.odt", u + "temp/lu31415ab.tmp"};
    c.emptied = {u + "backup", u + "temp"};
    // The file afterwards must equal head + tail byte for byte. The two Histories item lines are
    // removed; the FirstRun and given-name items and the closing tag stay untouched.
    c.edited = {{u + "registrymodifications.xcu", head + tail}};
    c.trace_markers = {M("LO", "BACKUP"), M("LO", "TEMP"), M("LO", "RECENT"), M("LO", "THUMB")};
    // SETTINGS sits in the same file as the removed lines, so keeping it shows that lines were
    // taken out rather than the whole file.
    c.kept_markers = {M("LO", "SETTINGS"), M("LO", "DOCUMENT")};
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "gimp";
    c.areas = {"GIMP_RECENT", "GIMP_CACHE"};
    // The recent-documents file holds GI RECENT twice, in its document line and in the block after
    // it. It goes whole, unlike gimprc in the same folder.
    c.files = {{".config/GIMP/2.10/documents", "(document \"file:///srv/" + M("GI", "RECENT") + ".xcf\")\n" + block(M("GI", "RECENT"))},
               {".cache/gimp/2.10/gimpswap.4242", block(M("GI", "SWAP"))},
               {".config/GIMP/2.10/tmp/gimp-temp-1.xcf", block(M("GI", "TMP"))},
               {".config/GIMP/2.10/gimprc", block(M("GI", "RC"))},
               {".config/GIMP/2.10/brushes/mine.gbr", block(M("GI", "BRUSH"))}};
    // The whole versioned cache folder is listed for the swap file, while the temporary folder
    // loses only its one file. `emptied` then requires .cache/gimp and the tmp folder to remain.
    c.gone = {".config/GIMP/2.10/documents", ".cache/gimp/2.10", ".config/GIMP/2.10/tmp/gimp-temp-1.xcf"};
    c.emptied = {".cache/gimp", ".config/GIMP/2.10/tmp"};
    c.trace_markers = {M("GI", "RECENT"), M("GI", "SWAP"), M("GI", "TMP")};
    c.kept_markers = {M("GI", "RC"), M("GI", "BRUSH")};
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "vlc";
    c.areas = {"VLC_CACHE", "VLC_RECENT"};
    // The Qt settings file: the recent media are the [RecentsMRL] section.
    const std::string general = "[General]\nqt-privacy-ask=false\nfiledialog-path=" + block(M("VL", "QT")) + "\n\n";
    const std::string recent_head = "[RecentsMRL]\n";
    // The second list entry is a whole block, so the list line that must go is over 8 KiB long and
    // holds RECENT2 many times.
    const std::string recent = "list=file:///srv/" + M("VL", "RECENT") + ".mkv, file:///srv/" + block(M("VL", "RECENT2")) +
                               "\ntimes=0, 0\n\n";
    const std::string rest = "[MainWindow]\nplaylist-visible=false\n";
    c.files = {{".cache/vlc/art/artistalbum/Someone/Album/art.jpg", block(M("VL", "ART"))},
               {".config/vlc/vlcrc", block(M("VL", "RC"))},
               {".config/vlc/vlc-qt-interface.conf", general + recent_head + recent + rest}};
    c.gone = {".cache/vlc/art"};
    c.emptied = {".cache/vlc"};
    // Afterwards only the list and times lines and the blank line after them are gone. The
    // [RecentsMRL] header stays, so the expected text is general + recent_head + rest.
    c.edited = {{".config/vlc/vlc-qt-interface.conf", general + recent_head + rest}};
    c.trace_markers = {M("VL", "ART"), M("VL", "RECENT"), M("VL", "RECENT2")};
    // QT lies in the same file as the removed section, and RC in the main settings file beside it.
    c.kept_markers = {M("VL", "RC"), M("VL", "QT")};
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "recent";
    c.areas = {"RECENT_GTK", "RECENT_KDE"};
    // Each recent-files list names its document with the marker and adds a block after it.
    // user-places.xbel sits in the same folder but belongs to neither area.
    c.files = {{".local/share/recently-used.xbel",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n  <bookmark href=\"file:///srv/" +
                    M("RU", "GTK") + ".pdf\" added=\"2026-01-01T10:00:00Z\"/>\n</xbel>\n" + block(M("RU", "GTK"))},
               {".local/share/RecentDocuments/plan.pdf.desktop",
                "[Desktop Entry]\nType=Link\nURL[$e]=file:///srv/" + M("RU", "KDE") + ".pdf\n" + block(M("RU", "KDE"))},
               {".local/share/user-places.xbel", block(M("RU", "PLACES"))}};
    c.gone = {".local/share/recently-used.xbel", ".local/share/RecentDocuments/plan.pdf.desktop"};
    // The RecentDocuments folder must stay, emptied, while recently-used.xbel in .local/share goes
    // as a single file.
    c.emptied = {".local/share/RecentDocuments"};
    c.trace_markers = {M("RU", "GTK"), M("RU", "KDE")};
    c.kept_markers = {M("RU", "PLACES")};
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "thumbnails";
    c.areas = {"THUMBNAILS"};
    c.files = {{".cache/thumbnails/normal/0a1b2c3d4e5f60718293a4b5c6d7e8f9.png", block(M("TN", "NORMAL"))},
               {".cache/thumbnails/large/0a1b2c3d4e5f60718293a4b5c6d7e8f9.png", block(M("TN", "LARGE"))},
               {".cache/thumbnails/fail/gnome-thumbnail-factory/ffff.png", block(M("TN", "FAIL"))},
               {".thumbnails/normal/1234.png", block(M("TN", "OLD"))},
               {"Pictures/holiday.png", block(M("TN", "PICTURE"))},
               {".cache/fontconfig/abcd-le64.cache-8", block(M("TN", "FONTS"))}};
    // Each size folder of both the current and the older thumbnail location goes. The fontconfig
    // cache, also under .cache, and the user's picture stay.
    c.gone = {".cache/thumbnails/normal", ".cache/thumbnails/large", ".cache/thumbnails/fail", ".thumbnails/normal"};
    c.emptied = {".cache/thumbnails", ".thumbnails"};
    c.trace_markers = {M("TN", "NORMAL"), M("TN", "LARGE"), M("TN", "FAIL"), M("TN", "OLD")};
    c.kept_markers = {M("TN", "PICTURE"), M("TN", "FONTS")};
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "shells";
    c.areas = {"SHELL_BASH_HISTORY", "SHELL_ZSH_HISTORY",  "SHELL_PYTHON_HISTORY",
               "SHELL_LESS_HISTORY", "SHELL_VIM_HISTORY", "SHELL_DB_HISTORY"};
    // Most history files hold their marker once in a history line and again in a block. The
    // lesshst under .local/state, .viminfo and .psql_history hold it only in the line.
    c.files = {{".zsh_history", ": 1765600000:0;echo " + M("SH", "ZSH") + "\n" + block(M("SH", "ZSH"))},
               {".python_history", "print('" + M("SH", "PY") + "')\n" + block(M("SH", "PY"))},
               {".lesshst", ".less-history-file:\n.search\n\"" + M("SH", "LESS") + "\n" + block(M("SH", "LESS"))},
               {".local/state/lesshst", ".less-history-file:\n.search\n\"" + M("SH", "LESS2") + "\n"},
               {".viminfo", "# This viminfo file was generated by Vim 9.0.\n# Command Line History (newest to oldest):\n:echo " +
                                M("SH", "VIM") + "\n"},  // a line vim cannot read would keep it from writing the file
               {".sqlite_history", "select '" + M("SH", "SQLITE") + "';\n" + block(M("SH", "SQLITE"))},
               {".psql_history", "select '" + M("SH", "PSQL") + "';\n"},
               {".bashrc", block(M("SH", "BASHRC"))},
               {".zshrc", block(M("SH", "ZSHRC"))},
               {".vimrc", block(M("SH", "VIMRC"))}};
    // .bash_history is in `gone` without being in `files`: only the real bash run below writes it.
    c.gone = {".bash_history", ".zsh_history", ".python_history", ".lesshst", ".local/state/lesshst", ".viminfo",
              ".sqlite_history", ".psql_history"};
    // The start-up files stay and keep their markers. The markers of the real runs join this list
    // through the real_trace calls below.
    c.trace_markers = {M("SH", "ZSH"), M("SH", "PY"), M("SH", "LESS"), M("SH", "LESS2"),
                       M("SH", "VIM"), M("SH", "SQLITE"), M("SH", "PSQL")};
    c.kept_markers = {M("SH", "BASHRC"), M("SH", "ZSHRC"), M("SH", "VIMRC")};
    // Each call appends the marker to trace_markers and records which program (with script where
    // it needs a terminal) must have written it into the named file.
    c.real_trace({"bash"}, ".bash_history", M("SH", "BASH"));
    c.real_trace({"zsh"}, ".zsh_history", M("SH", "ZSHREAL"));
    c.real_trace({"python3", "script"}, ".python_history", M("SH", "PYREAL"));
    c.real_trace({"less", "script"}, ".lesshst", M("SH", "LESSREAL"));
    c.real_trace({"vim", "script"}, ".viminfo", M("SH", "VIMREAL"));
    c.real_trace({"sqlite3", "script"}, ".sqlite_history", M("SH", "SQLITEREAL"));
    // bash and zsh write their histories when an interactive shell ends,
    // whatever its input (zsh without its start-up files, told where and
    // how, as a user's .zshrc would); the Python prompt, less, Vim and the
    // SQLite shell write theirs when they end on a terminal.
    c.real = [scratch](const std::string& home, std::string& note) {
      (void)home;
      // missing returns true when the tool is absent and then appends "<tool> not installed; " to
      // the note, so several absent tools add up in one note.
      auto missing = [&note](const std::string& tool) {
        if (fstest::have_tool(tool)) return false;
        note += tool + " not installed; ";
        return true;
      };
      // One input file is rewritten for each shell, so the bash input never reaches zsh.
      const sfs::path input = scratch / "shell-input";
      if (!missing("bash")) {
        put(input, "echo " + marker("SH", "BASH") + "\nexit\n");
        // env -u HISTFILE drops any HISTFILE in the environment, so bash uses its default history
        // file in $HOME. --norc skips the start-up file, and -i makes the shell interactive though
        // its input is the file named by $0. The exit status is not checked; the marker in
        // .bash_history is what counts.
        fstest::run_tool({"bash", "-c", "env -u HISTFILE bash --norc -i < \"$0\" >/dev/null 2>&1", input.string()});
      }
      if (!missing("zsh")) {
        // INC_APPEND_HISTORY writes each line to the history file as it is entered.
        // EXTENDED_HISTORY adds the ": start:elapsed;" prefix also seen in the planted
        // .zsh_history.
        put(input, "setopt INC_APPEND_HISTORY EXTENDED_HISTORY\necho " + marker("SH", "ZSHREAL") + "\nexit\n");
        // -f skips every start-up file, so the history settings come from this command's
        // environment, with HISTFILE pointing into $HOME.
        fstest::run_tool({"bash", "-c",
                          "HISTFILE=\"$HOME/.zsh_history\" SAVEHIST=1000 HISTSIZE=1000 zsh -f -i < \"$0\" >/dev/null 2>&1",
                          input.string()});
      }
      // Without script none of the four terminal programs can run. The function stops here with
      // false, and the note then includes "script not installed; ".
      if (missing("script")) return false;
      // Each entry gives the tool to look for, the command line bash runs, the text that shows the
      // program is ready, and the keys to type once it is.
      const struct {
        const char* tool;
        std::string command, ready, typed;
      } programs[] = {
          {"python3", "/usr/bin/python3 -q", ">>>", "print('" + marker("SH", "PYREAL") + "')\nexit()\n"},
          {"less", "less /etc/os-release", "NAME=", "/" + marker("SH", "LESSREAL") + "\nq"},
          {"vim", "vim -N -u NONE -i \"$HOME/.viminfo\"", "~", ":echo '" + marker("SH", "VIMREAL") + "'\n:q!\n"},
          // The SQLite shell takes the home from the password file, not from
          // HOME, so the history file is named.
          {"sqlite3", "SQLITE_HISTORY=\"$HOME/.sqlite_history\" sqlite3 :memory:", "sqlite>",
           "select '" + marker("SH", "SQLITEREAL") + "';\n.quit\n"},
      };
      // type_on_terminal's result is not used here. Whether each program wrote its marker is left
      // to its real_trace entry.
      for (const auto& prog : programs)
        if (!missing(prog.tool)) type_on_terminal(scratch, prog.tool, prog.command, prog.ready, prog.typed);
      // True only when no tool was missing. Any absent tool leaves its name in the note and makes
      // the result false.
      return note.empty();
    };
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "caches";
    c.areas = {"APP_CACHES"};
    // Three application caches are traces. The fontconfig and pip caches beside them under .cache
    // stay, so APP_CACHES must not clear .cache as a whole.
    c.files = {{".cache/tracker3/files/meta.db", block(M("AC", "TRACKER"))},
               {".cache/evince/thumbs/1.png", block(M("AC", "EVINCE"))},
               {".cache/totem/recent.db", block(M("AC", "TOTEM"))},
               {".cache/fontconfig/x.cache-8", block(M("AC", "FONTS"))},
               {".cache/pip/http/1/2/abc", block(M("AC", "PIP"))}};
    // Two entries are folders and one is a single database file. Each parent folder must stay,
    // emptied.
    c.gone = {".cache/tracker3/files", ".cache/evince/thumbs", ".cache/totem/recent.db"};
    c.emptied = {".cache/tracker3", ".cache/evince", ".cache/totem"};
    c.trace_markers = {M("AC", "TRACKER"), M("AC", "EVINCE"), M("AC", "TOTEM")};
    c.kept_markers = {M("AC", "FONTS"), M("AC", "PIP")};
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "crashes";
    c.areas = {"CRASH_REPORTS"};
    // Dumps and their .extra files are traces, while the reporter's ini and settings file in the
    // same Crash Reports folders stay. The paths contain spaces.
    c.files = {{".config/mozilla/firefox/Crash Reports/pending/1b2c.dmp", block(M("CD", "FFDUMP"))},
               {".config/mozilla/firefox/Crash Reports/pending/1b2c.extra", block(M("CD", "FFEXTRA"))},
               {".config/chromium/Crash Reports/completed/9f8e.dmp", block(M("CD", "CRDUMP"))},
               {".config/mozilla/firefox/Crash Reports/crashreporter.ini", block(M("CD", "INI"))},
               {".config/chromium/Crash Reports/settings.dat", block(M("CD", "SETTINGS"))}};
    c.gone = {".config/mozilla/firefox/Crash Reports/pending/1b2c.dmp",
              ".config/mozilla/firefox/Crash Reports/pending/1b2c.extra",
              ".config/chromium/Crash Reports/completed/9f8e.dmp"};
    // The pending and completed folders must remain after their dumps go.
    c.emptied = {".config/mozilla/firefox/Crash Reports/pending", ".config/chromium/Crash Reports/completed"};
    c.trace_markers = {M("CD", "FFDUMP"), M("CD", "FFEXTRA"), M("CD", "CRDUMP")};
    c.kept_markers = {M("CD", "INI"), M("CD", "SETTINGS")};
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "trash";
    c.areas = {"TRASH"};
    // The trashed folder's inner file checks that nested content goes too. folder.trashinfo holds
    // no marker and goes with the info folder.
    c.files = {{".local/share/Trash/files/old letter.txt", block(M("TR", "FILE"))},
               {".local/share/Trash/files/folder/inner.txt", block(M("TR", "INNER"))},
               {".local/share/Trash/info/old letter.txt.trashinfo",
                "[Trash Info]\nPath=/srv/" + M("TR", "INFO") + "\nDeletionDate=2026-01-01T10:00:00\n"},
               {".local/share/Trash/info/folder.trashinfo", "[Trash Info]\nPath=/srv/folder\nDeletionDate=2026-01-01T10:00:00\n"},
               {"Documents/new letter.txt", block(M("TR", "KEEP"))}};
    // files and info go as whole folders, and no folder is listed as emptied for this case.
    c.gone = {".local/share/Trash/files", ".local/share/Trash/info"};
    c.trace_markers = {M("TR", "FILE"), M("TR", "INNER"), M("TR", "INFO")};
    c.kept_markers = {M("TR", "KEEP")};
    out.push_back(c);
  }
  return out;
}

}  // namespace vp::guard::test
