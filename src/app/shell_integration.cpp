// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shell_integration.h"

#include <cerrno>
#include <filesystem>
#include <sstream>

#include "app/purgo_texts.h"
#include "platform/append_file.h"
#include "platform/code_file.h"
#include "platform/durable_file.h"
#include "platform/fs_handle.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/small_file.h"
#include "wipe/wipe_texts.h"

namespace vp::purgo {

namespace {

// A menu text without its accelerator mark.
std::string plain(std::string s) {
  // A '&' followed by another '&' is kept, and the second one is then dropped, so "&&" gives "&".
  // "&File" gives "File", and a trailing '&' is kept.
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size() && s[i + 1] != '&') continue;
    out += s[i];
  }
  return out;
}

// Each ' becomes '\'' (close, escaped quote, reopen): it's gives 'it'\''s'.
std::string shell_single_quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Covers the characters that matter in element text, which is where thunar_action puts every
// value.
std::string xml_escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// One line of a desktop entry; a text holding a line break would add keys.
std::string entry_value(std::string s) {
  // Each CR or LF becomes a space, so "a\nExec=x" stays inside one key's value.
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

constexpr std::string_view kThunarId = "velmar-purgo-erase";

// The unique-id element is what thunar_file() searches for to find this action again when
// replacing or removing it.
std::string thunar_action(const std::string& purgo_path) {
  // Thunar quotes each %F path itself; the program path is quoted here.
  std::ostringstream a;
  a << "<action>\n"
    << "\t<icon>edit-delete</icon>\n"
    << "\t<name>" << xml_escaped(plain(text("SHELL_ERASE"))) << "</name>\n"
    << "\t<unique-id>" << kThunarId << "</unique-id>\n"
    << "\t<command>" << xml_escaped(shell_single_quoted(purgo_path)) << " /X %F</command>\n"
    << "\t<description>" << xml_escaped(text("SHELL_ERASE_HELP")) << "</description>\n"
    << "\t<patterns>*</patterns>\n"
    << "\t<directories/>\n\t<audio-files/>\n\t<image-files/>\n\t<other-files/>\n\t<text-files/>\n\t<video-files/>\n"
    << "</action>\n";
  return a.str();
}

// The user's own Thunar actions stay; ours is put in, or replaced, or taken out.
std::string thunar_file(const std::string& existing, const std::string& purgo_path, bool wanted) {
  // A file without "<actions>" is replaced by an empty skeleton. Only the first action holding our
  // id is removed: from the nearest "<action>" before the id (which cannot match "<actions>") to
  // the next "</action>", plus one newline. When wanted, the new action goes before the last
  // "</actions>".
  std::string base = existing;
  if (base.find("<actions>") == std::string::npos) base = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";
  const std::string id_tag = "<unique-id>" + std::string(kThunarId) + "</unique-id>";
  std::size_t id = base.find(id_tag);
  if (id != std::string::npos) {
    std::size_t start = base.rfind("<action>", id);
    std::size_t end = base.find("</action>", id);
    if (start != std::string::npos && end != std::string::npos) {
      end += std::string_view("</action>").size();
      if (end < base.size() && base[end] == '\n') ++end;
      base.erase(start, end - start);
    }
  }
  if (wanted) {
    std::size_t close = base.rfind("</actions>");
    base.insert(close, thunar_action(purgo_path));
  }
  return base;
}

}  // namespace

