// The shipped definition files at work: for each application, its files as
// the real program makes them (Firefox, Chromium, bash, where they run
// headless here) or as their documented formats lay them out, in a home
// folder on a loop-mounted ext4 image; the Privacy Guard job run through
// the real silent; then every trace must be gone from the folder listing
// and, after unmounting, from the raw image, while every other file of the
// home is byte for byte what it was.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "fs/fs_volume_fixture.h"
#include "guard/guard_run.h"
#include "platform/process.h"
#include "support/scoped_env.h"
#include "support/silent_sandbox.h"
#include "support/temp_dir.h"

namespace vp::guard {
namespace {

namespace sfs = std::filesystem;
using fstest::filled;

struct File {
  std::string rel;   // below the home folder
  std::string text;  // content; a marker repeated fills 8 KiB so it lies in data blocks
};

struct GuardCase {
  std::string app;
  std::vector<std::string> areas;    // areas checked for the run
  std::vector<File> files;           // made before the run (traces and files to keep)
  std::vector<std::string> gone;     // files and folders whose content must go (relative)
  std::vector<std::string> emptied;  // folders that must stay, emptied
  std::vector<std::string> trace_markers;  // never found in the image afterwards
  std::vector<std::string> kept_markers;   // still found afterwards
  // Runs the real program in the home folder; false with a note when it
  // cannot run here (the documented files are checked all the same).
  std::function<bool(const std::string& home, std::string& note)> real;
};

std::string marker(const std::string& app, const std::string& what) { return "VPG-" + app + "-" + what + "-7f3a"; }
std::string block(const std::string& m) { return filled(m + "|", 8192); }

void put(const sfs::path& p, const std::string& text) {
  sfs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Every regular file below `home` with its content.
std::map<std::string, std::string> snapshot(const sfs::path& home) {
  std::map<std::string, std::string> out;
  for (auto it = sfs::recursive_directory_iterator(home); it != sfs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file() && !it->is_symlink()) out[sfs::relative(it->path(), home).string()] = fstest::read_file(it->path());
  return out;
}

// `rel` is `top` or lies below it; a "*" in `top` stands for one name (a
// profile folder whose name the real program drew).
bool below(const std::string& rel, const std::string& top) {
  if (top.find('*') != std::string::npos)
    return ::fnmatch(top.c_str(), rel.c_str(), FNM_PATHNAME) == 0 || ::fnmatch((top + "/*").c_str(), rel.c_str(), 0) == 0;
  return rel == top || rel.rfind(top + "/", 0) == 0;
}

// A small web server that sets a cookie and forbids caching, so that the
// browsers keep what a visit leaves in their profiles and nothing in their
// caches.
class CookieServer {
 public:
  bool start(const sfs::path& dir, const std::string& cookie) {
    const sfs::path script = dir / "server.py", port = dir / "port";
    put(script,
        "import http.server, sys\n"
        "class H(http.server.BaseHTTPRequestHandler):\n"
        "    def do_GET(self):\n"
        "        body = b'<html><head><title>t</title></head><body>page</body></html>'\n"
        "        self.send_response(200)\n"
        "        self.send_header('Set-Cookie', 'vpmark=' + sys.argv[2] + '; Max-Age=86400; Path=/')\n"
        "        self.send_header('Cache-Control', 'no-store')\n"
        "        self.send_header('Content-Type', 'text/html')\n"
        "        self.send_header('Content-Length', str(len(body)))\n"
        "        self.end_headers()\n"
        "        self.wfile.write(body)\n"
        "    def log_message(self, *a): pass\n"
        "s = http.server.HTTPServer(('127.0.0.1', 0), H)\n"
        "open(sys.argv[1] + '.tmp', 'w').write(str(s.server_address[1]))\n"
        "import os; os.rename(sys.argv[1] + '.tmp', sys.argv[1])\n"
        "s.serve_forever()\n");
    if (!child_.start("/usr/bin/python3", {"python3", script.string(), port.string(), cookie})) return false;
    for (int i = 0; i < 200 && !sfs::exists(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    port_ = fstest::read_file(port.string());
    return !port_.empty();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + port_ + "/" + path; }
  ~CookieServer() {
    if (child_.started()) {
      child_.kill_now();
      child_.wait();
    }
  }

 private:
  ChildProcess child_;
  std::string port_;
};

std::vector<GuardCase> cases(const sfs::path& scratch) {
  std::vector<GuardCase> out;
  auto M = marker;
  {
    GuardCase c;
    c.app = "firefox";
    c.areas = {"FIREFOX_CACHE", "FIREFOX_COOKIES", "FIREFOX_SESSION", "FIREFOX_FORMS"};
    // A profile of an older version (~/.mozilla/firefox), from the documented layout.
    const std::string p = ".mozilla/firefox/k2v9x1.default-release/";
    c.files = {{p + "cookies.sqlite", block(M("FF", "COOKIE"))},
               {p + "cookies.sqlite-wal", block(M("FF", "COOKIEWAL"))},
               {p + "formhistory.sqlite", block(M("FF", "FORM"))},
               {p + "sessionstore.jsonlz4", block(M("FF", "SESSION"))},
               {p + "sessionstore-backups/recovery.jsonlz4", block(M("FF", "RECOVERY"))},
               {".cache/mozilla/firefox/k2v9x1.default-release/cache2/entries/0A1B", block(M("FF", "CACHE"))},
               {p + "places.sqlite", block(M("FF", "PLACES"))},
               {p + "prefs.js", block(M("FF", "PREFS"))},
               {p + "logins.json", block(M("FF", "LOGINS"))},
               {".mozilla/firefox/profiles.ini", "[Profile0]\nPath=k2v9x1.default-release\n"}};
    c.gone = {p + "cookies.sqlite", p + "cookies.sqlite-wal", p + "formhistory.sqlite", p + "sessionstore.jsonlz4",
              p + "sessionstore-backups/recovery.jsonlz4", ".cache/mozilla/firefox",
              // the profiles the real browser made (beside an older profile
              // it uses ~/.mozilla, else ~/.config/mozilla)
              ".mozilla/firefox/*/cookies.sqlite*", ".mozilla/firefox/*/formhistory.sqlite*",
              ".mozilla/firefox/*/sessionstore.jsonlz4", ".mozilla/firefox/*/sessionstore-backups",
              ".config/mozilla/firefox/*/cookies.sqlite*", ".config/mozilla/firefox/*/formhistory.sqlite*",
              ".config/mozilla/firefox/*/sessionstore.jsonlz4", ".config/mozilla/firefox/*/sessionstore-backups"};
    c.emptied = {".cache/mozilla/firefox", p + "sessionstore-backups"};
    c.trace_markers = {M("FF", "COOKIE"), M("FF", "COOKIEWAL"), M("FF", "FORM"), M("FF", "SESSION"), M("FF", "RECOVERY"),
                       M("FF", "CACHE"), M("FF", "REALCOOKIE")};
    c.kept_markers = {M("FF", "PLACES"), M("FF", "PREFS"), M("FF", "LOGINS")};
    // The real browser makes a profile of today's layout (~/.config/mozilla)
    // and stores the cookie of a visit; the visit's address stays in
    // places.sqlite with the bookmarks.
    c.real = [scratch](const std::string& home, std::string& note) {
      if (!fstest::have_tool("firefox")) return note = "firefox not installed", false;
      CookieServer server;
      if (!server.start(scratch / "ff-server", marker("FF", "REALCOOKIE"))) return note = "no web server", false;
      const int rc = fstest::run_tool({"timeout", "180", "firefox", "--headless", "--screenshot",
                                       (scratch / "ff.png").string(), server.url("visit")});
      (void)home;
      return rc == 0 ? true : (note = "firefox ended with " + std::to_string(rc), false);
    };
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "chromium";
    c.areas = {"CHROMIUM_CACHE", "CHROMIUM_HISTORY", "CHROMIUM_COOKIES", "CHROMIUM_SESSION"};
    c.files = {{".config/chromium/Default/Bookmarks", block(M("CR", "BOOKMARKS"))},
               {".config/chromium/Profile 1/History", block(M("CR", "HISTORY2"))},
               {".config/chromium/Profile 1/Network/Cookies", block(M("CR", "COOKIES2"))},
               {".config/chromium/Profile 1/Current Session", block(M("CR", "SESSION2"))},
               {".config/chromium/Profile 1/Preferences", block(M("CR", "PREFS2"))},
               {".cache/chromium/Profile 1/Cache/Cache_Data/f_000001", block(M("CR", "CACHE2"))}};
    c.gone = {".config/chromium/Profile 1/History", ".config/chromium/Profile 1/Network/Cookies",
              ".config/chromium/Profile 1/Current Session", ".cache/chromium",
              ".config/chromium/Default/History", ".config/chromium/Default/History-journal",
              ".config/chromium/Default/Top Sites", ".config/chromium/Default/Top Sites-journal",
              ".config/chromium/Default/Visited Links", ".config/chromium/Default/Shortcuts",
              ".config/chromium/Default/Shortcuts-journal", ".config/chromium/Default/Cookies",
              ".config/chromium/Default/Cookies-journal", ".config/chromium/Default/Network/Cookies",
              ".config/chromium/Default/Network/Cookies-journal", ".config/chromium/Default/Sessions",
              ".config/chromium/segmentation_platform/ukm_db"};
    c.emptied = {".cache/chromium"};
    c.trace_markers = {M("CR", "HISTORY2"), M("CR", "COOKIES2"), M("CR", "SESSION2"), M("CR", "CACHE2"), M("CR", "VISIT")};
    c.kept_markers = {M("CR", "BOOKMARKS"), M("CR", "PREFS2")};
    c.real = [scratch](const std::string& home, std::string& note) {
      if (!fstest::have_tool("chromium")) return note = "chromium not installed", false;
      CookieServer server;
      if (!server.start(scratch / "cr-server", "chromium-cookie")) return note = "no web server", false;
      // As root the browser runs only without its sandbox. Its cookies are
      // stored encrypted, so the visit's address is the marker.
      const int rc = fstest::run_tool({"timeout", "180", "chromium", "--headless", "--no-sandbox", "--disable-gpu",
                                       "--user-data-dir=" + home + "/.config/chromium", "--dump-dom",
                                       server.url(marker("CR", "VISIT"))});
      return rc == 0 ? true : (note = "chromium ended with " + std::to_string(rc), false);
    };
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "thunderbird";
    c.areas = {"THUNDERBIRD_CACHE", "THUNDERBIRD_COOKIES"};
    const std::string p = ".thunderbird/x7w2.default-release/";
    c.files = {{p + "cookies.sqlite", block(M("TB", "COOKIE"))},
               {".cache/thunderbird/x7w2.default-release/cache2/entries/77AA", block(M("TB", "CACHE"))},
               {p + "Mail/Local Folders/Inbox", block(M("TB", "INBOX"))},
               {p + "ImapMail/imap.example.org/INBOX", block(M("TB", "IMAP"))},
               {p + "abook.sqlite", block(M("TB", "ABOOK"))},
               {p + "prefs.js", block(M("TB", "PREFS"))}};
    c.gone = {p + "cookies.sqlite", ".cache/thunderbird/x7w2.default-release"};
    c.emptied = {".cache/thunderbird"};
    c.trace_markers = {M("TB", "COOKIE"), M("TB", "CACHE")};
    c.kept_markers = {M("TB", "INBOX"), M("TB", "IMAP"), M("TB", "ABOOK"), M("TB", "PREFS")};
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "evolution";
    c.areas = {"EVOLUTION_CACHE"};
    c.files = {{".cache/evolution/mail/1a2b3c/folders/INBOX/cur/12", block(M("EV", "CACHEDMAIL"))},
               {".cache/evolution/calendar/trash/ev.ics", block(M("EV", "CAL"))},
               {".local/share/evolution/mail/local/cur/1", block(M("EV", "LOCALMAIL"))},
               {".config/evolution/sources/1a2b3c.source", block(M("EV", "SOURCE"))}};
    c.gone = {".cache/evolution/mail", ".cache/evolution/calendar"};
    c.emptied = {".cache/evolution"};
    c.trace_markers = {M("EV", "CACHEDMAIL"), M("EV", "CAL")};
    c.kept_markers = {M("EV", "LOCALMAIL"), M("EV", "SOURCE")};
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "libreoffice";
    c.areas = {"LIBREOFFICE_BACKUP", "LIBREOFFICE_TEMP"};
    const std::string u = ".config/libreoffice/4/user/";
    c.files = {{u + "backup/salary_0.odt", block(M("LO", "BACKUP"))},
               {u + "temp/lu31415ab.tmp/lu1.tmp", block(M("LO", "TEMP"))},
               {u + "registrymodifications.xcu", block(M("LO", "SETTINGS"))},
               {"Documents/salary.odt", block(M("LO", "DOCUMENT"))}};
    c.gone = {u + "backup/salary_0.odt", u + "temp/lu31415ab.tmp"};
    c.emptied = {u + "backup", u + "temp"};
    c.trace_markers = {M("LO", "BACKUP"), M("LO", "TEMP")};
    c.kept_markers = {M("LO", "SETTINGS"), M("LO", "DOCUMENT")};
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "gimp";
    c.areas = {"GIMP_RECENT", "GIMP_CACHE"};
    c.files = {{".config/GIMP/2.10/documents", "(document \"file:///srv/" + M("GI", "RECENT") + ".xcf\")\n" + block(M("GI", "RECENT"))},
               {".cache/gimp/2.10/gimpswap.4242", block(M("GI", "SWAP"))},
               {".config/GIMP/2.10/tmp/gimp-temp-1.xcf", block(M("GI", "TMP"))},
               {".config/GIMP/2.10/gimprc", block(M("GI", "RC"))},
               {".config/GIMP/2.10/brushes/mine.gbr", block(M("GI", "BRUSH"))}};
    c.gone = {".config/GIMP/2.10/documents", ".cache/gimp/2.10", ".config/GIMP/2.10/tmp/gimp-temp-1.xcf"};
    c.emptied = {".cache/gimp", ".config/GIMP/2.10/tmp"};
    c.trace_markers = {M("GI", "RECENT"), M("GI", "SWAP"), M("GI", "TMP")};
    c.kept_markers = {M("GI", "RC"), M("GI", "BRUSH")};
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "vlc";
    c.areas = {"VLC_CACHE"};
    c.files = {{".cache/vlc/art/artistalbum/Someone/Album/art.jpg", block(M("VL", "ART"))},
               {".config/vlc/vlcrc", block(M("VL", "RC"))},
               {".config/vlc/vlc-qt-interface.conf", block(M("VL", "QT"))}};
    c.gone = {".cache/vlc/art"};
    c.emptied = {".cache/vlc"};
    c.trace_markers = {M("VL", "ART")};
    c.kept_markers = {M("VL", "RC"), M("VL", "QT")};
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "recent";
    c.areas = {"RECENT_GTK", "RECENT_KDE"};
    c.files = {{".local/share/recently-used.xbel",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n  <bookmark href=\"file:///srv/" +
                    M("RU", "GTK") + ".pdf\" added=\"2026-01-01T10:00:00Z\"/>\n</xbel>\n" + block(M("RU", "GTK"))},
               {".local/share/RecentDocuments/plan.pdf.desktop",
                "[Desktop Entry]\nType=Link\nURL[$e]=file:///srv/" + M("RU", "KDE") + ".pdf\n" + block(M("RU", "KDE"))},
               {".local/share/user-places.xbel", block(M("RU", "PLACES"))}};
    c.gone = {".local/share/recently-used.xbel", ".local/share/RecentDocuments/plan.pdf.desktop"};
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
    c.files = {{".zsh_history", ": 1765600000:0;echo " + M("SH", "ZSH") + "\n" + block(M("SH", "ZSH"))},
               {".python_history", "print('" + M("SH", "PY") + "')\n" + block(M("SH", "PY"))},
               {".lesshst", ".less-history-file:\n.search\n\"" + M("SH", "LESS") + "\n" + block(M("SH", "LESS"))},
               {".local/state/lesshst", ".less-history-file:\n.search\n\"" + M("SH", "LESS2") + "\n"},
               {".viminfo", "# This viminfo file was generated by Vim 9.0.\n# Command Line History (newest to oldest):\n:echo " +
                                M("SH", "VIM") + "\n" + block(M("SH", "VIM"))},
               {".sqlite_history", "select '" + M("SH", "SQLITE") + "';\n" + block(M("SH", "SQLITE"))},
               {".psql_history", "select '" + M("SH", "PSQL") + "';\n"},
               {".bashrc", block(M("SH", "BASHRC"))},
               {".zshrc", block(M("SH", "ZSHRC"))},
               {".vimrc", block(M("SH", "VIMRC"))}};
    c.gone = {".bash_history", ".zsh_history", ".python_history", ".lesshst", ".local/state/lesshst", ".viminfo",
              ".sqlite_history", ".psql_history"};
    c.trace_markers = {M("SH", "BASH"), M("SH", "ZSH"), M("SH", "PY"), M("SH", "LESS"), M("SH", "LESS2"),
                       M("SH", "VIM"), M("SH", "SQLITE"), M("SH", "PSQL")};
    c.kept_markers = {M("SH", "BASHRC"), M("SH", "ZSHRC"), M("SH", "VIMRC")};
    // bash itself writes its history when an interactive shell ends.
    c.real = [scratch](const std::string& home, std::string& note) {
      const sfs::path input = scratch / "bash-input";
      put(input, "echo " + marker("SH", "BASH") + "\nexit\n");
      const int rc = fstest::run_tool({"bash", "-c", "env -u HISTFILE bash --norc -i < \"$0\" >/dev/null 2>&1", input.string()});
      if (rc != 0 || !sfs::exists(home + "/.bash_history")) return note = "bash wrote no history", false;
      return true;
    };
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "caches";
    c.areas = {"APP_CACHES"};
    c.files = {{".cache/tracker3/files/meta.db", block(M("AC", "TRACKER"))},
               {".cache/evince/thumbs/1.png", block(M("AC", "EVINCE"))},
               {".cache/totem/recent.db", block(M("AC", "TOTEM"))},
               {".cache/fontconfig/x.cache-8", block(M("AC", "FONTS"))},
               {".cache/pip/http/1/2/abc", block(M("AC", "PIP"))}};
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
    c.files = {{".config/mozilla/firefox/Crash Reports/pending/1b2c.dmp", block(M("CD", "FFDUMP"))},
               {".config/mozilla/firefox/Crash Reports/pending/1b2c.extra", block(M("CD", "FFEXTRA"))},
               {".config/chromium/Crash Reports/completed/9f8e.dmp", block(M("CD", "CRDUMP"))},
               {".config/mozilla/firefox/Crash Reports/crashreporter.ini", block(M("CD", "INI"))},
               {".config/chromium/Crash Reports/settings.dat", block(M("CD", "SETTINGS"))}};
    c.gone = {".config/mozilla/firefox/Crash Reports/pending/1b2c.dmp",
              ".config/mozilla/firefox/Crash Reports/pending/1b2c.extra",
              ".config/chromium/Crash Reports/completed/9f8e.dmp"};
    c.emptied = {".config/mozilla/firefox/Crash Reports/pending", ".config/chromium/Crash Reports/completed"};
    c.trace_markers = {M("CD", "FFDUMP"), M("CD", "FFEXTRA"), M("CD", "CRDUMP")};
    c.kept_markers = {M("CD", "INI"), M("CD", "SETTINGS")};
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "trash";
    c.areas = {"TRASH"};
    c.files = {{".local/share/Trash/files/old letter.txt", block(M("TR", "FILE"))},
               {".local/share/Trash/files/folder/inner.txt", block(M("TR", "INNER"))},
               {".local/share/Trash/info/old letter.txt.trashinfo",
                "[Trash Info]\nPath=/srv/" + M("TR", "INFO") + "\nDeletionDate=2026-01-01T10:00:00\n"},
               {".local/share/Trash/info/folder.trashinfo", "[Trash Info]\nPath=/srv/folder\nDeletionDate=2026-01-01T10:00:00\n"},
               {"Documents/new letter.txt", block(M("TR", "KEEP"))}};
    c.gone = {".local/share/Trash/files", ".local/share/Trash/info"};
    c.trace_markers = {M("TR", "FILE"), M("TR", "INNER"), M("TR", "INFO")};
    c.kept_markers = {M("TR", "KEEP")};
    out.push_back(c);
  }
  return out;
}

TEST(GuardForensic, EveryShippedDefinitionErasesItsTracesAndKeepsTheRest) {
  fstest::LoopVolume vol(fstest::FsType::kExt4);
  if (std::string why = vol.create(320); !why.empty()) GTEST_SKIP() << "no loop-mounted ext4 volume: " << why;
  const std::string silent = std::string(VP_BINARY_DIR) + "/bin/silent";
  ASSERT_TRUE(sfs::exists(silent)) << silent;
  test_support::TempDir scratch("vp-guard-forensic");
  test_support::ScopedEnv env;
  test_support::enter_silent_sandbox(scratch.path / "sandbox", env);
  // No window anywhere: the job runs headless, as purgo /P runs it.
  env.set("DISPLAY", "");
  env.set("WAYLAND_DISPLAY", "");

  GuardFolders folders{(sfs::path(VP_SOURCE_DIR) / "data" / "deffiles").string(), (scratch.path / "data").string()};
  const SyncReport sync = synchronize_definition_files(folders.shipped_definitions, folders.working_definitions());
  ASSERT_EQ(sync.error, "");
  ASSERT_FALSE(sync.copied.empty());

  std::vector<GuardCase> all = cases(scratch.path);
  struct FreeCopies {
    std::set<uint64_t> offsets;  // every copy in the image before the job
    size_t count = 0;            // how many of them lay outside the live files
  };
  std::map<std::string, FreeCopies> free_copies;
  std::set<std::string> covered;
  for (size_t n = 0; n < all.size(); ++n) {
    GuardCase& c = all[n];
    SCOPED_TRACE(c.app);
    const std::string home = vol / ("home-" + c.app);
    sfs::create_directories(home);
    env.set("HOME", home);
    env.set("XDG_DATA_HOME", home + "/.local/share");
    env.set("XDG_CONFIG_HOME", home + "/.config");
    env.set("XDG_CACHE_HOME", home + "/.cache");
    for (const File& f : c.files) put(sfs::path(home) / f.rel, f.text);
    if (c.real) {
      std::string note;
      if (!c.real(home, note)) std::cout << c.app << ": real program not run here (" << note << "); documented files only\n";
    }
    const auto before = snapshot(home);
    if (c.real) {
      // A program deletes files of its own (journals, old copies) while it
      // runs; their blocks are free space before the job starts, out of
      // reach of any erase of files. Those copies are counted here, so that
      // what the job left can be told from what it never had.
      vol.unmount();
      const std::string raw = vol.raw();
      ASSERT_EQ(vol.mount(), "");
      for (const std::string& m : c.trace_markers) {
        size_t live = 0;
        for (const auto& [rel, text] : before)
          for (size_t at = text.find(m); at != std::string::npos; at = text.find(m, at + 1)) ++live;
        std::set<uint64_t> offsets;
        for (const ByteMatch& hit : find_all(raw, {m})) offsets.insert(hit.offset);
        if (offsets.size() > live) {
          free_copies[m] = {offsets, offsets.size() - live};
          std::cout << c.app << ": " << m << " already in free space " << offsets.size() - live
                    << " time(s) before the job (left by the program itself)\n";
        }
      }
    }
    auto erased = [&](const std::string& rel) {
      for (const std::string& g : c.gone)
        if (below(rel, g)) return true;
      return false;
    };
    // Every file the program wrote a trace marker into must be one the
    // definition erases: otherwise a trace would stay behind.
    for (const auto& [rel, text] : before)
      for (const std::string& m : c.trace_markers)
        if (text.find(m) != std::string::npos) {
          EXPECT_TRUE(erased(rel)) << rel << " holds " << m << " and is kept";
        }

    Package package;
    ASSERT_TRUE(package.load(folders.working_definitions(), nullptr, false).empty());
    int checked = 0;
    for (DefEntry& d : package.definitions())
      for (t_area& a : d.program->program().areas) {
        a.checked = std::find(c.areas.begin(), c.areas.end(), a.name) != c.areas.end();
        checked += a.checked;
        if (a.checked) covered.insert(a.name);
      }
    ASSERT_EQ(checked, static_cast<int>(c.areas.size()));
    ASSERT_TRUE(package.save_all().empty());

    GuardRunSettings s;
    s.folders = folders;
    s.silent = silent;
    s.stealth = true;
    s.synchronize = false;
    s.options.use_log = true;
    s.options.log_errors_only = false;
    s.options.log_file = (scratch.path / ("erase-" + c.app + ".log")).string();
    const GuardRun run = run_privacy_guard(s);
    const std::string log = fstest::read_file(s.options.log_file);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.areas, static_cast<int>(c.areas.size()));
    EXPECT_EQ(run.exit_code, 0) << log;
    EXPECT_FALSE(run.job_path.empty());
    EXPECT_FALSE(sfs::exists(run.job_path)) << "the job erases itself at its end";

    const auto after = snapshot(home);
    for (const auto& [rel, text] : before) {
      if (erased(rel)) {
        EXPECT_EQ(after.count(rel), 0u) << rel << " was not erased\n" << log;
      } else {
        auto it = after.find(rel);
        EXPECT_TRUE(it != after.end() && it->second == text) << rel << " changed or went\n" << log;
      }
    }
    for (const std::string& g : c.gone) {
      const bool was_folder = std::any_of(c.emptied.begin(), c.emptied.end(), [&](const std::string& e) { return e == g; });
      if (!was_folder) {
        EXPECT_FALSE(sfs::exists(sfs::path(home) / g) && !sfs::is_directory(sfs::path(home) / g)) << g;
      }
    }
    for (const std::string& e : c.emptied) {
      EXPECT_TRUE(sfs::is_directory(sfs::path(home) / e)) << e << " should stay";
      EXPECT_TRUE(sfs::is_empty(sfs::path(home) / e)) << e << " should be empty";
    }
  }

  // Every shipped area was run by some case.
  Package all_areas;
  all_areas.load(folders.working_definitions(), nullptr, false);
  for (const DefEntry& d : all_areas.definitions())
    for (const t_area& a : d.program->program().areas) EXPECT_TRUE(covered.count(a.name)) << a.name << " has no forensic case";

  vol.unmount();
  const std::string raw = vol.raw();
  for (const GuardCase& c : all) {
    for (const std::string& m : c.trace_markers) {
      const auto hits = find_all(raw, {m});
      const auto known = free_copies.find(m);
      if (known == free_copies.end()) {
        EXPECT_TRUE(hits.empty()) << c.app << ": " << m << " is still in the image at offset " << hits.front().offset;
        continue;
      }
      // Only copies the program had left in free space may remain, where
      // they were, and no more of them than lay outside its files.
      EXPECT_LE(hits.size(), known->second.count) << c.app << ": " << m;
      for (const ByteMatch& hit : hits)
        EXPECT_TRUE(known->second.offsets.count(hit.offset)) << c.app << ": " << m << " at " << hit.offset;
    }
    for (const std::string& m : c.kept_markers) EXPECT_NE(fstest::raw_find(raw, m), -1) << c.app << ": " << m << " is gone";
  }
}

}  // namespace
}  // namespace vp::guard
