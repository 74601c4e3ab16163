// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/traces/aol_targets.h"

#include "helperlib/registry_queries.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace vp::helper {
namespace {

const std::string kA = "HKEY_CURRENT_USER\\Software\\America Online\\AOL Instant Messenger (TM)\\CurrentVersion";
const std::string kD = "HKEY_USERS\\.DEFAULT\\Software\\America Online\\AOL Instant Messenger (TM)\\CurrentVersion";

// The options' defaults in order; the six-option family uses the first six entries.
constexpr bool kDefaults[] = {true, true, false, false, false, true, false};

// A screen name becomes part of registry and file paths: one that could
// step into another key or folder is not used.
bool usable_name(const std::string& u) {
  return !u.empty() && u != "." && u != ".." && u.find('/') == std::string::npos &&
         u.find('\\') == std::string::npos;
}

void add_value_names(std::vector<AolTarget>& out, Registry& reg, const std::string& key) {
  const std::string names = reg_value_names(reg, key);
  size_t pos = 0;
  // Walks the zero-ended names one by one; text after the last zero byte would not be read.
  for (size_t z; (z = names.find('\0', pos)) != std::string::npos; pos = z + 1)
    out.push_back({"REGVALUE ", key, names.substr(pos, z - pos)});
}

bool key_opens(Registry& reg, const std::string& key) {
  RegKey k;
  return reg.open_key(key, k) == RegStatus::ok;
}

}  // namespace

int aol_option_count(AolFamily f) { return f == AolFamily::kAol ? 6 : 7; }

std::vector<AolUser> parse_aol_settings(std::string_view s, AolFamily f) {
  std::vector<AolUser> out;
  // One cleaned flag plus one flag per option: 7 flag bytes for kAol, 8 for kAol55.
  const size_t flags = static_cast<size_t>(aol_option_count(f)) + 1;
  for (;;) {
    size_t z = s.find('\0');
    // Zero bytes before a name are skipped, including the one that write_aol_settings puts after
    // each record's flags.
    while (z == 0) {
      s.remove_prefix(1);
      z = s.find('\0');
    }
    // A name with no zero byte after it ends the parse, and that trailing text is dropped.
    if (z == std::string_view::npos) break;
    AolUser u;
    u.name.assign(s.substr(0, z));
    s.remove_prefix(z + 1);
    // A record with too few flag bytes ends the parse; the records read before it are kept.
    if (s.size() < flags) break;
    // Any byte but '1' reads as false. For kAol, "bob\0" "1100010" "\0" gives bob, cleaned, with
    // options 1 and 5 on.
    u.cleaned = s[0] == '1';
    for (size_t i = 1; i < flags; ++i) u.options.push_back(s[i] == '1');
    s.remove_prefix(flags);
    out.push_back(std::move(u));
  }
  return out;
}

std::string write_aol_settings(const std::vector<AolUser>& users) {
  std::string out;
  for (const AolUser& u : users) {
    out += u.name + '\0' + (u.cleaned ? '1' : '0');
    for (bool o : u.options) out += o ? '1' : '0';
    // The record's closing zero byte is the one the parser skips before reading the next name.
    out += '\0';
  }
  return out;
}

AolUser aol_default_user(const std::string& name, AolFamily f) {
  AolUser u;
  u.name = name;
  // kDefaults holds seven entries, enough for either family's option count.
  for (int i = 0; i < aol_option_count(f); ++i) u.options.push_back(kDefaults[i]);
  return u;
}

