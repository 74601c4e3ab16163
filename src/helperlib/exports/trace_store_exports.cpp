// SPDX-License-Identifier: GPL-3.0-or-later
// Exports for the SQLite stores of today's browsers and mail programs. Each
// cleaning export answers with the name the old store now lies under (for
// the script to erase), or with a word that says why nothing was changed:
// "LOCKED", "NOT FOUND", "LINK", "CORRUPT", "NO ACCESS", "ERROR". A store
// left as it was is also reported to the run, which counts it as an item
// not erased: the script's message alone would let the run end as done.
#include "helperlib/dll_frame.h"
#include "helperlib/traces/browser_stores.h"
#include "helperlib/traces/local_mail.h"
#include "helperlib/traces/mozilla_mail.h"
#include "helperlib/traces/recent_xbel.h"
#include "helperlib/traces/user_folders.h"
#include "platform/append_file.h"

namespace vp::helper {
namespace {

std::string answer(PurgoMsg* sink, const StoreResult& r) {
  report_store_left(sink, r);
  return store_result_text(r);
}

std::string moz_cookies_net_x(const Params& p) {
  return netscape_net_listing(store_cookies(p[0], Browser::kMozilla, p[1]));
}
std::string chromium_cookies_net_x(const Params& p) {
  return netscape_net_listing(store_cookies(p[0], Browser::kChromium, p[1]));
}
// The counting twins: the same checks and the same edit in memory, nothing
// written; the rows that would go are told to the sink, and the answer is
// the store itself, whose old bytes the script would erase.
std::string look(PurgoMsg* sink, const StoreResult& r, const char* what) {
  report_store_rows(sink, r, what);
  return answer(sink, r);
}
std::string moz_cookies_look(PurgoMsg* sink, const Params& p) {
  return look(sink, delete_store_cookies(p[0], Browser::kMozilla, p[1], StoreWork::kLookOnly), "cookies");
}
std::string chromium_cookies_look(PurgoMsg* sink, const Params& p) {
  return look(sink, delete_store_cookies(p[0], Browser::kChromium, p[1], StoreWork::kLookOnly), "cookies");
}
std::string moz_history_look(PurgoMsg* sink, const Params& p) {
  return look(sink, delete_store_history(p[0], Browser::kMozilla, StoreKind::kHistory, StoreWork::kLookOnly),
              "history");
}
std::string moz_forms_look(PurgoMsg* sink, const Params& p) {
  return look(sink, delete_store_history(p[0], Browser::kMozilla, StoreKind::kFormHistory, StoreWork::kLookOnly),
              "form entries");
}
std::string chromium_history_look(PurgoMsg* sink, const Params& p) {
  return look(sink, delete_store_history(p[0], Browser::kChromium, StoreKind::kHistory, StoreWork::kLookOnly),
              "history");
}
std::string chromium_forms_look(PurgoMsg* sink, const Params& p) {
  return look(sink, delete_store_history(p[0], Browser::kChromium, StoreKind::kFormHistory, StoreWork::kLookOnly),
              "form entries");
}
std::string moz_storage_look(PurgoMsg* sink, const Params& p) {
  return look(sink, delete_storage_origins(p[0], StoreWork::kLookOnly), "site data");
}
std::string chromium_sites_look(PurgoMsg* sink, const Params& p) {
  return look(sink, delete_site_records(p[0], StoreWork::kLookOnly), "site records");
}

std::string moz_storage_x(PurgoMsg* sink, const Params& p) { return answer(sink, delete_storage_origins(p[0])); }
std::string chromium_sites_x(PurgoMsg* sink, const Params& p) { return answer(sink, delete_site_records(p[0])); }
std::string moz_cookies_x(PurgoMsg* sink, const Params& p) {
  return answer(sink, delete_store_cookies(p[0], Browser::kMozilla, p[1]));
}
std::string chromium_cookies_x(PurgoMsg* sink, const Params& p) {
  return answer(sink, delete_store_cookies(p[0], Browser::kChromium, p[1]));
}
std::string moz_history_x(PurgoMsg* sink, const Params& p) {
  return answer(sink, delete_store_history(p[0], Browser::kMozilla, StoreKind::kHistory));
}
std::string moz_forms_x(PurgoMsg* sink, const Params& p) {
  return answer(sink, delete_store_history(p[0], Browser::kMozilla, StoreKind::kFormHistory));
}
std::string chromium_history_x(PurgoMsg* sink, const Params& p) {
  return answer(sink, delete_store_history(p[0], Browser::kChromium, StoreKind::kHistory));
}
std::string chromium_forms_x(PurgoMsg* sink, const Params& p) {
  return answer(sink, delete_store_history(p[0], Browser::kChromium, StoreKind::kFormHistory));
}

// A Thunderbird mail folder (profile, folder inside it, "1" to empty it
// whole as for the Trash, else "0": only the messages marked deleted go).
MboxDrop mail_drop(const Params& p) { return p[2] == "1" ? MboxDrop::kAll : MboxDrop::kExpunged; }
std::string tb_mail_x(PurgoMsg* sink, const Params& p) {
  return answer(sink, compact_mail_folder(p[0], p[1], mail_drop(p)));
}
std::string tb_mail_look(PurgoMsg* sink, const Params& p) {
  return look(sink, compact_mail_folder(p[0], p[1], mail_drop(p), StoreWork::kLookOnly), "deleted messages");
}

// Every local mail folder of the Thunderbird profiles below the folder
// (the one that holds profiles.ini) compacted; "1" empties the Trash too.
// The answer lists what the script erases: the old files and the indexes.
std::string tb_deleted_mail_x(PurgoMsg* sink, const Params& p) {
  return compact_deleted_mail(sink, p[0], p[1] == "1");
}

// The same for the mail programs that keep their folders as maildir, MH
// or mbox of their own (folder of the store, "1" to empty the Trash too):
// the answer lists the deleted messages' files and the old files of the
// mbox folders compacted.
std::string evolution_deleted_mail_x(PurgoMsg* sink, const Params& p) {
  return local_deleted_mail(sink, LocalMailClient::kEvolution, p[0], p[1] == "1");
}
std::string kmail_deleted_mail_x(PurgoMsg* sink, const Params& p) {
  return local_deleted_mail(sink, LocalMailClient::kKMail, p[0], p[1] == "1");
}
std::string claws_deleted_mail_x(PurgoMsg* sink, const Params& p) {
  return local_deleted_mail(sink, LocalMailClient::kClaws, p[0], p[1] == "1");
}

// "1" when the program ("FIREFOX", which stands for every Mozilla program,
// "CHROMIUM", "LIBREOFFICE") holds the profile and the item an area is
// about to erase there is present: the area leaves it (a running program
// rewrites its files at any moment), and the run hears of the item as not
// erased. "0" when the item may go.
std::string profile_in_use_x(PurgoMsg* sink, const Params& p) {
  if (!path_exists(p[2])) return "0";
  if (p[0] == "LIBREOFFICE") {
    if (!office_profile_in_use(p[1])) return "0";
  } else if (!profile_in_use(p[1], p[0] == "CHROMIUM" ? Browser::kChromium : Browser::kMozilla)) {
    return "0";
  }
  StoreResult held;
  held.outcome = StoreOutcome::kLocked;
  held.store = p[2];
  report_store_left(sink, held);
  return "1";
}

// The entries one application (parameter 2) left in recently-used.xbel of
// a folder (parameter 1); "" when it had none there.
std::string recent_app_x(PurgoMsg* sink, const Params& p) { return answer(sink, delete_recent_application(p[0], p[1])); }
std::string recent_app_look(PurgoMsg* sink, const Params& p) {
  return look(sink, delete_recent_application(p[0], p[1], StoreWork::kLookOnly), "recent files");
}

// "1" when a folder of profiles (parameter 1) is the home's (parameter 2)
// owner's own and may be walked; "0" when it is not there; "LINK",
// "FOREIGN" or "NO ACCESS" (reported to the run) when it must be left.
std::string user_folder_x(PurgoMsg* sink, const Params& p) { return user_folder_answer(sink, p[0], p[1]); }

}  // namespace
}  // namespace vp::helper

