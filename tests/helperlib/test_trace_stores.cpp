// SPDX-License-Identifier: GPL-3.0-or-later
// Browser SQLite stores made by hand in the layouts Firefox and Chromium
// use: cookies deleted with the protected list applied, the old store left
// under the backup name for the wipe engine, and every refusal leaving the
// store byte-identical.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "helperlib/purgodll_handle.h"
#include "job/purgo_msg.h"
#include "helperlib/traces/browser_stores.h"
#include "platform/foreign_files.h"
#include "platform/sys_calls.h"
#include "support/temp_dir.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;
using testing::PurgoDll;
using namespace std::string_literals;

std::string call(const std::string& name, const std::vector<std::string>& params) {
  return PurgoDll::get().call(name, params);
}
std::string get(const sfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void run_sql(const sfs::path& db, const std::string& sql, const char* journal = "DELETE") {
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(h, ("PRAGMA journal_mode=" + std::string(journal)).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(h);
}

std::vector<std::string> rows(const sfs::path& db, const std::string& q) {
  std::vector<std::string> out;
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(h, q.c_str(), -1, &st, nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  sqlite3_close(h);
  return out;
}

// Firefox's moz_cookies (the columns that matter here) in WAL mode, as
// Firefox keeps it; the values carry markers a forensic search looks for.
void firefox_profile(const sfs::path& p) {
  sfs::create_directories(p);
  run_sql(p / "cookies.sqlite",
          "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT NOT NULL DEFAULT '', name TEXT,"
          " value TEXT, host TEXT, path TEXT);"
          "INSERT INTO moz_cookies (name, value, host, path) VALUES"
          " ('sid', 'MARKER-SID-1111', '.example.com', '/'),"
          " ('pref', 'MARKER-KEEP-2222', 'keep.org', '/'),"
          " ('track', 'MARKER-TRACK-3333', 'ads.tracker.net', '/'),"
          " ('other', 'MARKER-OTHER-4444', 'keep.org', '/');",
          "WAL");
}

void chromium_profile(const sfs::path& data) {
  sfs::create_directories(data / "Default/Network");
  run_sql(data / "Default/Network/Cookies",
          "CREATE TABLE cookies (creation_utc INTEGER, host_key TEXT, name TEXT, value TEXT, encrypted_value BLOB,"
          " path TEXT);"
          "INSERT INTO cookies VALUES (1, '.example.com', 'sid', 'MARKER-SID-1111', x'', '/'),"
          " (2, 'keep.org', 'pref', 'MARKER-KEEP-2222', x'', '/'),"
          " (3, 'ads.tracker.net', 'track', 'MARKER-TRACK-3333', x'', '/');");
}

const std::string kList = "keep.org\x01pref\xFF\0www.example.com\xFF\0"s;

TEST(TraceStores, FirefoxCookiesDeletedOnACopy) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-trace-ffstore");
  const sfs::path prof = tmp.path / "abc.default-esr";
  firefox_profile(prof);
  const std::string before = get(prof / "cookies.sqlite");
  EXPECT_EQ(call("FIREFOX_COOKIES_SHOW_NET", {prof.string(), kList}),
            "+.example.com\x01sid\xFF-ads.tracker.net\x01track\xFF+keep.org\x01pref\xFF-keep.org\x01other\xFF"
            "\0www.example.com\xFF\0"s);
  const std::string backup = call("FIREFOX_COOKIES_DELETE", {prof.string(), kList});
  ASSERT_EQ(backup.substr(0, prof.string().size() + 16), prof.string() + "/cookies.sqlite.") << backup;
  EXPECT_EQ(get(backup), before) << "the old store lies under the backup name for the wipe engine";
  for (const auto& e : sfs::directory_iterator(prof)) {
    const std::string n = e.path().filename().string();
    EXPECT_TRUE(n == "cookies.sqlite" || e.path() == backup) << n;
  }
  EXPECT_EQ(rows(prof / "cookies.sqlite", "SELECT name FROM moz_cookies ORDER BY name"),
            (std::vector<std::string>{"pref", "sid"}));
  // No copy of a deleted value in the new store, its journal mode kept, no
  // working file or journal beside it.
  const std::string after = get(prof / "cookies.sqlite");
  EXPECT_EQ(after.find("MARKER-TRACK"), std::string::npos);
  EXPECT_EQ(after.find("MARKER-OTHER"), std::string::npos);
  EXPECT_NE(after.find("MARKER-KEEP"), std::string::npos);
  EXPECT_EQ(after[18], 2) << "still a WAL store";
}

// storage.sqlite as Firefox keeps it: the sites' rows of the default,
// persistent and temporary repositories go; an add-on's row, the browser's
// own rows (chrome, its developer tools), the private repository's and the
// tables' layout stay; the record is marked stale. The counting twin
// changes nothing and names the rows that would go.
TEST(TraceStores, FirefoxStorageOriginsOfSitesGoAddOnsStay) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-trace-ffstorage");
  const sfs::path prof = tmp.path / "abc.default-esr";
  sfs::create_directories(prof);
  run_sql(prof / "storage.sqlite",
          "CREATE TABLE cache (valid INTEGER NOT NULL DEFAULT 0, build_id TEXT NOT NULL DEFAULT '');"
          "CREATE TABLE repository (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
          "CREATE TABLE origin (repository_id INTEGER NOT NULL, suffix TEXT, group_ TEXT NOT NULL, origin TEXT NOT NULL,"
          " client_usages TEXT NOT NULL, usage INTEGER NOT NULL, PRIMARY KEY (repository_id, origin));"
          "INSERT INTO cache VALUES (1, 'b');"
          "INSERT INTO repository VALUES (0, 'persistent'), (1, 'temporary'), (2, 'default'), (3, 'private');"
          "INSERT INTO origin VALUES (2, '', 'shop.example', 'https://MARKER-SHOP-5555.example', 'L10', 10),"
          " (2, '^userContextId=1', 'news.example', 'http://MARKER-NEWS-6666.example:8080', 'I20', 20),"
          " (2, '', '', 'moz-extension://MARKER-ADDON-7777', 'L10', 10),"
          " (0, '', 'kept.example', 'https://MARKER-PERSIST-8888.example', 'I10', 10),"
          " (1, '', 'old.example', 'http://MARKER-TEMP-9999.example', 'I10', 10),"
          " (0, '', 'chrome', 'chrome', 'I10', 10),"
          " (0, '', 'fx-devtools', 'indexeddb://fx-devtools', 'I10', 10),"
          " (3, '', 'private.example', 'https://MARKER-PRIVATE-1111.example', 'I10', 10);");
  const std::string before = get(prof / "storage.sqlite");

  struct Seen : PurgoMsg {
    std::vector<std::string> rows;
    void PreviewRows(const std::string&, const std::string& what, const std::string& key, int64_t n) override {
      rows.push_back(what + "/" + key + "/" + std::to_string(n));
    }
  };
  Seen seen;
  EXPECT_EQ(PurgoDll::get().call("FIREFOX_STORAGE_ORIGINS_DELETE_PREVIEW", {prof.string()}, nullptr, &seen),
            (prof / "storage.sqlite").string());
  EXPECT_EQ(seen.rows, std::vector<std::string>{"site data/origin/4"});
  EXPECT_EQ(get(prof / "storage.sqlite"), before) << "a look changes nothing";

  const std::string backup = call("FIREFOX_STORAGE_ORIGINS_DELETE", {prof.string()});
  ASSERT_EQ(backup.substr(0, prof.string().size() + 16), prof.string() + "/storage.sqlite.") << backup;
  EXPECT_EQ(get(backup), before) << "the old store lies under the backup name for the wipe engine";
  EXPECT_EQ(rows(prof / "storage.sqlite", "SELECT origin FROM origin ORDER BY origin"),
            (std::vector<std::string>{"chrome", "https://MARKER-PRIVATE-1111.example", "indexeddb://fx-devtools",
                                      "moz-extension://MARKER-ADDON-7777"}));
  EXPECT_EQ(rows(prof / "storage.sqlite", "SELECT valid FROM cache"), std::vector<std::string>{"0"});
  EXPECT_EQ(rows(prof / "storage.sqlite", "SELECT count(*) FROM repository"), std::vector<std::string>{"4"});
  const std::string after = get(prof / "storage.sqlite");
  EXPECT_EQ(after.find("MARKER-SHOP"), std::string::npos);
  EXPECT_EQ(after.find("MARKER-NEWS"), std::string::npos);
  EXPECT_EQ(after.find("MARKER-PERSIST"), std::string::npos);
  EXPECT_EQ(after.find("MARKER-TEMP"), std::string::npos);
  EXPECT_NE(after.find("MARKER-ADDON"), std::string::npos);

  // A profile without the record is no failure.
  EXPECT_EQ(call("FIREFOX_STORAGE_ORIGINS_DELETE", {(tmp.path / "empty").string()}), "NOT FOUND");
}

// Chromium's Preferences: the records of the sites visited go, a setting
// chosen for a site and the rest of the file stay, the old file lies under
// the backup name; the counting twin names the records and changes
// nothing. A file that is not JSON, and a profile the browser holds, stay
// byte for byte.
TEST(TraceStores, ChromiumSiteRecordsTakenOutOfPreferences) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-trace-crprefs");
  const sfs::path prof = tmp.path / "Default";
  sfs::create_directories(prof);
  const std::string prefs =
      R"({"profile":{"content_settings":{"exceptions":{"site_engagement":{"https://MARKER-SITE-4242.example:443,*":)"
      R"({"setting":{"rawScore":3.0}}},"media_stream_camera":{"https://MARKER-CHOSEN-4343.example:443,*":)"
      R"({"setting":1}}}},"name":"MARKER-NAME-4444"}})";
  std::ofstream(prof / "Preferences", std::ios::binary) << prefs;

  struct Seen : PurgoMsg {
    std::vector<std::string> rows;
    void PreviewRows(const std::string&, const std::string& what, const std::string& key, int64_t n) override {
      rows.push_back(what + "/" + key + "/" + std::to_string(n));
    }
  };
  Seen seen;
  EXPECT_EQ(PurgoDll::get().call("CHROMIUM_SITE_RECORDS_DELETE_PREVIEW", {prof.string()}, nullptr, &seen),
            (prof / "Preferences").string());
  EXPECT_EQ(seen.rows, std::vector<std::string>{"site records/site_engagement/1"});
  EXPECT_EQ(get(prof / "Preferences"), prefs) << "a look changes nothing";

  // Held: SingletonLock in the user-data folder names this machine and a
  // running process (this test's).
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  sfs::create_symlink(std::string(host) + "-" + std::to_string(::getpid()), tmp.path / "SingletonLock");
  EXPECT_EQ(call("CHROMIUM_SITE_RECORDS_DELETE", {prof.string()}), "LOCKED");
  EXPECT_EQ(get(prof / "Preferences"), prefs);
  sfs::remove(tmp.path / "SingletonLock");

  const std::string backup = call("CHROMIUM_SITE_RECORDS_DELETE", {prof.string()});
  ASSERT_EQ(backup.substr(0, prof.string().size() + 13), prof.string() + "/Preferences.") << backup;
  EXPECT_EQ(get(backup), prefs) << "the old file lies under the backup name for the wipe engine";
  const std::string after = get(prof / "Preferences");
  EXPECT_EQ(after.find("MARKER-SITE"), std::string::npos) << after;
  EXPECT_NE(after.find("MARKER-CHOSEN"), std::string::npos) << after;
  EXPECT_NE(after.find("MARKER-NAME"), std::string::npos) << after;
  sfs::remove(backup);

  const std::string broken = "{\"profile\": MARKER-BROKEN";
  std::ofstream(prof / "Preferences", std::ios::binary | std::ios::trunc) << broken;
  EXPECT_EQ(call("CHROMIUM_SITE_RECORDS_DELETE", {prof.string()}), "CORRUPT");
  EXPECT_EQ(get(prof / "Preferences"), broken) << "left whole";
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : sfs::directory_iterator(prof)) ++entries;
  EXPECT_EQ(entries, 1u) << "no working file or backup beside it";

  EXPECT_EQ(call("CHROMIUM_SITE_RECORDS_DELETE", {(tmp.path / "Crashpad").string()}), "NOT FOUND");
}

