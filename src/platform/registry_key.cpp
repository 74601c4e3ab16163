// SPDX-License-Identifier: GPL-3.0-or-later
// Values of an open registry key.
#include "platform/registry_store.h"

namespace vp {

namespace {

// Runs `body` in one transaction on the key's hive, once the key is known to
// still exist: another handle or process may have deleted it meanwhile.
template <typename Impl, typename Hive, typename Body>
RegStatus on_live_key(Impl& impl, int hive, std::int64_t id, bool write, Body body) {
  return in_transaction<Impl, Hive>(impl, hive, write, [&](Hive& h) {
    RegStatus s = impl.key_alive(h, id);
    if (s != RegStatus::ok) return s;
    return body(h);
  });
}

// Steps `sql` (its ?1 bound to `id`) and hands every row to `on_row`.
template <typename Impl, typename Hive, typename OnRow>
RegStatus each_row(Impl& impl, Hive& h, const char* sql, std::int64_t id, OnRow on_row) {
  Stmt q(h.db.get(), sql);
  if (!q.ok()) return impl.status_from_sqlite(h, q.prepare_rc());
  q.bind(1, id);
  int rc;
  while ((rc = q.step()) == SQLITE_ROW) on_row(q);
  return rc == SQLITE_DONE ? RegStatus::ok : impl.status_from_sqlite(h, rc);
}

}  // namespace

// Refuses a default-constructed key (no registry) before touching a store. The empty name is the
// key's default value; valid_name rejects a name longer than max_value_name or holding a NUL byte.
RegStatus RegKey::set_value(std::string_view name, RegType type, std::string_view data) {
  if (!registry_) return RegStatus::invalid_argument;
  if (!valid_name(name, max_value_name)) return RegStatus::invalid_argument;
  using Hive = Registry::Hive;
  auto& impl = *registry_->impl_;
  return on_live_key<Registry::Impl, Hive>(impl, hive_, id_, true, [&](Hive& h) {
    // Upsert on (key_id, name): name collates NOCASE, so writing "Path" over an existing "PATH"
    // replaces type and data but keeps the stored name "PATH", which enumeration then shows.
    Stmt put(h.db.get(),
             "INSERT INTO vals(key_id, name, type, data) VALUES(?1, ?2, ?3, ?4)"
             " ON CONFLICT(key_id, name) DO UPDATE SET type=excluded.type, data=excluded.data");
    if (!put.ok()) return impl.status_from_sqlite(h, put.prepare_rc());
    put.bind(1, id_);
    put.bind_text(2, name);
    put.bind(3, static_cast<std::int64_t>(type));
    // bind_blob keeps empty data a zero-length blob; a NULL would break the NOT NULL data column.
    put.bind_blob(4, data);
    int rc = put.step();
    return rc == SQLITE_DONE ? RegStatus::ok : impl.status_from_sqlite(h, rc);
  });
}

RegStatus RegKey::set_strings(const std::vector<std::pair<std::string, std::string>>& values) {
  if (!registry_) return RegStatus::invalid_argument;
  // Every name is checked before the transaction starts, so one bad name writes nothing. A step
  // failure later returns non-ok, and in_transaction then rolls back the pairs already written.
  for (const auto& [name, value] : values)
    if (!valid_name(name, max_value_name)) return RegStatus::invalid_argument;
  using Hive = Registry::Hive;
  auto& impl = *registry_->impl_;
  return on_live_key<Registry::Impl, Hive>(impl, hive_, id_, true, [&](Hive& h) {
    Stmt put(h.db.get(),
             "INSERT INTO vals(key_id, name, type, data) VALUES(?1, ?2, ?3, ?4)"
             " ON CONFLICT(key_id, name) DO UPDATE SET type=excluded.type, data=excluded.data");
    if (!put.ok()) return impl.status_from_sqlite(h, put.prepare_rc());
    for (const auto& [name, value] : values) {
      // Clears the previous step so the statement takes new bindings. If a name appears twice in
      // `values`, the later pair wins through the upsert.
      put.reset();
      put.bind(1, id_);
      put.bind_text(2, name);
      put.bind(3, static_cast<std::int64_t>(RegType::sz));
      put.bind_blob(4, value);
      int rc = put.step();
      if (rc != SQLITE_DONE) return impl.status_from_sqlite(h, rc);
    }
    return RegStatus::ok;
  });
}

RegStatus RegKey::set_string(std::string_view name, std::string_view value) {
  return set_value(name, RegType::sz, value);
}

RegStatus RegKey::set_binary(std::string_view name, std::string_view bytes) {
  return set_value(name, RegType::binary, bytes);
}

RegStatus RegKey::set_dword(std::string_view name, std::uint32_t value) {
  char bytes[4];
  // Little-endian byte order: 0x12345678 is stored as 78 56 34 12, which RegValue::as_dword
  // reassembles from byte 3 down to byte 0.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
  return set_value(name, RegType::dword, std::string_view(bytes, 4));
}

RegStatus RegKey::query_value(std::string_view name, RegValue& out) const {
  if (!registry_) return RegStatus::invalid_argument;
  if (!valid_name(name, max_value_name)) return RegStatus::invalid_argument;
  using Hive = Registry::Hive;
  auto& impl = *registry_->impl_;
  return on_live_key<Registry::Impl, Hive>(impl, hive_, id_, false, [&](Hive& h) {
    Stmt get(h.db.get(), "SELECT name, type, data FROM vals WHERE key_id=?1 AND name=?2");
    if (!get.ok()) return impl.status_from_sqlite(h, get.prepare_rc());
    get.bind(1, id_);
    get.bind_text(2, name);
    int rc = get.step();
    // No row means the value does not exist; `out` is left untouched on this and every other
    // failure.
    if (rc == SQLITE_DONE) return RegStatus::not_found;
    if (rc != SQLITE_ROW) return impl.status_from_sqlite(h, rc);
    // Takes the name as stored, so its case may differ from the `name` that was asked for.
    out.name = get.column_bytes(0);
    out.type = static_cast<RegType>(get.column_int(1));
    out.data = get.column_bytes(2);
    return RegStatus::ok;
  });
}

namespace {

// A value read and converted by `as` (RegValue::as_string, as_dword):
// wrong_type where it holds something else, `out` untouched on any failure.
template <typename T, typename As>
RegStatus typed_value(const RegKey& key, std::string_view name, T& out, As as) {
  RegValue v;
  RegStatus s = key.query_value(name, v);
  if (s != RegStatus::ok) return s;
  // Calls the member conversion through its pointer; it yields nullopt for another type, or for a
  // dword that is not exactly 4 bytes.
  auto converted = (v.*as)();
  if (!converted) return RegStatus::wrong_type;
  out = *converted;
  return RegStatus::ok;
}

}  // namespace

RegStatus RegKey::get_string(std::string_view name, std::string& out) const {
  return typed_value(*this, name, out, &RegValue::as_string);
}

RegStatus RegKey::get_dword(std::string_view name, std::uint32_t& out) const {
  return typed_value(*this, name, out, &RegValue::as_dword);
}

bool RegKey::value_exists(std::string_view name) const {
  RegValue v;
  // Any failure counts as absent, not only not_found: an io_error or an invalid name also gives
  // false.
  return query_value(name, v) == RegStatus::ok;
}

RegStatus RegKey::delete_value(std::string_view name) {
  if (!registry_) return RegStatus::invalid_argument;
  if (!valid_name(name, max_value_name)) return RegStatus::invalid_argument;
  using Hive = Registry::Hive;
  auto& impl = *registry_->impl_;
  RegStatus status = on_live_key<Registry::Impl, Hive>(impl, hive_, id_, true, [&](Hive& h) {
    Stmt del(h.db.get(), "DELETE FROM vals WHERE key_id=?1 AND name=?2");
    if (!del.ok()) return impl.status_from_sqlite(h, del.prepare_rc());
    del.bind(1, id_);
    del.bind_text(2, name);
    int rc = del.step();
    if (rc != SQLITE_DONE) return impl.status_from_sqlite(h, rc);
    // sqlite3_changes counts rows deleted by this last statement; zero means no such value, and
    // the non-ok status rolls the empty transaction back.
    return sqlite3_changes(h.db.get()) > 0 ? RegStatus::ok : RegStatus::not_found;
  });
  // Runs only after a successful commit, when the transaction has ended, to empty the -wal file of
  // the deleted value's old pages. A failed checkpoint raises write_failures, not the returned
  // status.
  if (status == RegStatus::ok) impl.scrub_wal(impl.hives[hive_]);
  return status;
}

RegStatus RegKey::enum_subkeys(std::vector<std::string>& names) const {
  // Cleared first so an invalid key answers with an empty list. A failure partway through may
  // still leave the rows read so far.
  names.clear();
  if (!registry_) return RegStatus::invalid_argument;
  using Hive = Registry::Hive;
  auto& impl = *registry_->impl_;
  return on_live_key<Registry::Impl, Hive>(impl, hive_, id_, false, [&](Hive& h) {
    // AUTOINCREMENT ids are never reused, so ordering by id gives creation order.
    return each_row(impl, h, "SELECT name FROM keys WHERE parent=?1 ORDER BY id", id_,
                    [&](Stmt& q) { names.push_back(q.column_bytes(0)); });
  });
}

RegStatus RegKey::enum_values(std::vector<RegValue>& values) const {
  values.clear();
  if (!registry_) return RegStatus::invalid_argument;
  using Hive = Registry::Hive;
  auto& impl = *registry_->impl_;
  return on_live_key<Registry::Impl, Hive>(impl, hive_, id_, false, [&](Hive& h) {
    // An upsert updates the existing row and keeps its rowid, so overwriting a value keeps its
    // place in the list.
    return each_row(impl, h, "SELECT name, type, data FROM vals WHERE key_id=?1 ORDER BY rowid", id_, [&](Stmt& q) {
      values.push_back(RegValue{q.column_bytes(0), static_cast<RegType>(q.column_int(1)), q.column_bytes(2)});
    });
  });
}

RegStatus RegKey::delete_tree(std::string_view subkey) {
  if (!registry_) return RegStatus::invalid_argument;
  std::vector<std::string> rest;
  // split_subkey drops empty names, so "" or "\\" leave `rest` empty; that is refused here and
  // never deletes this key itself. Over-long names, NUL bytes or more than 512 levels also fail.
  if (!split_subkey(subkey, rest) || rest.empty()) return RegStatus::invalid_argument;
  using Hive = Registry::Hive;
  auto& impl = *registry_->impl_;
  RegStatus status = on_live_key<Registry::Impl, Hive>(impl, hive_, id_, true, [&](Hive& h) {
    std::int64_t id = 0;
    // Resolves from this key's id instead of the hive root, without creating; a missing subkey
    // gives not_found.
    RegStatus s = impl.resolve(h, rest, false, id, id_);
    if (s != RegStatus::ok) return s;
    // erase_tree removes values before keys, because the recursive walk that finds the values
    // needs the key rows to still exist.
    return impl.erase_tree(h, id);
  });
  if (status == RegStatus::ok) impl.scrub_wal(impl.hives[hive_]);
  return status;
}

}  // namespace vp
