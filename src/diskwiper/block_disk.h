// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A Linux block device as a disk object: a whole disk or one partition.
// Opened for writing only exclusively (O_EXCL: the kernel refuses while a
// file system on it is mounted or another program holds it), never when it
// carries the running system.
#include <string>

#include "diskwiper/disk.h"
#include "platform/block_device.h"
#include "platform/fs_handle.h"

namespace vp::disk {

class TBlockDisk : public TRandomAccessDisk {
 public:
  // `record` from the one enumeration; `system` marks a device that
  // carries the running system (it is listed nowhere, and refused here too).
  // `measure` false: identity only, init() (or Open) measures later.
  TBlockDisk(const fs::BlockDeviceRecord& record, TMessageObject* sink, bool system, bool measure = true);
  ~TBlockDisk() override;

  void init() override;
  void Open(bool readOnly) override;
  void Close() override;
  int getPropertiesCount() override;
  // Partitions and diskettes: after the wipe, the format when asked.
  using TDisk::WipeWithMethod;
  void WipeWithMethod(method& m, int formatAfter, const TFormatParams& params) override;
  // Partitions and diskettes are formatted after a wipe; whole disks never.
  bool formattable() const { return record_.partition || record_.name.rfind("fd", 0) == 0; }
  // What the format did, for the report: the file system made, or why none.
  std::string fFormatNote;

  void ReadBlocks(void* buffer, int64_t count, int64_t first) override;
  void WriteBlocks(const void* buffer, int64_t count, int64_t first) override;
  int write_fd() const override { return fd_.get(); }
  int direct_fd() const override { return direct_.get(); }
  void Flush() override;
  void DropCache() override;

  const fs::BlockDeviceRecord& record() const { return record_; }
  bool is_partition() const { return record_.partition; }
  // Mount points of this device and, for a whole disk, of its partitions.
  std::vector<std::string> mounts() const;
  std::string fFileSystem;
  std::string fLabel;
  uint32_t fPhysicalBlockSize = 512;

 private:
  void open_exclusive();
  fs::BlockDeviceRecord record_;
  bool system_ = false;
  fs::Fd fd_;
  fs::Fd direct_;
};

}  // namespace vp::disk
