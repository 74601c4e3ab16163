// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sqlite_file.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace vp::sql {
namespace {

// Extended result codes carry the primary code in their low eight bits. The mask makes, for
// example, a busy snapshot error count as kBusy.
Status status_of(int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK: return Status::kOk;
    case SQLITE_ROW: return Status::kRow;
    case SQLITE_DONE: return Status::kDone;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return Status::kBusy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return Status::kCorrupt;
    default: return Status::kError;
  }
}

}  // namespace

// sqlite3_close_v2 does not fail while statements are still open; it frees the connection once the
// last one is finalized.
void Database::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

Database::~Database() = default;

Status Database::fail(int rc) {
  // While a handle exists, its own message is more specific than the generic text for the code.
  // sqlite3_open_v2 can return a handle even when it fails, which is why db_ is set before fail()
  // is called.
  message_ = db_ ? sqlite3_errmsg(db_.get()) : sqlite3_errstr(rc);
  return status_of(rc);
}

Status Database::open_existing(const std::string& path) {
  sqlite3* raw = nullptr;
  // Without SQLITE_OPEN_CREATE, a missing file is an error rather than a new empty database.
  // NOFOLLOW refuses a symbolic link at the path.
  const int rc = sqlite3_open_v2(path.c_str(), &raw,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_PRIVATECACHE,
                                 nullptr);
  db_.reset(raw);
  if (rc != SQLITE_OK) {
    Status s = fail(rc);
    db_.reset();
    return s;
  }
  // A browser that starts meanwhile waits briefly instead of failing at once.
  sqlite3_busy_timeout(db_.get(), 200);
  return Status::kOk;
}

// The path is percent-encoded into a URI so that characters such as '?', '#' or '%' in a folder
// name are not read as URI syntax. For example, "/a b" becomes "file:/a%20b".
Status Database::open_snapshot(const std::string& path) {
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
      uri += static_cast<char>(c);
    } else {
      char buf[4];
      // Four bytes hold '%', two hex digits and the terminating NUL.
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      uri += buf;
    }
  }
  // immutable=1 tells SQLite the file will not change. It takes no locks and reads no journal or
  // WAL, so the result is the main file as it is on disk.
  uri += "?mode=ro&immutable=1";
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(uri.c_str(), &raw,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_PRIVATECACHE,
                                 nullptr);
  db_.reset(raw);
  if (rc != SQLITE_OK) {
    Status s = fail(rc);
    db_.reset();
    return s;
  }
  return Status::kOk;
}

namespace {

// Bytes 18 and 19 of the header: the write and read format versions, 1 for
// rollback journals, 2 for WAL.
constexpr size_t kFormatBytes = 18;

}  // namespace

Status Database::open_image(std::string_view image) {
  db_.reset();
  image_was_wal_ = false;
  // A database file begins with a 100-byte header, so anything shorter cannot be one.
  if (image.size() < 100) return Status::kCorrupt;
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_PRIVATECACHE, nullptr);
  db_.reset(raw);
  if (rc != SQLITE_OK) {
    Status s = fail(rc);
    db_.reset();
    return s;
  }
  // The buffer comes from sqlite3_malloc64 because FREEONCLOSE hands it to SQLite, which releases
  // it with its own allocator.
  auto* buf = static_cast<unsigned char*>(sqlite3_malloc64(image.size()));
  if (buf == nullptr) {
    db_.reset();
    message_ = sqlite3_errstr(SQLITE_NOMEM);
    return Status::kError;
  }
  std::memcpy(buf, image.data(), image.size());
  // An in-memory database has no WAL; the file goes back in its own mode.
  if (buf[kFormatBytes] == 2 && buf[kFormatBytes + 1] == 2) {
    buf[kFormatBytes] = buf[kFormatBytes + 1] = 1;
    image_was_wal_ = true;
  }
  const auto size = static_cast<sqlite3_int64>(image.size());
  // The image's size is passed both as the database size and as the buffer size. RESIZEABLE lets
  // SQLite grow the buffer when writes make the database larger.
  rc = sqlite3_deserialize(db_.get(), "main", buf, size, size,
                           SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
  if (rc != SQLITE_OK) {
    Status s = fail(rc);
    db_.reset();
    return s;
  }
  return Status::kOk;
}

