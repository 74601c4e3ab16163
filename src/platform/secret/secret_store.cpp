// SPDX-License-Identifier: GPL-3.0-or-later
// The Secret Service through libsecret. Every call opens its own service
// object, so that a service started or stopped since the last call is seen
// as it is now.
#include "platform/secret/secret_store.h"

#include <libsecret/secret.h>

#include <memory>

namespace vp {
namespace {

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct ObjectUnref {
  void operator()(gpointer o) const { g_object_unref(o); }
};
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;

struct HashUnref {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};

struct ItemList {
  GList* items = nullptr;
  ItemList() = default;
  ItemList(const ItemList&) = delete;
  ItemList& operator=(const ItemList&) = delete;
  ~ItemList() { g_list_free_full(items, g_object_unref); }
};

std::string message_of(const GError* e) { return e && e->message ? e->message : std::string(); }

// The session bus is shared by everything in the process that uses GLib.
// GLib would end the whole process when that bus goes away; a program that
// erases must never be stopped halfway by a desktop session ending, so the
// connection only closes.
bool session_bus_ready(std::string& why) {
  GError* raw = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
  ErrorPtr err(raw);
  if (!bus) {
    why = message_of(err.get());
    return false;
  }
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  g_object_unref(bus);
  return true;
}

}  // namespace

SecretDeleteResult delete_secret_items(const SecretItemFilter& filter) {
  SecretDeleteResult r;
  if (filter.schema.empty()) {
    // An empty schema would select every item of the store.
    r.outcome = SecretDeleteOutcome::kNoneMatched;
    return r;
  }
  if (!session_bus_ready(r.why)) return r;
  GError* raw = nullptr;
  ServicePtr service(secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE, nullptr, &raw));
  ErrorPtr open_err(raw);
  if (!service) {
    r.why = message_of(open_err.get());
    return r;
  }
  std::unique_ptr<GHashTable, HashUnref> attrs(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(attrs.get(), const_cast<char*>("xdg:schema"), const_cast<char*>(filter.schema.c_str()));
  for (const auto& [name, value] : filter.attributes)
    g_hash_table_insert(attrs.get(), const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str()));
  raw = nullptr;
  // Locked items are listed too (their attributes are searchable), so that
  // one the store keeps locked is reported instead of passed over.
  ItemList found;
  found.items = secret_service_search_sync(service.get(), nullptr, attrs.get(), SECRET_SEARCH_ALL, nullptr, &raw);
  ErrorPtr search_err(raw);
  if (search_err) {
    // Searching is the first call that reaches the service itself.
    r.why = message_of(search_err.get());
    return r;
  }
  for (GList* l = found.items; l; l = l->next) {
    auto* item = static_cast<SecretItem*>(l->data);
    if (filter.match_label) {
      gchar* label = secret_item_get_label(item);
      const bool same = label && filter.label == label;
      g_free(label);
      if (!same) continue;
    }
    ++r.matched;
    raw = nullptr;
    const bool gone = secret_item_delete_sync(item, nullptr, &raw);
    ErrorPtr del_err(raw);
    if (gone)
      ++r.deleted;
    else if (r.why.empty())
      r.why = message_of(del_err.get());
  }
  r.outcome = r.matched == 0            ? SecretDeleteOutcome::kNoneMatched
              : r.deleted == r.matched ? SecretDeleteOutcome::kAllDeleted
                                       : SecretDeleteOutcome::kSomeFailed;
  return r;
}

}  // namespace vp