std::vector<AolTarget> aol_targets(std::string_view settings, AolFamily f, Registry& reg, const AolFolders& dirs) {
  std::vector<AolTarget> out;
  const bool old = f == AolFamily::kAol;
  for (const AolUser& u : parse_aol_settings(settings, f)) {
    // Users not marked cleaned, and names that could reach another key or folder, give no targets.
    if (!u.cleaned || !usable_name(u.name)) continue;
    const std::string& U = u.name;
    const std::string user_key = kA + "\\Users\\" + U;
    for (int opt = 1; opt <= aol_option_count(f); ++opt) {
      // Options count from 1 here and from 0 in the vector; a parsed record holds exactly
      // aol_option_count entries.
      if (!u.options[static_cast<size_t>(opt - 1)]) continue;
      switch (opt) {
        case 1:
          // Option 1 takes every value name under the Users key, not only this user's.
          add_value_names(out, reg, kA + "\\Users");
          out.push_back({"REGVALUE ", kA + "\\Login", "Screen Name"});
          // The six-option family also clears the login name and this user's Users value under the
          // default hive.
          if (old) {
            out.push_back({"REGVALUE ", kD + "\\Login", "Screen Name"});
            out.push_back({"REGVALUE ", kA + "\\Users", U});
            out.push_back({"REGVALUE ", kD + "\\Users", U});
          }
          break;
        case 2:
          if (old) {
            // When the folder is unknown, no target is built for it.
            if (!dirs.windows.empty())
              out.push_back({"FILES&FOLDERS ", paths::join(dirs.windows, "aim95/" + U + "/urlcache"), ""});
          } else if (!dirs.app_data.empty()) {
            out.push_back({"FILES&FOLDERS ", paths::join(dirs.app_data, "aim/" + U + "/urlcache"), ""});
          }
          break;
        case 3:
          if (old) {
            if (!dirs.windows.empty())
              out.push_back({"SINGLEFILE ", paths::join(dirs.windows, "aim95/" + U + "/buddy.lst"), ""});
          } else if (!dirs.app_data.empty()) {
            out.push_back({"SINGLEFILE ", paths::join(dirs.app_data, "aim/" + U + "/userinfo.bag"), ""});
          }
          break;
        case 4:
        case 5: {
          // Option 4 reads DirDownload and option 5 DirFileLib from the user's Xfer key; an
          // unreadable or empty value gives no target.
          const std::string v = reg_string_value(reg, user_key + "\\Xfer", opt == 4 ? "DirDownload" : "DirFileLib");
          if (!v.empty()) out.push_back({"FILES&FOLDERS ", v, ""});
          break;
        }
        case 6: {
          std::vector<std::string> keys = {user_key + "\\recent IM ScreenNames", user_key + "\\recent ScreenNames"};
          if (old) {
            keys.push_back(kD + "\\Users\\" + U + "\\recent IM ScreenNames");
            keys.push_back(kD + "\\Users\\" + U + "\\recent ScreenNames");
          }
          for (const std::string& k : keys)
            if (key_opens(reg, k)) add_value_names(out, reg, k);
          break;
        }
        case 7:
          out.push_back({"REGKEY ", user_key + "\\DirEntry", ""});
          break;
      }
    }
  }
  return out;
}

std::string aol_user_names(Registry& reg) { return reg_subkey_names(reg, kA + "\\Users"); }

void AolTargetList::fill(std::vector<AolTarget> targets) {
  targets_ = std::move(targets);
  // -1 makes the first next_type land on the first target.
  position_ = -1;
}

const AolTarget* AolTargetList::current() {
  if (position_ >= 0 && static_cast<size_t>(position_) < targets_.size())
    return &targets_[static_cast<size_t>(position_)];
  // A position outside the list empties it and resets the position, so reading past the end leaves
  // nothing for later calls.
  targets_.clear();
  position_ = -1;
  return nullptr;
}

std::string AolTargetList::next_type() {
  // The position advances before the read, so arg1 and arg2 return the target that the last
  // next_type chose.
  ++position_;
  const AolTarget* t = current();
  if (!t) return {};
  std::string_view s = t->type;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

std::string AolTargetList::arg1() {
  const AolTarget* t = current();
  return t ? t->arg1 : std::string();
}

std::string AolTargetList::arg2() {
  const AolTarget* t = current();
  return t ? t->arg2 : std::string();
}

}  // namespace vp::helper
