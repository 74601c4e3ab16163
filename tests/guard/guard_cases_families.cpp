// SPDX-License-Identifier: GPL-3.0-or-later
// The smaller programs Debian packages whose traces the Privacy Guard
// erases (GNOME Web, Konqueror, Liferea, players, tag and podcast programs,
// text browsers, Octave, Recoll, gFTP, aMule, Java, Wine, Warzone 2100),
// one case per area, laid out as the programs' documentation describes
// them: each trace file and a neighbour of it that the person keeps
// (settings, playlists, downloads in progress, saved games, the programs
// installed in a Wine prefix).
#include "guard_case.h"

namespace vp::guard::test {

namespace {

struct Family {
  const char* app;   // the case's name, and its markers' part
  const char* area;
  std::vector<std::string> traces;   // files that must go, each with a marker of its own
  std::vector<std::string> emptied;  // folders that stay, emptied
  std::vector<std::string> kept;     // neighbours that stay byte for byte
};

GuardCase family_case(const Family& f) {
  GuardCase c;
  c.app = f.app;
  c.areas = {f.area};
  for (size_t i = 0; i < f.traces.size(); ++i) {
    const std::string m = marker(f.app, "TRACE" + std::to_string(i));
    c.files.push_back({f.traces[i], block(m)});
    c.gone.push_back(f.traces[i]);
    c.trace_markers.push_back(m);
  }
  for (size_t i = 0; i < f.kept.size(); ++i) {
    const std::string m = marker(f.app, "KEPT" + std::to_string(i));
    c.files.push_back({f.kept[i], block(m)});
    c.kept_markers.push_back(m);
  }
  c.emptied = f.emptied;
  return c;
}

}  // namespace

std::vector<GuardCase> family_cases() {
  const Family families[] = {
      // GNOME Web: its cache (the site icons with it), the history store
      // and the cookie store each alone; bookmarks and site settings stay.
      {"epiphany-cache",
       "EPIPHANY_CACHE",
       {".cache/epiphany/icondatabase/favicons.db", ".cache/epiphany/WebKitCache/Version 16/Records/0A1B/Resource/2C3D"},
       {".cache/epiphany"},
       {".local/share/epiphany/bookmarks.gvdb", ".local/share/epiphany/permissions.ini"}},
      {"epiphany-history",
       "EPIPHANY_HISTORY",
       {".local/share/epiphany/ephy-history.db", ".local/share/epiphany/ephy-history.db-wal"},
       {},
       {".local/share/epiphany/bookmarks.gvdb", ".local/share/epiphany/cookies.sqlite",
        ".local/share/epiphany/permissions.ini"}},
      {"epiphany-cookies",
       "EPIPHANY_COOKIES",
       {".local/share/epiphany/cookies.sqlite", ".local/share/epiphany/cookies.sqlite-journal"},
       {},
       {".local/share/epiphany/bookmarks.gvdb", ".local/share/epiphany/ephy-history.db"}},
      {"konqueror-cache",
       "KONQUEROR_CACHE",
       {".cache/konqueror/webengine/Cache/data_1", ".cache/konqueror/favicons/example.org.png"},
       {".cache/konqueror"},
       {".config/konquerorrc", ".local/share/konqueror/bookmarks.xml"}},
      {"konqueror-history",
       "KONQUEROR_HISTORY",
       {".local/share/konqueror/konq_history"},
       {},
       {".local/share/konqueror/bookmarks.xml", ".config/konquerorrc"}},
      // Liferea's items, the flagged ones among them, stay.
      {"liferea",
       "LIFEREA_COOKIES",
       {".local/share/liferea/cookies.sqlite", ".local/share/liferea/cookies.sqlite-journal"},
       {},
       {".cache/liferea/liferea.db", ".config/liferea/feedlist.opml"}},
      {"audacious",
       "AUDACIOUS_CACHE",
       {".cache/audacious/thumbs/0a1b2c3d.png", ".config/audacious/log"},
       {".cache/audacious"},
       {".config/audacious/config", ".config/audacious/playlists/1000.audpl"}},
      {"easytag",
       "EASYTAG_CACHE",
       {".cache/easytag/file_path.history", ".cache/easytag/rename_file.mask"},
       {".cache/easytag"},
       {".config/easytag/easytagrc", "Music/song.mp3"}},
      {"gpodder",
       "GPODDER_LOGS",
       {"gPodder/Logs/gpodder.log", "gPodder/Logs/gpodder.log.1"},
       {"gPodder/Logs"},
       {"gPodder/Downloads/A Show/episode-1.mp3", "gPodder/Database", "gPodder/Settings.json"}},
      {"octave",
       "OCTAVE_HISTORY",
       {".octave_hist", ".local/share/octave/history"},
       {},
       {".octaverc", ".local/share/octave/packages/list"}},
      {"recoll", "RECOLL_HISTORY", {".recoll/history"}, {}, {".recoll/recoll.conf", ".recoll/xapiandb/iamglass"}},
      {"links2", "LINKS2_HISTORY", {".links2/links.his"}, {}, {".links2/bookmarks.html", ".links2/links.cfg"}},
      // The cookies stay when only the history is chosen, and the other way round.
      {"elinks-history",
       "ELINKS_HISTORY",
       {".elinks/globhist", ".elinks/gotohist", ".elinks/searchhist", ".config/elinks/globhist"},
       {},
       {".elinks/bookmarks", ".elinks/elinks.conf", ".elinks/formhist", ".elinks/cookies", ".config/elinks/cookies"}},
      {"elinks-cookies",
       "ELINKS_COOKIES",
       {".elinks/cookies", ".config/elinks/cookies"},
       {},
       {".elinks/globhist", ".elinks/bookmarks", ".config/elinks/elinks.conf"}},
      {"gftp",
       "GFTP_CACHE",
       {".gftp/cache/cache.12345", ".gftp/gftp.log"},
       {".gftp/cache"},
       {".gftp/bookmarks", ".gftp/gftprc"}},
      // Temp holds the downloads in progress: they stay.
      {"amule",
       "AMULE_LOGS",
       {".aMule/logfile", ".aMule/logfile.bak"},
       {},
       {".aMule/Temp/001.part", ".aMule/Temp/001.part.met", ".aMule/Incoming/film.mkv", ".aMule/amule.conf"}},
      {"java",
       "JAVA_CACHE",
       {".java/deployment/cache/6.0/12/3a4b5c6d-7e8f9a0b", ".cache/icedtea-web/cache/0/https/example.org/app.jar"},
       {".java/deployment/cache", ".cache/icedtea-web/cache"},
       {".java/deployment/deployment.properties", ".config/icedtea-web/deployment.properties"}},
      // Only the folders of the game's versions: another game's logs stay.
      {"warzone2100",
       "WARZONE2100_LOGS",
       {".local/share/warzone2100-4.3/logs/WZlog-2026-12-01.txt", ".warzone2100-3.2/logs/stderr.txt"},
       {".local/share/warzone2100-4.3/logs", ".warzone2100-3.2/logs"},
       {".local/share/warzone2100-4.3/savegames/campaign/save1.json", ".local/share/warzone2100-4.3/config",
        ".local/share/supertuxkart/logs/stdout.log"}},
      // Only the temporary folders: the programs, their settings and the
      // documents in the prefix stay.
      {"wine",
       "WINE_TEMP",
       {".wine/drive_c/users/ann/Temp/setup.tmp", ".wine/drive_c/users/ann/AppData/Local/Temp/~DF12AB.tmp",
        ".wine/drive_c/windows/temp/msi1234.tmp"},
       {".wine/drive_c/users/ann/Temp", ".wine/drive_c/users/ann/AppData/Local/Temp", ".wine/drive_c/windows/temp"},
       {".wine/drive_c/users/ann/AppData/Roaming/App/settings.ini", ".wine/drive_c/Program Files/App/app.exe",
        ".wine/drive_c/users/Public/Documents/letter.txt", ".wine/system.reg"}},
  };
  std::vector<GuardCase> out;
  for (const Family& f : families) out.push_back(family_case(f));
  return out;
}

}  // namespace vp::guard::test