// The image is always a copy in `out`; the NOCOPY pointer is only read, never kept.
Status Database::image(std::string& out) {
  out.clear();
  if (!db_) return Status::kError;
  sqlite3_int64 size = 0;
  // The database's own memory where it has one (no second copy of a large
  // store), else a copy.
  if (const unsigned char* own = sqlite3_serialize(db_.get(), "main", &size, SQLITE_SERIALIZE_NOCOPY)) {
    out.assign(reinterpret_cast<const char*>(own), static_cast<size_t>(size));
  } else {
    unsigned char* bytes = sqlite3_serialize(db_.get(), "main", &size, 0);
    if (bytes == nullptr) {
      message_ = sqlite3_errstr(SQLITE_NOMEM);
      return Status::kError;
    }
    out.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    sqlite3_free(bytes);
  }
  // The WAL version bytes are restored so the written file opens in WAL mode as before; other
  // images are left as serialized.
  if (image_was_wal_ && out.size() > kFormatBytes + 1) out[kFormatBytes] = out[kFormatBytes + 1] = 2;
  return Status::kOk;
}

// The view is copied into a string because sqlite3_exec needs a NUL-terminated text. The text may
// hold several statements separated by semicolons.
Status Database::exec(std::string_view sql) {
  if (!db_) return Status::kError;
  const std::string text(sql);
  const int rc = sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? Status::kOk : fail(rc);
}

Status Database::check_integrity() {
  Statement st;
  Status s = st.prepare(*this, "PRAGMA integrity_check");
  if (s != Status::kOk) return s;
  s = st.step();
  // integrity_check always returns at least one row, so a statement that finishes without one
  // counts as corrupt.
  if (s != Status::kRow) return s == Status::kDone ? Status::kCorrupt : s;
  // A sound database gives the single row "ok"; any other first row describes damage.
  return st.column_text(0) == "ok" ? Status::kOk : Status::kCorrupt;
}

bool Database::table_exists(std::string_view table) {
  Statement st;
  // The table name is bound as a parameter, not pasted into the SQL, so no quoting of it is
  // needed.
  if (st.prepare(*this, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1") != Status::kOk) return false;
  if (st.bind_text(1, table) != Status::kOk) return false;
  return st.step() == Status::kRow;
}

int64_t Database::changes() const { return db_ ? sqlite3_changes64(db_.get()) : 0; }

// After close(), db_ is empty whether or not it succeeded. When sqlite3_close refuses because
// statements are still open, close_v2 lets SQLite free the connection once they are finalized, and
// the refusal is still reported.
Status Database::close() {
  if (!db_) return Status::kOk;
  sqlite3* raw = db_.release();
  const int rc = sqlite3_close(raw);
  if (rc != SQLITE_OK) {
    message_ = sqlite3_errmsg(raw);
    sqlite3_close_v2(raw);
    return status_of(rc);
  }
  return Status::kOk;
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

// The Database is remembered so later binds and steps can record their errors there; it must
// outlive this statement.
Status Statement::prepare(Database& db, std::string_view sql) {
  if (stmt_) sqlite3_finalize(stmt_);
  stmt_ = nullptr;
  db_ = &db;
  if (!db.db_) return Status::kError;
  // The explicit length means the SQL text needs no NUL terminator.
  const int rc = sqlite3_prepare_v2(db.db_.get(), sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  return rc == SQLITE_OK ? Status::kOk : db.fail(rc);
}

Status Statement::bind_text(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the view may end before step().
  const int rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return rc == SQLITE_OK ? Status::kOk : db_->fail(rc);
}

Status Statement::bind_int(int index, int64_t value) {
  const int rc = sqlite3_bind_int64(stmt_, index, value);
  return rc == SQLITE_OK ? Status::kOk : db_->fail(rc);
}

Status Statement::step() {
  const int rc = sqlite3_step(stmt_);
  // Rows and completion are not failures, so they leave the database's message untouched.
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) return status_of(rc);
  return db_->fail(rc);
}

Status Statement::reset() {
  // Bindings are cleared as well as the statement reset, so a reused statement needs every
  // parameter bound again.
  sqlite3_clear_bindings(stmt_);
  const int rc = sqlite3_reset(stmt_);
  return rc == SQLITE_OK ? Status::kOk : db_->fail(rc);
}

std::string Statement::column_text(int column) const {
  const unsigned char* t = sqlite3_column_text(stmt_, column);
  const int n = sqlite3_column_bytes(stmt_, column);
  // The text is fetched before its byte count, so the count matches the converted text. A NULL
  // column gives an empty string.
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(n)) : std::string();
}

int64_t Statement::column_int(int column) const { return sqlite3_column_int64(stmt_, column); }

}  // namespace vp::sql
