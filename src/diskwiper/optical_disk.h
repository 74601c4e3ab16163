// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A rewritable disc in a recorder as a disk object. It is not overwritten
// block by block: the drive erases it itself (BLANK, or FORMAT UNIT for the
// discs that take it), and the erase method chosen for the run is not used.
// The drive is a block device in the one enumeration of devices, so the
// disc object keeps that record like every other listed device: the run
// checks it against what the system says right before the erase.
#include <functional>
#include <memory>
#include <string>

#include "diskwiper/block_disk.h"
#include "diskwiper/disk_exceptions.h"
#include "diskwiper/optical_device.h"

namespace vp::disk {

// Question codes of optical discs.
enum OpticalAskCode : uint8_t { kAskDiscNotReady = 4, kAskDiscNotErasable = 5, kAskBlankFailed = 6 };

// Property ids of optical discs.
enum OpticalPropertyId : uint8_t {
  kPropSessions = 13, kPropReadSpeed = 15, kPropWriteSpeed = 16, kPropErasable = 17, kPropDiscKind = 18,
};

class TCDDVDDisk : public TBlockDisk {
 public:
  TCDDVDDisk(const fs::BlockDeviceRecord& record, TMessageObject* sink);
  // The erase takes no method and no format follows.
  using TDisk::WipeWithMethod;
  void WipeWithMethod(method& m, int formatAfter, const TFormatParams& params) override;
  void Close() override {}
  void ReadBlocks(void* buffer, int64_t count, int64_t first) override;
  void WriteBlocks(const void* buffer, int64_t count, int64_t first) override;
  int write_fd() const override { return -1; }
  int direct_fd() const override { return -1; }
  void Flush() override {}
  void DropCache() override {}
  bool fQuickErase = true;
};

class TUnivCDDVD : public TCDDVDDisk {
 public:
  // `device` is owned by the disc (one device, one disc object per listing).
  TUnivCDDVD(const fs::BlockDeviceRecord& record, TMessageObject* sink, std::unique_ptr<TOpticalDevice> device);
  void init() override;
  void Open(bool readOnly) override;
  void Close() override;
  int getPropertiesCount() override;
  void Wipe() override;
  // The sink's progress while the drive erases.
  void BlankProgress();
  TOpticalDevice& device() { return *fDevice; }

  // What the erase sent and what the drive answered, for the record.
  std::string fEraseCommand, fDriveAnswer;
  // The command as the report and the record name it, or that none was sent.
  std::string command_text() const;

 private:
  std::unique_ptr<TOpticalDevice> fDevice;
};

// Opens the transport to the drive at a device path (write: for the erase).
using OpticalOpener = std::function<std::unique_ptr<fs::ScsiTransport>(const std::string& path, bool write, int& err)>;
OpticalOpener system_optical_opener();

// What --list says of a recorder: "optical<TAB>Disc: CD-RW" (or "-" when the
// drive reports no disc).
std::string optical_list_text(TUnivCDDVD& d);

// The disc object for an optical drive of the listing, or null with the
// text key of why it is not offered (not an MMC device, not a recorder).
std::unique_ptr<TUnivCDDVD> make_optical_disc(const fs::BlockDeviceRecord& r, TMessageObject* sink,
                                              const OpticalOpener& open, std::string& why);

}  // namespace vp::disk