using namespace vp::helper;

VP_HELPER_EXPORT(FIREFOX_COOKIES_SHOW_NET, reads(), at_least(2), moz_cookies_net_x)
VP_HELPER_REPORTING_EXPORT(FIREFOX_COOKIES_DELETE, counted_by("FIREFOX_COOKIES_DELETE_PREVIEW"), at_least(2), moz_cookies_x)
VP_HELPER_REPORTING_EXPORT(FIREFOX_HISTORY_DELETE, counted_by("FIREFOX_HISTORY_DELETE_PREVIEW"), exactly(1), moz_history_x)
VP_HELPER_REPORTING_EXPORT(FIREFOX_FORMHISTORY_DELETE, counted_by("FIREFOX_FORMHISTORY_DELETE_PREVIEW"), exactly(1), moz_forms_x)
VP_HELPER_REPORTING_EXPORT(FIREFOX_STORAGE_ORIGINS_DELETE, counted_by("FIREFOX_STORAGE_ORIGINS_DELETE_PREVIEW"), exactly(1), moz_storage_x)
// Thunderbird keeps the same stores in its profiles.
VP_HELPER_EXPORT(THUNDERBIRD_COOKIES_SHOW_NET, reads(), at_least(2), moz_cookies_net_x)
VP_HELPER_REPORTING_EXPORT(THUNDERBIRD_COOKIES_DELETE, counted_by("THUNDERBIRD_COOKIES_DELETE_PREVIEW"), at_least(2), moz_cookies_x)
VP_HELPER_REPORTING_EXPORT(THUNDERBIRD_HISTORY_DELETE, counted_by("THUNDERBIRD_HISTORY_DELETE_PREVIEW"), exactly(1), moz_history_x)
VP_HELPER_REPORTING_EXPORT(THUNDERBIRD_STORAGE_ORIGINS_DELETE, counted_by("THUNDERBIRD_STORAGE_ORIGINS_DELETE_PREVIEW"), exactly(1), moz_storage_x)
VP_HELPER_REPORTING_EXPORT(THUNDERBIRD_MAIL_COMPACT, counted_by("THUNDERBIRD_MAIL_COMPACT_PREVIEW"), exactly(3), tb_mail_x)
VP_HELPER_REPORTING_EXPORT(THUNDERBIRD_DELETED_MAIL, changes(), exactly(2), tb_deleted_mail_x)
VP_HELPER_REPORTING_EXPORT(EVOLUTION_DELETED_MAIL, changes(), exactly(2), evolution_deleted_mail_x)
VP_HELPER_REPORTING_EXPORT(KMAIL_DELETED_MAIL, changes(), exactly(2), kmail_deleted_mail_x)
VP_HELPER_REPORTING_EXPORT(CLAWS_DELETED_MAIL, changes(), exactly(2), claws_deleted_mail_x)
VP_HELPER_EXPORT(CHROMIUM_COOKIES_SHOW_NET, reads(), at_least(2), chromium_cookies_net_x)
VP_HELPER_REPORTING_EXPORT(CHROMIUM_COOKIES_DELETE, counted_by("CHROMIUM_COOKIES_DELETE_PREVIEW"), at_least(2), chromium_cookies_x)
VP_HELPER_REPORTING_EXPORT(CHROMIUM_HISTORY_DELETE, counted_by("CHROMIUM_HISTORY_DELETE_PREVIEW"), exactly(1), chromium_history_x)
VP_HELPER_REPORTING_EXPORT(CHROMIUM_WEBDATA_DELETE, counted_by("CHROMIUM_WEBDATA_DELETE_PREVIEW"), exactly(1), chromium_forms_x)
VP_HELPER_REPORTING_EXPORT(CHROMIUM_SITE_RECORDS_DELETE, counted_by("CHROMIUM_SITE_RECORDS_DELETE_PREVIEW"), exactly(1), chromium_sites_x)
VP_HELPER_REPORTING_EXPORT(BROWSER_PROFILE_IN_USE, reads(), exactly(3), profile_in_use_x)
VP_HELPER_REPORTING_EXPORT(USER_FOLDER_CHECK, reads(), exactly(2), user_folder_x)
VP_HELPER_REPORTING_EXPORT(RECENT_APP_DELETE, counted_by("RECENT_APP_DELETE_PREVIEW"), exactly(2), recent_app_x)
VP_HELPER_REPORTING_EXPORT(RECENT_APP_DELETE_PREVIEW, reads(), exactly(2), recent_app_look)

