// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Internals of the registry store shared by its two source files.
//
// The registry store: one SQLite database per hive.
//
// WAL mode lets readers go on while one writer commits; every change is one
// IMMEDIATE transaction, so two processes writing at once queue behind the
// busy timeout instead of losing an update, and a process killed mid-write
// leaves the last committed state. Erased values must not survive in the
// files: secure_delete zeroes freed cells and pages, and a TRUNCATE checkpoint
// after every deletion empties the -wal file that still holds the old pages.
//
// The local machine's hive is written by root and read by every account. A
// reader of a WAL database needs the -wal and -shm files beside it, and an
// ordinary account may not create them in root's folder: so the writer of
// that hive keeps them (empty) when it closes, and an account that may not
// write that hive opens it read-only instead of failing.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/registry.h"
#include "platform/sys_calls.h"

namespace vp {
namespace registry_detail {

constexpr int busy_timeout_ms = 15000;
constexpr std::size_t max_key_name = 255;     // as on Windows
constexpr std::size_t max_value_name = 16383;  // as on Windows
constexpr std::size_t max_depth = 512;
constexpr std::int64_t root_key_id = 1;

enum HiveIndex { hive_current_user = 0, hive_local_machine = 1, hive_count = 2 };

const char* const hive_file_names[hive_count] = {"hkcu.db", "hklm.db"};

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;

class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Stmt() { sqlite3_finalize(stmt_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  bool ok() const { return rc_ == SQLITE_OK; }
  int prepare_rc() const { return rc_; }
  void bind(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
  void bind_text(int i, std::string_view v) {
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  void bind_blob(int i, std::string_view v) {
    // A zero-length blob must still be a blob, not NULL.
    sqlite3_bind_blob(stmt_, i, v.empty() ? "" : v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  int step() { return sqlite3_step(stmt_); }
  // Ready for another step with new bindings.
  void reset() { sqlite3_reset(stmt_); }
  std::int64_t column_int(int i) { return sqlite3_column_int64(stmt_, i); }
  std::string column_bytes(int i) {
    const void* p = sqlite3_column_blob(stmt_, i);
    int n = sqlite3_column_bytes(stmt_, i);
    return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n)) : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

inline bool valid_name(std::string_view name, std::size_t max) {
  return name.size() <= max && name.find('\0') == std::string_view::npos;
}

// Splits a subkey path into its names; empty names (doubled, leading or
// trailing backslashes) are dropped.
inline bool split_subkey(std::string_view subkey, std::vector<std::string>& parts) {
  parts.clear();
  std::size_t start = 0;
  while (start <= subkey.size()) {
    std::size_t end = subkey.find('\\', start);
    if (end == std::string_view::npos) end = subkey.size();
    std::string_view part = subkey.substr(start, end - start);
    if (!part.empty()) {
      if (!valid_name(part, max_key_name)) return false;
      parts.emplace_back(part);
    }
    start = end + 1;
  }
  return parts.size() <= max_depth;
}

inline std::string join_subkey(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += '\\';
    out += p;
  }
  return out;
}

inline bool make_folders(const std::string& folder, mode_t mode, std::string& error) {
  std::string partial;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = folder.find('/', pos + 1);
    partial = folder.substr(0, pos);
    if (partial.empty()) continue;
    if (sys::mkdirat(AT_FDCWD, partial.c_str(), mode) != 0 && errno != EEXIST) {
      error = partial + ": " + std::strerror(errno);
      return false;
    }
  }
  struct stat st{};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = folder + ": not a folder";
    return false;
  }
  return true;
}

// One IMMEDIATE (writing) or deferred (reading) transaction, rolled back
// unless committed.
class Transaction {
 public:
  Transaction(sqlite3* db, bool write) : db_(db) {
    rc_ = sqlite3_exec(db, write ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr);
    open_ = rc_ == SQLITE_OK;
  }
  ~Transaction() {
    if (open_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  int begin_rc() const { return rc_; }
  bool begun() const { return open_; }
  int commit() {
    int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) open_ = false;
    return rc;
  }

 private:
  sqlite3* db_;
  int rc_ = SQLITE_ERROR;
  bool open_ = false;
};

}  // namespace registry_detail

using namespace registry_detail;

struct Registry::Hive {
  std::string folder;
  std::string file;
  DbHandle db;
  bool read_only = false;  // this account may read the hive but not write it
  bool tried = false;
  bool missing = false;    // a look-only store whose file is not there
  std::string error;
};

struct Registry::Impl {
  RegistryLocation location;
  Hive hives[hive_count];
  std::string last_error;
  uint64_t write_failures = 0;
  bool look_only = false;

  Impl(RegistryLocation loc) : location(std::move(loc)) {
    hives[hive_current_user].folder = location.current_user_folder;
    hives[hive_local_machine].folder = location.local_machine_folder;
    for (int i = 0; i < hive_count; ++i) {
      if (!hives[i].folder.empty()) hives[i].file = hives[i].folder + "/" + hive_file_names[i];
    }
  }

  void fail(const Hive& hive, const std::string& what) {
    last_error = "registry store " + (hive.file.empty() ? std::string("(no folder)") : hive.file) + ": " + what;
  }

  RegStatus status_from_sqlite(Hive& hive, int rc) {
    fail(hive, std::string(hive.db ? sqlite3_errmsg(hive.db.get()) : sqlite3_errstr(rc)) + " (code " + std::to_string(rc) + ")");
    int primary = rc & 0xff;
    if (primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_AUTH) return RegStatus::access_denied;
    return RegStatus::io_error;
  }

  bool exec(Hive& hive, const char* sql, int* rc_out = nullptr) {
    char* msg = nullptr;
    int rc = sqlite3_exec(hive.db.get(), sql, nullptr, nullptr, &msg);
    if (rc_out) *rc_out = rc;
    if (rc != SQLITE_OK) {
      fail(hive, msg ? msg : sqlite3_errstr(rc));
      sqlite3_free(msg);
      return false;
    }
    return true;
  }

  // Opens the hive's database on first use; a failure is kept and reported
  // again on every later call rather than retried at each operation.
  Hive* hive(int index) {
    Hive& h = hives[index];
    if (h.db) return &h;
    if (h.tried) {
      last_error = h.error;
      return nullptr;
    }
    h.tried = true;
    if (look_only) {
      struct stat st {};
      if (::lstat(h.file.c_str(), &st) != 0 && errno == ENOENT) {
        h.missing = true;
        return nullptr;
      }
      if (!open_hive_read_only(h)) {
        h.error = last_error;
        h.db.reset();
        return nullptr;
      }
      return &h;
    }
    if (!open_hive(h, index == hive_current_user ? 0700 : 0755, index == hive_local_machine)) {
      h.error = last_error;
      h.db.reset();
      return nullptr;
    }
    return &h;
  }

  bool open_hive(Hive& h, mode_t folder_mode, bool shared) {
    if (h.folder.empty()) {
      fail(h, "no folder is configured (set VP_REGISTRY_DIR, XDG_CONFIG_HOME or HOME)");
      return false;
    }
    std::string error;
    if (!make_folders(h.folder, folder_mode, error)) {
      fail(h, error);
      return false;
    }
    sys::route_store_calls();
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(h.file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    h.db.reset(raw);
    if (rc != SQLITE_OK) {
      fail(h, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
      return false;
    }
    // SQLite falls back to reading when the file may not be written. Only
    // the machine's hive is meant to be read by accounts that may not write
    // it; the user's own hive must be writable, or it is not usable.
    if (sqlite3_db_readonly(raw, "main") == 1) {
      if (shared) return open_hive_read_only(h);
      fail(h, "may not be written by this account");
      return false;
    }
    sqlite3_busy_timeout(raw, busy_timeout_ms);
    sqlite3_extended_result_codes(raw, 1);
    // The first statement reads the header: a corrupt or foreign file fails
    // here. Switching a new file to WAL takes an exclusive lock without
    // calling the busy handler, so two processes creating the store at once
    // retry here themselves.
    const char* pragmas = "PRAGMA secure_delete=ON; PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;";
    int init_rc = SQLITE_OK;
    for (int waited = 0; !exec(h, pragmas, &init_rc); waited += 10) {
      if ((init_rc & 0xff) != SQLITE_BUSY || waited >= busy_timeout_ms) return false;
      sqlite3_sleep(10);
    }
    if (shared) {
      // Kept for the readers, and emptied at every checkpoint so that they
      // hold no old values.
      int keep = 1;
      sqlite3_file_control(raw, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
      if (!exec(h, "PRAGMA journal_size_limit=0;")) return false;
    }
    return exec(h,
                "BEGIN IMMEDIATE;"
                "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER,"
                " name TEXT NOT NULL COLLATE NOCASE, UNIQUE(parent, name));"
                "CREATE TABLE IF NOT EXISTS vals(key_id INTEGER NOT NULL, name TEXT NOT NULL COLLATE NOCASE,"
                " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key_id, name));"
                "INSERT OR IGNORE INTO keys(id, parent, name) VALUES(1, NULL, '');"
                "COMMIT;") ||
           (exec(h, "ROLLBACK;"), false);
  }

  // A hive this account may only read: no schema made, no pragma that
  // writes. It fails when the writer never left the -wal and -shm files
  // (a store made before they were kept): the answer is then "cannot be
  // read", never a guess.
  bool open_hive_read_only(Hive& h) {
    h.db.reset();
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(h.file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    h.db.reset(raw);
    if (rc != SQLITE_OK) {
      fail(h, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
      return false;
    }
    h.read_only = true;
    sqlite3_busy_timeout(raw, busy_timeout_ms);
    sqlite3_extended_result_codes(raw, 1);
    int read_rc = SQLITE_OK;
    if (!exec(h, "SELECT id FROM keys WHERE id=1;", &read_rc)) {
      fail(h, std::string("cannot be read by this account: ") + sqlite3_errstr(read_rc));
      return false;
    }
    return true;
  }

  // Maps a root key to its hive and the path inside it. Roots without a store
  // answer false: nothing exists below them.
  static bool map_root(RegRoot root, int& hive_index, std::vector<std::string>& prefix) {
    prefix.clear();
    switch (root) {
      case RegRoot::current_user: hive_index = hive_current_user; return true;
      case RegRoot::local_machine: hive_index = hive_local_machine; return true;
      case RegRoot::classes_root:
        hive_index = hive_local_machine;
        prefix = {"Software", "Classes"};
        return true;
      default: return false;
    }
  }

  // Walks the names from the root key; with create, missing keys are added.
  RegStatus resolve(Hive& h, const std::vector<std::string>& parts, bool create, std::int64_t& id,
                    std::int64_t from = root_key_id) {
    id = from;
    for (const auto& part : parts) {
      Stmt find(h.db.get(), "SELECT id FROM keys WHERE parent=?1 AND name=?2");
      if (!find.ok()) return status_from_sqlite(h, find.prepare_rc());
      find.bind(1, id);
      find.bind_text(2, part);
      int rc = find.step();
      if (rc == SQLITE_ROW) {
        id = find.column_int(0);
        continue;
      }
      if (rc != SQLITE_DONE) return status_from_sqlite(h, rc);
      if (!create) return RegStatus::not_found;
      Stmt add(h.db.get(), "INSERT INTO keys(parent, name) VALUES(?1, ?2)");
      if (!add.ok()) return status_from_sqlite(h, add.prepare_rc());
      add.bind(1, id);
      add.bind_text(2, part);
      rc = add.step();
      if (rc != SQLITE_DONE) return status_from_sqlite(h, rc);
      id = sqlite3_last_insert_rowid(h.db.get());
    }
    return RegStatus::ok;
  }

  RegStatus key_alive(Hive& h, std::int64_t id) {
    Stmt q(h.db.get(), "SELECT 1 FROM keys WHERE id=?1");
    if (!q.ok()) return status_from_sqlite(h, q.prepare_rc());
    q.bind(1, id);
    int rc = q.step();
    if (rc == SQLITE_ROW) return RegStatus::ok;
    if (rc == SQLITE_DONE) return RegStatus::not_found;
    return status_from_sqlite(h, rc);
  }

  // Deletes a key, its values and everything below it.
  RegStatus erase_tree(Hive& h, std::int64_t id) {
    static const char* const sql[] = {
        "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN sub ON k.parent=sub.id)"
        " DELETE FROM vals WHERE key_id IN sub",
        "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN sub ON k.parent=sub.id)"
        " DELETE FROM keys WHERE id IN sub",
    };
    for (const char* s : sql) {
      Stmt del(h.db.get(), s);
      if (!del.ok()) return status_from_sqlite(h, del.prepare_rc());
      del.bind(1, id);
      int rc = del.step();
      if (rc != SQLITE_DONE) return status_from_sqlite(h, rc);
    }
    return RegStatus::ok;
  }

  // Pushes every page out of the -wal file into the database (whose freed
  // space secure_delete has zeroed) and empties the -wal file. A reader in
  // another process can hold the checkpoint back; the busy timeout covers
  // the usual short reads, and the next deletion tries again.
  // A checkpoint that failed leaves the changed pages, and so the old values,
  // in the write-ahead file until the next one: a write failure like any
  // other. A reader of another process holding it back is none.
  void scrub_wal(Hive& h) {
    if (h.read_only) return;
    const int rc = sqlite3_wal_checkpoint_v2(h.db.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
      status_from_sqlite(h, rc);
      ++write_failures;
    }
  }
};


namespace registry_detail {

// Runs one operation on a hive inside a transaction; commits when it succeeded.
template <class Impl, class Hive, class F>
RegStatus in_transaction(Impl& impl, int hive_index, bool write, F&& op) {
  Hive* h = impl.hive(hive_index);
  // A look at a store that was never written finds nothing in it.
  if (!h && impl.hives[hive_index].missing) return write ? RegStatus::access_denied : RegStatus::not_found;
  if (!h) {
    // A change the store could not even be opened for is a failed one.
    if (write) ++impl.write_failures;
    return RegStatus::store_unavailable;
  }
  if (write && h->read_only) {
    ++impl.write_failures;
    impl.fail(*h, "may not be written by this account");
    return RegStatus::access_denied;
  }
  Transaction txn(h->db.get(), write);
  if (!txn.begun()) {
    if (write) ++impl.write_failures;
    return impl.status_from_sqlite(*h, txn.begin_rc());
  }
  RegStatus status = op(*h);
  if (status == RegStatus::io_error && write) ++impl.write_failures;
  if (status != RegStatus::ok) return status;
  int rc = txn.commit();
  if (rc != SQLITE_OK) {
    if (write) ++impl.write_failures;
    return impl.status_from_sqlite(*h, rc);
  }
  return RegStatus::ok;
}

}  // namespace registry_detail
}  // namespace vp
