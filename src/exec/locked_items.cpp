// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/locked_items.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "common/texts.h"
#include "exec/autostart_entry.h"
#include "exec/locked_texts.h"
#include "exec/run_front_end.h"
#include "lang/model_program.h"
#include "lang/normalize.h"
#include "platform/append_file.h"
#include "platform/durable_file.h"
#include "platform/fs_handle.h"
#include "platform/registry.h"
#include "wipe/temp_records.h"

namespace vp {

namespace {

// True only for paths strictly below the folder: "/a/bc" is not inside "/a/b", a folder is not
// inside itself, and with folder "/" the path "/x" fails because the character after "/" is 'x'.
bool inside(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// "/a/b" gives "/a", "/a" gives "/", and a path with no slash gives an empty string.
std::string parent_of(const std::string& path) {
  const size_t cut = path.rfind('/');
  if (cut == std::string::npos) return {};
  return cut == 0 ? std::string("/") : path.substr(0, cut);
}

// Joining onto the root would otherwise produce a doubled slash.
std::string joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// Each digit is one draw(16); the mask keeps the index inside the table whatever draw returns.
std::string hex_name(const RandomBelow& draw, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int i = 0; i < digits; ++i) out += kHex[draw(16) & 15u];
  return out;
}

struct Renamed {
  size_t index;
  std::string old_path;
};

// A fresh name in the item's own folder: every character but "." becomes a
// random letter A to X; an existing name is never replaced.
bool rename_item(const LockedSetup& s, LockedCandidate& item, std::string& old_path) {
  fs::Fd dir;
  std::string last;
  if (fs::open_parent(item.path, dir, last) != 0 || last.empty()) return false;
  // Each attempt redraws every non-dot character. A name equal to the old one, or one already
  // taken, is retried; any other rename error gives up with the item left at its old path. After
  // 200 tries the rename fails.
  for (int attempt = 0; attempt < 200; ++attempt) {
    std::string fresh = last;
    for (char& c : fresh)
      if (c != '.') c = static_cast<char>('A' + (s.draw(24) % 24));
    if (fresh == last) continue;
    const int err = fs::rename_no_replace(dir.get(), last, fresh);
    if (err == EEXIST) continue;
    if (err != 0) return false;
    old_path = item.path;
    // From here item.path names the renamed item, and old_path holds the name to restore.
    item.path = joined(parent_of(item.path), fresh);
    return true;
  }
  return false;
}

void rename_back(const LockedSetup& s, std::vector<LockedCandidate>& items, const std::vector<Renamed>& renamed) {
  // Renames are undone newest first, the reverse of the order in which they were made.
  for (auto it = renamed.rbegin(); it != renamed.rend(); ++it) {
    LockedCandidate& item = items[it->index];
    fs::Fd dir;
    std::string now, before;
    int err = fs::open_parent(item.path, dir, now);
    if (err == 0) {
      const size_t cut = it->old_path.rfind('/');
      // Only the last component of the old path is restored, inside the folder where the item sits
      // now.
      before = it->old_path.substr(cut + 1);
      err = fs::rename_no_replace(dir.get(), now, before);
    }
    if (err == 0) {
      // On success item.path is the old path again; on failure the random name stays in item.path
      // and both paths are logged.
      if (s.log_info) s.log_info(locked_text("LOCKED_RENAMEDBACK") + " " + it->old_path);
      item.path = it->old_path;
    } else if (s.log_error) {
      s.log_error(locked_text("LOCKED_RENAMEBACKFAILED") + " " + it->old_path + " -> " + item.path + " (" +
                  fs::error_message(err) + ")");
    }
  }
}

// Writes the script file: the RESTARTERS: path in external-control mode
// (replaced as a whole, a link there replaced rather than followed), else a
// fresh rst<5 hex>.wjb below the application data that never takes over a
// file of that name. Either way a reader finds the whole script or none.
// 0 or the system's error number.
int write_script(const LockedSetup& s, const std::string& text, std::string& path) {
  if (s.modes.external) {
    path = s.restarters_path;
    // An empty RESTARTERS: path is reported as ENOENT.
    if (path.empty()) return ENOENT;
    return replace_file_durably(path, text, 0600);
  }
  if (s.app_data.empty()) return ENOENT;
  const std::string folder = s.app_data + "/Velmar Technologies/Temp";
  make_folders(folder);
  // Each try draws a fresh 5-digit hex name. Only EEXIST retries, so success or any other error
  // returns at once, for up to 1000 tries.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    path = folder + "/rst" + hex_name(s.draw, 5) + ".wjb";
    const int e = create_file_durably(path, text, 0600);
    if (e != EEXIST) return e;
  }
  return EEXIST;
}

std::string locked_restart_command(const std::string& silent_path, const RunModes& modes) {
  // For example, "/opt/s" with stealth and network gives "\"/opt/s\"  /R /v /N", with two spaces
  // before /R.
  std::string cmd = "\"" + silent_path + "\"  /R";
  if (modes.stealth) cmd += " /v";
  if (modes.network) cmd += " /N";
  return cmd;
}

// RestartNow "Restart" or a fresh RestartLater value, then the RunOnce
// command (a stealth restart command of this program already there stays).
bool register_script(const LockedSetup& s, bool restart_now, const std::string& script, std::string& error) {
  // s.registry must not be null; schedule_locked checks it before calling.
  Registry& reg = *s.registry;
  const std::string cfg = product_configuration_key(s.modes.network);
  const std::string suffix = s.modes.stealth ? "[V]" : "";
  RegKey key;
  // The key is RestartNow or RestartLater under the product key, with "[V]" appended in stealth
  // mode.
  if (reg.create_key(RegRoot::current_user, cfg + (restart_now ? "\\RestartNow" : "\\RestartLater") + suffix, key) !=
      RegStatus::ok) {
    error = "RestartNow/RestartLater";
    return false;
  }
  std::string name = "Restart";
  // RestartNow always uses the value "Restart", so a newer script replaces the older one.
  // RestartLater draws 8-hex names until one is unused; after 1000 draws the last one is used as
  // it is.
  if (!restart_now) {
    int attempt = 0;
    do name = hex_name(s.draw, 8);
    while (key.value_exists(name) && ++attempt < 1000);
  }
  if (key.set_string(name, script) != RegStatus::ok) {
    error = name;
    return false;
  }
  RegKey run_once;
  const RegistrationKeys keys = RegistrationKeys::for_mode(s.modes);
  // Only a failed write of the script value fails the registration; RunOnce and autostart problems
  // do not.
  if (reg.create_key(RegRoot::current_user, kRunOnceKey, run_once) == RegStatus::ok) {
    std::string existing;
    // An existing stealth restart command of this program is kept rather than overwritten with
    // this one.
    const bool keep = run_once.get_string(keys.run_once_value, existing) == RegStatus::ok &&
                      is_stealth_restart_command(existing, s.silent_path);
    if (!keep) run_once.set_string(keys.run_once_value, locked_restart_command(s.silent_path, s.modes));
  }
  std::string why;
  // A failed autostart sync is logged and otherwise ignored.
  if (!sync_autostart_entry(reg, s.autostart_entry, s.silent_path, &why) && s.log_error)
    s.log_error(locked_text("LOCKED_AUTOSTARTFAILED") + " " + why);
  return true;
}

}  // namespace

