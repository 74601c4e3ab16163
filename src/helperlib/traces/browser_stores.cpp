// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/traces/browser_stores.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "helperlib/helper_texts.h"
#include "helperlib/traces/backup_rewrite.h"
#include "helperlib/traces/chromium_prefs.h"
#include "helperlib/traces/protected_list.h"
#include "job/purgo_msg.h"
#include "platform/foreign_files.h"
#include "platform/fs_handle.h"
#include "platform/paths.h"
#include "platform/sqlite_file.h"
#include "platform/sqlite_hold.h"
#include "platform/write_place.h"

namespace vp::helper {
namespace {

StoreResult outcome(StoreOutcome o) {
  StoreResult r;
  r.outcome = o;
  return r;
}

StoreOutcome from_errno(int e) {
  switch (e) {
    case ENOENT: return StoreOutcome::kNotFound;
    case ELOOP:
    case ENOTDIR: return StoreOutcome::kLink;
    case EACCES:
    case EPERM:
    case EROFS: return StoreOutcome::kNoAccess;
    default: return StoreOutcome::kError;
  }
}

bool pid_in_link(const std::string& target, char sep, long& pid, std::string* host) {
  const size_t at = target.rfind(sep);
  if (at == std::string::npos) return false;
  std::string digits = target.substr(at + 1);
  if (!digits.empty() && digits.front() == '+') digits.erase(0, 1);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  pid = std::strtol(digits.c_str(), nullptr, 10);
  if (host) *host = target.substr(0, at);
  return true;
}

bool link_names_live_owner(int dir, const std::string& name, Browser b) {
  std::string target;
  if (fs::read_link_at(dir, name, target) != 0) return false;
  long pid = 0;
  std::string host;
  if (b == Browser::kMozilla) {
    // "address:+pid"; the address does not say which machine, the process does.
    return pid_in_link(target, ':', pid, nullptr) && process_running(pid);
  }
  // "host-pid": another machine sharing this home folder counts as running.
  if (!pid_in_link(target, '-', pid, &host)) return true;
  return host != machine_name() || process_running(pid);
}

bool folder_in_use(const std::string& folder, Browser b) {
  fs::Fd dir;
  if (fs::open_folder(folder, dir) != 0) return false;
  if (b == Browser::kMozilla) {
    bool held = false;
    if (fs::lock_held_elsewhere(dir.get(), ".parentlock", held) == 0 && held) return true;
    return link_names_live_owner(dir.get(), "lock", b);
  }
  return link_names_live_owner(dir.get(), "SingletonLock", b);
}

bool exists_at(int dir, const std::string& name) {
  fs::ItemInfo info;
  return fs::info_at(dir, name, info) == 0 && info.kind != fs::ItemKind::kMissing;
}

// Whether `store` (a name, or one subfolder and a name) is there below the
// folder `dir`; only looked at, nothing opened for reading.
bool store_in(int dir, const std::string& store) {
  const size_t slash = store.find('/');
  if (slash == std::string::npos) return exists_at(dir, store);
  fs::Fd sub;
  return fs::open_folder_at(dir, store.substr(0, slash), sub) == 0 && exists_at(sub.get(), store.substr(slash + 1));
}

std::string query_text(sql::Database& db, std::string_view q) {
  sql::Statement st;
  if (st.prepare(db, q) != sql::Status::kOk || st.step() != sql::Status::kRow) return {};
  return st.column_text(0);
}

// Stores are cleaned in memory: the old rows never reach a working file,
// a journal or a temporary file, where they would stay in the blocks those
// give back (the old file itself lies under the backup name, which the wipe
// engine erases). Larger ones are left and reported.
constexpr size_t kStoreLimit = size_t{512} << 20;

int read_store(int fd, std::string& out) {
  uint64_t size = 0;
  if (int e = fs::file_size(fd, size)) return e;
  if (size > kStoreLimit) return EFBIG;
  out.resize(static_cast<size_t>(size));
  size_t got = 0;
  if (int e = fs::read_at(fd, out.data(), out.size(), 0, got)) return e;
  out.resize(got);
  return 0;
}

// Runs the edit on the store's bytes held in memory: deleted rows zeroed
// in place (secure_delete), and VACUUM rebuilds the database from the rows
// that are left, so the bytes handed back hold no free page and no trace of
// a deleted row.
StoreOutcome edit_image(std::string& bytes, const StoreEdit& edit, StoreResult& r) {
  sql::Database db;
  sql::Status s = db.open_image(bytes);
  bytes.clear();
  bytes.shrink_to_fit();
  if (s == sql::Status::kCorrupt) return StoreOutcome::kCorrupt;
  if (s != sql::Status::kOk) return StoreOutcome::kError;
  if (query_text(db, "PRAGMA journal_mode").empty()) return StoreOutcome::kCorrupt;
  if (db.exec("PRAGMA secure_delete=ON; PRAGMA temp_store=MEMORY") != sql::Status::kOk) return StoreOutcome::kError;
  s = db.check_integrity();
  if (s == sql::Status::kCorrupt) return StoreOutcome::kCorrupt;
  if (s != sql::Status::kOk) return StoreOutcome::kError;
  if (db.exec("BEGIN IMMEDIATE") != sql::Status::kOk) return StoreOutcome::kError;
  if (!edit(db, r)) {
    db.exec("ROLLBACK");
    return StoreOutcome::kError;
  }
  if (db.exec("COMMIT") != sql::Status::kOk) return StoreOutcome::kError;
  if (db.exec("VACUUM") != sql::Status::kOk) return StoreOutcome::kError;
  if (db.image(bytes) != sql::Status::kOk) return StoreOutcome::kError;
  if (db.close() != sql::Status::kOk) return StoreOutcome::kError;
  return StoreOutcome::kDone;
}

bool delete_rows(sql::Database& db, std::string_view table, const std::vector<int64_t>& ids, int64_t& removed) {
  sql::Statement del;
  const std::string q = "DELETE FROM \"" + std::string(table) + "\" WHERE rowid = ?1";
  if (del.prepare(db, q) != sql::Status::kOk) return false;
  for (int64_t id : ids) {
    if (del.bind_int(1, id) != sql::Status::kOk || del.step() != sql::Status::kDone) return false;
    removed += db.changes();
    del.reset();
  }
  return true;
}

struct CookieTable {
  const char* table;
  const char* host;
};

CookieTable cookie_table(Browser b) {
  return b == Browser::kMozilla ? CookieTable{"moz_cookies", "host"} : CookieTable{"cookies", "host_key"};
}

struct StoreCookie {
  int64_t rowid;
  CookieRow row;
};

bool read_cookies(sql::Database& db, Browser b, std::vector<StoreCookie>& out) {
  const CookieTable t = cookie_table(b);
  sql::Statement st;
  const std::string q = std::string("SELECT rowid, ") + t.host + ", name FROM " + t.table;
  if (st.prepare(db, q) != sql::Status::kOk) return false;
  for (sql::Status s; (s = st.step()) == sql::Status::kRow;) out.push_back({st.column_int(0), {st.column_text(1), st.column_text(2)}});
  return true;
}

// The rows in domain order with the list applied, as the Netscape dialog
// shows them; `ids` follow the rows.
NetscapeCookies as_rows(std::vector<StoreCookie> cookies, std::string_view list, std::vector<int64_t>* ids) {
  std::stable_sort(cookies.begin(), cookies.end(), [](const StoreCookie& a, const StoreCookie& b) {
    return upper_ascii(a.row.domain) < upper_ascii(b.row.domain);
  });
  NetscapeCookies c;
  for (const StoreCookie& k : cookies) {
    c.rows.push_back(k.row);
    if (ids) ids->push_back(k.rowid);
  }
  apply_netscape_list(c, list);
  return c;
}

}  // namespace

std::string store_result_text(const StoreResult& r) {
  switch (r.outcome) {
    case StoreOutcome::kDone: return r.backup;
    case StoreOutcome::kLocked: return "LOCKED";
    case StoreOutcome::kNotFound: return "NOT FOUND";
    case StoreOutcome::kLink: return "LINK";
    case StoreOutcome::kCorrupt: return "CORRUPT";
    case StoreOutcome::kNoAccess: return "NO ACCESS";
    case StoreOutcome::kError: break;
  }
  return "ERROR";
}

bool profile_in_use(const std::string& profile, Browser b) {
  if (b == Browser::kNone) return false;
  if (folder_in_use(profile, b)) return true;
  // Chromium keeps its lock in the user-data folder that holds the profiles.
  return b == Browser::kChromium && folder_in_use(paths::parent(profile), b);
}

bool office_profile_in_use(const std::string& installation) {
  fs::Fd dir;
  if (installation.empty() || fs::open_folder(paths::without_trailing_separator(installation), dir) != 0) return false;
  return exists_at(dir.get(), ".lock");
}

namespace {

StoreResult rewrite_store_here(const std::string& profile, const std::string& store, Browser b, const ImageEdit& edit,
                               StoreWork work_kind) {
  if (profile.empty() || !paths::is_absolute(profile) || !paths::is_passable(profile) || store.empty() ||
      paths::has_parent_reference(store))
    return outcome(StoreOutcome::kNotFound);
  fs::Fd top;
  // Reached as every write path is: no link of another account on the way,
  // none that leads a home's owner out of their own folders.
  fs::WriteRefusal refusal;
  if (int e = fs::open_write_folder(paths::without_trailing_separator(profile), top, &refusal, {.follow_last = false})) {
    if (e == EPERM && !refusal.link.empty()) return outcome(StoreOutcome::kLink);
    // ENOTDIR is also a plain file named as the profile: only a link is LINK.
    if (e == ENOTDIR || e == ELOOP) {
      fs::Fd parent;
      std::string last;
      fs::ItemInfo info;
      if (fs::open_parent(paths::without_trailing_separator(profile), parent, last) == 0 &&
          fs::info_at(parent.get(), last, info) == 0 && info.kind != fs::ItemKind::kLink)
        return outcome(StoreOutcome::kNotFound);
    }
    return outcome(from_errno(e));
  }
  if (profile_in_use(profile, b)) {
    StoreResult r = outcome(StoreOutcome::kLocked);
    r.store_there = store_in(top.get(), store);
    return r;
  }
  // A store in a subfolder of the profile (Chromium's Network/Cookies,
  // Thunderbird's "Mail/Local Folders/Inbox"), reached one folder at a time
  // so that no link on the way is followed.
  std::string folder = paths::without_trailing_separator(profile);
  fs::Fd dir(std::move(top));
  const std::string name = paths::last_component(store);
  for (size_t start = 0, slash; (slash = store.find('/', start)) != std::string::npos; start = slash + 1) {
    const std::string part = store.substr(start, slash - start);
    if (part.empty()) continue;
    fs::Fd sub;
    if (int e = fs::open_folder_at(dir.get(), part, sub)) return outcome(from_errno(e));
    dir = std::move(sub);
    folder = paths::join(folder, part);
  }
  fs::ItemInfo info;
  if (int e = fs::info_at(dir.get(), name, info)) return outcome(from_errno(e));
  if (info.kind == fs::ItemKind::kLink) return outcome(StoreOutcome::kLink);
  if (info.kind != fs::ItemKind::kFile) return outcome(StoreOutcome::kError);

  // SQLite's own locks say whether a program uses the store, whatever its
  // lock files say; the hold keeps it that way until the swap is done.
  sql::StoreHold hold;
  bool held = false;
  if (int e = hold.take(dir.get(), name, held)) return outcome(from_errno(e));
  if (held) return outcome(StoreOutcome::kLocked);
  std::string bytes;
  if (int e = read_store(hold.fd(), bytes)) return outcome(e == EFBIG ? StoreOutcome::kError : from_errno(e));

  StoreResult r;
  r.outcome = edit(bytes, r);
  if (r.outcome != StoreOutcome::kDone) return outcome(r.outcome);
  if (work_kind == StoreWork::kLookOnly) {
    r.backup = paths::join(folder, name);
    return r;
  }
  if (r.unchanged) return r;

  std::string work;
  fs::Fd out;
  int e = EEXIST;
  for (int attempt = 0; attempt < 64 && e == EEXIST; ++attempt) {
    work = random_hex_name(8) + ".wip";
    e = fs::create_new_file_at(dir.get(), work, 0600, out);
  }
  if (e) return outcome(from_errno(e));
  // The working file holds only what the store keeps.
  auto drop_work = [&] { fs::remove_file_at(dir.get(), work); };
  e = fs::write_at(out.get(), bytes.data(), bytes.size(), 0);
  if (!e) e = fs::take_rights_of(out.get(), info);
  if (!e) e = fs::flush_to_device(out.get());
  if (int c = out.close_checked(); !e) e = c;
  if (e) {
    drop_work();
    return outcome(from_errno(e));
  }
  // The program may have started while the store was cleaned.
  if (profile_in_use(profile, b) || hold.held_elsewhere()) {
    drop_work();
    return outcome(StoreOutcome::kLocked);
  }
  std::string backup;
  e = EEXIST;
  for (int attempt = 0; attempt < 64 && e == EEXIST; ++attempt) {
    backup = name + "." + random_hex_name(3);
    e = fs::rename_no_replace(dir.get(), name, backup);
  }
  if (e) {
    drop_work();
    return outcome(from_errno(e));
  }
  e = fs::rename_no_replace(dir.get(), work, name);
  if (e) {
    fs::rename_no_replace(dir.get(), backup, name);
    drop_work();
    return outcome(from_errno(e));
  }
  fs::flush_folder(dir.get());
  hold.release();
  r.backup = paths::join(folder, backup);
  return r;
}

}  // namespace

StoreResult rewrite_store(const std::string& profile, const std::string& store, Browser b, const ImageEdit& edit,
                          StoreWork work) {
  StoreResult r = rewrite_store_here(profile, store, b, edit, work);
  r.store = paths::join(paths::without_trailing_separator(profile), store);
  return r;
}

StoreResult clean_store(const std::string& profile, const std::string& store, Browser b, const StoreEdit& edit,
                        StoreWork work) {
  return rewrite_store(profile, store, b,
                       [&edit](std::string& bytes, StoreResult& r) { return edit_image(bytes, edit, r); }, work);
}

void report_store_left(PurgoMsg* sink, const StoreResult& r) {
  // A held folder without the store (Chromium keeps other folders beside
  // its profiles, under the same lock) leaves nothing behind: the script
  // still hears LOCKED, and erases nothing around the lock.
  if (r.outcome == StoreOutcome::kLocked && !r.store_there) return;
  struct Report {
    int32_t kind;
    const char* text_key;
    uint32_t error;
  };
  Report how;
  switch (r.outcome) {
    case StoreOutcome::kDone:
    case StoreOutcome::kNotFound: return;
    // A busy item: the run passes over it without asking, as it does for a
    // file another program holds.
    case StoreOutcome::kLocked: how = {kErrorOpenFile, "DLL_STORE_LOCKED", EBUSY}; break;
    case StoreOutcome::kLink: how = {kErrorOpenFile, "DLL_STORE_LINK", ELOOP}; break;
    case StoreOutcome::kCorrupt: how = {kErrorReadFile, "DLL_STORE_CORRUPT", 0}; break;
    case StoreOutcome::kNoAccess: how = {kErrorOpenFile, "DLL_STORE_NOACCESS", EACCES}; break;
    default: how = {kErrorUnclassified, "DLL_STORE_ERROR", 0}; break;
  }
  const std::string text = helper_text(how.text_key);
  report_error(sink, how.kind, text, kDecisionNone, r.store, how.error, r.store + ": " + text);
}

std::string cookie_store_name(const std::string& profile, Browser b) {
  if (b == Browser::kMozilla) return "cookies.sqlite";
  fs::Fd dir, net;
  if (fs::open_folder(profile, dir) == 0 && fs::open_folder_at(dir.get(), "Network", net) == 0 &&
      exists_at(net.get(), "Cookies"))
    return "Network/Cookies";
  return "Cookies";
}

NetscapeCookies store_cookies(const std::string& profile, Browser b, std::string_view list, bool* readable) {
  std::vector<StoreCookie> cookies;
  bool ok = false;
  fs::Fd dir;
  if (paths::is_absolute(profile) && fs::open_folder(profile, dir) == 0) {
    sql::Database db;
    if (db.open_snapshot(paths::join(profile, cookie_store_name(profile, b))) == sql::Status::kOk)
      ok = read_cookies(db, b, cookies);
  }
  if (readable) *readable = ok;
  if (!ok) cookies.clear();
  return as_rows(std::move(cookies), list, nullptr);
}

StoreResult delete_store_cookies(const std::string& profile, Browser b, std::string_view list, StoreWork work) {
  const std::string protected_list(list);
  return clean_store(profile, cookie_store_name(profile, b), b, [&](sql::Database& db, StoreResult& r) {
    std::vector<StoreCookie> cookies;
    if (!read_cookies(db, b, cookies)) return false;
    std::vector<int64_t> ids;
    const NetscapeCookies c = as_rows(std::move(cookies), protected_list, &ids);
    std::vector<int64_t> doomed;
    for (size_t i = 0; i < c.rows.size(); ++i)
      if (!c.rows[i].checked) {
        doomed.push_back(ids[i]);
        ++r.removed_by[c.rows[i].domain];
      }
    return delete_rows(db, cookie_table(b).table, doomed, r.removed);
  }, work);
}

StoreResult delete_store_history(const std::string& profile, Browser b, StoreKind kind, StoreWork work) {
  struct Step {
    const char* table;
    const char* sql;
  };
  static const Step kMozillaHistory[] = {
      {"moz_historyvisits", "DELETE FROM moz_historyvisits"},
      {"moz_inputhistory", "DELETE FROM moz_inputhistory"},
      {"moz_places_metadata", "DELETE FROM moz_places_metadata"},
      {"moz_places_metadata_search_queries", "DELETE FROM moz_places_metadata_search_queries"},
      {"moz_annos", "DELETE FROM moz_annos WHERE place_id NOT IN (SELECT fk FROM moz_bookmarks WHERE fk IS NOT NULL)"},
      // Bookmarked pages stay: they are the user's, not traces.
      {"moz_places", "DELETE FROM moz_places WHERE id NOT IN (SELECT fk FROM moz_bookmarks WHERE fk IS NOT NULL)"},
      {"moz_origins", "DELETE FROM moz_origins WHERE id NOT IN (SELECT origin_id FROM moz_places)"},
  };
  static const Step kMozillaForms[] = {
      {"moz_formhistory", "DELETE FROM moz_formhistory"},
      {"moz_deleted_formhistory", "DELETE FROM moz_deleted_formhistory"},
      {"moz_history_to_sources", "DELETE FROM moz_history_to_sources"},
      {"moz_sources", "DELETE FROM moz_sources"},
  };
  static const Step kChromiumHistory[] = {
      {"visits", "DELETE FROM visits"},
      {"visit_source", "DELETE FROM visit_source"},
      {"keyword_search_terms", "DELETE FROM keyword_search_terms"},
      {"segment_usage", "DELETE FROM segment_usage"},
      {"segments", "DELETE FROM segments"},
      {"downloads_url_chains", "DELETE FROM downloads_url_chains"},
      {"downloads_slices", "DELETE FROM downloads_slices"},
      {"downloads", "DELETE FROM downloads"},
      {"content_annotations", "DELETE FROM content_annotations"},
      {"context_annotations", "DELETE FROM context_annotations"},
      {"clusters_and_visits", "DELETE FROM clusters_and_visits"},
      {"clusters", "DELETE FROM clusters"},
      {"cluster_keywords", "DELETE FROM cluster_keywords"},
      {"urls", "DELETE FROM urls"},
  };
  static const Step kChromiumForms[] = {
      {"autofill", "DELETE FROM autofill"},
  };
  const Step* steps;
  size_t count;
  std::string store;
  if (b == Browser::kMozilla) {
    const bool h = kind == StoreKind::kHistory;
    steps = h ? kMozillaHistory : kMozillaForms;
    count = h ? std::size(kMozillaHistory) : std::size(kMozillaForms);
    store = h ? "places.sqlite" : "formhistory.sqlite";
  } else {
    const bool h = kind == StoreKind::kHistory;
    steps = h ? kChromiumHistory : kChromiumForms;
    count = h ? std::size(kChromiumHistory) : std::size(kChromiumForms);
    store = h ? "History" : "Web Data";
  }
  return clean_store(profile, store, b, [&](sql::Database& db, StoreResult& r) {
    for (size_t i = 0; i < count; ++i) {
      if (!db.table_exists(steps[i].table)) continue;
      if (db.exec(steps[i].sql) != sql::Status::kOk) return false;
      r.removed += db.changes();
      if (db.changes() > 0) r.removed_by[steps[i].table] += db.changes();
    }
    return true;
  }, work);
}

StoreResult delete_storage_origins(const std::string& profile, StoreWork work) {
  return clean_store(profile, "storage.sqlite", Browser::kMozilla, [](sql::Database& db, StoreResult& r) {
    if (!db.table_exists("origin") || !db.table_exists("repository")) return true;
    // The default repository holds the sites and the add-ons; the persistent
    // and temporary ones hold the browser's own (chrome, its developer
    // tools) beside sites of older versions, so only web addresses go there.
    if (db.exec("DELETE FROM origin WHERE (repository_id IN (SELECT id FROM repository WHERE name = 'default')"
                " AND origin NOT LIKE 'moz-extension://%') OR (repository_id IN (SELECT id FROM repository"
                " WHERE name IN ('persistent', 'temporary')) AND (origin LIKE 'http://%' OR origin LIKE 'https://%'"
                " OR origin LIKE 'file://%'))") != sql::Status::kOk)
      return false;
    r.removed += db.changes();
    if (db.changes() > 0) r.removed_by["origin"] += db.changes();
    // A valid record would be believed as it stands at the next start.
    if (db.table_exists("cache") && db.exec("UPDATE cache SET valid = 0") != sql::Status::kOk) return false;
    return true;
  }, work);
}

StoreResult delete_site_records(const std::string& profile, StoreWork work) {
  return rewrite_store(profile, "Preferences", Browser::kChromium, [](std::string& bytes, StoreResult& r) {
    if (forget_site_records(bytes, r.removed_by) != PrefsEdit::kEdited) return StoreOutcome::kCorrupt;
    for (const auto& [map, count] : r.removed_by) r.removed += count;
    return StoreOutcome::kDone;
  }, work);
}

void report_store_rows(PurgoMsg* sink, const StoreResult& r, const std::string& what) {
  if (sink == nullptr || r.outcome != StoreOutcome::kDone) return;
  for (const auto& [key, count] : r.removed_by) sink->PreviewRows(r.store, what, key, count);
}

}  // namespace vp::helper
