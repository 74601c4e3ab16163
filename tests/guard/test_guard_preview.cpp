// SPDX-License-Identifier: GPL-3.0-or-later
// The Privacy Guard's preview: the job run through the interpreter and the
// identification of the real run with the libraries in preview mode. It
// must leave every byte where it was, agree item by item with what the
// real run then erases, and never call an export that does not declare
// that it only reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <map>
#include <set>

#include "app/guard_choice.h"
#include "guard/area_choice.h"
#include "guard/guard_preview.h"
#include "guard/guard_run.h"
#include "guard_case.h"
#include "lang/dll_call.h"
#include "platform/dynlib.h"
#include "platform/sqlite_file.h"
#include "fs/fs_volume_fixture.h"
#include "lang/interp.h"
#include "lang/reader_errors.h"
#include "support/scoped_env.h"
#include "support/silent_sandbox.h"
#include "support/temp_dir.h"

namespace vp::guard {
namespace {

namespace sfs = std::filesystem;
using test::File;
using test::put;

// Every item below `top` (folders, files, links) with what it holds, mode
// and size: what a preview must not change, the product's data folder
// included.
std::map<std::string, std::string> tree(const sfs::path& top) {
  std::map<std::string, std::string> out;
  for (auto it = sfs::recursive_directory_iterator(top); it != sfs::recursive_directory_iterator(); ++it) {
    const std::string rel = sfs::relative(it->path(), top).string();
    const auto st = sfs::symlink_status(it->path());
    std::string v = std::to_string(static_cast<int>(st.type())) + ":" + std::to_string(static_cast<int>(st.permissions()));
    if (sfs::is_symlink(st)) v += ">" + sfs::read_symlink(it->path()).string();
    else if (sfs::is_regular_file(st)) v += "=" + fstest::read_file(it->path().string());
    out[rel] = v;
  }
  return out;
}

std::string changed(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  std::string out;
  for (const auto& [rel, v] : a)
    if (!b.count(rel) || b.at(rel) != v) out += rel + (b.count(rel) ? " changed\n" : " went\n");
  for (const auto& [rel, v] : b)
    if (!a.count(rel)) out += rel + " appeared\n";
  return out;
}

constexpr const char* kFirefox = ".mozilla/firefox/a1b2c3d4.default-esr";
constexpr const char* kChromium = ".config/chromium/Default";

// A Firefox and a Chromium profile with the stores as the browsers lay them
// out: cookies of two hosts, history with one bookmarked page that stays,
// form entries, caches and saved sessions.
std::vector<File> profiles() {
  const std::string ff = kFirefox;
  const std::string ch = kChromium;
  return {
      {ff + "/cookies.sqlite",
       "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, originAttributes TEXT NOT NULL DEFAULT '', name TEXT, "
       "value TEXT, host TEXT, path TEXT);"
       "INSERT INTO moz_cookies (name, value, host, path) VALUES ('sid', 'MARK-ff-c1', '.shop.example', '/'),"
       "('pref', 'MARK-ff-c2', '.shop.example', '/'), ('t', 'MARK-ff-c3', 'news.example', '/');",
       true},
      {ff + "/places.sqlite",
       "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT, title TEXT, origin_id INTEGER);"
       "CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, place_id INTEGER, visit_date INTEGER);"
       "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, fk INTEGER, title TEXT);"
       "CREATE TABLE moz_origins (id INTEGER PRIMARY KEY, host TEXT);"
       "INSERT INTO moz_origins VALUES (1, 'visited.example'), (2, 'kept.example');"
       "INSERT INTO moz_places VALUES (1, 'https://visited.example/MARK-ff-h1', 'a', 1),"
       "(2, 'https://visited.example/MARK-ff-h2', 'b', 1), (3, 'https://kept.example/', 'bookmark', 2);"
       "INSERT INTO moz_historyvisits (place_id, visit_date) VALUES (1, 1), (2, 2), (3, 3);"
       "INSERT INTO moz_bookmarks VALUES (1, 3, 'kept');",
       true},
      {ff + "/formhistory.sqlite",
       "CREATE TABLE moz_formhistory (id INTEGER PRIMARY KEY, fieldname TEXT, value TEXT);"
       "INSERT INTO moz_formhistory (fieldname, value) VALUES ('q', 'MARK-ff-f1'), ('email', 'MARK-ff-f2');",
       true},
      {ff + "/sessionstore.jsonlz4", "MARK-ff-session"},
      // What sites stored, beside an add-on's data that stays.
      {ff + "/webappsstore.sqlite",
       "CREATE TABLE webappsstore2 (originKey TEXT, key TEXT, value TEXT);"
       "INSERT INTO webappsstore2 VALUES ('elpmaxe.pohs.:https:443', 'cart', 'MARK-ff-ls-old');",
       true},
      {ff + "/storage/default/https+++shop.example/ls/data.sqlite", "MARK-ff-ls"},
      {ff + "/storage/default/moz-extension+++0a1b2c3d/idb/1234.sqlite", "kept add-on data"},
      // Persistent storage a site was granted, the layout of older versions,
      // beside the browser's own data that stays.
      {ff + "/storage/permanent/https+++old.example/idb/99.sqlite", "MARK-ff-persist"},
      {ff + "/storage/temporary/http+++temp.example/cache/morgue/1", "MARK-ff-temp"},
      {ff + "/storage/permanent/chrome/idb/2918063365piupsah.sqlite", "kept browser data"},
      {ff + "/storage/ls-archive.sqlite", "MARK-ff-ls-archive"},
      {ff + "/storage.sqlite",
       "CREATE TABLE cache (valid INTEGER NOT NULL DEFAULT 0, build_id TEXT NOT NULL DEFAULT '');"
       "CREATE TABLE repository (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
       "CREATE TABLE origin (repository_id INTEGER NOT NULL, origin TEXT NOT NULL, PRIMARY KEY (repository_id, origin));"
       "INSERT INTO cache VALUES (1, 'b'); INSERT INTO repository VALUES (0, 'persistent'), (2, 'default');"
       "INSERT INTO origin VALUES (2, 'https://shop.example'), (2, 'moz-extension://0a1b2c3d'),"
       " (0, 'https://old.example'), (0, 'chrome');",
       true},
      {ff + "/prefs.js", "user_pref(\"kept\", true);"},
      {".cache/mozilla/firefox/a1b2c3d4.default-esr/cache2/entries/0A1B", "MARK-ff-cache-entry"},
      {".cache/mozilla/firefox/a1b2c3d4.default-esr/startupCache/scriptCache.bin", "MARK-ff-startup"},
      {ch + "/Network/Cookies",
       "CREATE TABLE cookies (creation_utc INTEGER, host_key TEXT, name TEXT, value TEXT, path TEXT);"
       "INSERT INTO cookies VALUES (1, '.shop.example', 'sid', 'MARK-ch-c1', '/'),"
       "(2, 'login.example', 'tok', 'MARK-ch-c2', '/');",
       true},
      {ch + "/History",
       "CREATE TABLE urls (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR);"
       "CREATE TABLE visits (id INTEGER PRIMARY KEY, url INTEGER);"
       "INSERT INTO urls VALUES (1, 'https://visited.example/MARK-ch-h1', 'a');"
       "INSERT INTO visits (url) VALUES (1), (1);",
       true},
      {ch + "/Web Data",
       "CREATE TABLE autofill (name VARCHAR, value VARCHAR);"
       "INSERT INTO autofill VALUES ('q', 'MARK-ch-f1');",
       true},
      {ch + "/Bookmarks", "{\"kept\": true}"},
      {ch + "/Local Storage/leveldb/000003.log", "MARK-ch-ls"},
      {ch + "/Session Storage/000003.log", "MARK-ch-ss"},
      {ch + "/IndexedDB/https_shop.example_0.indexeddb.leveldb/000003.log", "MARK-ch-idb"},
      {ch + "/IndexedDB/chrome-extension_kbfnbcaeplbcioakkpcpgfkobkghlhen_0.indexeddb.leveldb/000003.log", "kept"},
      {ch + "/Preferences",
       R"({"profile":{"content_settings":{"exceptions":{"site_engagement":{"https://shop.example:443,*":{},)"
       R"("https://login.example:443,*":{}},"media_stream_mic":{"https://call.example:443,*":{"setting":1}}}}}})"},
  };
}

const std::vector<std::string> kAreas = {"FIREFOX_CACHE",   "FIREFOX_COOKIES",  "FIREFOX_HISTORY", "FIREFOX_FORMS",
                                         "FIREFOX_SESSION", "CHROMIUM_COOKIES", "CHROMIUM_HISTORY", "CHROMIUM_FORMS"};

struct Home {
  test_support::TempDir scratch{"vp-guard-preview"};
  test_support::ScopedEnv env;
  std::string home;
  GuardFolders folders;
  Home() {
    test_support::enter_silent_sandbox(scratch.path / "sandbox", env);
    home = (scratch.path / "home").string();
    env.set("HOME", home);
    env.set("DISPLAY", "");
    env.set("WAYLAND_DISPLAY", "");
    env.set("XDG_CONFIG_HOME", home + "/.config");
    env.set("XDG_CACHE_HOME", home + "/.cache");
    env.set("XDG_DATA_HOME", home + "/.local/share");
    folders = {(sfs::path(VP_SOURCE_DIR) / "data" / "deffiles").string(), (scratch.path / "data").string()};
  }
  void make() {
    for (const File& f : profiles()) {
      if (f.sqlite) {
        ASSERT_TRUE(test::put_sqlite(sfs::path(home) / f.rel, f.text)) << f.rel;
      } else {
        put(sfs::path(home) / f.rel, f.text);
      }
    }
  }
  GuardRunSettings settings() const {
    GuardRunSettings s;
    s.folders = folders;
    s.synchronize = false;
    s.only_given = true;
    s.only_areas = kAreas;
    s.preview_stages = purgo::silent_preview_stages();
    return s;
  }
};

// Rows of a store by key (`sql` answers key, count).
std::map<std::string, int64_t> rows_of(const std::string& path, const std::string& sql) {
  std::map<std::string, int64_t> out;
  sql::Database db;
  if (db.open_snapshot(path) != sql::Status::kOk) return out;
  sql::Statement st;
  if (st.prepare(db, sql) != sql::Status::kOk) return out;
  while (st.step() == sql::Status::kRow) out[st.column_text(0)] = st.column_int(1);
  return out;
}

const AreaPreview* area(const GuardPreview& p, const std::string& name) {
  for (const AreaPreview& a : p.areas)
    if (a.name == name) return &a;
  return nullptr;
}

std::map<std::string, int64_t> preview_rows(const GuardPreview& p, const std::string& area_name, const std::string& what) {
  std::map<std::string, int64_t> out;
  if (const AreaPreview* a = area(p, area_name))
    for (const PreviewRows& r : a->rows)
      if (r.what == what) out[r.key] += r.count;
  return out;
}

TEST(GuardPreview, LeavesEveryByteOfTheHomeAndTheDataFolderAsItWas) {
  Home h;
  ASSERT_EQ(synchronize_definition_files(h.folders.shipped_definitions, h.folders.working_definitions()).error, "");
  h.make();
  const auto before = tree(h.scratch.path);
  const GuardPreviewRun r = preview_privacy_guard(h.settings());
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(changed(before, tree(h.scratch.path)), "") << "a preview must change nothing anywhere";
  // It did look: every area it was asked for, with what it found.
  ASSERT_EQ(r.preview.areas.size(), kAreas.size());
  EXPECT_EQ(preview_rows(r.preview, "FIREFOX_COOKIES", "cookies"),
            (std::map<std::string, int64_t>{{".shop.example", 2}, {"news.example", 1}}));
  EXPECT_EQ(preview_rows(r.preview, "CHROMIUM_COOKIES", "cookies"),
            (std::map<std::string, int64_t>{{".shop.example", 1}, {"login.example", 1}}));
  // History: two visited pages go, the bookmarked one stays.
  EXPECT_EQ(preview_rows(r.preview, "FIREFOX_HISTORY", "history")["moz_places"], 2);
  EXPECT_EQ(preview_rows(r.preview, "FIREFOX_FORMS", "form entries")["moz_formhistory"], 2);
  EXPECT_TRUE(r.preview.refused.empty()) << r.preview.refused.front();
}

// What a preview names, relative to the home: files, and folders with a
// "/" after them; each file's bytes as the preview counted them.
std::set<std::string> previewed_items(const GuardPreview& p, const std::string& home) {
  std::set<std::string> out;
  for (const AreaPreview& a : p.areas) {
    for (const PreviewFile& f : a.files) {
      out.insert(sfs::relative(f.path, home).string());
      EXPECT_EQ(f.bytes, sfs::file_size(f.path)) << f.path;
    }
    for (const std::string& f : a.folders) out.insert(sfs::relative(f, home).string() + "/");
  }
  return out;
}

// What a run erased, in the same form: files gone, stores rewritten,
// folders gone.
std::set<std::string> erased_items(const std::map<std::string, std::string>& before,
                                   const std::map<std::string, std::string>& after) {
  std::set<std::string> out;
  for (const auto& [rel, v] : before) {
    const bool folder = v.rfind("2:", 0) == 0;  // std::filesystem::file_type::directory
    if (!after.count(rel)) out.insert(rel + (folder ? "/" : ""));
    else if (!folder && after.at(rel) != v) out.insert(rel);
  }
  return out;
}

TEST(GuardPreview, AgreesItemByItemWithTheRealRun) {
  Home h;
  ASSERT_EQ(synchronize_definition_files(h.folders.shipped_definitions, h.folders.working_definitions()).error, "");
  h.make();
  const std::string ff = h.home + "/" + kFirefox;
  const std::string ch = h.home + "/" + kChromium;
  const auto cookies_ff = rows_of(ff + "/cookies.sqlite", "SELECT host, count(*) FROM moz_cookies GROUP BY host");
  const auto cookies_ch = rows_of(ch + "/Network/Cookies", "SELECT host_key, count(*) FROM cookies GROUP BY host_key");
  const auto before = tree(h.home);
  const GuardPreviewRun r = preview_privacy_guard(h.settings());
  ASSERT_EQ(r.error, "");
  const std::set<std::string> previewed = previewed_items(r.preview, h.home);

  // What the comparison rests on: the stores, the cache files and the
  // emptied cache folders are among what the preview found.
  for (const std::string& rel : {std::string(kFirefox) + "/cookies.sqlite", std::string(kFirefox) + "/places.sqlite",
                                 std::string(kChromium) + "/Network/Cookies", std::string(kFirefox) + "/sessionstore.jsonlz4",
                                 std::string(".cache/mozilla/firefox/a1b2c3d4.default-esr/cache2/entries/0A1B"),
                                 std::string(".cache/mozilla/firefox/a1b2c3d4.default-esr/cache2/"),
                                 std::string(kFirefox) + "/webappsstore.sqlite", std::string(kFirefox) + "/storage.sqlite",
                                 std::string(kFirefox) + "/storage/default/https+++shop.example/",
                                 std::string(kFirefox) + "/storage/permanent/https+++old.example/",
                                 std::string(kFirefox) + "/storage/ls-archive.sqlite",
                                 std::string(kFirefox) + "/storage/temporary/http+++temp.example/",
                                 std::string(kChromium) + "/Local Storage/", std::string(kChromium) + "/Session Storage/",
                                 std::string(kChromium) + "/IndexedDB/https_shop.example_0.indexeddb.leveldb/",
                                 std::string(kChromium) + "/Preferences"})
    EXPECT_TRUE(previewed.count(rel)) << rel;

  // The real run, through silent, of exactly the same areas.
  GuardRunSettings s = h.settings();
  s.silent = std::string(VP_BINARY_DIR) + "/bin/silent";
  s.stealth = true;
  const GuardRun run = run_privacy_guard(s);
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(previewed, erased_items(before, tree(h.home)));
  // The rows: what the preview counted by host is what left the store.
  EXPECT_EQ(preview_rows(r.preview, "FIREFOX_COOKIES", "cookies"), cookies_ff);
  EXPECT_EQ(preview_rows(r.preview, "CHROMIUM_COOKIES", "cookies"), cookies_ch);
  EXPECT_TRUE(rows_of(ff + "/cookies.sqlite", "SELECT host, count(*) FROM moz_cookies GROUP BY host").empty());
  EXPECT_TRUE(rows_of(ch + "/Network/Cookies", "SELECT host_key, count(*) FROM cookies GROUP BY host_key").empty());
  const auto places_left = rows_of(ff + "/places.sqlite", "SELECT 'moz_places', count(*) FROM moz_places");
  EXPECT_EQ(places_left.at("moz_places"), 1);  // the bookmarked page
  EXPECT_EQ(preview_rows(r.preview, "FIREFOX_HISTORY", "history")["moz_places"], 3 - places_left.at("moz_places"));
  // The site's row of storage.sqlite went as counted; the add-on's stayed.
  EXPECT_EQ(preview_rows(r.preview, "FIREFOX_COOKIES", "site data"), (std::map<std::string, int64_t>{{"origin", 2}}));
  EXPECT_EQ(rows_of(ff + "/storage.sqlite", "SELECT origin, count(*) FROM origin GROUP BY origin"),
            (std::map<std::string, int64_t>{{"chrome", 1}, {"moz-extension://0a1b2c3d", 1}}));
  EXPECT_TRUE(sfs::exists(ff + "/storage/permanent/chrome/idb/2918063365piupsah.sqlite"));
  EXPECT_TRUE(sfs::exists(ch + "/IndexedDB/chrome-extension_kbfnbcaeplbcioakkpcpgfkobkghlhen_0.indexeddb.leveldb/000003.log"));
  // The records of the sites visited went from Preferences as counted; the
  // setting chosen for a site stayed.
  EXPECT_EQ(preview_rows(r.preview, "CHROMIUM_COOKIES", "site records"),
            (std::map<std::string, int64_t>{{"site_engagement", 2}}));
  EXPECT_EQ(fstest::read_file(ch + "/Preferences"),
            R"({"profile":{"content_settings":{"exceptions":{"site_engagement":{},)"
            R"("media_stream_mic":{"https://call.example:443,*":{"setting":1}}}}}})");
}

// Profiles the real browsers wrote (a visit to a local page that stores a
// cookie, localStorage, sessionStorage and IndexedDB): the cookie areas'
// preview names exactly what their run erases, the records of the visit in
// Chromium's Preferences among the rows, and both browsers open their
// profiles again afterwards.
TEST(GuardPreview, AgreesWithTheRealRunOnProfilesTheBrowsersWrote) {
  Home h;
  ASSERT_EQ(synchronize_definition_files(h.folders.shipped_definitions, h.folders.working_definitions()).error, "");
  std::vector<test::GuardCase> visits;
  for (test::GuardCase& c : test::browser_cases(h.scratch.path))
    if (c.real) visits.push_back(c);
  ASSERT_EQ(visits.size(), 2u);
  for (test::GuardCase& c : visits) {
    std::string note;
    if (!c.real(h.home, note)) GTEST_SKIP() << c.app << " did not run here: " << note;
  }
  const std::string user_data = h.home + "/.config/chromium";
  ASSERT_TRUE(sfs::exists(user_data + "/Default/Local Storage"));
  ASSERT_TRUE(sfs::exists(user_data + "/Default/IndexedDB"));

  GuardRunSettings s = h.settings();
  s.only_areas = {"FIREFOX_COOKIES", "CHROMIUM_COOKIES"};
  const auto before = tree(h.home);
  const GuardPreviewRun r = preview_privacy_guard(s);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(changed(before, tree(h.home)), "");
  const std::set<std::string> previewed = previewed_items(r.preview, h.home);
  for (const char* rel : {".config/chromium/Default/Local Storage/", ".config/chromium/Default/Preferences"})
    EXPECT_TRUE(previewed.count(rel)) << rel;
  const auto records = preview_rows(r.preview, "CHROMIUM_COOKIES", "site records");
  EXPECT_TRUE(records.count("site_engagement") || records.count("media_engagement")) << "the visit is recorded";

  s.silent = std::string(VP_BINARY_DIR) + "/bin/silent";
  s.stealth = true;
  const GuardRun run = run_privacy_guard(s);
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(previewed, erased_items(before, tree(h.home)));
  EXPECT_EQ(fstest::read_file(user_data + "/Default/Preferences").find("127.0.0.1"), std::string::npos);

  for (test::GuardCase& c : visits) {
    std::string note;
    EXPECT_TRUE(c.real(h.home, note)) << c.app << " does not open its cleaned profile: " << note;
  }
}

// The choice of areas by id: an id no area has stops both the preview and
// the run before anything is looked at or written.
TEST(GuardPreview, AnUnknownAreaIdStopsPreviewAndRun) {
  Home h;
  ASSERT_EQ(synchronize_definition_files(h.folders.shipped_definitions, h.folders.working_definitions()).error, "");
  h.make();
  const auto before = tree(h.scratch.path);
  for (const std::vector<std::string>& ids :
       {std::vector<std::string>{"NO_SUCH_AREA"}, std::vector<std::string>{"FIREFOX_COOKIES", "FIREFOX_COOKIE"}}) {
    GuardRunSettings s = h.settings();
    s.only_areas = ids;
    const GuardPreviewRun p = preview_privacy_guard(s);
    EXPECT_TRUE(p.bad_input);
    EXPECT_NE(p.error.find(ids.back()), std::string::npos) << p.error;
    s.silent = std::string(VP_BINARY_DIR) + "/bin/silent";
    const GuardRun run = run_privacy_guard(s);
    EXPECT_TRUE(run.bad_input);
    EXPECT_EQ(run.exit_code, -1);
    EXPECT_EQ(run.job_path, "");
  }
  EXPECT_EQ(changed(before, tree(h.scratch.path)), "");
}

// A script calling the test library's exports: one declared as reading, one
// declared as changing without a twin, one declared as changing with a
// counting twin, one declared by nothing.
TEST(GuardPreview, OnlyDeclaredReadersAndTwinsAreCalled) {
  test_support::TempDir scratch("vp-preview-lib");
  const std::string mark = (scratch.path / "written").string();
  const std::string job =
      "AREA A\n   CHECKED\n   DEFVAR R\n   AREAMAIN\n"
      "      RUNDLL PREVIEWTEST.UNDECLARED_WRITE(\"" + mark + ".undeclared\")\n"
      "      RUNDLL PREVIEWTEST.DECLARED_WRITE(\"" + mark + ".declared\")\n"
      "      RUNDLL PREVIEWTEST.TWINNED_WRITE(\"" + mark + ".twinned\")\n"
      "      GETRES R\n"
      "      ERASE SINGLEFILE(R)\n"
      "   ENDMAIN\nENDAREA\n";
  put(scratch.path / "counted", "1234567");
  {
    DllLoader loader({VP_PREVIEW_LIB_DIR});
    GuardPreview calls;
    make_preview_loader(loader, calls);
    const GuardPreview p = preview_job_text(job, loader, purgo::silent_preview_stages());
    ASSERT_EQ(p.error, "");
    EXPECT_FALSE(sfs::exists(mark + ".undeclared"));
    EXPECT_FALSE(sfs::exists(mark + ".declared"));
    EXPECT_FALSE(sfs::exists(mark + ".twinned"));
    EXPECT_EQ(calls.refused, (std::vector<std::string>{"libpreviewtest.so.UNDECLARED_WRITE", "libpreviewtest.so.DECLARED_WRITE"}));
    // The twin answered as the real export would, and its answer was counted.
    ASSERT_EQ(p.areas.size(), 1u);
    ASSERT_EQ(p.areas[0].files.size(), 1u);
    EXPECT_EQ(p.areas[0].files[0].path, (scratch.path / "counted").string());
    EXPECT_EQ(p.areas[0].files[0].bytes, 7u);
  }
  {
    // The same script without preview does call them all: the refusals
    // above are the preview's, not a library that cannot be reached.
    DllLoader loader({VP_PREVIEW_LIB_DIR});
    Program program;
    ASSERT_EQ(program.load_text(job), kErrNone);
    Interpreter interp(std::move(program));
    interp.set_library_loader(&loader);
    interp.run(nullptr);
    EXPECT_TRUE(sfs::exists(mark + ".undeclared"));
    EXPECT_TRUE(sfs::exists(mark + ".declared"));
    EXPECT_TRUE(sfs::exists(mark + ".twinned"));
  }
}

// Every function the shipped helper library exports declares what it does,
// and every counting twin it names is there and only reads: an export added
// without a declaration would be refused by every preview, silently
// leaving its work out of what the preview shows.
TEST(GuardPreview, EveryExportOfTheHelperLibraryDeclaresItsEffect) {
  const std::string lib = std::string(VP_PURGODLL_DIR) + "/libpurgodll.so";
  const test_support::TempDir scratch("vp-preview-nm");
  const std::string list = (scratch.path / "exports").string();
  ASSERT_EQ(std::system(("nm -D --defined-only '" + lib + "' | awk '$2 == \"T\" {print $3}' > '" + list + "'").c_str()), 0);
  std::ifstream in(list);
  std::string name;
  int exports = 0, changing = 0;
  std::string reason;
  const DynLib dl = DynLib::open(lib, &reason);
  ASSERT_TRUE(dl.loaded()) << reason;
  while (std::getline(in, name)) {
    if (name.rfind("XCLASS_", 0) == 0) continue;  // dialog components, bound by the dialogs, never a RUNDLL
    ++exports;
    const DeclaredEffect e = declared_effect(dl, name);
    EXPECT_TRUE(e.declared) << name << " declares nothing";
    if (e.kind == ExportEffectKind::kChanges) ++changing;
    if (!e.twin.empty()) {
      EXPECT_NE(dl.symbol(e.twin), nullptr) << name << " names the twin " << e.twin;
      EXPECT_EQ(declared_effect(dl, e.twin).kind, ExportEffectKind::kReads) << e.twin;
    }
  }
  EXPECT_GT(exports, 80);
  // The store functions and the file rewriters change, whatever else does.
  for (const char* n : {"FIREFOX_COOKIES_DELETE", "CHROMIUM_HISTORY_DELETE", "CLEAR_TEXT_LINES", "EMPTY_RECYCLE"})
    EXPECT_EQ(declared_effect(dl, n).kind, ExportEffectKind::kChanges) << n;
  EXPECT_GE(changing, 20);
}

// A loader that is not in preview mode is never taken for one.
TEST(GuardPreview, RefusesALoaderNotInPreviewMode) {
  DllLoader loader({VP_PREVIEW_LIB_DIR});
  const GuardPreview p = preview_job_text("AREA A\n   CHECKED\n   AREAMAIN\n   ENDMAIN\nENDAREA\n", loader,
                                          purgo::silent_preview_stages());
  EXPECT_NE(p.error, "");
  EXPECT_TRUE(p.areas.empty());
}

}  // namespace
}  // namespace vp::guard