// Keeps schedulable items whose reason is 4 or 6, or which are folders. Each path is cut at its
// first NUL and loses trailing slashes ("/a/b//" becomes "/a/b", while "/" stays). Page files
// always pass through.
std::vector<LockedCandidate> normalise_locked(const std::vector<LockedCandidate>& candidates) {
  std::vector<LockedCandidate> out;
  for (const LockedCandidate& c : candidates) {
    if (!c.schedulable) continue;
    if (!(c.reason == 4 || c.reason == 6 || c.kind == kLockedFolder)) continue;
    LockedCandidate n = c;
    const size_t nul = n.path.find('\0');
    if (nul != std::string::npos) n.path.resize(nul);
    while (n.path.size() > 1 && n.path.back() == '/') n.path.pop_back();
    if (n.kind == kLockedPageFile) {
      out.push_back(n);
      continue;
    }
    // A file is dropped when an earlier folder holds it or its path is already listed; a folder is
    // dropped when it equals or lies inside an earlier folder.
    bool covered = false;
    for (const LockedCandidate& o : out) {
      if (o.kind == kLockedPageFile) continue;
      if (o.kind == kLockedFolder && (o.path == n.path || inside(n.path, o.path))) covered = true;
      if (n.kind != kLockedFolder && o.path == n.path) covered = true;
    }
    if (covered) continue;
    // A folder that is kept removes the earlier non-page-file entries at or below it, so "/a/b/c"
    // followed by "/a/b" leaves only "/a/b".
    if (n.kind == kLockedFolder) {
      std::erase_if(out, [&n](const LockedCandidate& o) {
        return o.kind != kLockedPageFile && (o.path == n.path || inside(o.path, n.path));
      });
    }
    out.push_back(n);
  }
  return out;
}

