// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Other programs' SQLite databases (browser and mail stores), opened by the
// helper library on its own working copies. Statements take their values
// only through bound parameters: a cookie's host or name never becomes SQL.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace vp::sql {

enum class Status {
  kOk,
  kRow,      // a statement has a row to read
  kDone,     // a statement ran to its end
  kBusy,     // another connection holds the database
  kCorrupt,  // not a database, or a damaged one
  kError,    // anything else; message() says what
};

class Statement;

class Database {
 public:
  Database() = default;
  Database(Database&&) noexcept = default;
  Database& operator=(Database&&) noexcept = default;
  ~Database();

  // Opens an existing database file for reading and writing; never creates
  // one, never follows a link as the file's last component.
  Status open_existing(const std::string& path);
  // Opens a database that another program may be using, for reading only:
  // nothing is written beside it, no journal, no lock taken.
  Status open_snapshot(const std::string& path);
  // A database held in memory only, made from the bytes of a database file
  // (`image`): nothing is read from or written to any file while it is
  // worked on, no journal, no temporary file. A database kept in WAL mode
  // is taken as one in rollback mode (the two header bytes that say so);
  // image() gives them back.
  Status open_image(std::string_view image);
  // The bytes of the database as a file would hold them (open_image only).
  Status image(std::string& out);
  // Runs statements without parameters (PRAGMA, VACUUM, schema lookups).
  Status exec(std::string_view sql);
  // PRAGMA integrity_check: kOk only when the database reads back whole.
  Status check_integrity();
  bool table_exists(std::string_view table);
  int64_t changes() const;
  const std::string& message() const { return message_; }
  Status close();
  bool is_open() const { return db_ != nullptr; }

 private:
  friend class Statement;
  Status fail(int rc);
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  std::unique_ptr<sqlite3, Closer> db_;
  std::string message_;
  bool image_was_wal_ = false;
};

class Statement {
 public:
  Statement() = default;
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Status prepare(Database& db, std::string_view sql);
  // Parameters count from 1, as in the SQL text.
  Status bind_text(int index, std::string_view text);
  Status bind_int(int index, int64_t value);
  Status step();
  Status reset();
  std::string column_text(int column) const;
  int64_t column_int(int column) const;

 private:
  Database* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace vp::sql
