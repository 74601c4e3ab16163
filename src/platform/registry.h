// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The registry: hives of keys, each key holding subkeys and typed values.
//
// On Windows this is the system registry; here it is a store of our own (one
// SQLite database per hive) that every program of the suite opens. The terms
// are the Windows ones so that the callers read the same on either system:
// a root key, a subkey path with backslashes, a value name, a value type.
//
// Key and value names compare without regard to ASCII letter case, as they do
// on Windows; the case a name was created with is kept for enumeration.
// The default value of a key has the empty name.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vp {

// The predefined root keys a registry path can start with.
enum class RegRoot {
  classes_root,
  current_user,
  local_machine,
  users,
  current_config,
  performance_data,
  dyn_data,
};

// Value types, numbered as on Windows so stored data stays comparable.
enum class RegType : std::uint32_t {
  sz = 1,      // REG_SZ: a byte string
  binary = 3,  // REG_BINARY
  dword = 4,   // REG_DWORD: a 32-bit unsigned integer
};

// Outcome of every registry operation. The Windows codes these stand for are
// given so a Windows backend can map them one to one.
enum class RegStatus {
  ok,                 // ERROR_SUCCESS
  not_found,          // ERROR_FILE_NOT_FOUND: key or value does not exist
  access_denied,      // ERROR_ACCESS_DENIED: the hive is read-only or the root key cannot hold keys
  invalid_argument,   // ERROR_INVALID_PARAMETER: bad name, or a root key given where a subkey is needed
  wrong_type,         // ERROR_UNSUPPORTED_TYPE: a typed read found another type
  store_unavailable,  // the hive's store cannot be opened (see Registry::last_error)
  io_error,           // the store failed while reading or writing
};

const char* reg_status_name(RegStatus status);

// A registry path in the long form split into its root and the subkey below it.
struct RegPath {
  RegRoot root = RegRoot::current_user;
  std::string subkey;  // backslash-separated, without leading or trailing backslashes
};

// Splits "HKEY_LOCAL_MACHINE\Software\Example" into root and subkey. A root
// name counts only when followed by a backslash or the end of the path and is
// matched without regard to letter case; a path that starts with none of them
// lies below the current user's root, unchanged.
RegPath split_registry_path(std::string_view long_path);

// Name of a root key as written in long registry paths ("HKEY_CURRENT_USER").
const char* reg_root_name(RegRoot root);

// One value as read from a key.
struct RegValue {
  std::string name;
  RegType type = RegType::sz;
  std::string data;  // raw bytes; for dword, 4 bytes little-endian

  std::optional<std::string> as_string() const;
  std::optional<std::uint32_t> as_dword() const;
};

// Where the two hives live. Empty fields take the defaults:
// current user: $VP_REGISTRY_DIR, else $XDG_CONFIG_HOME/velmar-purgo (~/.config/velmar-purgo);
// local machine: $VP_MACHINE_REGISTRY_DIR, else $VP_REGISTRY_DIR, else
// /var/lib/velmar-purgo. The two variables move the machine's hive only to
// a folder root keeps (only root can change it or a folder above it); for
// an account other than root, only to one where root made the hive.
struct RegistryLocation {
  std::string current_user_folder;
  std::string local_machine_folder;

  static RegistryLocation from_environment();
};

class Registry;

// An open key. Cheap to copy; it names the key it was opened on, and fails
// with not_found once that key has been deleted (even if a key of the same
// name is created again).
class RegKey {
 public:
  RegKey() = default;
  bool valid() const { return registry_ != nullptr; }
  const std::string& path() const { return path_; }  // subkey below the hive

  RegStatus set_string(std::string_view name, std::string_view value);
  RegStatus set_dword(std::string_view name, std::uint32_t value);
  RegStatus set_binary(std::string_view name, std::string_view bytes);
  RegStatus set_value(std::string_view name, RegType type, std::string_view data);
  // Several string values in one transaction: all written or none.
  RegStatus set_strings(const std::vector<std::pair<std::string, std::string>>& values);

  RegStatus query_value(std::string_view name, RegValue& out) const;
  RegStatus get_string(std::string_view name, std::string& out) const;
  RegStatus get_dword(std::string_view name, std::uint32_t& out) const;
  bool value_exists(std::string_view name) const;

  RegStatus delete_value(std::string_view name);

  // Names in creation order (the order a Windows enumeration gives for keys
  // that were never renamed is unspecified; callers must not rely on one).
  RegStatus enum_subkeys(std::vector<std::string>& names) const;
  RegStatus enum_values(std::vector<RegValue>& values) const;

  // Deletes the subkey (a relative path) with everything below it.
  RegStatus delete_tree(std::string_view subkey);

 private:
  friend class Registry;
  Registry* registry_ = nullptr;
  int hive_ = 0;
  std::int64_t id_ = 0;
  std::string path_;
};

// The whole registry of this user: both hives, opened on first use.
// Every operation is one transaction; concurrent writers in other processes
// wait for each other (busy timeout) and lose nothing. One object serves one
// thread, and must outlive the RegKeys opened through it.
class Registry {
 public:
  explicit Registry(RegistryLocation location);
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // The registry at the default location (environment, see RegistryLocation).
  static std::unique_ptr<Registry> open_default();
  // From now on the store is only read: no folder or file is made, a hive
  // whose file is not there reads as empty, every write is refused. Call
  // before the first access.
  void set_look_only();

  // Opens an existing key; never creates one.
  RegStatus open_key(RegRoot root, std::string_view subkey, RegKey& out);
  // Opens a key, creating it and any missing parents.
  RegStatus create_key(RegRoot root, std::string_view subkey, RegKey& out);
  // Long-path forms ("HKEY_CURRENT_USER\Software\...").
  RegStatus open_key(std::string_view long_path, RegKey& out);
  RegStatus create_key(std::string_view long_path, RegKey& out);

  bool key_exists(RegRoot root, std::string_view subkey);

  // Deletes a key with everything below it. A root key itself is refused
  // (invalid_argument): that would drop a whole hive.
  RegStatus delete_tree(RegRoot root, std::string_view subkey);
  RegStatus delete_tree(std::string_view long_path);
  // Deletes one value; a missing key is not created.
  RegStatus delete_value(RegRoot root, std::string_view subkey, std::string_view name);

  // Lets every account read the hive behind `root` and nobody but its owner
  // (root, for the local machine's hive) write it: the hive's files become
  // readable by all and writable by the owner alone, and its folder
  // searchable by all and writable by the owner alone (unless it also holds
  // the current user's hive, which stays private). Made before it answers.
  RegStatus share_for_reading(RegRoot root);

  // Text of the last store failure (opening, corrupt file, I/O), for messages.
  std::string last_error() const;
  // Changes the store could not make (a write, commit or checkpoint that
  // failed) since this object was made. Callers that ignore the answer of a
  // write (bookkeeping) compare it before and after, so that no failed
  // write passes for a done one.
  uint64_t write_failures() const;

  // The files holding a hive, for diagnostics and tests.
  std::string hive_file(RegRoot root) const;

 private:
  friend class RegKey;
  struct Hive;
  struct Impl;
  // open_key (create false) and create_key: `unmapped` is the answer for a
  // root that maps to no hive.
  RegStatus reach_key(RegRoot root, std::string_view subkey, bool create, RegStatus unmapped, RegKey& out);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vp
