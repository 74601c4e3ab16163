// SPDX-License-Identifier: GPL-3.0-or-later
// Traces of editors, players, network tools and chat programs for the
// forensic test of the shipped definition files, laid out as the
// applications' documentation describes them (nano also writes its logs for
// real), and a home whose XDG folders are moved.
#include "fs/fs_volume_fixture.h"
#include "guard_case.h"

namespace vp::guard::test {

namespace sfs = std::filesystem;

namespace {

// geany.conf: the recent lists are single lines of the [files] section.
std::string geany_conf(const std::string& recent, const std::string& keep) {
  // The recent text goes between the [files] header and current_page, so it must end with a
  // newline. With an empty recent text the [files] section holds only current_page=0, which is
  // exactly what the edited files further down expect once the recent lines are cleared.
  return "[geany]\npref_editor_tab_width=4\ncustom_date_format=" + keep + "\n[files]\n" + recent + "current_page=0\n";
}
// Both lines end in a newline and name the marker, so either line left behind fails the trace
// check. For marker m this gives "recent_files=/srv/m.c;/srv/other.c;" and then
// "recent_projects=/srv/m.geany;".
std::string geany_recent(const std::string& m) {
  return "recent_files=/srv/" + m + ".c;/srv/other.c;\nrecent_projects=/srv/" + m + ".geany;\n";
}

// A KDE application's settings with a [Recent Files] group.
std::string kde_rc(const std::string& keep, const std::string& recent) {
  // The [Recent Files] header is part of the template, so the expected result after clearing,
  // kde_rc(keep, ""), keeps the empty group header and its neighbouring [General] and [MainWindow]
  // groups unchanged.
  return "[General]\nShow Full Path in Title=" + keep + "\n\n[Recent Files]\n" + recent + "[MainWindow]\nState=AAAA\n";
}
// The text ends in a blank line, so [MainWindow] keeps its blank line before it only while the
// entries are present. The marker appears in both File1 and Name1, so both keys must go.
std::string kde_recent(const std::string& m) { return "File1=file:///srv/" + m + ".txt\nName1=" + m + ".txt\n\n"; }

}  // namespace

// scratch lies outside the home and is captured by the real-run lambda. The file nano edits is
// placed there, so only the logs inside the home can carry its marker.
std::vector<GuardCase> editor_player_and_chat_cases(const std::filesystem::path& scratch) {
  std::vector<GuardCase> out;
  // Short alias; marker(part, name) builds the unique strings whose presence or absence the checks
  // look for.
  auto M = marker;
  {
    GuardCase c;
    c.app = "editors";
    // One case checks five areas together. Files that belong to an area not listed here would show
    // up as traces left behind or as keepers lost.
    c.areas = {"NANO_HISTORY", "NEOVIM_SHADA", "GEANY_RECENT", "KDE_RECENT_LISTS", "OKULAR_DOCDATA"};
    // The search history holds the marker both as a plain line and inside a block. A cleaner that
    // only removes blocks would still leave the line.
    c.files = {{".local/share/nano/search_history", "needle\n" + M("ED", "NANOSEARCH") + "\n" + block(M("ED", "NANOSEARCH"))},
               {".local/share/nano/filepos_history", "/srv/" + M("ED", "NANOPOS") + ".txt 12 4\n"},
               {".nano/search_history", M("ED", "NANOOLD") + "\n"},
               {".nanorc", block(M("ED", "NANORC"))},
               {".local/state/nvim/shada/main.shada", block(M("ED", "SHADA"))},
               {".local/share/nvim/shada/main.shada", block(M("ED", "SHADAOLD"))},
               {".config/nvim/init.lua", block(M("ED", "NVIMINIT"))},
               {".config/geany/geany.conf", geany_conf(geany_recent(M("ED", "GEANY")), M("ED", "GEANYKEEP"))},
               {".config/katerc", kde_rc(M("ED", "KATEKEEP"), kde_recent(M("ED", "KATE")))},
               {".local/state/katerc", kde_rc("true", kde_recent(M("ED", "KATESTATE")))},
               {".config/okularrc", kde_rc(M("ED", "OKULARKEEP"), kde_recent(M("ED", "OKULAR")))},
               {".config/gwenviewrc", kde_rc("false", kde_recent(M("ED", "GWENVIEW")))},
               {".local/share/okular/docdata/1234567.report.pdf.xml",
                "<?xml version=\"1.0\"?>\n<documentInfo url=\"/srv/" + M("ED", "DOCDATA") + ".pdf\">\n" + block(M("ED", "DOCDATA"))},
               {".config/kdeglobals", block(M("ED", "KDEGLOBALS"))}};
    // Only history files are listed. .nanorc, init.lua and kdeglobals stay, and their markers
    // appear among the kept markers instead.
    c.gone = {".local/share/nano/search_history", ".local/share/nano/filepos_history", ".nano/search_history",
              ".local/state/nvim/shada/main.shada", ".local/share/nvim/shada/main.shada",
              ".local/share/okular/docdata/1234567.report.pdf.xml"};
    // These folders held only removed files and must still exist afterwards. The nano folders are
    // not listed.
    c.emptied = {".local/state/nvim/shada", ".local/share/nvim/shada", ".local/share/okular/docdata"};
    // After the run, each settings file must equal these contents: the same template with an empty
    // recent text. Any other changed byte, such as the keep marker or the [MainWindow] state,
    // fails the match.
    c.edited = {{".config/geany/geany.conf", geany_conf("", M("ED", "GEANYKEEP"))},
                {".config/katerc", kde_rc(M("ED", "KATEKEEP"), "")},
                {".local/state/katerc", kde_rc("true", "")},
                {".config/okularrc", kde_rc(M("ED", "OKULARKEEP"), "")},
                {".config/gwenviewrc", kde_rc("false", "")}};
    // Eleven trace markers, one for each recent entry or history file. The four KDE rc files each
    // add one, but their files are only edited, not removed.
    c.trace_markers = {M("ED", "NANOSEARCH"), M("ED", "NANOPOS"),  M("ED", "NANOOLD"), M("ED", "SHADA"),
                       M("ED", "SHADAOLD"),   M("ED", "GEANY"),    M("ED", "KATE"),    M("ED", "KATESTATE"),
                       M("ED", "OKULAR"),     M("ED", "GWENVIEW"), M("ED", "DOCDATA")};
    // These markers sit in files that stay, either whole or edited. Losing one means the guard
    // took more than the listed area.
    c.kept_markers = {M("ED", "NANORC"), M("ED", "NVIMINIT"), M("ED", "GEANYKEEP"), M("ED", "KATEKEEP"),
                      M("ED", "OKULARKEEP"), M("ED", "KDEGLOBALS")};
    // The markers here are the ones the real run below produces: NANOSEARCHREAL is the word it
    // searches for, and NANOPOSREAL is the name of the file it opens.
    c.real_trace({"nano", "script"}, ".local/share/nano/search_history", M("ED", "NANOSEARCHREAL"));
    c.real_trace({"nano", "script"}, ".local/share/nano/filepos_history", M("ED", "NANOPOSREAL"));
    // nano keeps what was searched and where a file was left when it ends
    // normally, with its search and position logs on (-H, -P: "set
    // historylog", "set positionlog"; -I leaves the nanorc of the account
    // that runs the test unread). As root it takes the home from the
    // password file, but its logs go below XDG_DATA_HOME, which is this
    // home's. The file it edits lies outside the home: the log names it.
    c.real = [scratch](const std::string& home, std::string& note) {
      (void)home;
      // The comma expression sets the note and then returns false. For example, with script
      // missing, the note reads "script not installed" and the real run is skipped.
      for (const char* tool : {"nano", "script"})
        if (!fstest::have_tool(tool)) return note = std::string(tool) + " not installed", false;
      // The file is named after the position marker, so the line nano writes to filepos_history
      // carries that marker.
      const sfs::path edited = scratch / (marker("ED", "NANOPOSREAL") + ".txt");
      // The search word is on the third line. Finding it moves the cursor off the first line,
      // which gives nano a position worth recording.
      put(edited, "one\ntwo\nthree " + marker("ED", "NANOSEARCHREAL") + " end\nfour\n");
      // Ctrl-W finds the word (the cursor leaves the first line, so the
      // position is worth keeping), Ctrl-X ends: nothing was changed.
      type_on_terminal(scratch, "nano", "nano -I -H -P '" + edited.string() + "'", "Exit",
                       "\x17" + marker("ED", "NANOSEARCHREAL") + "\r\x18");
      return true;
    };
    // The case is copied into the list along with its real-run lambda, which holds its own copy of
    // scratch.
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "tools";
    // Each area's trace files below sit beside a settings file of the same program that must stay.
    c.areas = {"MPV_WATCH_LATER", "WGET_HSTS", "MC_HISTORY", "FILEZILLA_RECENT", "XSESSION_ERRORS"};
    // A watch-later file starts with a comment line naming the played path, so the marker also
    // appears outside the block.
    c.files = {{".local/state/mpv/watch_later/0A1B2C3D4E5F60718293A4B5C6D7E8F9",
                "# /srv/" + M("TO", "MPV") + ".mkv\nstart=812.345000\n" + block(M("TO", "MPV"))},
               {".config/mpv/watch_later/99887766554433221100AABBCCDDEEFF", "# /srv/" + M("TO", "MPVOLD") + ".mkv\nstart=1.0\n"},
               {".config/mpv/mpv.conf", block(M("TO", "MPVCONF"))},
               {".wget-hsts", "# HSTS 1.0 Known Hosts database for GNU Wget.\n" + M("TO", "HSTS") + ".example.org\t0\t1\t1765600000\t31536000\n"},
               {".wgetrc", block(M("TO", "WGETRC"))},
               {".local/share/mc/history", "[cmdline]\n0=grep -r " + M("TO", "MC") + "\n" + block(M("TO", "MC"))},
               {".local/share/mc/filepos", "/srv/" + M("TO", "MCPOS") + ".txt 12;0;0\n"},
               {".config/mc/ini", block(M("TO", "MCINI"))},
               {".config/filezilla/recentservers.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FileZilla3><RecentServers><Server><Host>" + M("TO", "FZ") +
                    ".example.org</Host><Port>21</Port><User>ann</User></Server></RecentServers></FileZilla3>\n"},
               {".config/filezilla/sitemanager.xml", block(M("TO", "FZSITES"))},
               {".xsession-errors", "gedit: opened /srv/" + M("TO", "XSESSION") + ".txt\n" + block(M("TO", "XSESSION"))},
               {".xsession-errors.old", "evince: /srv/" + M("TO", "XSESSIONOLD") + ".pdf\n"},
               {".xsessionrc", block(M("TO", "XSESSIONRC"))}};
    // Eight files go. mpv.conf, .wgetrc, the mc ini, sitemanager.xml and .xsessionrc stay, with
    // their markers kept.
    c.gone = {".local/state/mpv/watch_later/0A1B2C3D4E5F60718293A4B5C6D7E8F9",
              ".config/mpv/watch_later/99887766554433221100AABBCCDDEEFF",
              ".wget-hsts",
              ".local/share/mc/history",
              ".local/share/mc/filepos",
              ".config/filezilla/recentservers.xml",
              ".xsession-errors",
              ".xsession-errors.old"};
    // Only the watch-later folders are checked as emptied. The other trace files lie in folders
    // that also hold files that are kept.
    c.emptied = {".local/state/mpv/watch_later", ".config/mpv/watch_later"};
    c.trace_markers = {M("TO", "MPV"), M("TO", "MPVOLD"),   M("TO", "HSTS"),    M("TO", "MC"),
                       M("TO", "MCPOS"), M("TO", "FZ"), M("TO", "XSESSION"), M("TO", "XSESSIONOLD")};
    c.kept_markers = {M("TO", "MPVCONF"), M("TO", "WGETRC"), M("TO", "MCINI"), M("TO", "FZSITES"), M("TO", "XSESSIONRC")};
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "chat";
    c.areas = {"PIDGIN_LOGS", "HEXCHAT_LOGS", "TRANSMISSION_TORRENTS"};
    // The log lies four folders deep below .purple/logs, while accounts.xml and blist.xml sit
    // directly in .purple.
    c.files = {{".purple/logs/jabber/ann@example.org/bob@example.org/2026-01-01.120000+0000UTC.html", block(M("CH", "PIDGIN"))},
               {".purple/accounts.xml", block(M("CH", "ACCOUNTS"))},
               {".purple/blist.xml", block(M("CH", "BUDDIES"))},
               {".config/hexchat/logs/Libera.Chat/#debian.log", block(M("CH", "HEXLOG"))},
               {".config/hexchat/scrollback/Libera.Chat/#debian.txt", block(M("CH", "HEXBACK"))},
               {".config/hexchat/servlist.conf", block(M("CH", "SERVLIST"))},
               {".config/transmission/torrents/debian-12.iso.3f2a.torrent", block(M("CH", "TORRENT"))},
               {".config/transmission/resume/debian-12.iso.3f2a.resume", block(M("CH", "RESUME"))},
               {".config/transmission/settings.json", block(M("CH", "TRSETTINGS"))},
               {"Downloads/debian-12.iso", block(M("CH", "DOWNLOAD"))}};
    // Some entries are folders: the jabber folder and the per-network HexChat folders must be gone
    // as a whole. The torrent and resume files are named one by one.
    c.gone = {".purple/logs/jabber", ".config/hexchat/logs/Libera.Chat", ".config/hexchat/scrollback/Libera.Chat",
              ".config/transmission/torrents/debian-12.iso.3f2a.torrent",
              ".config/transmission/resume/debian-12.iso.3f2a.resume"};
    // The parents of what goes stay in place, emptied.
    c.emptied = {".purple/logs", ".config/hexchat/logs", ".config/hexchat/scrollback", ".config/transmission/torrents",
                 ".config/transmission/resume"};
    c.trace_markers = {M("CH", "PIDGIN"), M("CH", "HEXLOG"), M("CH", "HEXBACK"), M("CH", "TORRENT"), M("CH", "RESUME")};
    // The downloaded image itself, the file the torrent describes, must stay.
    c.kept_markers = {M("CH", "ACCOUNTS"), M("CH", "BUDDIES"), M("CH", "SERVLIST"), M("CH", "TRSETTINGS"),
                      M("CH", "DOWNLOAD")};
    out.push_back(c);
  }
  {
    // Settings, data and caches moved elsewhere in the home; the state
    // folder set to a relative path, which the XDG rules say to ignore, so
    // the usual one counts. The lists in the moved folders go; the files at the usual
    // places of the moved folders are not the applications' any more and
    // stay.
    GuardCase c;
    c.app = "moved-xdg";
    c.areas = {"NANO_HISTORY", "GEANY_RECENT", "MPV_WATCH_LATER", "KDE_RECENT_LISTS", "THUMBNAILS",
               "RECENT_GTK",   "GIMP_RECENT",  "LIBREOFFICE_BACKUP", "EVOLUTION_CACHE"};
    // The three leading-slash values match the Settings, Data and Cache folders in the home's
    // files below. The relative state value falls back to .local/state, where the second
    // watch-later file lies.
    c.xdg = {{"XDG_CONFIG_HOME", "/Settings"},
             {"XDG_DATA_HOME", "/Data"},
             {"XDG_CACHE_HOME", "/Cache"},
             {"XDG_STATE_HOME", "relative/state"}};
    // The last entry sits at the usual config place that the move replaced. It is neither gone nor
    // edited, so it must stay as it is, and its OLDPLACE marker is kept.
    c.files = {{"Data/nano/search_history", block(M("MX", "NANO"))},
               {"Settings/geany/geany.conf", geany_conf(geany_recent(M("MX", "GEANY")), M("MX", "GEANYKEEP"))},
               {"Settings/mpv/watch_later/0A1B2C3D4E5F60718293A4B5C6D7E8F9", block(M("MX", "MPVCONFIG"))},
               {".local/state/mpv/watch_later/99887766554433221100AABBCCDDEEFF", block(M("MX", "MPVSTATE"))},
               {"Settings/katerc", kde_rc(M("MX", "KATEKEEP"), kde_recent(M("MX", "KATE")))},
               {"Cache/thumbnails/normal/0a1b2c3d4e5f60718293a4b5c6d7e8f9.png", block(M("MX", "THUMB"))},
               {"Data/recently-used.xbel", block(M("MX", "XBEL"))},
               {"Settings/GIMP/2.10/documents", block(M("MX", "GIMP"))},
               {"Settings/libreoffice/4/user/backup/salary_0.odt", block(M("MX", "LOBACKUP"))},
               {"Cache/evolution/mail/1a2b/folders/INBOX/cur/1", block(M("MX", "EVOLUTION"))},
               {".config/geany/geany.conf", geany_conf("", M("MX", "OLDPLACE"))}};
    // Thumbnails and the Evolution mail cache are checked as whole folders; the rest are checked
    // file by file.
    c.gone = {"Data/nano/search_history", "Settings/mpv/watch_later/0A1B2C3D4E5F60718293A4B5C6D7E8F9",
              ".local/state/mpv/watch_later/99887766554433221100AABBCCDDEEFF", "Cache/thumbnails/normal",
              "Data/recently-used.xbel", "Settings/GIMP/2.10/documents", "Settings/libreoffice/4/user/backup/salary_0.odt",
              "Cache/evolution/mail"};
    // The moved cache folders and the unmoved state folder stay, emptied.
    c.emptied = {"Settings/mpv/watch_later", ".local/state/mpv/watch_later", "Cache/thumbnails",
                 "Settings/libreoffice/4/user/backup", "Cache/evolution"};
    // Only the copies in the moved Settings folder are cleared of their recent lines.
    c.edited = {{"Settings/geany/geany.conf", geany_conf("", M("MX", "GEANYKEEP"))},
                {"Settings/katerc", kde_rc(M("MX", "KATEKEEP"), "")}};
    c.trace_markers = {M("MX", "NANO"),  M("MX", "GEANY"), M("MX", "MPVCONFIG"), M("MX", "MPVSTATE"),
                       M("MX", "KATE"),  M("MX", "THUMB"), M("MX", "XBEL"),      M("MX", "GIMP"),
                       M("MX", "LOBACKUP"), M("MX", "EVOLUTION")};
    c.kept_markers = {M("MX", "GEANYKEEP"), M("MX", "KATEKEEP"), M("MX", "OLDPLACE")};
    out.push_back(c);
  }
  // Four cases, in order: editors, tools, chat and moved-xdg.
  return out;
}

}  // namespace vp::guard::test
