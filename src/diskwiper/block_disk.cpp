// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskwiper/block_disk.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "diskwiper/disk_exceptions.h"
#include "diskwiper/disk_texts.h"
#include "diskwiper/format.h"
#include "wipe/random.h"
#include "platform/append_file.h"
#include "platform/direct_io.h"

namespace vp::disk {

namespace {
std::string sys_text(int err) { return system_message(err); }
// The device itself is gone (unplugged, detached): no block of it can be
// retried, and asking about each one would never end on a large disk.
bool device_gone(int err) { return err == ENODEV || err == ENXIO || err == ENOMEDIUM; }
}  // namespace

TBlockDisk::TBlockDisk(const fs::BlockDeviceRecord& record, TMessageObject* sink, bool system, bool measure)
    : TRandomAccessDisk(record.path, sink), record_(record), system_(system) {
  fDeviceNumber = static_cast<int32_t>(record.major * 256 + record.minor);
  if (!measure) return;
  try {
    init();
  } catch (const XException&) {
    // The object exists with its defaults; a later Open measures again.
  }
}

TBlockDisk::~TBlockDisk() = default;

void TBlockDisk::init() {
  fKind = record_.removable ? DriveKind::removable : DriveKind::fixed;
  fPartitionNumber = static_cast<int32_t>(record_.partition_number);
  fPartitionOffset = static_cast<int64_t>(record_.start_offset);
  const fs::DeviceLabel label = fs::probe_device_label(record_.path);
  fFileSystem = label.fs_type.empty() ? "RAW" : label.fs_type;
  fLabel = label.label;
  std::string name = !label.label.empty() ? label.label : record_.model;
  if (name.empty()) name = record_.loop ? "Loop device" : (record_.partition ? "Partition" : "Disk");
  fCaption = name + " (" + record_.path + ")";

  fs::Fd fd;
  int err = fs::open_block_device(record_.path, false, false, fd);
  if (err != 0) throw XNTCreateFile("TBlockDisk.init - open('" + record_.path + "') : " + sys_text(err), err);
  uint64_t size = 0;
  uint32_t logical = 512, physical = 512;
  err = fs::device_geometry(fd.get(), size, logical, physical);
  if (err != 0) throw XDeviceIOControl("TBlockDisk.init - BLKGETSIZE64(" + record_.path + ") : " + sys_text(err), err);
  if (logical == 0 || size % logical != 0)
    throw XGeometryError("Geometry error - " + record_.name + " (" + record_.path + ")", 0);
  fBlockSize = static_cast<int32_t>(logical);
  fPhysicalBlockSize = physical;
  fSize = static_cast<int64_t>(size);
  fBlockCount = static_cast<int64_t>(size / logical);
}

int TBlockDisk::getPropertiesCount() {
  TDisk::getPropertiesCount();
  if (fOwner != nullptr) AddProperty(kPropOwner, fOwner->fCaption);
  AddProperty(kPropFileSystem, fFileSystem);
  if (!record_.serial.empty()) AddProperty(kPropSerial, record_.serial);
  return static_cast<int>(fProperties.size());
}

std::vector<std::string> TBlockDisk::mounts() const {
  std::vector<std::string> out = fs::mounts_of_device(record_.major, record_.minor);
  if (!record_.partition) {
    for (const fs::BlockDeviceRecord& r : fs::partitions_of(record_.name))
      for (std::string& m : fs::mounts_of_device(r.major, r.minor)) out.push_back(std::move(m));
  }
  return out;
}

void TBlockDisk::open_exclusive() {
  int err = fs::open_block_device(record_.path, true, false, fd_);
  if (err == EBUSY) {
    // Something on the disk is mounted or held: only the user may have its
    // file systems unmounted, and never lazily.
    const std::vector<std::string> mounted = mounts();
    if (mounted.empty())
      throw Xlock("TBlockDisk.Lock - open(" + record_.path + ", O_EXCL) : " + sys_text(err), err);
    const int a = fMessages->Ask(kAskForceDismount, fCaption, Buttons::yes_no, DialogKind::confirmation);
    if (a != mrYes) throw Xlock("TBlockDisk.Lock - open(" + record_.path + ", O_EXCL) : " + sys_text(err), err);
    for (auto it = mounted.rbegin(); it != mounted.rend(); ++it) {
      const int u = fs::unmount(*it);
      if (u != 0) throw XDisMount("TBlockDisk.DisMount - umount(" + *it + ") : " + sys_text(u), u);
    }
    err = fs::open_block_device(record_.path, true, false, fd_);
  }
  if (err == EROFS || err == EACCES) throw XReadOnly("Read only !!! (" + record_.path + ")", err);
  if (err == EBUSY) throw Xlock("TBlockDisk.Lock - open(" + record_.path + ", O_EXCL) : " + sys_text(err), err);
  if (err != 0) throw XNTCreateFile("TBlockDisk.Open - open(" + record_.path + ") : " + sys_text(err), err);
}

void TBlockDisk::Open(bool readOnly) {
  if (!readOnly && system_)
    throw XSecurityError("TBlockDisk.Open - " + record_.path + " carries the running system", 0);
  TDisk::Open(readOnly);
  if (readOnly) {
    const int err = fs::open_block_device(record_.path, false, false, fd_);
    if (err != 0) throw XNTCreateFile("TBlockDisk.Open - open(" + record_.path + ") : " + sys_text(err), err);
    return;
  }
  open_exclusive();
  bool ro = false;
  if (fs::device_read_only(fd_.get(), ro) == 0 && ro) {
    fd_.reset();
    throw XReadOnly("Read only !!! (" + record_.path + ")", EROFS);
  }
  // A second descriptor on the held device that writes past the page cache.
  if (fNoBuffering && fs::open_block_device(record_.path, true, true, direct_, false) != 0) direct_.reset();
}

void TBlockDisk::Close() {
  const bool wrote = !fReadOnly;
  direct_.reset();
  if (wrote && !record_.partition && fd_.valid()) fs::reread_partitions(fd_.get());
  if (fd_.valid()) {
    const int err = fd_.close_checked();
    if (err != 0) throw XSystemCall("TBlockDisk.Close - close : " + sys_text(err), err);
  }
}

void TBlockDisk::ReadBlocks(void* buffer, int64_t count, int64_t first) {
  if (!fd_.valid()) throw XNotOpened("TBlockDisk.ReadBlocks : not open", 0);
  const std::size_t n = static_cast<std::size_t>(count) * static_cast<std::size_t>(fBlockSize);
  const uint64_t at = static_cast<uint64_t>(first) * static_cast<uint64_t>(fBlockSize);
  const bool direct = direct_.valid() && reinterpret_cast<uintptr_t>(buffer) % fs::kDirectAlignment == 0;
  int err = 0;
  if (fs::device_pread(direct ? direct_.get() : fd_.get(), buffer, n, at, err) < n) {
    if (device_gone(err)) throw XNoDisk("TBlockDisk.ReadBlocks : " + record_.path + " : " + sys_text(err), err);
    throw XReadFile("TBlockDisk.ReadBlocks(buff," + std::to_string(first) + "," + std::to_string(count) +
                        ") : " + sys_text(err),
                    err);
  }
}

void TBlockDisk::WriteBlocks(const void* buffer, int64_t count, int64_t first) {
  if (fReadOnly || !fd_.valid()) throw XReadOnly("Read only !!!", 0);
  const std::size_t n = static_cast<std::size_t>(count) * static_cast<std::size_t>(fBlockSize);
  const uint64_t at = static_cast<uint64_t>(first) * static_cast<uint64_t>(fBlockSize);
  // Past the cache where the buffer allows, so that a failing block fails
  // here and not at some later flush.
  const bool direct = direct_.valid() && reinterpret_cast<uintptr_t>(buffer) % fs::kDirectAlignment == 0;
  int err = 0;
  if (fs::device_pwrite(direct ? direct_.get() : fd_.get(), buffer, n, at, err) < n) {
    if (device_gone(err)) throw XNoDisk("TBlockDisk.WriteBlocks : " + record_.path + " : " + sys_text(err), err);
    throw XWriteFile("TBlockDisk.WriteBlocks(buff," + std::to_string(first) + "," + std::to_string(count) +
                         ") : " + sys_text(err),
                     err);
  }
  if (!direct) {
    const int f = fs::device_flush(fd_.get());
    if (f != 0)
      throw XWriteFile("TBlockDisk.WriteBlocks(buff," + std::to_string(first) + "," + std::to_string(count) +
                           ") : " + sys_text(f),
                       f);
  }
}

void TBlockDisk::WipeWithMethod(method& m, int formatAfter, const TFormatParams& params) {
  fFormatNote.clear();
  if (!formattable()) formatAfter = 0;
  // The file system the partition had, as measured when the disk was
  // listed, before its first block goes.
  const std::string had = format_fs_name(params.FileSystem, fFileSystem);
  const std::optional<FormatCommand> cmd = formatAfter ? format_command(had, params.VolumeLabel, params.ClusterSize)
                                                       : std::nullopt;
  TDisk::WipeWithMethod(m, cmd ? 1 : 0, params);
  if (!formatAfter) return;
  if (!cmd) {
    fFormatNote = blankora_text("NOTFORMATTED") + " " + had;
    return;
  }
  fMessages->SetDisk(this);
  try {
    if (fSize == 2880 * 512 && fBlockSize == 512) {
      // A wiped 1.44 MB diskette gets its boot sector first, so that the
      // formatter recognises the medium.
      const std::array<uint8_t, 512> boot = floppy_boot_sector(standard_generator().next32());
      Open(false);
      try {
        WriteBlocks(boot.data(), 1, 0);
      } catch (const XException&) {
        // The formatter writes its own boot sector; this one only helps it.
      }
      Close();
    }
    // The format is the last of the run's equal steps: the display shows
    // it being made until the tool ends.
    fFormattingAs = had;
    fMessages->Progress();
    run_format(*cmd, record_.path, [this] { fMessages->Progress(); });
    fFormattingAs.clear();
  } catch (const XDiskIO&) {
    fFormattingAs.clear();
    const int a = fMessages->Ask(kAskFormatFailed, fCaption, Buttons::yes_no, DialogKind::error);
    // There is no system format dialog to offer here: any answer leaves the
    // partition wiped and unformatted, which the run reports.
    (void)a;
    throw;
  } catch (...) {
    fFormattingAs.clear();
    throw;
  }
  fFormatNote = had;
  fMessages->fProgress = 1.0;
  fMessages->Progress();
}

void TBlockDisk::Flush() {
  int err = direct_.valid() ? fs::device_flush(direct_.get()) : 0;
  if (err == 0) err = fs::device_flush(fd_.get());
  if (err != 0) throw XWriteFile("TBlockDisk.Flush(" + record_.path + ") : " + sys_text(err), err);
}

void TBlockDisk::DropCache() { fs::device_drop_cache(fd_.get()); }

}  // namespace vp::disk
