// SPDX-License-Identifier: GPL-3.0-or-later
// A browser store cleaned the way the Privacy Guard cleans it, on a real
// file system: silent runs a job that calls the library's export and erases
// the old store it hands back. Afterwards the raw image must hold no byte
// of a deleted row, neither in the new store nor in blocks the cleaning
// wrote and let go (working copies, journals, a cut-off tail); rows the
// cleaning keeps are still there.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>

#include "exec/silent_child.h"
#include "fs/fs_volume_fixture.h"
#include "fs/silent_run.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;
using fstest::FsType;
using fstest::LoopVolume;

// Each store gets kRows deleted rows. Firefox's places store also gets kKept rows after them that
// are bookmarked and must survive the cleaning. kRows is also the least number of deleted-row
// markers the image must hold before the cleaning.
constexpr int kRows = 3000;
constexpr int kKept = 25;
// The image is searched for these byte strings. kGone starts every deleted row's marker, so
// counting kGone counts every copy of every deleted row's text, whatever its number.
const std::string kGone = "MARKER-GONE-";
const std::string kKeep = "MARKER-KEPT-";

// Pads i to five digits, so every marker has the same length: numbered(kGone, 42) gives
// "MARKER-GONE-00042", and the highest index, 3024, still fits in five.
std::string numbered(const std::string& marker, int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%05d", i);
  return marker + buf;
}

// One store to clean: the export the job calls, where the profile and the store file lie, the
// journal mode it is built in, and the SQL that fills it. name is also the test's name.
struct StoreCase {
  const char* name;
  const char* export_name;
  const char* profile;  // below the volume
  const char* store;    // inside the profile
  const char* journal;  // the journal mode the program keeps the store in
  std::string (*fill)();
};

// Chromium's History: every visited address goes.
std::string chromium_history() {
  // Each of the kRows urls rows carries its marker twice, once in the url and once in the title.
  // Each visit and every tenth search term carry it again, so a deleted row leaves several copies
  // to hunt for.
  std::string sql =
      "CREATE TABLE urls(id INTEGER PRIMARY KEY AUTOINCREMENT, url LONGVARCHAR, title LONGVARCHAR,"
      " visit_count INTEGER DEFAULT 0 NOT NULL, last_visit_time INTEGER NOT NULL);"
      "CREATE INDEX urls_url_index ON urls (url);"
      "CREATE TABLE visits(id INTEGER PRIMARY KEY, url INTEGER NOT NULL, visit_time INTEGER NOT NULL);"
      "CREATE TABLE keyword_search_terms (keyword_id INTEGER NOT NULL, url_id INTEGER NOT NULL, term LONGVARCHAR);"
      "BEGIN;";
  for (int i = 0; i < kRows; ++i) {
    const std::string m = numbered(kGone, i);
    // With VP_LONG set in the environment, each title grows by 5000 'L' bytes, more than SQLite's
    // default 4096-byte page holds.
    sql += "INSERT INTO urls(url, title, last_visit_time) VALUES ('https://" + m + ".example/page', 'Title " + m +
           (std::getenv("VP_LONG") ? std::string(5000, 'L') : std::string()) + "', " + std::to_string(i) + ");";
    // AUTOINCREMENT ids start at 1, so the visit for row i points at urls id i + 1.
    sql += "INSERT INTO visits(url, visit_time) VALUES (" + std::to_string(i + 1) + ", " + std::to_string(i) + ");";
    // With kRows at 3000, this gives 300 search terms, for ids 1, 11, 21 and so on.
    if (i % 10 == 0)
      sql += "INSERT INTO keyword_search_terms VALUES (1, " + std::to_string(i + 1) + ", 'search " + m + "');";
  }
  // Rows that grow move inside the file, as a browser's rows do over the
  // months: the old copies stay in the store's free space.
  return sql + "COMMIT; UPDATE urls SET title = title || hex(randomblob(50)) WHERE id % 2 = 0;"
               "UPDATE urls SET url = url || '?q=' || hex(randomblob(30)) WHERE id % 3 = 0;";
}