LockedChoice decide_locked(const JobOptions& options, RunFrontEnd* front, bool stealth,
                           const std::vector<LockedCandidate>& items) {
  // The job options decide before anyone is asked, in this order: restart now, later, ignore. A
  // stealth run, a suppressed dialog, or a front end that cannot ask means ignore.
  if (options.auto_restart) return LockedChoice::now;
  if (options.sl_files) return LockedChoice::later;
  if (options.nsl_files) return LockedChoice::ignore;
  if (stealth || options.no_restart_dialog || front == nullptr || !front->CanAsk()) return LockedChoice::ignore;
  std::vector<RestartItem> shown;
  for (const LockedCandidate& item : items) shown.push_back(RestartItem{item.path, item.kind == kLockedPageFile});
  switch (front->AskRestart(shown)) {
    // A front-end answer of now maps to log_off_now; the choice now itself comes only from the
    // auto-restart option.
    case RestartAnswer::now: return LockedChoice::log_off_now;
    case RestartAnswer::later: return LockedChoice::later;
    case RestartAnswer::ignore: break;
  }
  return LockedChoice::ignore;
}

RestartAnswer RunFrontEnd::AskRestart(const std::vector<RestartItem>& items) {
  // Page files are left out of the list shown to the person, though they stay among the items.
  std::string text = silent_text("RSTDLG_UNABLETOERASE") + "\n";
  for (const RestartItem& item : items)
    if (!item.page_file) text += "  " + item.path + "\n";
  text += locked_text("LOCKED_ASKSCHEDULE");
  // "No" is confirmed, as in the dialog; a person who keeps declining the
  // confirmation is asked again, a few times at most.
  for (int round = 0; round < 3; ++round) {
    if (AskYesNo(text)) return RestartAnswer::later;
    if (AskYesNo(silent_text("SOFTID_DONOTRESTARTMSG"))) return RestartAnswer::ignore;
  }
  return RestartAnswer::ignore;
}

std::vector<std::string> restart_script_lines(const std::vector<LockedCandidate>& items) {
  // The script has one area, restart00000000, with one USERTARGET per file or folder (page files
  // get none), followed by a descriptor block and SELFDESTROY.
  std::vector<std::string> lines = {"AREA   restart00000000", "   CHECKED", "   FULLNAME \"After restart windows\""};
  for (const LockedCandidate& item : items) {
    if (item.kind == kLockedFile)
      lines.push_back("   USERTARGET  SINGLEFILE  " + quote_user_path(item.path));
    else if (item.kind == kLockedFolder)
      lines.push_back("   USERTARGET  FOLDER  " + quote_user_path(item.path));
  }
  for (const char* tail : {"ENDAREA", "DESCRIPTOR   restart00000000", "   STANDARD", "DESCRIPTORMAIN",
                           "   EXECEXPORTED", "ENDDESCRIPTOR", "SELFDESTROY"})
    lines.emplace_back(tail);
  return lines;
}

