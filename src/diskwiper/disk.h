// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The disk model: everything the wiper can wipe is a disk object that knows
// its identity, its geometry, opens its device for reading or writing, moves
// whole blocks and carries the options of one wipe run. Questions and
// progress go through a message sink; failures are exceptions of the
// XException tree.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "wipe/method.h"

namespace vp::disk {

class TDisk;

// Drive kind codes.
enum class DriveKind : uint8_t { unrecognised = 0, fixed = 1, floppy = 2, removable = 3, undetermined = 4, optical = 5, ram = 6 };

// Answers of the sink's questions.
enum Answer : int {
  mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
  mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10,
};

// Question codes the disks ask.
enum AskCode : uint8_t {
  kAskWriteFailed = 1, kAskReadFailed = 2, kAskVerifyDiffers = 3, kAskNoMedium = 7,
  kAskForceDismount = 8, kAskFormatFailed = 9, kAskCreateFailed = 11,
};

enum class Buttons { abort_retry_ignore, abort_retry, yes_no };
enum class DialogKind { warning, error, information, confirmation };

// The message sink of every disk: questions and progress.
class TMessageObject {
 public:
  virtual ~TMessageObject() = default;
  virtual int Ask(uint8_t code, const std::string& caption, Buttons buttons, DialogKind kind);
  // Called after fProgress changed; may raise XAbort to stop the work.
  virtual void Progress() {}
  void SetDisk(TDisk* d) { fDisk = d; }
  TDisk* disk() const { return fDisk; }
  double fProgress = 0;  // fraction of the current disk, -1 when not measurable

 protected:
  TDisk* fDisk = nullptr;
};

enum PropertyId : uint8_t {
  kPropName = 1, kPropSize = 2, kPropOwner = 3, kPropFileSystem = 7, kPropSerial = 8,
};
struct TGenericProperty {
  uint8_t id = 0;
  std::variant<std::string, int64_t, bool> value;
};

// FileSystem: 0 keep the current one, 1 FAT12, 2 FAT16, 3 FAT32, 4 NTFS;
// beyond those, 5 exFAT and 6 ext4 for the file systems of this platform.
struct TFormatParams {
  uint8_t FileSystem = 0;
  int32_t ClusterSize = 0;
  std::string VolumeLabel;
};

class TDisk {
 public:
  TDisk(std::string name, TMessageObject* sink);
  virtual ~TDisk() = default;
  TDisk(const TDisk&) = delete;
  TDisk& operator=(const TDisk&) = delete;

  // Properties, collected anew on every call.
  virtual int getPropertiesCount();
  int getSortedPropertiesCount();
  void getProperty(int index, TGenericProperty& out) const { out = fProperties.at(static_cast<std::size_t>(index)); }
  void SortProperties();

  virtual void Wipe() = 0;
  virtual void init() = 0;
  void Reset();
  virtual void Open(bool readOnly);
  virtual void Close() = 0;
  // The only entry point of a wipe: open for writing, wipe, close (also on
  // failure), then the format when asked.
  void WipeWithMethod(method& m, int formatAfter, uint8_t fileSystem, int32_t clusterSize, const std::string& label);
  virtual void WipeWithMethod(method& m, int formatAfter, const TFormatParams& params);

  void ClearProperties() { fProperties.clear(); }
  void AddProperty(uint8_t id, std::variant<std::string, int64_t, bool> v) { fProperties.push_back({id, std::move(v)}); }

  std::string fName;
  std::string fCaption = "????";
  int32_t fBlockSize = 512;
  int64_t fBlockCount = 0;
  int64_t fSize = 0;
  method* fMethod = nullptr;
  DriveKind fKind = DriveKind::undetermined;
  TDisk* fOwner = nullptr;
  int64_t fPartitionOffset = 0;
  int32_t fPartitionNumber = 0;
  bool fReadOnly = true;
  TMessageObject* fMessages = nullptr;
  int32_t fDeviceNumber = -1;
  int fFormatAfter = 0;
  int32_t fBufferSize = 0;
  bool fNoBuffering = false;
  bool fUseIsaac = false;  // random passes from ISAAC (else the standard generator)
  int64_t fCurrentBlock = 0;
  bool fVerifying = false;  // the current pass is being read back
  std::string fFormattingAs;  // the file system being made after the wipe, while it is made
  std::vector<TGenericProperty> fProperties;
  // The bytes the current pass meant to write into fCurrentBlock, for the
  // report of a bad block (never what the medium holds: that may be the
  // data the wipe is meant to destroy). Empty when not known.
  std::vector<uint8_t> fIntendedBlock;
};

// Disks addressed block by block: the common wipe loop.
class TRandomAccessDisk : public TDisk {
 public:
  using TDisk::TDisk;
  void Wipe() override;
  // Whole-block transfers at block `first`; raise XReadFile / XWriteFile /
  // XReadOnly.
  virtual void ReadBlocks(void* buffer, int64_t count, int64_t first) = 0;
  virtual void WriteBlocks(const void* buffer, int64_t count, int64_t first) = 0;
  virtual void PrepareToRetry() {}
  // What the block pump writes through: the descriptor, and one past the
  // page cache (-1: none).
  virtual int write_fd() const = 0;
  virtual int direct_fd() const = 0;
  // Makes everything written durable; raises XWriteFile.
  virtual void Flush() = 0;
  // Before a read-back: drop what the system caches of the device.
  virtual void DropCache() {}

  // Blocks of one chunk for the current buffer setting.
  int64_t chunk_blocks() const;
  // Bytes the last verification found different, for the report and tests.
  uint64_t fVerifyDifferences = 0;
  uint64_t fFirstDifference = 0;
  // Blocks left unwritten or unread after Ignore.
  std::vector<int64_t> fSkippedBlocks;
};

}  // namespace vp::disk