// Firefox's places.sqlite: history goes, bookmarked pages stay.
std::string firefox_places() {
  // The first kRows places carry kGone markers and the last kKept carry kKeep markers. For
  // example, i = 3000 is id 3001 with "MARKER-KEPT-03000".
  std::string sql =
      "CREATE TABLE moz_origins (id INTEGER PRIMARY KEY, prefix TEXT NOT NULL, host TEXT NOT NULL);"
      "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, url_hash INTEGER DEFAULT 0"
      " NOT NULL, origin_id INTEGER);"
      "CREATE INDEX moz_places_url_hashindex ON moz_places (url_hash);"
      "CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER, visit_date"
      " INTEGER);"
      "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL, title LONGVARCHAR);"
      "INSERT INTO moz_origins VALUES (1, 'https://', 'example.org');"
      "BEGIN;";
  for (int i = 0; i < kRows + kKept; ++i) {
    const bool kept = i >= kRows;
    const std::string m = kept ? numbered(kKeep, i) : numbered(kGone, i);
    // url_hash is i * 7919, so the hashes differ from row to row. Every place points at the one
    // origin inserted above.
    sql += "INSERT INTO moz_places(id, url, title, url_hash, origin_id) VALUES (" + std::to_string(i + 1) +
           ", 'https://" + m + ".example/', 'Page " + m + "', " + std::to_string(i * 7919) + ", 1);";
    sql += "INSERT INTO moz_historyvisits(place_id, visit_date) VALUES (" + std::to_string(i + 1) + ", " +
           std::to_string(i) + ");";
    // Only the kept places get a bookmark, whose fk is the place's id. These are the rows the test
    // expects to remain afterwards.
    if (kept) sql += "INSERT INTO moz_bookmarks(type, fk, title) VALUES (1, " + std::to_string(i + 1) + ", 'b');";
  }
  // The growth updates use id, not the marker, so kept rows are moved too. Their stale copies also
  // lie in free space before the cleaning.
  return sql + "COMMIT; UPDATE moz_places SET title = title || hex(randomblob(50)) WHERE id % 2 = 0;"
               "UPDATE moz_places SET url = url || '?q=' || hex(randomblob(30)) WHERE id % 3 = 0;";
}

// Firefox's formhistory.sqlite: every remembered entry goes.
std::string firefox_forms() {
  // The marker sits only in value. No row is kept, so every row must go.
  std::string sql =
      "CREATE TABLE moz_formhistory (id INTEGER PRIMARY KEY, fieldname TEXT NOT NULL, value TEXT NOT NULL,"
      " timesUsed INTEGER, firstUsed INTEGER, lastUsed INTEGER, guid TEXT);"
      "CREATE INDEX moz_formhistory_index ON moz_formhistory (fieldname);"
      "CREATE INDEX moz_formhistory_lastused_index ON moz_formhistory (lastUsed);"
      "CREATE TABLE moz_deleted_formhistory (id INTEGER PRIMARY KEY, timeDeleted INTEGER, guid TEXT);"
      "BEGIN;";
  for (int i = 0; i < kRows; ++i) {
    const std::string m = numbered(kGone, i);
    sql += "INSERT INTO moz_formhistory(fieldname, value, timesUsed, firstUsed, lastUsed, guid) VALUES ('q', '" + m +
           " typed into a search box', 1, " + std::to_string(i) + ", " + std::to_string(i) + ", 'g" +
           std::to_string(i) + "');";
  }
  // Every even id grows by 60 random bytes, written as hex, so its old copy stays behind in free
  // space.
  return sql + "COMMIT; UPDATE moz_formhistory SET value = value || hex(randomblob(60)) WHERE id % 2 = 0;";
}

