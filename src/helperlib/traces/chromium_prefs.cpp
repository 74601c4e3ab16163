// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/traces/chromium_prefs.h"

#include <nlohmann/json.hpp>

namespace vp::helper {

namespace {

using Json = nlohmann::ordered_json;

// Far deeper than any settings file; the writer recurses, so a file
// nested deeper is refused rather than risk the stack.
constexpr int kDepthLimit = 128;

}  // namespace

const std::vector<std::string_view>& site_record_maps() {
  static const std::vector<std::string_view> maps = {
      "site_engagement",      "media_engagement",        "app_banner",
      "client_hints",         "cookie_controls_metadata", "formfill_metadata",
      "important_site_info",  "notification_interactions", "permission_autoblocking_data",
      "password_protection",  "safe_browsing_url_check_data", "https_enforced",
  };
  return maps;
}

PrefsEdit forget_site_records(std::string& bytes, std::map<std::string, int64_t>& removed_by) {
  bool too_deep = false;
  const Json::parser_callback_t depth_check = [&too_deep](int depth, Json::parse_event_t, Json&) {
    if (depth > kDepthLimit) too_deep = true;
    return !too_deep;
  };
  Json doc = Json::parse(bytes, depth_check, /*allow_exceptions=*/false);
  if (too_deep || doc.is_discarded() || !doc.is_object()) return PrefsEdit::kNotJson;

  const Json* at = &doc;
  for (const char* key : {"profile", "content_settings", "exceptions"}) {
    const auto it = at->find(key);
    if (it == at->end()) return PrefsEdit::kEdited;
    if (!it->is_object()) return PrefsEdit::kNotObject;
    at = &*it;
  }
  Json& exceptions = doc["profile"]["content_settings"]["exceptions"];
  for (std::string_view name : site_record_maps()) {
    const auto it = exceptions.find(std::string(name));
    if (it == exceptions.end()) continue;
    if (!it->is_object()) return PrefsEdit::kNotObject;
    if (it->empty()) continue;
    removed_by[std::string(name)] += static_cast<int64_t>(it->size());
    *it = Json::object();
  }
  // The reader took only valid UTF-8, so the writer has nothing to refuse.
  bytes = doc.dump(-1, ' ', false, Json::error_handler_t::strict);
  return PrefsEdit::kEdited;
}

}  // namespace vp::helper
