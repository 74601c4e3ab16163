// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The drive's own erase commands and the ways they reach a drive: NVMe admin
// commands (Sanitize, the sanitize status log, Format NVM), ATA commands
// through ATA PASS-THROUGH (16) over SG_IO (SANITIZE DEVICE, its status, the
// security erase sequence), and discard through the block layer. The
// commands are built here byte for byte; a transport only carries them, so
// a test replaces the transport and keeps every byte that would go out.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vp::fs {

struct NvmeAdminCommand {
  uint8_t opcode = 0;
  uint32_t nsid = 0;
  uint32_t cdw10 = 0, cdw11 = 0, cdw12 = 0, cdw13 = 0, cdw14 = 0, cdw15 = 0;
  std::vector<uint8_t> data;  // sent when data_out, else filled by the drive
  bool data_out = false;
  uint32_t timeout_ms = 0;
};

struct NvmeAnswer {
  int err = 0;          // the request did not reach the drive (errno)
  uint16_t status = 0;  // the drive's status field: 0 success, else SCT << 8 | SC
  uint32_t result = 0;  // completion dword 0
};

enum class AtaDirection { none, in, out };

struct AtaCommand {
  std::array<uint8_t, 16> cdb{};
  std::vector<uint8_t> data;
  AtaDirection dir = AtaDirection::none;
  uint32_t timeout_ms = 0;
};

struct AtaAnswer {
  int err = 0;                  // the request did not reach the kernel's driver (errno)
  bool refused_on_way = false;  // a bridge or the SCSI layer refused the pass-through itself
  bool registers = false;       // the drive's registers came back (ATA status return)
  bool partial = false;         // only their low bytes came back (fixed-format sense), the high ones lost
  uint8_t status = 0, error = 0;
  uint16_t count = 0;
  uint64_t lba = 0;
  // The drive ended the command with an error (ERR or device fault).
  bool failed() const { return registers && (status & 0x21) != 0; }
};

// What the sense data of an ATA PASS-THROUGH says of the drive's
// registers: the ATA status return descriptor of descriptor-format sense,
// or the low bytes that fixed-format sense carries. `refused_on_way` when
// the pass-through itself was refused (ILLEGAL REQUEST without registers).
AtaAnswer decode_ata_sense(const uint8_t* sense, std::size_t n);
// The answer of an ATA PASS-THROUGH from what SG_IO gives back: the SCSI
// status, the host and driver status and `n` bytes of sense data. The
// drive's registers, where they came back, are its answer; without them a
// transport error or a SCSI status other than GOOD means the command was
// refused on the way.
AtaAnswer ata_answer_from_sg(uint8_t status, uint16_t host_status, uint16_t driver_status, const uint8_t* sense,
                             std::size_t n);

// Carries commands to one drive. The Linux one holds the device open for
// writing, exclusively; tests put a scripted one in its place.
class DriveTransport {
 public:
  virtual ~DriveTransport() = default;
  virtual NvmeAnswer nvme_admin(NvmeAdminCommand& cmd) = 0;
  virtual AtaAnswer ata(AtaCommand& cmd) = 0;
  // The namespace the device node names (NVMe); 0 when none.
  virtual uint32_t nvme_namespace() = 0;
  // Discards `length` bytes at `offset` of the device (secure: the kernel's
  // secure erase, which the device must support). 0 or the error.
  virtual int discard(uint64_t offset, uint64_t length, bool secure) = 0;
  // Reads exactly `n` bytes at `offset` from the medium, past the cache.
  // 0 or the error.
  virtual int read(uint64_t offset, void* buf, std::size_t n) = 0;
};

// Opens the block device at `path` for writing with O_EXCL (so nothing
// mounted on it or held by another program can be reached). Null and the
// error in `err` when it cannot be opened.
std::unique_ptr<DriveTransport> open_drive_transport(const std::string& path, int& err);

// NVMe commands.
enum class NvmeSanitizeAction : uint8_t { block_erase = 2, overwrite = 3, crypto_erase = 4 };
// Sanitize (84h). The overwrite writes `pattern` in one pass and leaves it
// readable (no deallocation after the sanitize).
NvmeAdminCommand nvme_sanitize(NvmeSanitizeAction action, uint32_t pattern = 0);
// Get Log Page (02h) of the sanitize status log (81h), 512 bytes.
NvmeAdminCommand nvme_sanitize_log();
// Identify (06h) of one namespace (CNS 0), 4096 bytes.
NvmeAdminCommand nvme_identify_namespace(uint32_t nsid);
// Identify (06h) of the controller (CNS 1), 4096 bytes.
NvmeAdminCommand nvme_identify_controller();
// Identify (06h) of the namespace IDs attached to the controller (CNS 02h)
// or, `allocated`, of every one the subsystem holds (CNS 10h, where the
// drive manages namespaces), 4096 bytes.
NvmeAdminCommand nvme_namespace_list(bool allocated);
// The namespace IDs such a list names.
std::vector<uint32_t> read_nvme_namespace_list(const std::vector<uint8_t>& data);
// Format NVM (80h) of namespace `nsid` with its current format (LBA format,
// metadata and protection settings from its Identify data) and the secure
// erase setting `ses` (1 user data erase, 2 cryptographic erase).
NvmeAdminCommand nvme_format(uint32_t nsid, const std::vector<uint8_t>& identify_namespace, uint8_t ses,
                             uint32_t timeout_ms);

struct SanitizeState {
  enum class Status { never, completed, in_progress, failed, unknown } status = Status::unknown;
  double progress = 0;     // 0..1 of the sanitize running
  uint32_t estimate_s = 0; // the drive's estimate of the whole run; 0 when none
  uint16_t raw = 0;        // the drive's own status word (SSTAT, or the ATA count field)
  uint8_t action = 0;      // NVMe: the sanitize action of the one last started (SCDW10)
};
// From the sanitize status log; `action` names the estimate to take.
SanitizeState read_nvme_sanitize_log(const std::vector<uint8_t>& log, NvmeSanitizeAction action);

// ATA commands.
enum class AtaSanitize : uint16_t { crypto_scramble = 0x0011, block_erase = 0x0012, overwrite = 0x0014 };
// SANITIZE DEVICE (B4h) with its feature and key; the overwrite writes
// `pattern` once.
AtaCommand ata_sanitize(AtaSanitize feature, uint32_t pattern = 0);
// SANITIZE STATUS EXT: the state in the returned registers.
AtaCommand ata_sanitize_status();
SanitizeState read_ata_sanitize_status(const AtaAnswer& a);
// IDENTIFY DEVICE (ECh) through ATA PASS-THROUGH (16), 512 bytes in.
AtaCommand ata_identify();
// The security erase sequence: SECURITY SET PASSWORD (F1h, user password,
// high level), SECURITY ERASE PREPARE (F3h), SECURITY ERASE UNIT (F4h,
// enhanced or normal) and SECURITY DISABLE PASSWORD (F6h), each with the
// 32 password bytes in its 512-byte data block.
using AtaPassword = std::array<uint8_t, 32>;
AtaCommand ata_security_set_password(const AtaPassword& pw);
AtaCommand ata_security_erase_prepare();
AtaCommand ata_security_erase_unit(const AtaPassword& pw, bool enhanced, uint32_t timeout_ms);
AtaCommand ata_security_disable_password(const AtaPassword& pw);

// The command bytes as hex, for logs and tests ("85 0B 2C ...").
std::string hex_bytes(const uint8_t* p, std::size_t n);
// An NVMe command as opcode, nsid and dwords 10-15 in hex.
std::string nvme_command_text(const NvmeAdminCommand& c);

}  // namespace vp::fs
