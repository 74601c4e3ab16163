// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/temp_records.h"

#include <cstdio>

#include "platform/paths.h"

namespace vp {

namespace {

constexpr std::string_view kProductConfig =
    "Software\\Velmar Technologies\\Velmar Purgo 2006\\Configurations";
constexpr std::string_view kNetworkConfig =
    "Software\\Velmar Technologies\\Purgo for Networks 2006\\Configurations";

// The order in which places() reports the kinds.
constexpr TempPlace kKinds[] = {TempPlace::directory, TempPlace::freechk, TempPlace::wipe_free};

}  // namespace

std::string product_configuration_key(bool network) {
  return std::string(network ? kNetworkConfig : kProductConfig);
}

TempRecordKeys TempRecordKeys::for_mode(bool stealth, bool network) {
  const std::string base = product_configuration_key(network);
  // The suffix goes on each of the three key names, not on the product key.
  const std::string suffix = stealth ? "[V]" : "";
  return {base + "\\TmpFiles" + suffix, base + "\\MFTdirs" + suffix, base + "\\Scrambling" + suffix};
}

const char* temp_place_path_value(TempPlace kind) {
  switch (kind) {
    case TempPlace::directory: return "Directory path";
    case TempPlace::freechk: return "Freechk path";
    case TempPlace::wipe_free: return "wipe free path";
  }
  // Reached only for a value outside the enumerators; the empty name matches no recorded value.
  return "";
}

const char* temp_place_mask_value(TempPlace kind) {
  switch (kind) {
    case TempPlace::directory: return "Directory mask";
    case TempPlace::freechk: return "Freechk mask";
    case TempPlace::wipe_free: return "wipe free mask";
  }
  return "";
}

TempRecords::TempRecords(Registry& registry, TempRecordKeys keys)
    : registry_(registry), keys_(std::move(keys)) {}

void TempRecords::record_place(TempPlace kind, std::string_view folder, std::string_view mask) {
  RegKey key;
  // create_key makes the key on the first record; if it cannot be made, nothing is recorded.
  if (registry_.create_key(RegRoot::current_user, keys_.tmp_files, key) != RegStatus::ok) return;
  // Mask first: a crash between the two writes then leaves the old folder
  // with a mask no own file of that folder carries, which deletes nothing.
  key.set_string(temp_place_mask_value(kind), mask);
  // The folder is stored with a trailing separator, so readers can join a file name straight to
  // it.
  key.set_string(temp_place_path_value(kind), paths::with_trailing_separator(folder));
}

std::vector<TempPlaceRecord> TempRecords::places() const {
  std::vector<TempPlaceRecord> out;
  RegKey key;
  if (registry_.open_key(RegRoot::current_user, keys_.tmp_files, key) != RegStatus::ok) return out;
  for (TempPlace kind : kKinds) {
    TempPlaceRecord rec;
    rec.kind = kind;
    // A kind without a path is skipped; a mask that cannot be read stays empty, and the record is
    // still kept.
    if (key.get_string(temp_place_path_value(kind), rec.path) != RegStatus::ok || rec.path.empty()) continue;
    key.get_string(temp_place_mask_value(kind), rec.mask);
    out.push_back(std::move(rec));
  }
  return out;
}

std::string TempRecords::add_record_folder(std::string_view folder, const RandomBelow& draw) {
  RegKey key;
  if (registry_.create_key(RegRoot::current_user, keys_.mft_dirs, key) != RegStatus::ok) return {};
  // Tries up to 1000 names before giving up with "".
  for (int attempt = 0; attempt < 1000; ++attempt) {
    char name[16];
    // Two 16-bit draws give eight upper-case hex digits: 0x00AB and 0x1234 give "00AB1234", which
    // fits the buffer with its terminator.
    std::snprintf(name, sizeof name, "%04X%04X", draw(0x10000) & 0xFFFFu, draw(0x10000) & 0xFFFFu);
    // A name already in use is never overwritten, since that would lose another folder's record.
    if (key.value_exists(name)) continue;
    if (key.set_string(name, folder) != RegStatus::ok) return {};
    return name;
  }
  return {};
}

void TempRecords::drop_record_folder(std::string_view value_name) {
  RegKey key;
  if (registry_.open_key(RegRoot::current_user, keys_.mft_dirs, key) != RegStatus::ok) return;
  // A missing key or value is not an error; a failed delete is ignored.
  key.delete_value(value_name);
}

std::vector<std::pair<std::string, std::string>> TempRecords::record_folders() const {
  std::vector<std::pair<std::string, std::string>> out;
  RegKey key;
  if (registry_.open_key(RegRoot::current_user, keys_.mft_dirs, key) != RegStatus::ok) return out;
  std::vector<RegValue> values;
  if (key.enum_values(values) != RegStatus::ok) return out;
  for (const RegValue& v : values) {
    // Values that are not strings are left out.
    if (std::optional<std::string> s = v.as_string()) out.emplace_back(v.name, *s);
  }
  return out;
}

}  // namespace vp