TEST(TraceStores, ChromiumCookiesAndHistory) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-trace-crstore");
  chromium_profile(tmp.path);
  const sfs::path prof = tmp.path / "Default";
  const std::string backup = call("CHROMIUM_COOKIES_DELETE", {prof.string(), kList});
  ASSERT_EQ(backup.substr(0, prof.string().size() + 17), prof.string() + "/Network/Cookies.") << backup;
  EXPECT_EQ(rows(prof / "Network/Cookies", "SELECT name FROM cookies ORDER BY name"),
            (std::vector<std::string>{"pref", "sid"}));
  EXPECT_EQ(get(prof / "Network/Cookies").find("MARKER-TRACK"), std::string::npos);

  run_sql(prof / "History",
          "CREATE TABLE urls (id INTEGER PRIMARY KEY, url TEXT, title TEXT);"
          "CREATE TABLE visits (id INTEGER PRIMARY KEY, url INTEGER);"
          "CREATE TABLE meta (key TEXT, value TEXT);"
          "INSERT INTO urls VALUES (1, 'https://secret.example/MARKER-URL', 't');"
          "INSERT INTO visits VALUES (1, 1); INSERT INTO meta VALUES ('version', '70');");
  const std::string hb = call("CHROMIUM_HISTORY_DELETE", {prof.string()});
  ASSERT_NE(hb.find("/History."), std::string::npos) << hb;
  EXPECT_TRUE(rows(prof / "History", "SELECT url FROM urls").empty());
  EXPECT_EQ(rows(prof / "History", "SELECT value FROM meta"), std::vector<std::string>{"70"}) << "the rest stays";
  EXPECT_EQ(get(prof / "History").find("MARKER-URL"), std::string::npos);
}

