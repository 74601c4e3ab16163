// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/traces/recent_xbel.h"

#include <optional>
#include <string_view>


namespace vp::helper {

namespace {

// Text of an attribute value with the entities GLib writes.
std::optional<std::string> unescape(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '&') {
      out += v[i];
      continue;
    }
    const size_t semi = v.find(';', i);
    if (semi == std::string_view::npos) return std::nullopt;
    const std::string_view e = v.substr(i + 1, semi - i - 1);
    if (e == "amp") out += '&';
    else if (e == "lt") out += '<';
    else if (e == "gt") out += '>';
    else if (e == "quot") out += '"';
    else if (e == "apos") out += '\'';
    else return std::nullopt;  // a name that cannot be told matches nothing
    i = semi;
  }
  return out;
}

// The value of attribute `name` in the start tag `tag`.
std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
  for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    const bool own = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\n' || tag[at - 1] == '\r');
    size_t eq = at + name.size();
    if (!own || eq >= tag.size() || tag[eq] != '=' || eq + 1 >= tag.size()) continue;
    const char quote = tag[eq + 1];
    if (quote != '"' && quote != '\'') continue;
    const size_t end = tag.find(quote, eq + 2);
    if (end == std::string_view::npos) return std::nullopt;
    return unescape(tag.substr(eq + 2, end - eq - 2));
  }
  return std::nullopt;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The program of an exec line: its first word, quotes taken off, without
// its folder.
std::string program_of(std::string exec) {
  size_t start = exec.find_first_not_of(" '\"");
  if (start == std::string::npos) return {};
  size_t end = exec.find_first_of(" '\"", start);
  std::string word = exec.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const size_t slash = word.rfind('/');
  return slash == std::string::npos ? word : word.substr(slash + 1);
}

bool names_app(std::string_view tag, const std::string& app) {
  const auto name = attribute(tag, "name");
  if (name && lower(*name) == app) return true;
  const auto exec = attribute(tag, "exec");
  return exec && lower(program_of(*exec)) == app;
}

// Start of the line `at` stands on, when only blanks stand before it there;
// else `at` itself. Removing an element takes its indentation and its line
// end with it, so the file stays as GLib lays it out.
size_t line_start(const std::string& s, size_t at) {
  size_t b = at;
  while (b > 0 && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return (b == 0 || s[b - 1] == '\n') ? b : at;
}
size_t line_end(const std::string& s, size_t after) {
  size_t e = after;
  while (e < s.size() && (s[e] == ' ' || s[e] == '\t')) ++e;
  if (e < s.size() && s[e] == '\r') ++e;
  if (e < s.size() && s[e] == '\n') return e + 1;
  return after;
}

bool is_bookmark_start(const std::string& s, size_t at) {
  const size_t n = at + 9;  // "<bookmark"
  return s.compare(at, 9, "<bookmark") == 0 && n < s.size() &&
         (s[n] == ' ' || s[n] == '>' || s[n] == '\t' || s[n] == '\n' || s[n] == '\r');
}

}  // namespace

StoreOutcome forget_recent_application(std::string& bytes, const std::string& app_name, int64_t& removed) {
  removed = 0;
  const std::string app = lower(app_name);
  if (app.empty() || bytes.find("<xbel") == std::string::npos || bytes.find("</xbel>") == std::string::npos ||
      bytes.find("<!--") != std::string::npos || bytes.find("<![CDATA[") != std::string::npos)
    return StoreOutcome::kCorrupt;
  std::string out;
  out.reserve(bytes.size());
  size_t pos = 0;
  for (size_t at = bytes.find("<bookmark", pos); at != std::string::npos; at = bytes.find("<bookmark", pos)) {
    if (!is_bookmark_start(bytes, at)) {
      // A <bookmark:...> element outside a bookmark: not GLib's layout.
      return StoreOutcome::kCorrupt;
    }
    const size_t close = bytes.find("</bookmark>", at);
    if (close == std::string::npos) return StoreOutcome::kCorrupt;
    const size_t after = close + 11;
    std::string element = bytes.substr(at, after - at);
    // The application's records inside this bookmark.
    int apps_left = 0;
    bool touched = false;
    std::string kept;
    size_t p = 0;
    for (size_t a = element.find("<bookmark:application", p); a != std::string::npos;
         a = element.find("<bookmark:application", p)) {
      const size_t next = a + 21;
      if (next < element.size() && element[next] == 's') {  // <bookmark:applications>
        kept += element.substr(p, next - p);
        p = next;
        continue;
      }
      const size_t tag_end = element.find('>', a);
      if (tag_end == std::string::npos) return StoreOutcome::kCorrupt;
      std::string_view tag(element.data() + a, tag_end + 1 - a);
      // An element with content would hide a part of it from this reader.
      if (tag.size() < 2 || tag[tag.size() - 2] != '/') return StoreOutcome::kCorrupt;
      if (names_app(tag, app)) {
        touched = true;
        const size_t from = line_start(element, a);
        kept += element.substr(p, from - p);
        p = line_end(element, tag_end + 1);
      } else {
        ++apps_left;
        kept += element.substr(p, tag_end + 1 - p);
        p = tag_end + 1;
      }
    }
    kept += element.substr(p);
    const size_t from = line_start(bytes, at);
    out += bytes.substr(pos, from - pos);
    if (!touched) {
      out += bytes.substr(from, after - from);
      pos = after;
      continue;
    }
    ++removed;
    if (apps_left > 0) {
      out += bytes.substr(from, at - from) + kept;
      pos = after;
    } else {
      pos = line_end(bytes, after);
    }
  }
  out += bytes.substr(pos);
  bytes.swap(out);
  return StoreOutcome::kDone;
}

StoreResult delete_recent_application(const std::string& folder, const std::string& app, StoreWork work) {
  return rewrite_store(
      folder, "recently-used.xbel", Browser::kNone,
      [&](std::string& bytes, StoreResult& r) {
        const StoreOutcome o = forget_recent_application(bytes, app, r.removed);
        if (o == StoreOutcome::kDone) {
          r.unchanged = r.removed == 0;
          if (r.removed) r.removed_by["bookmarks of " + app] = r.removed;
        }
        return o;
      },
      work);
}

}  // namespace vp::helper