// The journal mode is set in the same sqlite3_exec before the tables exist, so the file is built
// in that mode. An ASSERT failure returns from this function and leaves the handle open.
void make_store(const std::string& path, const std::string& journal, const std::string& sql) {
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &h), SQLITE_OK);
  char* err = nullptr;
  const std::string all = "PRAGMA journal_mode=" + journal + ";" + sql;
  // EXPECT rather than ASSERT, so the connection is still closed when the SQL fails. The message
  // is SQLite's own error text.
  EXPECT_EQ(sqlite3_exec(h, all.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  ASSERT_EQ(sqlite3_close(h), SQLITE_OK);
}

// The number of places find_all reports for this one needle in the raw image.
size_t copies(const std::string& raw, const std::string& needle) { return find_all(raw, {needle}).size(); }

// Opens the store read-only and counts the table's rows. It returns -1 when opening, preparing or
// stepping fails, so a missing table never reads as 0.
int64_t count_rows(const std::string& db, const std::string& table) {
  sqlite3* h = nullptr;
  int64_t n = -1;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, ("SELECT count(*) FROM " + table).c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  // SQLite asks for sqlite3_close even when the open failed, and it accepts a null handle.
  sqlite3_close(h);
  return n;
}

class StoreForensic : public ::testing::TestWithParam<StoreCase> {};

// Builds an ext4 volume holding only the store and counts the deleted-row markers on the raw
// image. It then lets silent run the export and erase the old store it hands back, checks what
// remains in the profile and the store, and counts the markers again.
TEST_P(StoreForensic, RawImageHoldsNoDeletedRow) {
  const StoreCase& c = GetParam();
  if (!sfs::exists(fstest::silent_program())) GTEST_SKIP() << fstest::silent_program() << " is not built";
  LoopVolume vol(FsType::kExt4);
  const std::string why = vol.create(64);
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;
  const std::string profile = vol / c.profile;
  sfs::create_directories(profile);
  // Made outside the volume and copied in: the only copies on the volume
  // are then the store's own, not those SQLite's journals left while it
  // was made.
  {
    // Built beside the mount point, outside the volume, then copied in with its bytes alone.
    const std::string made = vol.mount_point() + "/../made.sqlite";
    make_store(made, c.journal, c.fill());
    fstest::put(profile + "/" + c.store, fstest::slurp(made));
  }
  // The raw image is read while the volume is unmounted. mount() gives empty text when it
  // succeeds, as create() does.
  vol.unmount();
  const size_t gone_before = copies(vol.raw(), kGone);
  // At least one copy of each of the kRows deleted rows must be on the image, or the later count
  // of zero proves nothing.
  ASSERT_GE(gone_before, static_cast<size_t>(kRows)) << "the store is on the image";
  ASSERT_EQ(vol.mount(), "");

  // The job puts the profile in P and runs the export on it. GETRES stores the export's result,
  // the old store's path, in R, and ERASE SINGLEFILE(R) erases that file. The job, its output and
  // the registry all live beside the volume, so they write nothing onto it.
  const std::string job = vol.mount_point() + "/../job.wjb";
  fstest::put(job, "AREA stores\n CHECKED\n DEFVAR P=\"" + profile +
                       "\"\n DEFVAR R\nAREAMAIN\n"
                       " RUNDLL " + c.export_name + "(P)\n GETRES R\n ERASE SINGLEFILE(R)\n"
                       "ENDMAIN\nENDAREA\nSHOWCONFIRMATIONS 0\nSHOW_ERRORS 0\nUSE_LOG 0\n");
  test_support::ChildOptions o;
  o.program = fstest::silent_program();
  o.argv = {"silent", job};
  o.env = {"VP_REGISTRY_DIR=" + vol.mount_point() + "/../registry"};
  o.output_file = vol.mount_point() + "/../out.txt";
  const auto r = test_support::run_child(o);
  ASSERT_TRUE(r.code.has_value()) << r.output;
  // An exit code of 0 means the run ended done, with nothing left not erased.
  EXPECT_EQ(*r.code, 0) << r.output;
  size_t files = 0;
  // Counts every directory entry, so a leftover -wal, -journal or copy file makes the count more
  // than 1.
  for ([[maybe_unused]] const auto& e : sfs::directory_iterator(profile)) ++files;
  EXPECT_EQ(files, 1u) << "the cleaned store alone: no backup, working copy or journal is left";
  const std::string store = profile + "/" + c.store;
  // The table follows from the case: an export name containing FORM means moz_formhistory, a store
  // named History means urls, and anything else means moz_places. Only moz_places keeps rows.
  std::string table = std::string(c.export_name).find("FORM") != std::string::npos ? "moz_formhistory"
                      : std::string(c.store) == "History"                          ? "urls"
                                                                                   : "moz_places";
  const bool keeps = table == "moz_places";
  // Exactly kKept rows remain in moz_places, and none in the other two. A failed count of -1 fails
  // too.
  EXPECT_EQ(count_rows(store, table), keeps ? kKept : 0);

  vol.unmount();
  const std::string raw = vol.raw();
  const size_t gone_after = copies(raw, kGone);
  const size_t kept_after = copies(raw, kKeep);
  std::printf("[ store %s ] deleted-row markers on the image: %zu before cleaning, %zu after; kept-row markers: %zu\n",
              c.name, gone_before, gone_after, kept_after);
  // On failure, the message gives where raw_find locates the first leftover marker.
  EXPECT_EQ(gone_after, 0u) << "first at " << fstest::raw_find(raw, kGone);
  if (keeps) {
    // Samples every sixth kept marker: 3000, 3006, 3012, 3018 and 3024.
    for (int i = kRows; i < kRows + kKept; i += 6) EXPECT_TRUE(fstest::raw_contains(raw, numbered(kKeep, i))) << i;
    // The url once in the row and once in the title: nothing else holds it.
    EXPECT_EQ(kept_after, static_cast<size_t>(2 * kKept));
  }
}

// Chromium's store is built in DELETE (rollback) journal mode and both Firefox stores in WAL, so
// both journal kinds are cleaned. Each case's name becomes the test's name.
INSTANTIATE_TEST_SUITE_P(
    Stores, StoreForensic,
    ::testing::Values(StoreCase{"ChromiumHistory", "CHROMIUM_HISTORY_DELETE", "home/.config/chromium/Default",
                                "History", "DELETE", chromium_history},
                      StoreCase{"FirefoxPlaces", "FIREFOX_HISTORY_DELETE", "home/.mozilla/firefox/ab.default",
                                "places.sqlite", "WAL", firefox_places},
                      StoreCase{"FirefoxFormHistory", "FIREFOX_FORMHISTORY_DELETE", "home/.mozilla/firefox/ab.default",
                                "formhistory.sqlite", "WAL", firefox_forms}),
    [](const ::testing::TestParamInfo<StoreCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace vp