// Every refusal: the store stays byte-identical and the answer says why.
TEST(TraceStores, RefusalsLeaveTheStoreAsItWas) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-trace-refuse");
  const sfs::path prof = tmp.path / "p";
  firefox_profile(prof);
  const std::string before = get(prof / "cookies.sqlite");
  auto unchanged = [&](const char* what) {
    EXPECT_EQ(get(prof / "cookies.sqlite"), before) << what;
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : sfs::directory_iterator(prof)) ++n;
    return n;
  };

  // Firefox running: its lock link names a live process (this one).
  sfs::create_symlink("127.0.0.1:+" + std::to_string(::getpid()), prof / "lock");
  EXPECT_EQ(call("FIREFOX_COOKIES_DELETE", {prof.string(), ""}), "LOCKED");
  unchanged("lock link");
  // A stale link after a crash does not hold the profile.
  sfs::remove(prof / "lock");
  sfs::create_symlink("127.0.0.1:+999999999", prof / "lock");

  // .parentlock locked by another process.
  {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      const int fd = ::open((prof / ".parentlock").c_str(), O_RDWR | O_CREAT, 0644);
      struct flock fl {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      ::fcntl(fd, F_SETLK, &fl);
      (void)!::write(ready[1], "x", 1);
      ::pause();
      ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(call("FIREFOX_COOKIES_DELETE", {prof.string(), ""}), "LOCKED");
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    unchanged(".parentlock");
  }

  // A write-ahead log with content: changes the store does not hold yet.
  std::ofstream(prof / "cookies.sqlite-wal") << "frames";
  EXPECT_EQ(call("FIREFOX_COOKIES_DELETE", {prof.string(), ""}), "LOCKED");
  sfs::remove(prof / "cookies.sqlite-wal");
  unchanged("wal");

  // The profile folder reached through a link, a missing profile, a
  // relative one.
  sfs::create_directory_symlink(prof, tmp.path / "linked");
  EXPECT_EQ(call("FIREFOX_COOKIES_DELETE", {(tmp.path / "linked").string(), ""}), "LINK");
  EXPECT_EQ(call("FIREFOX_COOKIES_DELETE", {(tmp.path / "none").string(), ""}), "NOT FOUND");
  EXPECT_EQ(call("FIREFOX_COOKIES_DELETE", {"p", ""}), "NOT FOUND");
  std::ofstream(tmp.path / "plain") << "not a folder";
  EXPECT_EQ(call("FIREFOX_COOKIES_DELETE", {(tmp.path / "plain").string(), ""}), "NOT FOUND");
  unchanged("links");

  // A damaged store.
  const sfs::path bad = tmp.path / "bad";
  sfs::create_directory(bad);
  std::string junk = "SQLite format 3";
  junk += '\0';
  junk += std::string(4000, 'Z');
  std::ofstream(bad / "cookies.sqlite", std::ios::binary) << junk;
  EXPECT_EQ(call("FIREFOX_COOKIES_DELETE", {bad.string(), ""}), "CORRUPT");
  EXPECT_EQ(get(bad / "cookies.sqlite"), junk);
  EXPECT_EQ(std::distance(sfs::directory_iterator(bad), sfs::directory_iterator()), 1);

  // A folder where the copy cannot be made (as root no mode bit stops us:
  // the creation itself is made to fail).
  {
    struct Restore {
      sys::CallTable saved = sys::calls();
      ~Restore() { sys::calls() = saved; }
    } restore;
    sys::calls().openat = [](int dir, const char* path, int flags, mode_t mode) -> int {
      if (flags & O_CREAT) {
        errno = EACCES;
        return -1;
      }
      return sys::system_calls().openat(dir, path, flags, mode);
    };
    EXPECT_EQ(helper::store_result_text(helper::delete_store_cookies(prof.string(), helper::Browser::kMozilla, "")),
              "NO ACCESS");
  }
  EXPECT_EQ(unchanged("no access"), 3u) << "cookies.sqlite, .parentlock, lock";
  EXPECT_EQ(call("FIREFOX_COOKIES_DELETE", {prof.string()}), "") << "count rule";
}

