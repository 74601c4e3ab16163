// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskwiper/disk.h"

#include <algorithm>

#include "diskwiper/disk_exceptions.h"

namespace vp::disk {

int TMessageObject::Ask(uint8_t, const std::string&, Buttons, DialogKind) { return mrNone; }

TDisk::TDisk(std::string name, TMessageObject* sink) : fName(std::move(name)), fMessages(sink) {}

int TDisk::getPropertiesCount() {
  ClearProperties();
  AddProperty(kPropName, fCaption);
  AddProperty(kPropSize, fSize);
  return static_cast<int>(fProperties.size());
}

int TDisk::getSortedPropertiesCount() {
  const int n = getPropertiesCount();
  SortProperties();
  return n;
}

void TDisk::SortProperties() {
  std::stable_sort(fProperties.begin(), fProperties.end(),
                   [](const TGenericProperty& a, const TGenericProperty& b) { return a.id < b.id; });
}

void TDisk::Reset() {
  fBlockSize = 512;
  fBlockCount = 0;
  fSize = 0;
  fPartitionOffset = 0;
  fPartitionNumber = 0;
  fKind = DriveKind::undetermined;
  fReadOnly = true;
  init();
}

void TDisk::Open(bool readOnly) {
  Reset();
  fReadOnly = readOnly;
}

void TDisk::WipeWithMethod(method& m, int formatAfter, uint8_t fileSystem, int32_t clusterSize,
                           const std::string& label) {
  WipeWithMethod(m, formatAfter, TFormatParams{fileSystem, clusterSize, label});
}

void TDisk::WipeWithMethod(method& m, int formatAfter, const TFormatParams&) {
  fFormatAfter = formatAfter;
  Open(false);
  fMethod = &m;
  try {
    Wipe();
  } catch (...) {
    fMethod = nullptr;
    try {
      Close();
    } catch (const XException&) {
      // The wipe's own failure is what the user must see.
    }
    throw;
  }
  fMethod = nullptr;
  Close();
}

}  // namespace vp::disk
