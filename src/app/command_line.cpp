// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <algorithm>
#include <cctype>

#include "app/permissions_switch.h"
#include "app/purgo_texts.h"

namespace vp::purgo {

namespace {

// Each byte goes through unsigned char before std::toupper, because a byte above 127 passed as a
// negative char would be undefined; the result keeps the length of the input, so an index found in
// it is also valid in the original.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// True for an empty `s`, so a bare "/G" or "/P" passes the letter test with no letters at all.
bool all_of_letters(std::string_view s, std::string_view allowed) {
  return std::all_of(s.begin(), s.end(), [&](char c) { return allowed.find(c) != std::string_view::npos; });
}

// An empty string is refused, so "/M" alone is never taken as a method number.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Each job kind enters the queue at most once and keeps the place of its first request.
void queue_job(CommandLine& cl, JobKind k) {
  if (!cl.queued(k)) cl.queue.push_back(k);
}

void set(CommandLine& cl, SettingGroup g, const char* name, const char* value) {
  cl.changes.push_back(SettingChange{SettingChange::Kind::set, g, name, value, 0});
}

// "/G" with its letters, optionally "=" and the volume: the letters after
// "/G" (before any "=") must all be R, F, P or S.
bool read_good(const std::string& arg, const std::string& up, CommandLine& cl, std::string& error) {
  // `eq` is found in the upper-cased copy but also used on `arg`; this works because upper() keeps
  // the length. Example: "/grf=/mnt/a" gives eq 4 and letters "RF", so recycle and free space are
  // set and "/mnt/a" is stored as a drive.
  const std::size_t eq = up.find('=');
  const std::string letters = up.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
  if (!all_of_letters(letters, "RFPS")) {
    error = fill(text("CL_UNKNOWN_SWITCH"), {arg});
    return false;
  }
  queue_job(cl, JobKind::erase_for_good);
  for (char c : letters) {
    if (c == 'R') cl.good_recycle = true;
    if (c == 'F') cl.good_free_space = true;
    if (c == 'P') cl.good_properties = true;
    if (c == 'S') cl.good_slack = true;
  }
  // "/GR=" with nothing after the "=" still sets drives_given but adds no drive.
  if (eq != std::string::npos) {
    cl.drives_given = true;
    // The volume keeps its own case: it is a path.
    const std::string value = arg.substr(eq + 1);
    if (!value.empty()) cl.drives.push_back(value);
  }
  return true;
}

// Always returns true; adding a source also queues the list-erasing job once.
bool add_source(CommandLine& cl, ListSource s) {
  queue_job(cl, JobKind::erase_list);
  cl.sources.push_back(std::move(s));
  return true;
}

ListSource list_file_source(const std::string& arg) {
  ListSource s;
  s.list_file = true;
  s.text = arg.substr(2);
  if (!s.text.empty() && s.text[0] == '*') {
    s.delete_after = true;
    s.text.erase(0, 1);
  }
  return s;
}

// A whole switch form without a value part; false when `up` is none.
bool read_plain_switch(const std::string& arg, const std::string& up, CommandLine& cl, std::string& error,
                       bool& handled) {
  // `handled` is cleared only by the final else; false is returned only when a form is recognised
  // but its letters are wrong.
  handled = true;
  using G = SettingGroup;
  if (up == "/K") {
    cl.quiet = true;
    set(cl, G::erase_options, "EraseLaunch", "0");
    set(cl, G::erase_options, "ShowErrorBox", "0");
    set(cl, G::erase_options, "FileErasing", "0");
    set(cl, G::erase_options, "FolderTreeErasing", "0");
  } else if (up == "/KV") {
    cl.kill_stealth = true;
  } else if (up == "/W") {
    set(cl, G::configurations, "AutorRestart", "1");
  } else if (up == "/L") {
    set(cl, G::configurations, "SheduleLockedFiles", "1");
  } else if (up == "/U") {
    set(cl, G::configurations, "DontSheduleLockedFiles", "1");
  } else if (up == "/I") {
    set(cl, G::erase_options, "ShowErrorBox", "0");
  } else if (up == "/B") {
    cl.keep_hidden = true;
    set(cl, G::configurations, "AutoCloseProgressBox", "1");
  } else if (up == "/H") {
    set(cl, G::erase_options, "MinimizedMode", "1");
  } else if (up == "/V") {
    set(cl, G::erase_options, "StealthMode", "1");
  } else if (up == "/S") {
    // Order matters: "/NC /S" drops the scramble setting, while "/S /NC" keeps it in `changes`
    // ahead of the erase_defaults entry.
    if (!cl.no_config) set(cl, G::erase_options, "ScrambleFileProperties", "1");
  } else if (up == "/NC") {
    cl.no_config = true;
    cl.changes.push_back(SettingChange{SettingChange::Kind::erase_defaults, G::erase_options, "", "", 0});
  } else if (up == "/X") {
    cl.shell_mode = true;
  } else if (up.size() > 2 && up.starts_with("/M") && all_digits(std::string_view(up).substr(2))) {
    if (!cl.no_config) {
      SettingChange c{SettingChange::Kind::method_number, G::erase_options, "CurrentMethod", "", 0};
      const std::string digits = up.substr(2, 6);
      c.number = std::stoi(digits);
      c.value = arg;
      cl.changes.push_back(c);
    }
  } else if (up.starts_with("/G") && up.find('=') == std::string::npos) {
    return read_good(arg, up, cl, error);
  } else if (up.starts_with("/P") && up.find('/', 1) == std::string::npos) {
    if (!all_of_letters(std::string_view(up).substr(2), "S")) {
      error = fill(text("CL_UNKNOWN_SWITCH"), {arg});
      return false;
    }
    queue_job(cl, JobKind::privacy_guard);
    if (up.size() > 2) {
      cl.privacy_scramble = true;
      set(cl, G::erase_options, "ScrambleFilePropertiesPrivacy", "1");
    }
  } else {
    handled = false;
  }
  return true;
}

// A full path (two separators), or a mask (no switch holds "*" or "?").
bool looks_like_path(const std::string& arg) {
  // One leading "-" is ignored, so "-/a/b" counts as a path; "/K" does not, but the mask "/M*"
  // does.
  std::string_view p = arg;
  if (p.starts_with('-')) p.remove_prefix(1);
  if (!p.starts_with('/')) return false;
  return p.find('/', 1) != std::string_view::npos || p.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

bool CommandLine::queued(JobKind k) const { return std::find(queue.begin(), queue.end(), k) != queue.end(); }

// Returns the text key of the first rule the path breaks, or an empty string when it breaks none.
std::string path_refusal(std::string_view path) {
  // The system ends a name at a NUL byte: what is checked here would not be
  // what is erased.
  if (path.find('\0') != std::string_view::npos) return "CL_NUL_BYTE";
  if (path.find('\r') != std::string_view::npos || path.find('\n') != std::string_view::npos)
    return "CL_LINE_BREAK";
  if (path.find('"') != std::string_view::npos) return "CL_QUOTE_PATH";
  if (path.find("\\\\") != std::string_view::npos) return "CL_BACKSLASHES";
  if (!path.starts_with('/')) return "CL_RELATIVE_PATH";
  // Every component: "." and ".." would let a listed line reach outside
  // what it seems to name; a path of nothing but separators is the root.
  bool only_separators = true;
  std::size_t start = 0;
  // `start <= size` visits the empty part after a trailing "/". "/" yields two empty parts, so it
  // is refused as the root; "/a/./b" is refused at ".".
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part == ".." || part == ".") return "CL_DANGEROUS_PATH";
    if (!part.empty()) only_separators = false;
    start = end + 1;
  }
  if (only_separators) return "CL_DANGEROUS_PATH";
  return {};
}

bool parse_command_line(const std::vector<std::string>& args, CommandLine& cl, std::string& error,
                        bool (*exists)(const std::string&)) {
  // list_mode turns on after a recognised plain switch once shell mode is set (from "/X" on); from
  // then on the "--" options are no longer options.
  bool list_mode = false;
  bool guard_option = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const std::string up = upper(arg);
    if (!list_mode && (arg == "--preview" || arg == "--list")) {
      (arg == "--list" ? cl.guard_list : cl.guard_preview) = true;
      guard_option = true;
      continue;
    }
    if (!list_mode && (arg == "--areas" || arg == "--check" || arg == "--uncheck" || arg.starts_with("--areas=") ||
                       arg.starts_with("--check=") || arg.starts_with("--uncheck="))) {
      // Accepts "--check=a, b" or "--check a,b"; the second form consumes the next argument.
      // Example: " a , ,b" gives "A" and "B"; an empty value gives no ids and an error.
      const std::size_t eq = arg.find('=');
      const std::string name = arg.substr(0, eq);
      std::string value;
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      }
      std::vector<std::string> ids;
      std::size_t start = 0;
      while (start <= value.size()) {
        std::size_t end = value.find(',', start);
        if (end == std::string::npos) end = value.size();
        std::string id = value.substr(start, end - start);
        while (!id.empty() && id.front() == ' ') id.erase(0, 1);
        while (!id.empty() && id.back() == ' ') id.pop_back();
        if (!id.empty()) ids.push_back(upper(id));
        start = end + 1;
      }
      if (ids.empty()) {
        error = fill(text("CL_GUARD_NO_AREA"), {name});
        return false;
      }
      // `name` is one of only three strings here, because the "=" part has been cut off.
      auto& into = name == "--areas" ? cl.guard_areas : name == "--check" ? cl.guard_check : cl.guard_uncheck;
      into.insert(into.end(), ids.begin(), ids.end());
      if (name == "--areas") cl.guard_areas_given = true;
      guard_option = true;
      continue;
    }
    if (!list_mode && (arg == "--help" || arg == "-h")) {
      cl.help = true;
      continue;
    }
    if (!list_mode && arg == "--version") {
      cl.version = true;
      continue;
    }
    if (!list_mode && arg == "--schedule") {
      // Its words are its own: a path after it is no path to erase now.
      if (i != 0) {
        error = text("SCHEDULE_ALONE");
        return false;
      }
      cl.schedule.emplace(args.begin() + 1, args.end());
      break;
    }
    if (!list_mode && arg == "--shell-integration") {
      cl.shell_integration = true;
      continue;
    }
    if (!list_mode && arg == "--options") {
      cl.options_window = true;
      continue;
    }
    if (!list_mode && arg.starts_with("--json=")) {
      cl.json_file = arg.substr(7);
      if (cl.json_file.empty()) {
        error = text("CL_JSON_NO_NAME");
        return false;
      }
      continue;
    }
    if (!list_mode && arg.starts_with("--permissions")) {
      // Only the whole form: the switch runs as root, so nothing it does
      // may hang on a guess at what was meant.
      const std::optional<bool> on =
          arg.starts_with("--permissions=") ? permissions_argument(std::string_view(arg).substr(14)) : std::nullopt;
      if (!on) {
        error = fill(text("CL_PERMISSIONS_VALUE"), {arg});
        return false;
      }
      cl.permissions = on;
      continue;
    }
    if (!list_mode && arg == "--privacy-guard") {
      cl.privacy_guard_window = true;
      continue;
    }
    if (list_mode) {
      // exists() is tested first, so an existing file whose name looks like a switch is erased as
      // a file. In list mode, arguments that match nothing become sources instead of errors, and
      // "/E" is skipped.
      if (exists(arg)) {
        add_source(cl, ListSource{false, false, arg});
      } else if (up.starts_with("/G") && !looks_like_path(up.substr(0, up.find('=')))) {
        if (!read_good(arg, up, cl, error)) return false;
      } else if (up.starts_with("/O") && arg.size() > 2) {
        queue_job(cl, JobKind::erase_for_good);
        cl.drives_given = true;
        cl.drives.push_back(arg.substr(2));
      } else if (up.starts_with("/A") && arg.size() > 2 && (arg[2] == '*' || arg[2] == '/')) {
        add_source(cl, list_file_source(arg));
      } else if (up == "/E") {
        continue;
      } else {
        add_source(cl, ListSource{false, false, arg});
      }
      continue;
    }
    bool handled = false;
    // An error from a recognised switch ends parsing at once; unrecognised arguments fall through
    // to the path and list checks below.
    if (!read_plain_switch(arg, up, cl, error, handled)) return false;
    if (handled) {
      if (cl.shell_mode) list_mode = true;
      continue;
    }
    if (exists(arg)) {
      add_source(cl, ListSource{false, false, arg});
    } else if (up.starts_with("/G") && up.find('=') != std::string::npos) {
      if (!read_good(arg, up, cl, error)) return false;
    } else if (up.starts_with("/A") && arg.size() > 2 && (arg[2] == '*' || arg[2] == '/')) {
      add_source(cl, list_file_source(arg));
    } else if (looks_like_path(arg) || (!arg.starts_with('/') && !arg.starts_with("-/"))) {
      // Relative and missing paths are refused later, with their own texts.
      add_source(cl, ListSource{false, false, arg});
    } else {
      error = fill(text("CL_UNKNOWN_SWITCH"), {arg});
      return false;
    }
  }
  // The area choices belong to the Privacy Guard's run and to nothing else.
  if (guard_option && !cl.queued(JobKind::privacy_guard)) {
    error = text("CL_GUARD_NEEDS_P");
    return false;
  }
  // A look changes nothing: no other job may ride along with it.
  if ((cl.guard_preview || cl.guard_list) &&
      (cl.kill_stealth || std::any_of(cl.queue.begin(), cl.queue.end(), [](JobKind k) { return k != JobKind::privacy_guard; }))) {
    error = text("CL_GUARD_LOOK_ALONE");
    return false;
  }
  // A list excludes a preview and "--areas", but "--check" and "--uncheck" may go with it.
  if (cl.guard_list && (cl.guard_preview || cl.guard_areas_given)) {
    error = text("CL_GUARD_LIST_ALONE");
    return false;
  }
  // A result is the result of a run: a look, a window or a stored setting
  // has none a machine could act on.
  if (!cl.json_file.empty() && (cl.queue.empty() || cl.guard_preview || cl.guard_list || cl.options_window ||
                                cl.privacy_guard_window || cl.shell_integration)) {
    error = fill(text("CL_JSON_NEEDS_JOB"), {cl.json_file});
    return false;
  }
  return true;
}

}  // namespace vp::purgo
