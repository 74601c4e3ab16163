// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/path_constants.h"

namespace vp {

TExpand::TExpand() : TExpand(system_folders()) {}

TExpand::TExpand(const SystemFolders& folders) {
  // Order matters: expand() takes the first entry that matches at a position, so these built-ins
  // win over any constant later appended by add() that starts at the same place.
  constants_ = {
      {"{app}", folders.program},
      {"{windows}", folders.windows},
      {"{system}", folders.system},
      {"{temp}", folders.temp},
      {"{appdata}", folders.app_data()},
  };
}

void TExpand::add(TConstantType constant) { constants_.push_back(std::move(constant)); }

std::string TExpand::expand(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const TConstantType* hit = nullptr;
    for (const TConstantType& c : constants_) {
      // Empty names are skipped because one would match at every position and add nothing to pos,
      // so the loop would never end.
      if (!c.name.empty() && text.substr(pos, c.name.size()) == c.name) {
        hit = &c;
        break;
      }
    }
    if (hit) {
      out += hit->value;
      pos += hit->name.size();
    } else {
      out += text[pos++];
    }
  }
  return out;
}

int TExpand::index_of(std::string_view name) const {
  // Searching from the back makes a later duplicate name shadow an earlier one.
  for (int i = count() - 1; i >= 0; --i) {
    if (constants_[static_cast<size_t>(i)].name == name) return i;
  }
  return -1;
}

std::string substitute_environment(std::string_view text, const EnvLookup& env) {
  std::vector<size_t> marks;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') marks.push_back(i);
  }
  if (marks.size() < 2 || !env) return std::string(text);
  // Marks pair up in order (0–1, 2–3, …), and an odd last mark is left unpaired. For "a%X%b%Y%c%",
  // the marks are at 1, 3, 5, 7 and 9: pair = 1, giving open = 5 and close = 7, so Y is looked up.
  size_t pair = marks.size() / 2 - 1;
  size_t open = marks[2 * pair];
  size_t close = marks[2 * pair + 1];
  // For "%%", the name passed to env is empty.
  std::optional<std::string> value = env(text.substr(open + 1, close - open - 1));
  if (!value) return std::string(text);
  if (value->size() > kEnvValueLimit) return {};
  std::string out(text.substr(0, open));
  out += *value;
  out += text.substr(close + 1);
  return out;
}

std::vector<SystemVariable> system_variables(const SystemFolders& folders) {
  // Scripts choose between a 9x and an NT branch by this digit; the NT
  // branch (long names, streams, per-user profiles) is the one that fits.
  return {
      {"WINDIR", folders.windows},
      {"SYSTEMDIR", folders.system},
      {"EXEDIR", folders.program},
      {"WIN32_PLATFORM", "2"},
  };
}

std::vector<SystemVariable> system_variables() { return system_variables(system_folders()); }

}  // namespace vp
