// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/autostart_entry.h"

#include "platform/append_file.h"
#include "platform/durable_file.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/write_place.h"

namespace vp {

namespace {

constexpr const char* kEntryName = "velmar-purgo-run-once.desktop";

std::string env_or_empty(const char* name) { return process_environment()(name).value_or(std::string()); }

bool run_once_has_values(Registry& registry) {
  RegKey key;
  if (registry.open_key(RegRoot::current_user, kRunOnceKey, key) != RegStatus::ok) return false;
  std::vector<RegValue> values;
  return key.enum_values(values) == RegStatus::ok && !values.empty();
}

// Written beside the entry and renamed over it: a session starting meanwhile
// sees the old entry or the new one, never half of one. The folders are
// reached (and made) without following another account's links: root run
// with a user's HOME must not be led into a folder that user cannot write.
bool write_whole(const std::string& path, const std::string& text, std::string* error) {
  fs::Fd dir;
  int e = fs::open_write_folder(paths::parent(path), dir, nullptr, {.make_missing = true});
  if (!e) e = replace_file_durably_in(dir.get(), paths::last_component(path), text, 0644);
  if (e) {
    if (error) *error = path + ": " + system_message(e);
    return false;
  }
  return true;
}

void remove_entry(const std::string& path) {
  fs::Fd dir;
  std::string last;
  fs::ItemInfo info;
  if (fs::open_write_parent(path, dir, last) == 0 && fs::info_at(dir.get(), last, info) == 0 &&
      (info.kind == fs::ItemKind::kFile || info.kind == fs::ItemKind::kLink))
    fs::remove_file_at(dir.get(), last);
}

}  // namespace

std::optional<std::string> desktop_exec_argument(std::string_view arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // The string-value level: backslashes doubled; then the field-code level.
  std::string out;
  for (char c : quoted) {
    if (c == '\\') out += "\\\\";
    else if (c == '%') out += "%%";
    else out += c;
  }
  return out;
}

std::string autostart_entry_path() {
  std::string config = env_or_empty("XDG_CONFIG_HOME");
  // A relative value is to be ignored, as the base-directory rules say.
  if (config.empty() || config[0] != '/') {
    const std::string home = env_or_empty("HOME");
    if (home.empty()) return {};
    config = home + "/.config";
  }
  return config + "/autostart/" + kEntryName;
}

std::string autostart_entry_text(const std::string& silent_path) {
  std::optional<std::string> program = desktop_exec_argument(silent_path);
  if (!program) return {};
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Velmar Purgo 2006\n"
         "Exec=" + *program + " " + std::string(kRunOnceSwitch) + "\n"
         "NoDisplay=true\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool sync_autostart_entry(Registry& registry, const std::string& path, const std::string& silent_path,
                          std::string* error) {
  if (path.empty()) return true;
  if (!run_once_has_values(registry)) {
    remove_entry(path);
    return true;
  }
  const std::string text = autostart_entry_text(silent_path);
  if (text.empty()) {
    if (error) *error = silent_path;
    return false;
  }
  return write_whole(path, text, error);
}

std::vector<std::string> split_run_once_command(std::string_view command) {
  std::vector<std::string> out;
  std::string current;
  bool in_arg = false, quoted = false;
  for (size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < command.size() && command[i + 1] == '"') {
          current += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        current += c;
      }
      continue;
    }
    if (c == ' ' || c == '\t') {
      if (in_arg) out.push_back(current);
      current.clear();
      in_arg = false;
      continue;
    }
    in_arg = true;
    if (c == '"') quoted = true;
    else current += c;
  }
  if (in_arg) out.push_back(current);
  return out;
}

}  // namespace vp