VP_HELPER_REPORTING_EXPORT(FIREFOX_COOKIES_DELETE_PREVIEW, reads(), at_least(2), moz_cookies_look)
VP_HELPER_REPORTING_EXPORT(FIREFOX_HISTORY_DELETE_PREVIEW, reads(), exactly(1), moz_history_look)
VP_HELPER_REPORTING_EXPORT(FIREFOX_FORMHISTORY_DELETE_PREVIEW, reads(), exactly(1), moz_forms_look)
VP_HELPER_REPORTING_EXPORT(FIREFOX_STORAGE_ORIGINS_DELETE_PREVIEW, reads(), exactly(1), moz_storage_look)
VP_HELPER_REPORTING_EXPORT(THUNDERBIRD_COOKIES_DELETE_PREVIEW, reads(), at_least(2), moz_cookies_look)
VP_HELPER_REPORTING_EXPORT(THUNDERBIRD_HISTORY_DELETE_PREVIEW, reads(), exactly(1), moz_history_look)
VP_HELPER_REPORTING_EXPORT(THUNDERBIRD_STORAGE_ORIGINS_DELETE_PREVIEW, reads(), exactly(1), moz_storage_look)
VP_HELPER_REPORTING_EXPORT(THUNDERBIRD_MAIL_COMPACT_PREVIEW, reads(), exactly(3), tb_mail_look)
VP_HELPER_REPORTING_EXPORT(CHROMIUM_COOKIES_DELETE_PREVIEW, reads(), at_least(2), chromium_cookies_look)
VP_HELPER_REPORTING_EXPORT(CHROMIUM_HISTORY_DELETE_PREVIEW, reads(), exactly(1), chromium_history_look)
VP_HELPER_REPORTING_EXPORT(CHROMIUM_WEBDATA_DELETE_PREVIEW, reads(), exactly(1), chromium_forms_look)
VP_HELPER_REPORTING_EXPORT(CHROMIUM_SITE_RECORDS_DELETE_PREVIEW, reads(), exactly(1), chromium_sites_look)
