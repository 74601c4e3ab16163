// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/texts.h"

#include <string>

#include "common/key_tables.h"
#include "common/string_table.h"

namespace vp {
namespace {

constexpr std::string_view kSilentSection = "SILENT";
constexpr std::string_view kGeneralSection = "General";

// Linear scan; the first entry with the key wins. The section only goes into the exception's
// message.
std::string_view find_default(std::span<const KeyDefault> table, std::string_view section,
                              std::string_view key) {
  for (const KeyDefault& entry : table) {
    if (entry.key == key) return entry.text;
  }
  throw UnknownTextKey("no compiled text for " + std::string(section) + "." + std::string(key));
}

std::string numbered_text(std::string_view prefix, int n, int first, int last,
                          std::span<const std::string_view> defaults) {
  // The key is the prefix plus n in decimal, e.g. "_ERRORS_" and -1 give "_ERRORS_-1".
  std::string key = std::string(prefix) + std::to_string(n);
  // Checked before indexing, so an n outside first..last throws instead of reading past the
  // defaults.
  if (n < first || n > last) {
    throw UnknownTextKey("no compiled text for SILENT." + key);
  }
  // defaults[0] belongs to n == first; e.g. with first -1, n 3 takes defaults[4]. The span must
  // hold last - first + 1 texts.
  return string_table().lookup(kSilentSection, key, defaults[static_cast<size_t>(n - first)]);
}

}  // namespace

// The extra SILENT keys are searched first, then the language keys, then the main SILENT table.
// The first table that holds the key gives its default, and only a miss in all three throws.
std::string_view silent_default(std::string_view key) {
  for (const KeyDefault& entry : extra_silent_keys())
    if (entry.key == key) return entry.text;
  for (const KeyDefault& entry : language_keys())
    if (entry.key == key) return entry.text;
  return find_default(silent_keys(), kSilentSection, key);
}

std::string_view general_default(std::string_view key) {
  return find_default(general_keys(), kGeneralSection, key);
}

std::string silent_text(std::string_view key) {
  // The default is resolved before the lookup, so a key unknown to the compiled tables throws even
  // when the loaded language file holds it.
  return string_table().lookup(kSilentSection, key, silent_default(key));
}

std::string general_text(std::string_view key) {
  return string_table().lookup(kGeneralSection, key, general_default(key));
}

std::string interp_error_text(int n) {
  return numbered_text("_ERRORS_", n, kInterpErrorFirst, kInterpErrorLast,
                       interp_error_defaults());
}

std::string wipe_error_text(int n) {
  return numbered_text("E_ERRORS_", n, kWipeErrorFirst, kWipeErrorLast, wipe_error_defaults());
}

std::string table_text(std::span<const KeyDefault> table, std::string_view section, std::string_view key) {
  // The same rule: the key must be in the compiled table before the loaded language is asked for
  // it.
  for (const KeyDefault& entry : table)
    if (entry.key == key) return string_table().lookup(section, key, entry.text);
  throw UnknownTextKey("no compiled text for " + std::string(section) + "." + std::string(key));
}

}  // namespace vp
