// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The SQLite stores of today's browsers and mail programs (Firefox and
// Thunderbird: cookies.sqlite, places.sqlite, formhistory.sqlite; Chromium
// and Chrome: Cookies, History, Web Data). A store is cleaned in memory
// (entries deleted with bound parameters, secure_delete, VACUUM) and written
// as a new file beside it, which takes the store's name; the old file lies
// under a backup name that the script erases with the wipe engine. Nothing
// is touched while the program holds its profile or SQLite's locks say a
// program holds the store. Chromium's Preferences (JSON) is rewritten the
// same way.
#include <cstdint>
#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "helperlib/traces/netscape_cookies.h"

namespace vp::sql {
class Database;
}

namespace vp {
class PurgoMsg;
}

namespace vp::helper {

// kNone: a file of a program that keeps no lock of its own (the desktop's
// list of recent files); only SQLite's locks and the swap rules apply.
enum class Browser { kMozilla, kChromium, kNone };

enum class StoreOutcome {
  kDone,
  kLocked,     // the program runs on this profile, holds the store, or left unfinished work beside it
  kNotFound,   // no such profile folder or store
  kLink,       // the profile folder or the store is a symbolic link, or the way to it one not followed
  kCorrupt,    // not a database, or a damaged one
  kNoAccess,   // the folder or the file cannot be read or written
  kError,      // anything else
};

struct StoreResult {
  StoreOutcome outcome = StoreOutcome::kError;
  std::string store;      // the store concerned (profile/store), whatever the outcome
  bool store_there = true;  // on kLocked: whether the held folder holds the store
  std::string backup;     // on kDone: the old file, for the script to erase
  int64_t removed = 0;    // rows deleted
  // The rows deleted by what they belong to: cookies by host, other stores
  // by table.
  std::map<std::string, int64_t> removed_by;
  // Set by an edit that leaves the bytes as they were: the store is not
  // written, and no backup is left (`backup` stays empty).
  bool unchanged = false;
};

// A look only: the store is read and edited in memory as for the real work,
// and nothing is written; on kDone `backup` is the store itself (the file
// whose bytes the real work leaves for the script to erase).
enum class StoreWork { kClean, kLookOnly };

// The export's answer: the backup path, or a word that says why not
// ("LOCKED", "NOT FOUND", "LINK", "CORRUPT", "NO ACCESS", "ERROR").
std::string store_result_text(const StoreResult& r);

// A store left as it was (any outcome but done or not found; held only
// when the store is there) is reported to the run's sink: an item of the
// job that was not erased, logged with the store and why. Without a sink
// (handler runs) the script's own message is all there is.
void report_store_left(PurgoMsg* sink, const StoreResult& r);

// Whether the browser holds the profile: Mozilla's "lock" link naming a
// running process or its ".parentlock" locked; Chromium's "SingletonLock"
// (in the profile or the user-data folder above it) naming a running
// process or another machine.
bool profile_in_use(const std::string& profile, Browser b);

// Whether LibreOffice holds its user installation (the folder holding
// user/, ~/.config/libreoffice/4): it keeps ".lock" there while it runs
// and takes it away when it ends. It names no process, so, as LibreOffice
// itself does, a lock left by a crash counts as held until LibreOffice has
// been started and ended again.
bool office_profile_in_use(const std::string& installation);

// An edit of a whole file held in memory: `bytes` is replaced by what the
// new file holds; the answer is kDone, or why the file stays as it was.
using ImageEdit = std::function<StoreOutcome(std::string& bytes, StoreResult& r)>;

// Rewrites profile/store with `edit` on the same terms as a store (the
// profile reached without links, nothing while the program holds it, the
// new file beside the old one, which is left under a backup name).
StoreResult rewrite_store(const std::string& profile, const std::string& store, Browser b, const ImageEdit& edit,
                          StoreWork work = StoreWork::kClean);

using StoreEdit = std::function<bool(sql::Database& db, StoreResult& r)>;

// Cleans profile/store with `edit` as described above.
StoreResult clean_store(const std::string& profile, const std::string& store, Browser b, const StoreEdit& edit,
                        StoreWork work = StoreWork::kClean);

// The cookie store of a profile: "cookies.sqlite" (Mozilla); "Network/Cookies"
// or, in older versions, "Cookies" (Chromium).
std::string cookie_store_name(const std::string& profile, Browser b);

// Cookies of the store as rows (host, name), with the protected list applied.
NetscapeCookies store_cookies(const std::string& profile, Browser b, std::string_view list, bool* readable = nullptr);

// Deletes every cookie the list does not protect.
StoreResult delete_store_cookies(const std::string& profile, Browser b, std::string_view list,
                                 StoreWork work = StoreWork::kClean);

enum class StoreKind { kHistory, kFormHistory };
StoreResult delete_store_history(const std::string& profile, Browser b, StoreKind kind,
                                 StoreWork work = StoreWork::kClean);

// The origin rows of a Firefox profile's storage.sqlite (the quota
// manager's record of the web sites that stored data, one row per site):
// the sites' rows go, the add-ons' (moz-extension://) and the browser's own
// (chrome, persistent and temporary rows that are no web address) stay, and
// the record is marked stale so that Firefox counts the sites' folders
// afresh.
StoreResult delete_storage_origins(const std::string& profile, StoreWork work = StoreWork::kClean);

// The records Chromium keeps about the sites visited in a profile's
// Preferences (chromium_prefs.h), counted by map; a file that is not JSON
// as the browser writes it is CORRUPT and stays whole.
StoreResult delete_site_records(const std::string& profile, StoreWork work = StoreWork::kClean);

// What a look-only result tells a preview: one PreviewRows call per key.
void report_store_rows(PurgoMsg* sink, const StoreResult& r, const std::string& what);

}  // namespace vp::helper
