// SPDX-License-Identifier: GPL-3.0-or-later
// Exports of the system trace family whose Windows services have stand-ins
// here: the Protected Storage is the desktop session's secret store, the
// "Application" event log the user's systemd journal. AutoComplete of
// Internet Explorer and the page file setting have none: those exports
// change nothing and say so.
#include "helperlib/dll_frame.h"
#include "platform/secret/secret_store.h"
#include "platform/user_journal.h"

namespace vp::helper {
namespace {

// (schema, subtype, label): the schema must be named; a subtype, when
// given, is one attribute pair "name=value" the item must carry; an item,
// when given, is the item's label. A subtype that is no pair names nothing.
std::string protected_storage_x(const Params& p) {
  SecretItemFilter f;
  f.schema = p[0];
  if (f.schema.empty()) return "NOT FOUND";
  if (!p[1].empty()) {
    const size_t eq = p[1].find('=');
    if (eq == std::string::npos || eq == 0) return "NOT FOUND";
    f.attributes.emplace_back(p[1].substr(0, eq), p[1].substr(eq + 1));
  }
  f.match_label = !p[2].empty();
  f.label = p[2];
  switch (delete_secret_items(f).outcome) {
    case SecretDeleteOutcome::kAllDeleted: return "OK";
    case SecretDeleteOutcome::kNoneMatched: return "NOT FOUND";
    case SecretDeleteOutcome::kUnavailable:
    case SecretDeleteOutcome::kSomeFailed: return "FAILED";
  }
  return "FAILED";
}

std::string event_log_x(const Params&) {
  const auto r = clear_user_journal(journal_user(), system_journal_place());
  return r.outcome == JournalClearOutcome::kCleared ? "OK" : "ERROR";
}

// Nothing here keeps Internet Explorer's form and password entries, and no
// setting makes the system clear its swap at shutdown; the answer tells the
// script that nothing was done instead of an empty "done".
std::string not_available_x(const Params&) { return "NOT AVAILABLE"; }

}  // namespace
}  // namespace vp::helper

using namespace vp::helper;

VP_HELPER_EXPORT(PROTECTEDSTORAGE_DELETE, changes(), exactly(3), protected_storage_x)
VP_HELPER_EXPORT(CLEAR_EVENT_LOG, changes(), exactly(0), event_log_x)
VP_HELPER_EXPORT(CLEAR_AUTOCOMPLETE, changes(), exactly(0), not_available_x)
VP_HELPER_EXPORT(CLEAR_PAGE_FILE, changes(), exactly(0), not_available_x)
