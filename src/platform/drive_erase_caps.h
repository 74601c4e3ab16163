// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which erase commands of its own a drive reports: NVMe Sanitize (crypto
// erase, block erase, overwrite) and Format with secure erase settings from
// Identify Controller; ATA SANITIZE and SECURITY ERASE UNIT with the
// security state from IDENTIFY DEVICE (through ATA PASS-THROUGH, which a
// USB bridge may not pass on); discard from the block layer. Only identify
// commands are sent: they read, they change nothing.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/block_device.h"

namespace vp::fs {

struct DriveEraseCaps {
  bool queried = false;     // identify data was read
  std::string not_queried;  // why not, when it was not (no such command set, no permission, the bridge refused)
  // NVMe Identify Controller
  bool nvme = false;
  bool sanitize_crypto = false, sanitize_block = false, sanitize_overwrite = false;
  bool format_supported = false;  // OACS: Format NVM
  bool format_crypto = false;     // FNA: cryptographic erase as part of a secure erase
  bool format_all_namespaces = false;  // FNA: a format, or its secure erase, reaches every namespace
  uint32_t namespaces_max = 0;    // NN: the highest namespace ID the controller may hold
  bool namespace_management = false;  // OACS: namespaces are made and attached on the drive
  // ATA IDENTIFY DEVICE
  bool ata = false;
  bool ata_sanitize = false, ata_sanitize_crypto = false, ata_sanitize_overwrite = false, ata_sanitize_block = false;
  bool security_supported = false, security_enabled = false, security_locked = false, security_frozen = false;
  bool security_enhanced = false;
  uint32_t erase_minutes = 0, enhanced_erase_minutes = 0;  // the drive's estimate; 0 when not given
  bool trim_reads_zeros = false;  // deterministic zeros after TRIM (words 69 and 169)
  // Block layer
  bool discard = false;
};

// From the 4096 bytes of an NVMe Identify Controller answer.
void read_nvme_identify(const uint8_t* data, DriveEraseCaps& caps);
// The 256 words of an ATA IDENTIFY DEVICE answer from its 512 bytes.
std::array<uint16_t, 256> ata_identify_words(const uint8_t* data);
// From the 256 words of an ATA IDENTIFY DEVICE answer (as the drive sends
// them, little-endian).
void read_ata_identify(const std::array<uint16_t, 256>& words, DriveEraseCaps& caps);

// Asks the drive holding `device` (a whole disk or a partition of it).
DriveEraseCaps drive_erase_caps(const BlockDeviceRecord& device, const std::string& sysfs = "/sys");

// The other disks the same drive shows (NVMe namespaces of one controller
// or subsystem, by their kernel names): a sanitize reaches all of them.
std::vector<std::string> same_drive_disks(const BlockDeviceRecord& device, const std::string& sysfs = "/sys");

// The commands in words for a person and for programs ("nvme-sanitize-crypto",
// "ata-security-erase", "discard", ...); empty when none is reported.
std::vector<std::string> drive_erase_names(const DriveEraseCaps& caps);

}  // namespace vp::fs
