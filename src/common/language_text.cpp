// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/language_text.h"

#include <stdexcept>

#include "common/language_file.h"

namespace vp {
namespace {

enum class State { between, section, key, before_value, value };

// What is shown of a key that never ended: enough to find it in the file.
constexpr std::size_t kShownKeyBytes = 60;

}  // namespace

bool load_language_text(std::string_view text, TValueList& table, TextFormReport* report) {
  TextFormReport local;
  TextFormReport& r = report ? *report : local;
  r = TextFormReport{};

  // The whole text is read first, so a text that breaks the limits adds
  // nothing at all.
  std::vector<TValue> entries;
  std::string section, key, value;
  State state = State::between;
  for (std::size_t i = 0; i < text.size() && !r.over_limits; ++i) {
    const char c = text[i];
    switch (state) {
      case State::between:
        if (c == '{') {
          section.clear();
          state = State::section;
        } else if (c == '[') {
          key.clear();
          state = State::key;
        }
        break;
      case State::section:
        if (c == '}') {
          state = State::between;
        } else {
          section.push_back(c);
          r.over_limits = section.size() > kLanguageMaxLength;
        }
        break;
      case State::key:
        if (c == ']') {
          state = State::before_value;
        } else {
          key.push_back(c);
          r.over_limits = key.size() > kLanguageMaxLength;
        }
        break;
      case State::before_value:
        if (c == '[') {
          value.clear();
          state = State::value;
        }
        break;
      case State::value:
        if (c == ']' && i + 1 < text.size() && text[i + 1] == ']') {
          value.push_back(']');
          ++i;
        } else if (c == ']') {
          entries.push_back(TValue{section + "." + key, std::move(value)});
          value.clear();
          r.over_limits = entries.size() > kLanguageMaxEntries || entries.back().name.size() > kLanguageMaxLength;
          // After a value "[" and "{" start the next key or section, and
          // anything else is skipped like the space between entries.
          state = State::between;
        } else {
          value.push_back(c);
          r.over_limits = value.size() > kLanguageMaxLength;
        }
        break;
    }
  }
  if (r.over_limits) return false;
  if (state == State::value) r.unterminated = key;
  if (state == State::key) r.unterminated = key.substr(0, kShownKeyBytes);

  for (const TValue& v : entries) {
    if (!table.add(v.name, v.value)) r.duplicates.push_back(upper_ascii(v.name));
  }
  return r.duplicates.empty() && r.unterminated.empty();
}

std::string write_language_text(const std::vector<TValue>& entries) {
  std::string out;
  // Before the first section header the section is empty: names "." + key.
  std::string current;
  for (const TValue& v : entries) {
    // Usually the first "." ends the section; a section may hold dots of
    // its own, so the first split that the form can write is taken.
    const std::string_view name = v.name;
    std::size_t dot = name.find('.');
    while (dot != std::string_view::npos &&
           (name.substr(0, dot).find('}') != std::string_view::npos ||
            name.substr(dot + 1).find(']') != std::string_view::npos))
      dot = name.find('.', dot + 1);
    if (dot == std::string_view::npos) throw std::invalid_argument("text form cannot hold the name: " + v.name);
    const std::string_view section = name.substr(0, dot);
    const std::string_view key = name.substr(dot + 1);
    if (section != current) {
      out += "{";
      out += section;
      out += "}\r\n";
      current = section;
    }
    out += "[";
    out += key;
    out += "][";
    for (char c : v.value) {
      out.push_back(c);
      if (c == ']') out.push_back(']');
    }
    out += "]\r\n";
  }
  return out;
}

}  // namespace vp
