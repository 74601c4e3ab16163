// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings.h"

#include <charconv>
#include <cstring>

namespace vp::purgo {

namespace {

// Each table is one section's defaults, applied as strings by apply_defaults(); get() compares
// names byte for byte, so a name here must match the stored one exactly.
const std::vector<SettingDefault> kConfigurations = {
    {"AlwaysOnTop", "0"},        {"AssociationIcons", "1"},     {"AutoCloseFromShell", "1"},
    {"AutoOpenAddBox", "0"},     {"SaveOnExit", "1"},           {"WarnDuplicates", "1"},
    {"PurgoInContextFiles", "1"}, {"PurgoInContextFolders", "1"}, {"PurgoInContextDrives", "1"},
    {"PurgoInSendTo", "1"},      {"PurgoInContextRecycleBin", "1"}, {"IconOnDesktop", "1"},
    {"ShowTipOfDay", "1"},       {"WarnBeforErase", "1"},       {"SheduleLockedFiles", "0"},
    {"DontSheduleLockedFiles", "0"}, {"AutorRestart", "0"},     {"AUTOSHUTDOWN", "0"},
    {"SHUTDOWNINSTEADRESTART", "0"},
};

const std::vector<SettingDefault> kEraseOptions = {
    {"WipeFileUsingMethod", "1"}, {"WipeCompressedFiles", "1"}, {"WipeFileSlack", "1"},
    {"UseRecycleBin", "0"},       {"ScrambleFileProperties", "1"}, {"ScrambleFilePropertiesPrivacy", "0"},
    {"ScrambleAlternateData", "1"}, {"EraseLaunch", "1"},      {"FolderTreeErasing", "0"},
    {"FileErasing", "0"},         {"FileErasingType", "0"},    {"RecycleDestruct", "1"},
    {"EraseInterrupt", "1"},      {"ShowErrorBox", "0"},       {"UserLogFile", "0"},
    {"AppendToLogFile", "0"},     {"LogErrorsOnly", "1"},      {"ShowStatistic", "1"},
    {"ShowOverallProcessIndicator", "1"}, {"AllowEraseInterrupt", "1"}, {"StealthMode", "0"},
    {"KEEP_RESTORE", "1"},        {"DiskBuffer", "9"},         {"UseIsaac", "0"},
    {"NoBuffering", "1"},         {"UseVIARNG", "0"},          {"UseVIARAW", "0"},
    {"PRIORITY", "1"},            {"DataRetention", "0"},      {"ERASEOLDERTHEN", "30"},
    {"ExcludeFiles", "0"},        {"ConfirmDataRetention", "1"},
};

const std::vector<SettingDefault> kEraseForGood = {
    {"EraseForGoodDestroyRecycle", "0"}, {"EraseForGoodDeletedInfo", "1"},
    {"EraseForGoodDrives", "C"},         {"EraseForGoodWipefreespace", "1"},
    {"EraseForGoodwipeslack", "0"},      {"EraseForGoodscrambleproperties", "0"},
    {"EraseForGoodscrambledata", "0"},
};

const std::vector<SettingDefault> kDesktop = {
    {"Top", "50"},           {"Left", "50"},          {"ViewStyle", "3"}, {"ViewStatusBar", "1"},
    {"ViewToolBarGetRidOf", "1"}, {"ViewToolbarStandard", "1"}, {"SortType", "0"}, {"WindowState", "2"},
    {"RunCount", "0"},
};

const std::vector<SettingDefault> kHistory = {{"SubDirectories", "1"}};

const std::vector<SettingDefault> kPrivacyGuardDesktop = {
    {"Windows", "1"}, {"Browsers", "1"}, {"Applications", "1"}, {"Peer2Peer", "1"},
    {"NewsAndEmail", "1"}, {"Custom", "1"}, {"LastOpenedTab", "0"},
};

// The constructor puts this section under the product root's Scheduler subkey, so its Top and Left
// do not share a key with the main window's Desktop values.
const std::vector<SettingDefault> kSchedulerDesktop = {{"Top", "50"}, {"Left", "50"}, {"ViewStyle", "3"}};

// std::to_chars without a format gives the shortest text that from_chars reads back as the same
// double, so a float survives the text form kept in memory; 64 bytes hold any such text.
std::string float_text(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

// Traced: "c:/" has size 3 and substr(1) ":/", so it gives "/"; "C:\x" has substr(1) ":\x", which
// matches none and is returned unchanged; "D" is returned as "D"; "" is returned as "".
std::string drive_as_mount_point(std::string_view stored) {
  const bool system_drive = !stored.empty() && (stored[0] == 'C' || stored[0] == 'c') &&
                            (stored.size() == 1 || stored.substr(1) == ":" || stored.substr(1) == ":\\" ||
                             stored.substr(1) == ":/");
  return system_drive ? std::string("/") : std::string(stored);
}

SettingsSection::SettingsSection(Registry& registry, std::string root, std::string section,
                                 std::vector<SettingDefault> defaults)
    : registry_(registry), key_path_(root + "\\" + section), defaults_(std::move(defaults)) {}

// Linear search. put() and apply_defaults() add a name only when find() misses it, so they never
// create a second value of the same name.
const SettingsSection::Value* SettingsSection::find(std::string_view name) const {
  for (const Value& v : values_)
    if (v.name == name) return &v;
  return nullptr;
}

SettingsSection::Value* SettingsSection::find(std::string_view name) {
  for (Value& v : values_)
    if (v.name == name) return &v;
  return nullptr;
}

std::string SettingsSection::get(std::string_view name) const {
  const Value* v = find(name);
  return v ? v->text : std::string();
}

// Absent values and text that does not start with a number give 0; from_chars reads the longest
// numeric prefix, so "2.5x" gives 2.5.
double SettingsSection::get_float(std::string_view name) const {
  const Value* v = find(name);
  if (!v) return 0;
  double d = 0;
  const char* b = v->text.data();
  auto r = std::from_chars(b, b + v->text.size(), d);
  return r.ec == std::errc() ? d : 0;
}

// The key is created on each write. Integer text is parsed as int64_t and cut to 32 bits, so "-1"
// is stored as the DWORD 4294967295, and text that does not parse stores 0. Failures only land in
// store_error_.
void SettingsSection::write(const Value& v) {
  RegKey key;
  RegStatus st = registry_.create_key(RegRoot::current_user, key_path_, key);
  if (st == RegStatus::ok) {
    switch (v.type) {
      case SettingType::string: st = key.set_string(v.name, v.text); break;
      case SettingType::integer: {
        int64_t n = 0;
        std::from_chars(v.text.data(), v.text.data() + v.text.size(), n);
        st = key.set_dword(v.name, static_cast<uint32_t>(n));
        break;
      }
      case SettingType::floating: {
        // The double is re-read from the text just stored in memory, so the store gets what
        // get_float() returns; its raw bytes in machine order form the 8-byte binary value that
        // load() takes back as a float.
        double d = get_float(v.name);
        char bytes[sizeof d];
        std::memcpy(bytes, &d, sizeof d);
        st = key.set_binary(v.name, std::string_view(bytes, sizeof bytes));
        break;
      }
    }
  }
  // A failed write is not the user's business at the moment it happens (the
  // value stays in memory for this run); the start-up check reports a store
  // that cannot be opened at all.
  if (st != RegStatus::ok) store_error_ = registry_.last_error();
}

// v is taken from back() after push_back because a push_back can move the earlier elements; v then
// points at the stored value that write() sends on.
void SettingsSection::put(std::string_view name, SettingType type, std::string text) {
  Value* v = find(name);
  if (!v) {
    values_.push_back(Value{std::string(name), type, std::move(text)});
    v = &values_.back();
  } else {
    v->type = type;
    v->text = std::move(text);
  }
  if (write_through_) write(*v);
}

void SettingsSection::set_string(std::string_view name, std::string_view value) {
  put(name, SettingType::string, std::string(value));
}

void SettingsSection::set_integer(std::string_view name, int64_t value) {
  put(name, SettingType::integer, std::to_string(value));
}

void SettingsSection::set_float(std::string_view name, double value) {
  put(name, SettingType::floating, float_text(value));
}

// In memory every default overwrites the current value as a string. In the store only names the
// key lacks are written, so a stored user value stays and wins on the next load(). A key that
// cannot be created is recorded, and the memory defaults are still applied.
void SettingsSection::apply_defaults() {
  RegKey key;
  const bool have_key = write_through_ && registry_.create_key(RegRoot::current_user, key_path_, key) == RegStatus::ok;
  if (write_through_ && !have_key) store_error_ = registry_.last_error();
  for (const SettingDefault& d : defaults_) {
    Value* v = find(d.name);
    if (!v) {
      values_.push_back(Value{std::string(d.name), SettingType::string, std::string(d.value)});
    } else {
      v->type = SettingType::string;
      v->text = std::string(d.value);
    }
    if (have_key && !key.value_exists(d.name)) {
      if (key.set_string(d.name, d.value) != RegStatus::ok) store_error_ = registry_.last_error();
    }
  }
}

// The stored values come first and the defaults fill only the gaps, because apply_defaults() would
// overwrite loaded values in memory.
void SettingsSection::load_reading_only() {
  load();
  for (const SettingDefault& d : defaults_)
    if (!find(d.name)) values_.push_back(Value{std::string(d.name), SettingType::string, std::string(d.value)});
}

// An absent key is not an error: the section is left empty and store_error_ untouched, so start()
// fills it from defaults.
void SettingsSection::load() {
  values_.clear();
  RegKey key;
  RegStatus st = registry_.open_key(RegRoot::current_user, key_path_, key);
  if (st == RegStatus::not_found) return;
  if (st != RegStatus::ok) {
    store_error_ = registry_.last_error();
    return;
  }
  std::vector<RegValue> stored;
  if (key.enum_values(stored) != RegStatus::ok) {
    store_error_ = registry_.last_error();
    return;
  }
  for (const RegValue& r : stored) {
    Value v;
    v.name = r.name;
    if (r.type == RegType::dword) {
      v.type = SettingType::integer;
      // DWORDs are read unsigned, so a stored -1 comes back as "4294967295".
      v.text = std::to_string(r.as_dword().value_or(0));
    } else if (r.type == RegType::binary && r.data.size() == sizeof(double)) {
      double d = 0;
      std::memcpy(&d, r.data.data(), sizeof d);
      v.type = SettingType::floating;
      v.text = float_text(d);
    } else if (r.type == RegType::sz) {
      v.text = r.as_string().value_or("");
    } else {
      continue;  // a type no setting is written with
    }
    values_.push_back(std::move(v));
  }
}

// Memory is emptied even when the delete fails; a key already absent counts as success.
void SettingsSection::clear() {
  values_.clear();
  RegStatus st = registry_.delete_tree(RegRoot::current_user, key_path_);
  if (st != RegStatus::ok && st != RegStatus::not_found) store_error_ = registry_.last_error();
}

Settings::Settings(Registry& registry)
    : configurations(registry, std::string(kProductRoot), "Configurations", kConfigurations),
      erase_options(registry, std::string(kProductRoot), "Erase Options", kEraseOptions),
      erase_for_good(registry, std::string(kProductRoot), "Erase Options\\Erase for Good", kEraseForGood),
      desktop(registry, std::string(kProductRoot), "Desktop", kDesktop),
      history(registry, std::string(kProductRoot), "History", kHistory),
      privacy_guard_desktop(registry, std::string(kProductRoot), "Desktop\\PrivacyGuard", kPrivacyGuardDesktop),
      scheduler_desktop(registry, std::string(kProductRoot) + "\\Scheduler", "Desktop", kSchedulerDesktop),
      registry_(registry) {}

std::vector<SettingsSection*> Settings::all() {
  return {&configurations, &erase_options, &erase_for_good, &desktop, &history, &privacy_guard_desktop,
          &scheduler_desktop};
}

// Defaults go in before loading, so the store holds every default and the values then come from
// the store, with stored values winning. error() gives the first failing section's reason.
bool Settings::start() {
  for (SettingsSection* s : all()) {
    s->apply_defaults();
    s->load();
  }
  return error().empty();
}

// Write-through is switched off before loading, so later set_* calls on these sections also stay
// in memory.
bool Settings::start_reading_only() {
  for (SettingsSection* s : all()) {
    s->set_write_through(false);
    s->load_reading_only();
  }
  return error().empty();
}

// all() is not const; the cast only lets it be reused here, and the sections are only read.
std::string Settings::error() const {
  for (const SettingsSection* s : const_cast<Settings*>(this)->all())
    if (!s->store_error().empty()) return s->store_error();
  return {};
}

}  // namespace vp::purgo