// Two layers. First, '%' is always doubled because of field codes; an argument that is empty or
// holds a reserved character is quoted, with '"', '`', '$' and '\' backslashed inside. Second,
// every backslash is doubled. Traced for a\b: quoted because of '\', the first layer gives "a\\b",
// and the second gives "a\\\\b". An empty argument gives "".
std::string desktop_exec_arg(const std::string& arg) {
  std::string out;
  bool quote = arg.empty();
  for (char c : arg) {
    if (std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos) quote = true;
  }
  for (char c : arg) {
    if (c == '%') {
      out += "%%";
    } else if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  // The Desktop Entry reader unescapes backslashes of the whole value once
  // more before it splits the arguments.
  std::string value;
  for (char c : (quote ? "\"" + out + "\"" : out)) {
    if (c == '\\') value += "\\\\";
    else value += c;
  }
  return value;
}

// Every place gets an entry. An empty content means install_shell_files() removes the file, which
// is how turning files_and_folders off takes the menu entries away. The Thunar file is always
// written, with our action in or out, and both application entries are always written.
std::vector<ShellFile> shell_files(const ShellPlaces& places, const std::string& purgo_path,
                                   const ShellWishes& wishes,
                                   const std::string& existing_thunar_actions) {
  std::vector<ShellFile> out;
  const std::string exe = desktop_exec_arg(purgo_path);
  const std::string erase_name = entry_value(plain(text("SHELL_ERASE")));
  const std::string erase_help = entry_value(text("SHELL_ERASE_HELP"));
  const std::string trash_name = entry_value(text("SHELL_TRASH"));
  const bool files = wishes.files_and_folders;

  // Nautilus hands a script the selected names relative to the folder shown;
  // purgo takes full paths only, so the script makes them full.
  std::string nautilus =
      "#!/bin/sh\n"
      "# " + erase_help + "\n"
      "for a in \"$@\"; do\n"
      "  case $a in /*) ;; *) a=\"$PWD/$a\" ;; esac\n"
      "  set -- \"$@\" \"$a\"; shift\n"
      "done\n"
      "exec " + shell_single_quoted(purgo_path) + " /X \"$@\"\n";
  // Each pass of the loop appends the completed path and shifts off the front, so after n passes
  // "$@" holds exactly the n full paths in their order. The file name is the menu text, because
  // Nautilus lists scripts by file name.
  out.push_back({paths::join(places.data_home, "nautilus/scripts/" + erase_name), files ? nautilus : "", 0755});

  // Exec uses the desktop-entry escaping of desktop_exec_arg(), and %F is left for Nemo to expand
  // into the selected paths.
  std::string nemo = "[Nemo Action]\nName=" + erase_name + "\nComment=" + erase_help + "\nExec=" + exe +
                     " /X %F\nIcon-Name=edit-delete\nSelection=notnone\nExtensions=any;\n";
  out.push_back({paths::join(places.data_home, "nemo/actions/velmar-purgo-erase.nemo_action"), files ? nemo : "", 0644});

  std::string dolphin = "[Desktop Entry]\nType=Service\nMimeType=all/all;\nActions=velmarPurgoErase;\n"
                        "X-KDE-Priority=TopLevel\n\n[Desktop Action velmarPurgoErase]\nName=" + erase_name +
                        "\nIcon=edit-delete\nExec=" + exe + " /X %F\n";
  // Dolphin of KDE 6 runs service menus only when they are executable.
  out.push_back({paths::join(places.data_home, "kio/servicemenus/velmar-purgo-erase.desktop"), files ? dolphin : "",
                 0755});

  out.push_back({paths::join(places.config_home, "Thunar/uca.xml"),
                 thunar_file(existing_thunar_actions, purgo_path, files), 0644});

  std::string app = "[Desktop Entry]\nType=Application\nName=Velmar Purgo\nComment=" + erase_help + "\nExec=" + exe +
                    " /X %F\nIcon=edit-delete\nTerminal=false\nCategories=Utility;Security;\n";
  // The trash action and its Actions key are added only when wished for.
  if (wishes.trash) app += "Actions=eraseTrash;\n\n[Desktop Action eraseTrash]\nName=" + trash_name + "\nExec=" + exe + " /X /GR=\n";
  out.push_back({paths::join(places.data_home, "applications/velmar-purgo.desktop"), app, 0644});

  // The menu entry of the Privacy Guard window, beside purgo's own.
  std::string guard = "[Desktop Entry]\nType=Application\nName=" + entry_value(text("SHELL_PRIVACY_GUARD")) +
                      "\nComment=" + entry_value(text("SHELL_PRIVACY_GUARD_HELP")) + "\nExec=" + exe +
                      " --privacy-guard\nIcon=edit-clear\nTerminal=false\nCategories=Utility;Security;\n";
  out.push_back({paths::join(places.data_home, "applications/velmar-purgo-privacy-guard.desktop"), guard, 0644});

  // Scheduled runs are systemd user timers now (purgo --schedule); the
  // log-on entry of the former scheduler program only goes.
  out.push_back({paths::join(places.config_home, "autostart/velmar-purgo-scheduler.desktop"), "", 0644});
  return out;
}

// Stops at the first failure and returns the filled text naming that path; the files before it
// stay written or removed. Folders are made only for files that have content.
std::string install_shell_files(const std::vector<ShellFile>& files) {
  for (const ShellFile& f : files) {
    if (f.content.empty()) {
      if (int err = remove_regular_file(f.path))
        return fill(text("SHELL_WRITE_FAILED"), {f.path, fs::error_message(err)});
      continue;
    }
    if (int err = make_folders(paths::parent(f.path)))
      return fill(text("SHELL_WRITE_FAILED"), {f.path, fs::error_message(err)});
    int err = replace_file_durably(f.path, f.content, f.mode);
    if (err != 0) return fill(text("SHELL_WRITE_FAILED"), {f.path, fs::error_message(err)});
  }
  return {};
}

// Anything but an absolute path to an existing regular file is refused; an error from the check
// also counts as a refusal. The command gets itself as its only argument and is detached, so purgo
// does not wait on it.
std::string run_add_on(const AddOn& add_on, const std::string& expanded_command) {
  std::error_code ec;
  const std::string refusal = fill(text("ADDON_CANNOT_RUN"), {add_on.name, "Velmar Purgo 2006"});
  if (!paths::is_absolute(expanded_command) || !std::filesystem::is_regular_file(expanded_command, ec))
    return refusal;
  ChildProcess child;
  if (!child.start(expanded_command, {expanded_command})) return refusal;
  child.detach();
  return {};
}

// Sections are kept in their order, and each line is split at its first '='. Lines before any
// section, lines starting with ';' and lines without '=' are ignored; a trailing CR is cut. Unset
// fields hold "!", later keys win, and every Message* value is appended with CRLF. Traced: "[X]",
// "Command=a", "Message1=hi" gives name X, command a, display_name and type "!", message "hi\r\n".
// Sections with no Command are dropped.
std::vector<AddOn> read_add_ons(const std::string& ini_text) {
  std::vector<AddOn> out;
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> sections;
  std::istringstream in(ini_text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with('[') && line.ends_with(']')) {
      sections.push_back({line.substr(1, line.size() - 2), {}});
      continue;
    }
    std::size_t eq = line.find('=');
    if (eq == std::string::npos || sections.empty() || line.starts_with(';')) continue;
    sections.back().second.push_back({line.substr(0, eq), line.substr(eq + 1)});
  }
  for (const auto& [name, keys] : sections) {
    AddOn a;
    a.name = name;
    a.command = a.display_name = a.type = "!";
    bool has_command = false;
    for (const auto& [k, v] : keys) {
      if (k == "Command") {
        a.command = v;
        has_command = true;
      } else if (k == "DisplayName") {
        a.display_name = v;
      } else if (k == "AddOnType") {
        a.type = v;
      } else if (k.starts_with("Message")) {
        a.message += v + "\r\n";
      }
    }
    if (has_command) out.push_back(std::move(a));
  }
  return out;
}

// out is cleared first, so every error return leaves it empty. A file flagged by
// untrusted_code_file() is refused before it is read, and a missing file gives no add-ons and no
// error.
std::string read_add_ons_file(const std::string& path, std::vector<AddOn>& out) {
  out.clear();
  if (auto bad = untrusted_code_file(path)) return untrusted_code_text(*bad);
  // Add-on lists are a few hundred bytes.
  constexpr std::size_t kLimit = 1u << 20;
  std::string text;
  const int err = read_small_file(path, kLimit, text);
  if (err == ENOENT) return {};
  if (err != 0) return path + ": " + fs::error_message(err);
  out = read_add_ons(text);
  return {};
}

}  // namespace vp::purgo
