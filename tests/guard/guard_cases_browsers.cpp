// SPDX-License-Identifier: GPL-3.0-or-later
// The browsers' and mail program's traces for the forensic test of the
// shipped definition files: Firefox and Chromium run for real where they are
// installed (a visit to a local server that sets a cookie), beside profiles
// laid out as their documentation describes them.
#include <chrono>
#include <thread>

#include "fs/fs_volume_fixture.h"
#include "guard_case.h"
#include "platform/process.h"

namespace vp::guard::test {

namespace sfs = std::filesystem;
using fstest::filled;

// Every marker has this shape: marker("FF", "COOKIE") gives "VPG-FF-COOKIE-7f3a". A marker with a
// suffix appended, such as that plus "-C", still contains the whole base marker.
std::string marker(const std::string& app, const std::string& what) { return "VPG-" + app + "-" + what + "-7f3a"; }
// Hands the marker, with a "|" separator, and 8192 to the fixture's filled. Both case files use
// the result as the content of planted trace and kept files.
std::string block(const std::string& m) { return filled(m + "|", 8192); }

// Builds one SQL script: the record's tables, one database row and one cache row, then
// `repositories` pasted after "INSERT INTO repository VALUES ", then `origin_rows` as whole
// statements just before COMMIT. So `repositories` must be a non-empty tuple list such as "(0,
// 'persistent')", and each statement in `origin_rows` must end with its own semicolon.
std::string firefox_storage_sqlite(const std::string& repositories, const std::string& origin_rows) {
  return "BEGIN;"
         "CREATE TABLE database (cache_version INTEGER NOT NULL DEFAULT 0);"
         "CREATE TABLE cache (valid INTEGER NOT NULL DEFAULT 0, build_id TEXT NOT NULL DEFAULT '');"
         "CREATE TABLE repository (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
         "CREATE TABLE origin (repository_id INTEGER NOT NULL, suffix TEXT, group_ TEXT NOT NULL, origin TEXT NOT NULL,"
         " client_usages TEXT NOT NULL, usage INTEGER NOT NULL, last_access_time INTEGER NOT NULL,"
         " last_maintenance_date INTEGER NOT NULL, accessed INTEGER NOT NULL, persisted INTEGER NOT NULL,"
         " PRIMARY KEY (repository_id, origin));"
         "INSERT INTO database VALUES (3); INSERT INTO cache VALUES (1, '20261202012535');"
         "INSERT INTO repository VALUES " +
         repositories + ";" + origin_rows + "COMMIT;";
}

// Creates the parent folders, then has Python's sqlite3 run the script on the file. The path and
// the SQL travel as argv[1] and argv[2] of the -c program, so the SQL needs no shell quoting. An
// error in the script raises an uncaught exception, which gives a nonzero exit and so false.
bool put_sqlite(const sfs::path& p, const std::string& sql) {
  sfs::create_directories(p.parent_path());
  return fstest::run_tool({"/usr/bin/python3", "-c",
                           "import sqlite3, sys\n"
                           "c = sqlite3.connect(sys.argv[1])\n"
                           "c.executescript(sys.argv[2])\n"
                           "c.commit()\n"
                           "c.close()\n",
                           p.string(), sql}) == 0;
}

namespace {

// A marker repeated to 2 KiB as an SQL string, so that a row fills a good
// part of a page.
std::string sql_text(const std::string& m) { return "'" + filled(m + "|", 2048) + "'"; }

// A small web server that sets a cookie (and, where asked, has the page put
// the value into the site's localStorage, with "-S" into its sessionStorage,
// with "-I" into an IndexedDB database and with "-C" into its Cache Storage,
// and register a service worker whose script holds it with "-W", holding
// the page's load back until those are written: a slow image, and one more
// once the worker is active and the cache written) and forbids caching, so
// that the browsers keep what a visit leaves in their profiles and nothing
// in their caches.
class CookieServer {
 public:
  // Writes server.py into `dir`, starts it, and waits for the port it reports. With an empty
  // `stored` the page has no script at all and only sets the cookie.
  bool start(const sfs::path& dir, const std::string& cookie, const std::string& stored = "") {
    // Both files live in `dir`: the server script, and the file through which the server reports
    // the port it was given.
    const sfs::path script = dir / "server.py", port = dir / "port";
    // A server started again in the same folder must not be taken at the
    // port its predecessor wrote.
    sfs::remove(port);
    // If m (argv[3]) is set, the page stores m in localStorage, m + "-S" in sessionStorage, m +
    // "-I" in IndexedDB under key "k", and m + "-C" in cache vpcache. It registers /sw.js, whose
    // body is a comment holding m + "-W", and adds a second /slow image once the worker is ready
    // and the cache written. Each /slow request sleeps 3 s and then answers 404. The port goes to
    // a .tmp file that is renamed into place, so no reader sees a half-written number.
    put(script,
        "import http.server, sys, time\n"
        "m = sys.argv[3]\n"
        "store = ('<script>localStorage.setItem(\"vpmark\", \"' + m + '\");'\n"
        "         'sessionStorage.setItem(\"vpmark\", \"' + m + '-S\");'\n"
        "         'var r = indexedDB.open(\"vpdb\", 1);'\n"
        "         'r.onupgradeneeded = function() { r.result.createObjectStore(\"s\"); };'\n"
        "         'r.onsuccess = function() { r.result.transaction(\"s\", \"readwrite\").objectStore(\"s\").put(\"' + m + '-I\", \"k\"); };'\n"
        "         'Promise.all([navigator.serviceWorker.register(\"/sw.js\").then(function() { return navigator.serviceWorker.ready; }),'\n"
        "         ' caches.open(\"vpcache\").then(function(c) { return c.put(\"/vpcached\", new Response(\"' + m + '-C\")); })])'\n"
        "         '.then(function() { var i = new Image(); i.src = \"/slow?sw\"; document.body.appendChild(i); });'\n"
        "         '</script><img src=\"/slow\">') if m else ''\n"
        "class H(http.server.BaseHTTPRequestHandler):\n"
        "    def do_GET(self):\n"
        "        if self.path == '/sw.js':\n"
        "            body = ('// ' + m + '-W\\nself.addEventListener(\"fetch\", function(e) {});\\n').encode()\n"
        "            self.send_response(200)\n"
        "            self.send_header('Content-Type', 'text/javascript')\n"
        "            self.send_header('Content-Length', str(len(body)))\n"
        "            self.end_headers()\n"
        "            self.wfile.write(body)\n"
        "            return\n"
        "        if self.path.startswith('/slow'):\n"
        "            time.sleep(3)\n"
        "            self.send_response(404)\n"
        "            self.send_header('Content-Length', '0')\n"
        "            self.end_headers()\n"
        "            return\n"
        "        body = ('<html><head><title>t</title></head><body>page' + store + '</body></html>').encode()\n"
        "        self.send_response(200)\n"
        "        self.send_header('Set-Cookie', 'vpmark=' + sys.argv[2] + '; Max-Age=86400; Path=/')\n"
        "        self.send_header('Cache-Control', 'no-store')\n"
        "        self.send_header('Content-Type', 'text/html')\n"
        "        self.send_header('Content-Length', str(len(body)))\n"
        "        self.end_headers()\n"
        "        self.wfile.write(body)\n"
        "    def log_message(self, *a): pass\n"
        "class S(http.server.HTTPServer):\n"
        "    def handle_error(self, request, address): pass  # a browser that gave up on a request\n"
        "s = S(('127.0.0.1', 0), H)\n"
        "open(sys.argv[1] + '.tmp', 'w').write(str(s.server_address[1]))\n"
        "import os; os.rename(sys.argv[1] + '.tmp', sys.argv[1])\n"
        "s.serve_forever()\n");
    // argv[0] is "python3" and the script path follows, so the port path, the cookie and the
    // stored value become sys.argv[1] to [3].
    if (!child_.start("/usr/bin/python3", {"python3", script.string(), port.string(), cookie, stored})) return false;
    // Polls up to 200 times at 50 ms, about 10 s, for the renamed port file to appear.
    for (int i = 0; i < 200 && !sfs::exists(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    port_ = fstest::read_file(port.string());
    // start succeeds only when a port was read. A server that never reported one is still stopped
    // by the destructor, since it was started.
    return !port_.empty();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + port_ + "/" + path; }
  // The server runs serve_forever and never ends by itself, so whenever it was started the
  // destructor kills it and waits for it, whether start returned true or false.
  ~CookieServer() {
    if (child_.started()) {
      child_.kill_now();
      child_.wait();
    }
  }

 private:
  // The server process; started() tells the destructor whether there is one to stop.
  ChildProcess child_;
  // The port as text, empty until start reads it from the port file.
  std::string port_;
};

}  // namespace

// Each case mixes files planted as a profile with, for the two browsers, a real visit to a
// CookieServer. The visit's markers must be in named profile files before the job and gone from
// the image after it.
std::vector<GuardCase> browser_cases(const sfs::path& scratch) {
  std::vector<GuardCase> out;
  auto M = marker;
  {
    GuardCase c;
    c.app = "firefox";
    c.areas = {"FIREFOX_CACHE", "FIREFOX_COOKIES", "FIREFOX_SESSION", "FIREFOX_FORMS", "FIREFOX_HISTORY"};
    // A profile of an older version (~/.mozilla/firefox), its stores made
    // with the tables the browser uses: history and bookmarks share
    // places.sqlite, so a visited page goes and a bookmarked one stays.
    const std::string p = ".mozilla/firefox/k2v9x1.default-release/";
    // Entries flagged true hold SQL that becomes a real SQLite store (see put_sqlite); the rest
    // are written as they stand. In places.sqlite, place 1 is bookmarked and place 2 only visited.
    // Cleaning must therefore drop the HISTORY title and keep the BOOKMARK one in the same table.
    c.files = {{p + "cookies.sqlite",
                "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT, name TEXT, value TEXT, host TEXT);"
                "INSERT INTO moz_cookies (name, value, host) VALUES ('sid', " + sql_text(M("FF", "COOKIE")) + ", '.shop.example');",
                true},
               {p + "formhistory.sqlite",
                "CREATE TABLE moz_formhistory (id INTEGER PRIMARY KEY, fieldname TEXT, value TEXT, timesUsed INTEGER);"
                "INSERT INTO moz_formhistory (fieldname, value, timesUsed) VALUES ('q', " + sql_text(M("FF", "FORM")) + ", 1);",
                true},
               {p + "places.sqlite",
                "BEGIN;"
                "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT, title TEXT);"
                "CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, place_id INTEGER, visit_date INTEGER);"
                "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, fk INTEGER, title TEXT);"
                "INSERT INTO moz_places VALUES (1, 'https://kept.example/', " + sql_text(M("FF", "BOOKMARK")) + ");"
                "INSERT INTO moz_places VALUES (2, 'https://visited.example/', " + sql_text(M("FF", "HISTORY")) + ");"
                "INSERT INTO moz_historyvisits VALUES (1, 1, 1765600000000000), (2, 2, 1765600000000000);"
                "INSERT INTO moz_bookmarks VALUES (1, 1, 'kept');"
                "COMMIT;",
                true},
               {p + "sessionstore.jsonlz4", block(M("FF", "SESSION"))},
               {p + "sessionstore-backups/recovery.jsonlz4", block(M("FF", "RECOVERY"))},
               {".cache/mozilla/firefox/k2v9x1.default-release/cache2/entries/0A1B", block(M("FF", "CACHE"))},
               // What sites stored: the localStorage of older versions, and
               // a site's folder (its localStorage and IndexedDB) beside an
               // add-on's, whose settings stay.
               {p + "webappsstore.sqlite",
                "CREATE TABLE webappsstore2 (originAttributes TEXT, originKey TEXT, scope TEXT, key TEXT, value TEXT);"
                "INSERT INTO webappsstore2 VALUES ('', 'elpmaxe.pohs.:https:443', '', 'cart', " + sql_text(M("FF", "WEBAPPS")) + ");",
                true},
               // Firefox's copy of the old localStorage store.
               {p + "storage/ls-archive.sqlite",
                "CREATE TABLE webappsstore2 (originAttributes TEXT, originKey TEXT, scope TEXT, key TEXT, value TEXT);"
                "INSERT INTO webappsstore2 VALUES ('', 'elpmaxe.pohs.:https:443', '', 'cart', " + sql_text(M("FF", "LSARCHIVE")) + ");",
                true},
               // Persistent storage a site was granted and the temporary
               // repository of older versions, beside the browser's own.
               {p + "storage/permanent/https+++shop.example/idb/1451318868ntouromtalbeolti.sqlite", block(M("FF", "PERSISTED"))},
               {p + "storage/temporary/http+++old.example/cache/morgue/1/a", block(M("FF", "TEMPORARY"))},
               {p + "storage/permanent/chrome/idb/2918063365piupsah.sqlite", block(M("FF", "CHROMEIDB"))},
               {p + "storage/permanent/indexeddb+++fx-devtools/idb/478967115deegvatroootlss--cans.sqlite", block(M("FF", "DEVTOOLS"))},
               {p + "storage/default/https+++shop.example/ls/data.sqlite", block(M("FF", "LOCALSTORAGE"))},
               {p + "storage/default/https+++shop.example/ls/usage", "\x01"},
               {p + "storage/default/https+++shop.example/idb/3870112724rsegmnoittet-es.sqlite", block(M("FF", "IDB"))},
               {p + "storage/default/https+++shop.example/.metadata-v2", "meta"},
               {p + "storage/default/moz-extension+++6c1d0f2e-5b7a-4e2a-9d3c-0a1b2c3d4e5f/idb/3647222921wleabcEoxlt-eengsairo.sqlite",
                block(M("FF", "ADDON"))},
               // Firefox's record of the sites that stored data.
               {p + "storage.sqlite",
                firefox_storage_sqlite("(0, 'persistent'), (1, 'temporary'), (2, 'default'), (3, 'private')",
                                       "INSERT INTO origin VALUES (2, '', 'shop.example', 'https://shop.example', " +
                                           sql_text(M("FF", "ORIGINROW")) + ", 10, 1797223113508457, 20801, 1, 0);"
                                           "INSERT INTO origin VALUES (2, '', '', "
                                           "'moz-extension://6c1d0f2e-5b7a-4e2a-9d3c-0a1b2c3d4e5f', " +
                                           sql_text(M("FF", "ADDONROW")) + ", 10, 1797223113508457, 20801, 1, 0);"),
                true},
               {p + "serviceworker.txt", "https://" + M("FF", "SERVICEWORKER") + ".example/\n" + block(M("FF", "SERVICEWORKER"))},
               // Firefox as a Flatpak: the same profiles below ~/.var/app.
               {".var/app/org.mozilla.firefox/.mozilla/firefox/f1a2.default-release/sessionstore.jsonlz4",
                block(M("FF", "FLATPAKSESSION"))},
               {".var/app/org.mozilla.firefox/.mozilla/firefox/f1a2.default-release/storage/default/https+++shop.example/ls/data.sqlite",
                block(M("FF", "FLATPAKLS"))},
               {".var/app/org.mozilla.firefox/.mozilla/firefox/f1a2.default-release/logins.json", block(M("FF", "FLATPAKLOGINS"))},
               {".var/app/org.mozilla.firefox/cache/mozilla/firefox/f1a2.default-release/cache2/entries/0A1B",
                block(M("FF", "FLATPAKCACHE"))},
               {p + "bounce-tracking-protection.sqlite", block(M("FF", "BOUNCE"))},
               {p + "prefs.js", block(M("FF", "PREFS"))},
               {p + "logins.json", block(M("FF", "LOGINS"))},
               {".mozilla/firefox/profiles.ini", "[Profile0]\nPath=k2v9x1.default-release\n"}};
    // "*" stands for one name and covers the profiles the real browser makes under ~/.mozilla or
    // ~/.config/mozilla. A site's whole folder under storage/default goes, and storage/default is
    // matched only through http*. The moz-extension folder and the chrome and devtools databases
    // under storage/permanent stay.
    c.gone = {p + "sessionstore.jsonlz4", p + "sessionstore-backups/recovery.jsonlz4", ".cache/mozilla/firefox",
              p + "webappsstore.sqlite", p + "storage/default/https+++shop.example", p + "storage/ls-archive.sqlite",
              p + "serviceworker.txt", ".mozilla/firefox/*/serviceworker.txt", ".config/mozilla/firefox/*/serviceworker.txt",
              ".mozilla/firefox/*/bounce-tracking-protection.sqlite*", ".config/mozilla/firefox/*/bounce-tracking-protection.sqlite*",
              ".var/app/org.mozilla.firefox/.mozilla/firefox/f1a2.default-release/sessionstore.jsonlz4",
              ".var/app/org.mozilla.firefox/.mozilla/firefox/f1a2.default-release/storage/default/https+++shop.example",
              ".var/app/org.mozilla.firefox/cache/mozilla/firefox",
              p + "storage/permanent/https+++shop.example", p + "storage/temporary/http+++old.example",
              ".mozilla/firefox/*/storage/ls-archive.sqlite*", ".config/mozilla/firefox/*/storage/ls-archive.sqlite*",
              ".mozilla/firefox/*/storage/default/http*", ".config/mozilla/firefox/*/storage/default/http*",
              // current versions still make the old localStorage store
              ".mozilla/firefox/*/webappsstore.sqlite*", ".config/mozilla/firefox/*/webappsstore.sqlite*",
              // the profiles the real browser made (beside an older profile
              // it uses ~/.mozilla, else ~/.config/mozilla)
              ".mozilla/firefox/*/sessionstore.jsonlz4", ".mozilla/firefox/*/sessionstore-backups",
              ".config/mozilla/firefox/*/sessionstore.jsonlz4", ".config/mozilla/firefox/*/sessionstore-backups"};
    // These stores stay where they are and are cleaned inside; their content afterwards is not
    // compared, only the markers are. In storage.sqlite the shop.example origin row must lose
    // ORIGINROW, while the add-on's row keeps ADDONROW.
    c.cleaned = {".mozilla/firefox/*/storage.sqlite", ".config/mozilla/firefox/*/storage.sqlite",
                 ".mozilla/firefox/*/cookies.sqlite", ".mozilla/firefox/*/formhistory.sqlite",
                 ".mozilla/firefox/*/places.sqlite", ".config/mozilla/firefox/*/cookies.sqlite",
                 ".config/mozilla/firefox/*/formhistory.sqlite", ".config/mozilla/firefox/*/places.sqlite"};
    // The cache roots and the session backups folder must still exist after their content goes.
    c.emptied = {".cache/mozilla/firefox", p + "sessionstore-backups", ".var/app/org.mozilla.firefox/cache/mozilla/firefox"};
    // The session, localStorage and cache markers of the profile under .var/app are traces, while
    // its logins marker is kept.
    c.trace_markers = {M("FF", "COOKIE"), M("FF", "FORM"), M("FF", "HISTORY"), M("FF", "SESSION"), M("FF", "RECOVERY"),
                       M("FF", "CACHE"), M("FF", "WEBAPPS"), M("FF", "LOCALSTORAGE"), M("FF", "IDB"),
                       M("FF", "ORIGINROW"), M("FF", "LSARCHIVE"), M("FF", "PERSISTED"), M("FF", "TEMPORARY"),
                       M("FF", "SERVICEWORKER"), M("FF", "FLATPAKSESSION"), M("FF", "FLATPAKLS"), M("FF", "FLATPAKCACHE"),
                       M("FF", "BOUNCE")};
    // Passwords, preferences, add-on data and the browser's internal databases must survive, both
    // as files and as origin rows.
    c.kept_markers = {M("FF", "BOOKMARK"), M("FF", "PREFS"),      M("FF", "LOGINS"),   M("FF", "ADDON"),
                      M("FF", "ADDONROW"), M("FF", "CHROMEIDB"), M("FF", "DEVTOOLS"), M("FF", "FLATPAKLOGINS")};
    // The real browser makes a profile of its own beside the older one (in
    // ~/.mozilla, which is there) and stores the cookie and the visited
    // address of a visit.
    c.real_trace({"firefox"}, ".mozilla/firefox/*/places.sqlite", M("FF", "VISIT"));
    // The cookie's value is the REALCOOKIE marker, sent in the server's Set-Cookie header.
    c.real_trace({"firefox"}, ".mozilla/firefox/*/cookies.sqlite", M("FF", "REALCOOKIE"));
    // The page's localStorage value is the REALLS marker itself. Here "*" covers both the profile
    // name and the site's folder name.
    c.real_trace({"firefox"}, ".mozilla/firefox/*/storage/default/*/ls/data.sqlite", M("FF", "REALLS"));
    // What the page put into Cache Storage; its service worker's script,
    // where the browser kept it before it ended, must go as well.
    c.real_trace({"firefox"}, ".mozilla/firefox/*/storage/default/*/cache", M("FF", "REALLS") + "-C");
    // The worker's script becomes only a trace marker, with no file to check beforehand. The
    // sessionStorage and IndexedDB values, REALLS + "-S" and + "-I", are not listed, but each
    // begins with the REALLS marker, so any copy left is caught as that trace.
    c.trace_markers.push_back(M("FF", "REALLS") + "-W");
    // `home` is not used here; unlike the other browser's run, this command names no profile
    // folder.
    c.real = [scratch](const std::string& home, std::string& note) {
      // The comma expression stores the note and then returns false, so a missing browser yields
      // false together with its reason.
      if (!fstest::have_tool("firefox")) return note = "firefox not installed", false;
      CookieServer server;
      // The cookie carries REALCOOKIE, and every stored value derives from REALLS, giving the
      // strings the trace entries above look for.
      if (!server.start(scratch / "ff-server", marker("FF", "REALCOOKIE"), marker("FF", "REALLS")))
        return note = "no web server", false;
      // timeout ends the browser after 180 s. The screenshot file goes to scratch, outside the
      // home. The URL's path is the VISIT marker, so the address stored for the visit holds it.
      const int rc = fstest::run_tool({"timeout", "180", "firefox", "--headless", "--screenshot",
                                       (scratch / "ff.png").string(), server.url(marker("FF", "VISIT"))});
      (void)home;
      // Any nonzero exit, including 124 when timeout stopped the browser, becomes a note with that
      // code.
      return rc == 0 ? true : (note = "firefox ended with " + std::to_string(rc), false);
    };
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "chromium";
    c.areas = {"CHROMIUM_CACHE", "CHROMIUM_HISTORY", "CHROMIUM_COOKIES", "CHROMIUM_FORMS", "CHROMIUM_SESSION"};
    // A second profile with the stores' tables as the browser makes them.
    const std::string p = ".config/chromium/Profile 1/";
    // Default/Bookmarks stays. The SQL stores of Profile 1 are made with the browser's own
    // columns, so cleaning meets real tables; every other entry is a marker block at a path the
    // browser uses. In Preferences, the site_engagement entry holds ENGAGED2 and must go, while
    // the camera exception for CHOSEN2 stays.
    c.files = {{".config/chromium/Default/Bookmarks", block(M("CR", "BOOKMARKS"))},
               {p + "History",
                "BEGIN;"
                "CREATE TABLE urls (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, visit_count INTEGER);"
                "CREATE TABLE visits (id INTEGER PRIMARY KEY, url INTEGER NOT NULL, visit_time INTEGER NOT NULL);"
                "INSERT INTO urls VALUES (1, 'https://visited.example/', " + sql_text(M("CR", "HISTORY2")) + ", 1);"
                "INSERT INTO visits VALUES (1, 1, 13350000000000000);"
                "COMMIT;",
                true},
               {p + "Network/Cookies",
                "BEGIN;"
                "CREATE TABLE cookies (creation_utc INTEGER, host_key TEXT, name TEXT, value TEXT, encrypted_value BLOB);"
                "INSERT INTO cookies VALUES (0, '.shop.example', 'sid', " + sql_text(M("CR", "COOKIES2")) + ", x'');"
                "COMMIT;",
                true},
               {p + "Web Data",
                "BEGIN;"
                "CREATE TABLE autofill (name VARCHAR, value VARCHAR, value_lower VARCHAR, date_created INTEGER);"
                "INSERT INTO autofill VALUES ('q', " + sql_text(M("CR", "FORM2")) + ", '', 0);"
                "COMMIT;",
                true},
               {p + "Visited Links", block(M("CR", "VISITED2"))},
               {p + "Network Action Predictor", block(M("CR", "PREDICTOR2"))},
               {p + "DIPS", block(M("CR", "DIPS2"))},
               {p + "Current Session", block(M("CR", "SESSION2"))},
               // Newer versions keep their sessions in a folder of their own.
               {p + "Sessions_Encrypted/Tabs_13441701903877023", block(M("CR", "ENCSESSION2"))},
               // Preferences as the browser writes it: a record of a site
               // visited goes, a setting chosen for a site and the rest stay.
               {p + "Preferences",
                "{\"browser\":{\"kept\":\"" + M("CR", "PREFS2") + "\"},\"profile\":{\"content_settings\":{\"exceptions\":{"
                "\"site_engagement\":{\"https://" + M("CR", "ENGAGED2") + ".example:443,*\":{\"setting\":{\"rawScore\":3.0}}},"
                "\"media_stream_camera\":{\"https://" + M("CR", "CHOSEN2") + ".example:443,*\":{\"setting\":1}}}}}}"},
               {p + "Local Storage/leveldb/000003.log", block(M("CR", "LS2"))},
               {p + "Session Storage/000003.log", block(M("CR", "SS2"))},
               {p + "IndexedDB/https_shop.example_0.indexeddb.leveldb/000003.log", block(M("CR", "IDB2"))},
               {p + "IndexedDB/chrome-extension_kbfnbcaeplbcioakkpcpgfkobkghlhen_0.indexeddb.leveldb/000003.log",
                block(M("CR", "EXTENSIONIDB2"))},
               {".cache/chromium/Profile 1/Cache/Cache_Data/f_000001", block(M("CR", "CACHE2"))},
               // The sites' service workers with their Cache Storage, their
               // file systems, the quota manager's record and storage
               // buckets, and the hosts the network service remembers.
               {p + "Service Worker/Database/000003.log", block(M("CR", "SWDB2"))},
               {p + "Service Worker/ScriptCache/2cc80dabc69f58b6_0", block(M("CR", "SWSCRIPT2"))},
               {p + "Service Worker/CacheStorage/6d4c1f0b/0a1b2c3d-4e5f/f5a1e2d3c4b5a697_0", block(M("CR", "CACHESTORAGE2"))},
               {p + "File System/000/t/00/00000000", block(M("CR", "FILESYSTEM2"))},
               {p + "WebStorage/QuotaManager", block(M("CR", "QUOTA2"))},
               {p + "WebStorage/1/CacheStorage/index.txt", block(M("CR", "BUCKET2"))},
               {p + "Site Characteristics Database/000003.log", block(M("CR", "SITECHAR2"))},
               {p + "Shared Dictionary/db", block(M("CR", "DICTIONARY2"))},
               {p + "BudgetDatabase/000003.log", block(M("CR", "BUDGET2"))},
               {p + "PersistentOriginTrials/000003.log", block(M("CR", "TRIALS2"))},
               {p + "blob_storage/4c2d/0", block(M("CR", "BLOB2"))},
               {p + "Trust Tokens", block(M("CR", "TRUSTTOKENS2"))},
               {p + "SCT Auditing Pending Reports", block(M("CR", "SCT2"))},
               {p + "heavy_ad_intervention_opt_out.db", block(M("CR", "HEAVYAD2"))},
               {p + "GPUCache/data_1", block(M("CR", "GPUCACHE2"))},
               {p + "DawnWebGPUCache/data_1", block(M("CR", "DAWN2"))},
               {p + "Network/Network Persistent State", block(M("CR", "NETSTATE2"))},
               {p + "Network/TransportSecurity", block(M("CR", "HSTS2"))},
               {p + "Network/Reporting and NEL", block(M("CR", "NEL2"))},
               // Older versions keep the network service's files in the
               // profile itself.
               {p + "TransportSecurity", block(M("CR", "HSTSOLD2"))},
               // The same browser family in other folders: Brave, Vivaldi,
               // Edge, Chrome and Chromium as a Flatpak, each with the same
               // files.
               {".config/BraveSoftware/Brave-Browser/Default/Current Session", block(M("CR", "BRAVESESSION"))},
               {".config/BraveSoftware/Brave-Browser/Default/Local Storage/leveldb/000003.log", block(M("CR", "BRAVELS"))},
               {".config/BraveSoftware/Brave-Browser/Default/Bookmarks", block(M("CR", "BRAVEBOOKMARKS"))},
               {".cache/BraveSoftware/Brave-Browser/Default/Cache/Cache_Data/f_000001", block(M("CR", "BRAVECACHE"))},
               {".config/vivaldi/Default/Visited Links", block(M("CR", "VIVALDIVISITED"))},
               {".config/vivaldi/Default/Service Worker/Database/000003.log", block(M("CR", "VIVALDISW"))},
               {".config/microsoft-edge/Default/Sessions/Session_13350000000000000", block(M("CR", "EDGESESSION"))},
               {".config/microsoft-edge/Default/Network/TransportSecurity", block(M("CR", "EDGEHSTS"))},
               {".config/google-chrome/Default/Session Storage/000003.log", block(M("CR", "CHROMESS"))},
               {".cache/google-chrome/Default/Cache/Cache_Data/f_000001", block(M("CR", "CHROMECACHE"))},
               {".var/app/org.chromium.Chromium/config/chromium/Default/Last Tabs", block(M("CR", "FLATPAKTABS"))},
               {".var/app/org.chromium.Chromium/config/chromium/Default/IndexedDB/https_shop.example_0.indexeddb.leveldb/000003.log",
                block(M("CR", "FLATPAKIDB"))},
               {".var/app/org.chromium.Chromium/config/chromium/Default/Bookmarks", block(M("CR", "FLATPAKBOOKMARKS"))},
               {".var/app/org.chromium.Chromium/cache/chromium/Default/Cache/Cache_Data/f_000001", block(M("CR", "FLATPAKCACHE"))}};
    // Patterns with "*" match Default as well as Profile 1. IndexedDB/http* takes the site
    // databases and leaves the chrome-extension one, whose marker is kept. The -journal and -wal
    // names stand beside their stores so that such files go whenever present.
    c.gone = {".config/chromium/*/Current Session", ".config/chromium/*/Sessions", ".config/chromium/*/Sessions_Encrypted",
              ".cache/chromium",
              ".config/chromium/*/History-journal", ".config/chromium/*/Top Sites", ".config/chromium/*/Top Sites-journal",
              ".config/chromium/*/Visited Links", ".config/chromium/*/Shortcuts", ".config/chromium/*/Shortcuts-journal",
              ".config/chromium/*/Network Action Predictor", ".config/chromium/*/Network Action Predictor-journal",
              ".config/chromium/*/DIPS", ".config/chromium/*/DIPS-journal", ".config/chromium/*/DIPS-wal",
              ".config/chromium/segmentation_platform/ukm_db", ".config/chromium/*/Local Storage",
              ".config/chromium/*/Session Storage", ".config/chromium/*/IndexedDB/http*",
              ".config/chromium/*/Service Worker", ".config/chromium/*/File System", ".config/chromium/*/WebStorage",
              ".config/chromium/*/Site Characteristics Database", ".config/chromium/*/Network/Network Persistent State",
              ".config/chromium/*/Network/TransportSecurity", ".config/chromium/*/Network/Reporting and NEL",
              ".config/chromium/*/Network/Reporting and NEL-journal", ".config/chromium/*/TransportSecurity",
              ".config/chromium/*/Network Persistent State", ".config/chromium/*/Reporting and NEL",
              ".config/chromium/*/Reporting and NEL-journal", ".config/chromium/*/Shared Dictionary",
              ".config/chromium/*/BudgetDatabase", ".config/chromium/*/PersistentOriginTrials",
              ".config/chromium/*/blob_storage", ".config/chromium/*/Trust Tokens",
              ".config/chromium/*/Trust Tokens-journal", ".config/chromium/*/SCT Auditing Pending Reports",
              ".config/chromium/*/heavy_ad_intervention_opt_out.db*", ".config/chromium/*/GPUCache",
              ".config/chromium/*/DawnGraphiteCache", ".config/chromium/*/DawnWebGPUCache",
              ".config/BraveSoftware/Brave-Browser/Default/Current Session",
              ".config/BraveSoftware/Brave-Browser/Default/Local Storage", ".cache/BraveSoftware/Brave-Browser",
              ".config/vivaldi/Default/Visited Links", ".config/vivaldi/Default/Service Worker",
              ".config/microsoft-edge/Default/Sessions", ".config/microsoft-edge/Default/Network/TransportSecurity",
              ".config/google-chrome/Default/Session Storage", ".cache/google-chrome",
              ".var/app/org.chromium.Chromium/config/chromium/Default/Last Tabs",
              ".var/app/org.chromium.Chromium/config/chromium/Default/IndexedDB/https_shop.example_0.indexeddb.leveldb",
              ".var/app/org.chromium.Chromium/cache/chromium"};
    // History, both Cookies locations and Web Data stay, cleaned in place. Default/Preferences is
    // the real browser's file, whose content is not known beforehand, while Profile 1's
    // Preferences is in `edited` with a known result.
    c.cleaned = {".config/chromium/*/History", ".config/chromium/*/Cookies", ".config/chromium/*/Network/Cookies",
                 ".config/chromium/*/Web Data", ".config/chromium/Default/Preferences"};
    // The expected Preferences keeps its exact layout: site_engagement reduced to an empty object,
    // with the camera exception for CHOSEN2 and browser.kept unchanged, and no spaces added.
    c.edited = {{p + "Preferences", "{\"browser\":{\"kept\":\"" + M("CR", "PREFS2") +
                                        "\"},\"profile\":{\"content_settings\":{\"exceptions\":{\"site_engagement\":{},"
                                        "\"media_stream_camera\":{\"https://" + M("CR", "CHOSEN2") +
                                        ".example:443,*\":{\"setting\":1}}}}}}"}};
    // The cache roots of each install, and the one Sessions folder, must still exist, emptied.
    c.emptied = {".cache/chromium", ".cache/BraveSoftware/Brave-Browser", ".cache/google-chrome",
                 ".var/app/org.chromium.Chromium/cache/chromium", ".config/microsoft-edge/Default/Sessions"};
    // Every trace block planted above is listed, including the markers for the profile's smaller
    // stores, from PREDICTOR2 to DAWN2.
    c.trace_markers = {M("CR", "HISTORY2"), M("CR", "COOKIES2"), M("CR", "FORM2"), M("CR", "VISITED2"),
                       M("CR", "SESSION2"), M("CR", "CACHE2"), M("CR", "ENGAGED2"), M("CR", "LS2"),
                       M("CR", "SS2"), M("CR", "IDB2"), M("CR", "ENCSESSION2"), M("CR", "SWDB2"),
                       M("CR", "SWSCRIPT2"), M("CR", "CACHESTORAGE2"), M("CR", "FILESYSTEM2"), M("CR", "QUOTA2"),
                       M("CR", "BUCKET2"), M("CR", "SITECHAR2"), M("CR", "NETSTATE2"), M("CR", "HSTS2"),
                       M("CR", "NEL2"), M("CR", "HSTSOLD2"), M("CR", "BRAVESESSION"), M("CR", "BRAVELS"),
                       M("CR", "BRAVECACHE"), M("CR", "VIVALDIVISITED"), M("CR", "VIVALDISW"), M("CR", "EDGESESSION"),
                       M("CR", "EDGEHSTS"), M("CR", "CHROMESS"), M("CR", "CHROMECACHE"), M("CR", "FLATPAKTABS"),
                       M("CR", "FLATPAKIDB"), M("CR", "FLATPAKCACHE"), M("CR", "PREDICTOR2"), M("CR", "DIPS2"),
                       M("CR", "DICTIONARY2"), M("CR", "BUDGET2"), M("CR", "TRIALS2"), M("CR", "BLOB2"),
                       M("CR", "TRUSTTOKENS2"), M("CR", "SCT2"), M("CR", "HEAVYAD2"), M("CR", "GPUCACHE2"),
                       M("CR", "DAWN2")};
    // Bookmarks in three installs, PREFS2 and CHOSEN2 inside the edited Preferences, and the
    // extension's database must all survive.
    c.kept_markers = {M("CR", "BOOKMARKS"), M("CR", "PREFS2"), M("CR", "CHOSEN2"), M("CR", "EXTENSIONIDB2"),
                      M("CR", "BRAVEBOOKMARKS"), M("CR", "FLATPAKBOOKMARKS")};
    // The run below sets --user-data-dir to home/.config/chromium, the folder these entries look
    // in. The VISIT marker is the path of the visited address.
    c.real_trace({"chromium"}, ".config/chromium/Default/History", M("CR", "VISIT"));
    // What the visited page stored, each where the browser keeps it. Its
    // sessionStorage reaches Session Storage only now and then in a short
    // headless visit; where it does, the localStorage marker it begins with
    // makes it a trace that must go too.
    c.real_trace({"chromium"}, ".config/chromium/Default/Local Storage", M("CR", "REALSTORED"));
    // The IndexedDB value is REALSTORED + "-I", kept in a site database folder below IndexedDB.
    c.real_trace({"chromium"}, ".config/chromium/Default/IndexedDB", M("CR", "REALSTORED") + "-I");
    // What the page put into Cache Storage, and the service worker's script:
    // the browser keeps that in Service Worker/ScriptCache once the worker
    // is installed, which a short headless visit does not always wait for
    // (it is in the HTTP cache then); wherever it lies, it must go.
    c.real_trace({"chromium"}, ".config/chromium/Default/Service Worker", M("CR", "REALSTORED") + "-C");
    // As with the other browser, the worker's script marker is a trace with no file to check
    // beforehand.
    c.trace_markers.push_back(M("CR", "REALSTORED") + "-W");
    // The cookie value given to the server is plain text, not a marker.
    c.real = [scratch](const std::string& home, std::string& note) {
      if (!fstest::have_tool("chromium")) return note = "chromium not installed", false;
      CookieServer server;
      if (!server.start(scratch / "cr-server", "chromium-cookie", marker("CR", "REALSTORED")))
        return note = "no web server", false;
      // As root the browser runs only without its sandbox. Its cookies are
      // stored encrypted, so the visit's address is the marker.
      const int rc = fstest::run_tool({"timeout", "180", "chromium", "--headless", "--no-sandbox", "--disable-gpu",
                                       "--user-data-dir=" + home + "/.config/chromium", "--dump-dom",
                                       server.url(marker("CR", "VISIT"))});
      // Any nonzero exit, 124 when timeout stopped the browser after 180 s, becomes the note.
      return rc == 0 ? true : (note = "chromium ended with " + std::to_string(rc), false);
    };
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "thunderbird";
    c.areas = {"THUNDERBIRD_CACHE", "THUNDERBIRD_COOKIES"};
    const std::string p = ".thunderbird/x7w2.default-release/";
    // Only cookies.sqlite is a real store. The local mail folder, the IMAP copy, the address book
    // and the preferences are blocks that must stay.
    c.files = {{p + "cookies.sqlite",
                "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, name TEXT, value TEXT, host TEXT);"
                "INSERT INTO moz_cookies (name, value, host) VALUES ('sid', " + sql_text(M("TB", "COOKIE")) + ", '.news.example');",
                true},
               {".cache/thunderbird/x7w2.default-release/cache2/entries/77AA", block(M("TB", "CACHE"))},
               {p + "Mail/Local Folders/Inbox", block(M("TB", "INBOX"))},
               {p + "ImapMail/imap.example.org/INBOX", block(M("TB", "IMAP"))},
               {p + "abook.sqlite", block(M("TB", "ABOOK"))},
               {p + "prefs.js", block(M("TB", "PREFS"))}};
    // The cache's profile folder goes, while .cache/thunderbird itself stays, emptied.
    c.gone = {".cache/thunderbird/x7w2.default-release"};
    // The cookie store is cleaned in place, so COOKIE must vanish from the image while the file
    // remains.
    c.cleaned = {p + "cookies.sqlite"};
    c.emptied = {".cache/thunderbird"};
    c.trace_markers = {M("TB", "COOKIE"), M("TB", "CACHE")};
    c.kept_markers = {M("TB", "INBOX"), M("TB", "IMAP"), M("TB", "ABOOK"), M("TB", "PREFS")};
    out.push_back(c);
  }
  return out;
}

}  // namespace vp::guard::test
