// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where free-space wiping has put its temporary files, kept in the registry
// so that a run cut off by a crash or a kill leaves nothing behind for long:
// the next start of silent, and of the main program, read these records and
// remove what they name (see leftovers.h).
//
// Two keys below the product's "Configurations" key:
//   TmpFiles  three path/mask pairs, each overwritten when the engine starts
//             using a new place of that kind (only the latest is known);
//   MFTdirs   one value per record-wipe folder tree, named by eight random
//             hex digits, removed once the tree is gone;
//   Scrambling one value per item the removal step is giving random names
//             to, removed once the item is gone (scramble_journal.h).
// A stealth run uses the keys with "[V]" appended, a network run the keys of
// the network product.
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "wipe/temp_names.h"

namespace vp {

// The product's "Configurations" key below HKEY_CURRENT_USER, where every
// record of a run lives (the network product has its own).
std::string product_configuration_key(bool network);

// Names of the record keys of one run mode, below HKEY_CURRENT_USER.
struct TempRecordKeys {
  std::string tmp_files;
  std::string mft_dirs;
  std::string scrambling;  // the scramble journal (scramble_journal.h)

  // The keys of a run mode: "[V]" appended in stealth mode, the network
  // product's key in network mode.
  static TempRecordKeys for_mode(bool stealth, bool network);
};

// The three kinds of places of the temporary-files record.
enum class TempPlace {
  directory,  // a directory-entry fill of a folder ("Directory path"/"Directory mask")
  freechk,    // space taken up on a volume ("Freechk path"/"Freechk mask")
  wipe_free,  // the folder of the fill files ("wipe free path"/"wipe free mask")
};

struct TempPlaceRecord {
  TempPlace kind = TempPlace::directory;
  std::string path;  // folder, with a trailing separator when written by us
  std::string mask;  // the extension of the files placed there
};

class TempRecords {
 public:
  TempRecords(Registry& registry, TempRecordKeys keys);

  // Records the latest place of a kind. Failures are ignored: the record is
  // a help for cleaning up after a crash, never a reason to stop a wipe.
  void record_place(TempPlace kind, std::string_view folder, std::string_view mask);
  // The three places as recorded (kinds whose path is missing or empty are left out).
  std::vector<TempPlaceRecord> places() const;

  // Records a record-wipe folder; returns the value name, "" when it could
  // not be written.
  std::string add_record_folder(std::string_view folder, const RandomBelow& draw);
  void drop_record_folder(std::string_view value_name);
  // Value name and folder of every recorded record-wipe folder.
  std::vector<std::pair<std::string, std::string>> record_folders() const;

  const TempRecordKeys& keys() const { return keys_; }

 private:
  Registry& registry_;
  TempRecordKeys keys_;
};

// Value names of a kind of place in the temporary-files record.
const char* temp_place_path_value(TempPlace kind);
const char* temp_place_mask_value(TempPlace kind);

}  // namespace vp
