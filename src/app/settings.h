// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// purgo's preferences: one section per registry key below the product root
// of the current user, each with its built-in defaults. Every setting is a
// string ("0"/"1" for switches, decimal text for numbers); the names are the
// ones stored settings already carry, misspellings included, so they must
// never be "corrected".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace vp::purgo {

inline constexpr std::string_view kProductRoot = "software\\Velmar Technologies\\Velmar Purgo 2006";

// A drive as the store keeps it, read as a mount point. The system drive
// ("C", "C:", "C:\\", any case), the default of a fresh profile, is the root
// file system; anything else stands as it is: a mount point, or a letter
// that names no volume here and is refused as such by its reader (no other
// letter is guessed onto a mount: mount order changes between boots).
std::string drive_as_mount_point(std::string_view stored);

struct SettingDefault {
  std::string_view name;
  std::string_view value;
};

enum class SettingType { string, integer, floating };

class SettingsSection {
 public:
  SettingsSection(Registry& registry, std::string root, std::string section, std::vector<SettingDefault> defaults);

  // The current string value; empty when absent. Names compare exactly.
  std::string get(std::string_view name) const;
  bool is_on(std::string_view name) const { return get(name).starts_with('1'); }
  double get_float(std::string_view name) const;

  // Replace or add in memory; with write-through also in the store.
  void set_string(std::string_view name, std::string_view value);
  void set_integer(std::string_view name, int64_t value);
  void set_float(std::string_view name, double value);

  // Every default into memory; with write-through every default missing in
  // the store is written there.
  void apply_defaults();
  // Empties the values and fills them from the store.
  void load();
  // load(), then the defaults of the values the store does not hold, in
  // memory only: a look that writes nothing, not even the defaults.
  void load_reading_only();
  // Deletes the whole key.
  void clear();
  void set_write_through(bool on) { write_through_ = on; }
  bool write_through() const { return write_through_; }

  const std::string& key_path() const { return key_path_; }
  // The last store failure of this section (empty when none).
  const std::string& store_error() const { return store_error_; }
  // Before a batch of writes whose failure is to be told on its own.
  void forget_store_error() { store_error_.clear(); }

 private:
  struct Value {
    std::string name;
    SettingType type = SettingType::string;
    std::string text;  // decimal text for integers and floats
  };
  Value* find(std::string_view name);
  const Value* find(std::string_view name) const;
  void put(std::string_view name, SettingType type, std::string text);
  void write(const Value& v);

  Registry& registry_;
  std::string key_path_;
  std::vector<SettingDefault> defaults_;
  std::vector<Value> values_;
  bool write_through_ = true;
  std::string store_error_;
};

// The sections of purgo, created at start with their defaults.
class Settings {
 public:
  explicit Settings(Registry& registry);

  // Defaults applied and the values loaded, for every section. False when
  // the store could not be opened (reason in error()).
  bool start();
  // The settings as start() would give them, with nothing written.
  bool start_reading_only();
  std::string error() const;

  SettingsSection configurations;
  SettingsSection erase_options;
  SettingsSection erase_for_good;
  SettingsSection desktop;
  SettingsSection history;
  SettingsSection privacy_guard_desktop;
  SettingsSection scheduler_desktop;

  std::vector<SettingsSection*> all();
  // The store the settings live in (the machine's part holds the rights).
  Registry& registry() { return registry_; }

 private:
  Registry& registry_;
};

}  // namespace vp::purgo
