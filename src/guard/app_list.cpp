// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard/app_list.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

#include "platform/command_output.h"
#include "platform/small_file.h"

namespace vp::guard {

namespace {

namespace sfs = std::filesystem;

// A desktop entry or the package database far beyond these sizes is not
// one; reading it would only fill the memory.
constexpr std::size_t kDesktopLimit = 1u << 20;
// One desktop entry is read up to 1 MiB; the whole dpkg-query answer, every package in one text,
// up to 256 MiB.
constexpr std::size_t kStatusLimit = 256u << 20;
// dpkg-query answers in well under a second; one that hangs (a database
// locked in a broken way) must not hold up the start.
constexpr std::chrono::milliseconds kQueryTime{30000};

// Strips spaces, tabs and carriage returns at both ends; other white space stays.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Calls f once per line, without its \n and one trailing \r. The last line needs no \n, a text
// ending in \n gives no empty last line, and an empty text gives no call.
template <typename F>
void for_each_line(std::string_view text, F f) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    f(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// Returns the first pair with exactly that name (letter case counts), or nullptr when there is
// none.
const AppValue* find_pair(const TAppValues& v, std::string_view name) {
  for (const AppValue& p : v)
    if (p.name == name) return &p;
  return nullptr;
}

}  // namespace

TAppValues parse_desktop_entry(std::string_view text, std::string_view desktop_id) {
  TAppValues out;
  // Only keys inside a [Desktop Entry] group are kept. Any other group header closes it, and a
  // later [Desktop Entry] header opens it again.
  bool in_group = false;
  for_each_line(text, [&](std::string_view raw) {
    std::string_view line = trim(raw);
    if (line.empty() || line.front() == '#') return;
    if (line.front() == '[') {
      in_group = line == "[Desktop Entry]";
      return;
    }
    if (!in_group) return;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return;
    std::string_view key = trim(line.substr(0, eq));
    if (key.empty() || key.find('[') != std::string_view::npos) return;
    // The first of a repeated key counts, as in every desktop entry reader.
    if (find_pair(out, key)) return;
    out.push_back({std::string(key), std::string(trim(line.substr(eq + 1)))});
  });
  const AppValue* type = find_pair(out, "Type");
  const AppValue* hidden = find_pair(out, "Hidden");
  // Type must be exactly "Application", and only Hidden exactly "true" hides the entry, since
  // letter case counts: Hidden=True keeps it.
  if (!type || type->data != "Application" || (hidden && hidden->data == "true")) return {};
  const AppValue* name = find_pair(out, "Name");
  out.push_back({"DisplayName", name ? name->data : std::string()});
  out.push_back({"DesktopId", std::string(desktop_id)});
  return out;
}

TAppList parse_dpkg_status(std::string_view text) {
  static constexpr std::string_view kKept[] = {"Package", "Version", "Architecture", "Status", "Source"};
  TAppList out;
  TAppValues current;
  // Ends one record: it is kept only when Status ends in " installed" and Package is not empty.
  // current is cleared either way, so two blank lines in a row only finish an empty record.
  auto finish = [&] {
    const AppValue* status = find_pair(current, "Status");
    const AppValue* package = find_pair(current, "Package");
    // The last ten characters must be " installed", blank included. "install ok installed" passes;
    // "install ok half-installed" ends in "-installed" and fails.
    const bool installed = status && status->data.size() >= 10 &&
                           status->data.compare(status->data.size() - 10, 10, " installed") == 0;
    if (installed && package && !package->data.empty()) {
      const AppValue* version = find_pair(current, "Version");
      TAppValues app = current;
      app.push_back({"DisplayName", package->data});
      app.push_back({"DisplayVersion", version ? version->data : std::string()});
      out.push_back(std::move(app));
    }
    current.clear();
  };
  for_each_line(text, [&](std::string_view line) {
    if (trim(line).empty()) {
      finish();
      return;
    }
    if (line.front() == ' ' || line.front() == '\t') return;  // continuation of a long field
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    std::string_view field = line.substr(0, colon);
    // Field names must match kKept exactly, letter case counting; every other field is dropped.
    if (std::find(std::begin(kKept), std::end(kKept), field) == std::end(kKept)) return;
    std::string_view value = trim(line.substr(colon + 1));
    // A field with nothing after its colon, such as a bare "Source:", is left out.
    if (value.empty()) return;
    current.push_back({std::string(field), std::string(value)});
  });
  // The last record is finished here too, for a text that does not end in a blank line.
  finish();
  return out;
}

std::vector<std::string> application_folders(const EnvLookup& env, const std::string& home) {
  // An environment value counts only when it is set, not empty and absolute; otherwise the empty
  // string stands for unset.
  auto value = [&](std::string_view name) -> std::string {
    std::optional<std::string> v = env ? env(name) : std::nullopt;
    return v && !v->empty() && v->front() == '/' ? *v : std::string();
  };
  std::vector<std::string> out;
  // Keeps only absolute folders, each once in first-seen order, compared as exact strings.
  auto add = [&](const std::string& folder) {
    if (folder.empty() || folder.front() != '/') return;
    if (std::find(out.begin(), out.end(), folder) == out.end()) out.push_back(folder);
  };
  std::string data_home = value("XDG_DATA_HOME");
  // The default needs an absolute home; without one, no user folders are listed.
  if (data_home.empty() && !home.empty() && home.front() == '/') data_home = home + "/.local/share";
  if (!data_home.empty()) add(data_home + "/applications");
  if (!data_home.empty()) add(data_home + "/flatpak/exports/share/applications");
  std::optional<std::string> dirs = env ? env("XDG_DATA_DIRS") : std::nullopt;
  // An unset or empty XDG_DATA_DIRS takes the default; its entries are checked one by one below.
  std::string list = dirs && !dirs->empty() ? *dirs : std::string("/usr/local/share:/usr/share");
  size_t at = 0;
  // The <= also walks a trailing empty entry after a last ':'. Empty and relative entries add
  // nothing; e.g. "/usr/share/:/opt//:rel" gives /usr/share/applications and /opt/applications.
  while (at <= list.size()) {
    size_t end = list.find(':', at);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(at, end - at);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!dir.empty() && dir.front() == '/') add(dir + "/applications");
    at = end + 1;
  }
  add("/var/lib/flatpak/exports/share/applications");
  return out;
}

TAppList build_app_list(const AppListSources& sources) {
  TAppList out;
  std::set<std::string> ids;
  for (const std::string& folder : sources.application_folders) {
    std::error_code ec;
    std::vector<std::pair<std::string, sfs::path>> entries;  // (desktop id, file)
    // The walk stops at the first error, keeping the entries already collected from this folder.
    for (auto it = sfs::recursive_directory_iterator(folder, ec); !ec && it != sfs::recursive_directory_iterator();
         it.increment(ec)) {
      const sfs::path& p = it->path();
      if (p.extension() != ".desktop") continue;
      // The id of "kde4/foo.desktop" is "kde4-foo.desktop".
      std::string id = sfs::relative(p, folder, ec).generic_string();
      if (ec) break;
      std::replace(id.begin(), id.end(), '/', '-');
      entries.emplace_back(std::move(id), p);
    }
    // Entries are sorted by id, then by path, so ids within a folder come in byte order. Where two
    // files give one id (kde4/foo.desktop and kde4-foo.desktop), the first after sorting wins.
    std::sort(entries.begin(), entries.end());
    for (const auto& [id, path] : entries) {
      if (ids.count(id)) continue;
      std::string text;
      // An unreadable file does not take its id, so a later folder's entry with that id can still
      // be used.
      if (read_small_file(path.string(), kDesktopLimit, text) != 0) continue;
      // An entry of an earlier folder hides the same id further on, even
      // when it hides the application (Hidden=true).
      ids.insert(id);
      TAppValues app = parse_desktop_entry(text, id);
      if (!app.empty()) out.push_back(std::move(app));
    }
  }
  if (!sources.dpkg_query.empty()) {
    const CommandOutput listed = read_command_output(
        sources.dpkg_query, {"dpkg-query", "--show", std::string("--showformat=") + kDpkgQueryFormat}, kStatusLimit,
        kQueryTime);
    // Packages are added only when the command ran and exited with 0; otherwise none are added.
    if (listed.error == 0 && listed.exit_code == 0) {
      TAppList packages = parse_dpkg_status(listed.text);
      out.insert(out.end(), std::make_move_iterator(packages.begin()), std::make_move_iterator(packages.end()));
    }
  }
  return out;
}

std::string applist_text(const TAppList& list) {
  std::string out;
  for (const TAppValues& app : list) {
    // Lines end in \r\n; an empty list gives an empty text.
    out.append(64, '-');
    out += "\r\n";
    for (const AppValue& p : app) out += p.name + "@" + p.data + "\r\n";
  }
  return out;
}

}  // namespace vp::guard