// A store left as it was is told to the run through the sink the call came
// with (which counts it as an item not erased and logs it): the store, why,
// and no answers to choose from. A store cleaned, or one that is not there
// (held or not), is no report.
TEST(TraceStores, EveryStoreLeftIsReportedToTheRun) {
  VP_REQUIRE_PURGODLL();
  struct Report {
    int32_t kind;
    std::string object;
    uint32_t allowed;
    uint32_t error;
    std::string detail;
  };
  struct Recorder : PurgoMsg {
    std::vector<Report> reports;
    void ReportError() override {
      reports.push_back({error_code, current_object, allowed, win_error, error_detail});
      decision = kDecisionIgnore;
    }
  };
  test_support::TempDir tmp("vp-trace-report");
  const sfs::path held = tmp.path / "held", linked = tmp.path / "linked", bad = tmp.path / "bad",
                  fine = tmp.path / "fine", bare = tmp.path / "bare";
  firefox_profile(held);
  sfs::create_symlink("127.0.0.1:+" + std::to_string(::getpid()), held / "lock");
  run_sql(held / "places.sqlite", "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT);");
  sfs::create_directory_symlink(held, linked);
  sfs::create_directory(bad);
  std::ofstream(bad / "cookies.sqlite", std::ios::binary) << "SQLite format 3" << '\0' << std::string(4000, 'Z');
  firefox_profile(fine);
  sfs::create_directory(bare);
  const struct {
    const char* what;
    const char* export_name;
    sfs::path profile;
    std::string answer;   // "" for a backup path
    int32_t kind;         // -2: no report
    std::string store;
    uint32_t error;
  } cases[] = {
      {"held, cookies", "FIREFOX_COOKIES_DELETE", held, "LOCKED", kErrorOpenFile, "cookies.sqlite", EBUSY},
      {"held, history", "FIREFOX_HISTORY_DELETE", held, "LOCKED", kErrorOpenFile, "places.sqlite", EBUSY},
      {"linked", "FIREFOX_COOKIES_DELETE", linked, "LINK", kErrorOpenFile, "cookies.sqlite", ELOOP},
      {"damaged", "FIREFOX_COOKIES_DELETE", bad, "CORRUPT", kErrorReadFile, "cookies.sqlite", 0},
      // Held, but without that store: nothing left behind to report (the
      // script still hears LOCKED and erases nothing around the lock).
      {"held, no such store", "FIREFOX_FORMHISTORY_DELETE", held, "LOCKED", -2, "", 0},
      {"no store", "FIREFOX_HISTORY_DELETE", bare, "NOT FOUND", -2, "", 0},
      {"cleaned", "FIREFOX_COOKIES_DELETE", fine, "", -2, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder sink;
    const std::vector<std::string> params =
        std::string(c.export_name) == "FIREFOX_COOKIES_DELETE" ? std::vector<std::string>{c.profile.string(), ""}
                                                               : std::vector<std::string>{c.profile.string()};
    const std::string answer = PurgoDll::get().call(c.export_name, params, nullptr, &sink);
    if (c.answer.empty()) {
      EXPECT_EQ(answer.rfind((c.profile / "cookies.sqlite.").string(), 0), 0u) << answer;
    } else {
      EXPECT_EQ(answer, c.answer);
    }
    if (c.kind == -2) {
      EXPECT_TRUE(sink.reports.empty());
      continue;
    }
    ASSERT_EQ(sink.reports.size(), 1u);
    const Report& r = sink.reports[0];
    const std::string store = (c.profile / c.store).string();
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.object, store);
    EXPECT_EQ(r.allowed, static_cast<uint32_t>(kDecisionNone));
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.detail.rfind(store + ": ", 0), 0u) << r.detail;
    EXPECT_GT(r.detail.size(), store.size() + 2) << "says why";
  }
}

}  // namespace
}  // namespace vp
