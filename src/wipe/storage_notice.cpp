// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/storage_notice.h"

#include <iterator>

#include "common/string_table.h"
#include "common/texts.h"
#include "wipe/erase_run.h"

namespace vp {

namespace {

using StorageKey = KeyDefault;

// Default texts keyed for table_text under "SILENT"; storage_notice builds one line from
// STORAGE_NOTINPLACE, one STORAGE_WHY_* chosen by the finding's reason, and STORAGE_VIA_IMAGE only
// when an image file lies between the volume and a device.
constexpr StorageKey kStorageKeys[] = {
    {"STORAGE_NOTINPLACE",
     "*Overwriting cannot guarantee that old data on this volume is gone: its storage may write new data to new "
     "places and keep the old copies out of reach of any program. To destroy them, wipe the whole device with the "
     "disk wiper, use the drive's own sanitize or secure-erase command, or keep such data only on a disk with "
     "full-disk encryption. Volume: "},
    {"STORAGE_WHY_FLASH", "*flash or other non-rotational device "},
    {"STORAGE_WHY_DISCARD", "*device with discard (trim) enabled "},
    {"STORAGE_WHY_THIN", "*thin-provisioned volume "},
    {"STORAGE_WHY_COWIMAGE", "*image file on a copy-on-write file system "},
    {"STORAGE_VIA_IMAGE", "*, through the image file "},
};

}  // namespace

std::string storage_text(std::string_view key) { return table_text(kStorageKeys, "SILENT", key); }

// Hands out a copy of every key with its default text, in table order.
std::vector<KeyDefault> storage_text_keys() { return {std::begin(kStorageKeys), std::end(kStorageKeys)}; }

std::string storage_notice(const fs::StorageFinding& finding, const std::string& volume) {
  const char* why = nullptr;
  switch (finding.why) {
    case fs::NotInPlace::kNone: return {};
    case fs::NotInPlace::kNonRotational: why = "STORAGE_WHY_FLASH"; break;
    case fs::NotInPlace::kDiscard: why = "STORAGE_WHY_DISCARD"; break;
    case fs::NotInPlace::kThinVolume: why = "STORAGE_WHY_THIN"; break;
    case fs::NotInPlace::kImageOnCow: why = "STORAGE_WHY_COWIMAGE"; break;
  }
  // For volume "/home", reason kDiscard and device "sda" this gives STORAGE_NOTINPLACE + "/home ("
  // + STORAGE_WHY_DISCARD + "sda", closed with ")" below.
  std::string line = storage_text("STORAGE_NOTINPLACE") + volume + " (" + storage_text(why) + finding.device;
  // For kImageOnCow the image itself is the reason, so it follows after ": "; for any other reason
  // with an image, the image is named as the way through to the device.
  if (!finding.image.empty() && finding.why != fs::NotInPlace::kImageOnCow)
    line += storage_text("STORAGE_VIA_IMAGE") + finding.image;
  else if (!finding.image.empty())
    line += ": " + finding.image;
  return line + ")";
}

void note_storage_once(EraseRun& run, uint64_t device, const std::string& volume) {
  // A device of 0 gets no notice; a device already in storage_checked is skipped, so each device
  // is probed at most once until the set is cleared.
  if (device == 0 || !run.storage_checked.insert(device).second) return;
  // A probe set on the run takes the place of the real storage check.
  const fs::StorageFinding finding = run.storage_probe ? run.storage_probe(device) : fs::overwrite_in_place(device);
  const std::string line = storage_notice(finding, volume);
  if (!line.empty()) run.log_notice(line);
}

}  // namespace vp