bool is_stealth_restart_command(const std::string& command, const std::string& silent_path) {
  const std::vector<std::string> args = split_run_once_command(command);
  // Needs at least three arguments: this program's exact path first, "/R" second, and "/V" or "/v"
  // among the rest.
  if (args.size() < 3 || args[0] != silent_path || args[1] != "/R") return false;
  for (size_t i = 2; i < args.size(); ++i)
    if (args[i] == "/V" || args[i] == "/v") return true;
  return false;
}

LockedResult schedule_locked(const LockedSetup& s, const JobOptions& options, bool restart_now,
                             std::vector<LockedCandidate> items) {
  LockedResult result;
  // Renamed first, so that nothing else takes the names meanwhile and the
  // program holding an item does not find it again under its old name.
  std::vector<Renamed> renamed;
  // Page files are never renamed. A failed rename is only logged, and the item is still scheduled
  // under its current path.
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind == kLockedPageFile) continue;
    std::string old_path;
    if (rename_item(s, items[i], old_path)) {
      renamed.push_back({i, old_path});
      if (s.log_info) s.log_info(locked_text("LOCKED_RENAMED") + " " + old_path + " -> " + items[i].path);
    } else if (s.log_info) {
      s.log_info(locked_text("LOCKED_RENAMEFAILED") + " " + items[i].path);
    }
  }
  // Every failure from here on logs its reason, puts the renamed items back, and returns the
  // result as it was built so far.
  auto fail = [&](const std::string& why) {
    if (s.log_error) s.log_error(why);
    rename_back(s, items, renamed);
    return result;
  };

  std::string text;
  size_t targets = 0;
  try {
    std::ostringstream out;
    for (const std::string& line : restart_script_lines(items)) {
      out << line << kScriptEol;
      // Targets are counted from the lines written, so a list holding only page files gives zero
      // and fails below.
      if (line.rfind("   USERTARGET", 0) == 0) ++targets;
    }
    Program program;
    program.options = options;
    // The follow-up job keeps the current options but clears the confirmations, auto restart, the
    // age filter and self-destroy. In stealth mode nsl_files is also forced, so that run ignores
    // items still locked instead of scheduling them again.
    program.options.file_conf = program.options.folder_conf = program.options.spetial_file_conf = false;
    if (s.modes.stealth) {
      program.options.nsl_files = true;
      program.options.sl_files = false;
    }
    program.options.auto_restart = false;
    program.options.erase_older_then = -1;
    program.options.self_destroy = false;  // its own line above
    program.write_options(out);
    text = out.str();
  } catch (const std::exception& e) {
    return fail(locked_text("LOCKED_SCRIPTFAILED") + " " + e.what());
  }
  if (targets == 0) return fail(locked_text("LOCKED_SCRIPTFAILED") + " -");
  // In external-control mode no script is written without a RESTARTERS: path.
  if (s.modes.external && s.restarters_path.empty()) return fail(locked_text("LOCKED_NORESTARTERS"));

  std::string script;
  if (int e = write_script(s, text, script))
    return fail(locked_text("LOCKED_SCRIPTFAILED") + " " + script + " (" + fs::error_message(e) + ")");
  // Only outside external control is the script registered. If registration fails, the written
  // script is removed so that no unregistered script file is left behind.
  if (!s.modes.external) {
    std::string why;
    if (s.registry == nullptr || !register_script(s, restart_now, script, why)) {
      remove_regular_file(script);
      return fail(locked_text("LOCKED_SCRIPTFAILED") + " " + script + " (" + why + ")");
    }
  }
  result.scheduled = true;
  result.restart_now = restart_now;
  result.script = script;
  // The result lists each item under its current, possibly renamed, path, which is also the path
  // the script names.
  for (const LockedCandidate& item : items) {
    if (item.kind == kLockedPageFile) continue;
    result.items.push_back(item.path);
    if (s.log_error) s.log_error(locked_text("LOCKED_SCHEDULED") + " " + script + "): " + item.path);
  }
  return result;
}

}  // namespace vp
