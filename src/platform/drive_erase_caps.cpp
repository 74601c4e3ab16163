// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drive_erase_caps.h"

#include <fcntl.h>
#include <linux/nvme_ioctl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/fs_handle.h"
#include "platform/sys_calls.h"

namespace vp::fs {

namespace {

// Assembles a 32-bit value from four bytes, lowest first: bytes 01 02 03 04 give 0x04030201.
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

bool bit(uint16_t w, int b) { return ((w >> b) & 1u) != 0; }

// Returns an empty string when the Identify data was read into `caps`, otherwise the reason text;
// `caps` is only touched on success, so the caller reads `caps.queried` to tell the cases apart.
std::string nvme_query(const std::string& dev, DriveEraseCaps& caps) {
  // Opened for reading only, never exclusively: identify commands read.
  const Fd fd(sys::open(dev.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return std::strerror(errno);
  std::array<uint8_t, 4096> data{};
  nvme_admin_cmd cmd{};
  cmd.opcode = 0x06;  // Identify
  cmd.addr = reinterpret_cast<uintptr_t>(data.data());
  cmd.data_len = data.size();
  cmd.cdw10 = 1;  // CNS 1: the controller
  cmd.timeout_ms = 5000;
  if (sys::ioctl(fd.get(), NVME_IOCTL_ADMIN_CMD, &cmd) != 0) return std::strerror(errno);
  read_nvme_identify(data.data(), caps);
  return {};
}

// Same contract as nvme_query, but IDENTIFY DEVICE goes through SCSI ATA PASS-THROUGH (12), which
// USB bridges and SAT layers may or may not forward.
std::string ata_query(const std::string& dev, DriveEraseCaps& caps) {
  // Opened for reading only, never exclusively: identify commands read.
  const Fd fd(sys::open(dev.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return std::strerror(errno);
  std::array<uint8_t, 512> data{};
  std::array<uint8_t, 32> sense{};
  // ATA PASS-THROUGH (12): PIO data-in, IDENTIFY DEVICE, one sector, the
  // length in the sector count, the transfer toward the host.
  uint8_t cdb[12] = {0xA1, 4 << 1, 0x0E, 0, 1, 0, 0, 0, 0, 0xEC, 0, 0};
  sg_io_hdr_t io{};
  io.interface_id = 'S';
  io.dxfer_direction = SG_DXFER_FROM_DEV;
  io.cmd_len = sizeof cdb;
  io.cmdp = cdb;
  io.dxferp = data.data();
  io.dxfer_len = data.size();
  io.sbp = sense.data();
  io.mx_sb_len = sense.size();
  io.timeout = 5000;
  if (sys::ioctl(fd.get(), SG_IO, &io) != 0) return std::strerror(errno);
  // The CDB does not set CK_COND, so a clean answer leaves all three status fields zero and any
  // nonzero one counts as a refusal.
  if (io.status != 0 || io.host_status != 0 || io.driver_status != 0) return "the command was refused on the way";
  const std::array<uint16_t, 256> words = ata_identify_words(data.data());
  // A bridge that answers with nothing did not pass the command on.
  bool any = false;
  for (uint16_t w : words) any = any || w != 0;
  if (!any) return "the command was refused on the way";
  read_ata_identify(words, caps);
  return {};
}

}  // namespace

// Word i is bytes 2i and 2i+1, low byte first; `data` must hold 512 bytes.
std::array<uint16_t, 256> ata_identify_words(const uint8_t* data) {
  std::array<uint16_t, 256> words{};
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
  return words;
}

// Reads fixed Identify Controller offsets (OACS at 256, SANICAP at 328, NN at 516, FNA at 524), so
// `data` must hold at least 528 bytes.
void read_nvme_identify(const uint8_t* data, DriveEraseCaps& caps) {
  caps.queried = true;
  caps.nvme = true;
  const uint16_t oacs = static_cast<uint16_t>(data[256] | data[257] << 8);
  caps.format_supported = bit(oacs, 1);
  caps.namespace_management = bit(oacs, 3);
  caps.namespaces_max = le32(data + 516);
  const uint8_t fna = data[524];
  // Crypto format is only reported when Format NVM itself is, while the all-namespaces flag is
  // taken from FNA alone.
  caps.format_crypto = caps.format_supported && (fna & 0x04) != 0;
  caps.format_all_namespaces = (fna & 0x03) != 0;
  const uint32_t sanicap = le32(data + 328);
  caps.sanitize_crypto = (sanicap & 0x1) != 0;
  caps.sanitize_block = (sanicap & 0x2) != 0;
  caps.sanitize_overwrite = (sanicap & 0x4) != 0;
}

// Sets `queried` and `ata` even when no erase feature is reported, so an all-false result still
// means the drive answered.
void read_ata_identify(const std::array<uint16_t, 256>& w, DriveEraseCaps& caps) {
  caps.queried = true;
  caps.ata = true;
  // The three sanitize variants count only when the word 59 bit 12 sanitize bit is set.
  caps.ata_sanitize = bit(w[59], 12);
  caps.ata_sanitize_crypto = caps.ata_sanitize && bit(w[59], 13);
  caps.ata_sanitize_overwrite = caps.ata_sanitize && bit(w[59], 14);
  caps.ata_sanitize_block = caps.ata_sanitize && bit(w[59], 15);
  // Word 82 bit 1: the security feature set; words that are all ones or
  // all zeros are not reported.
  const bool w82_valid = w[82] != 0 && w[82] != 0xFFFF;
  caps.security_supported = w82_valid && bit(w[82], 1);
  if (caps.security_supported) {
    caps.security_enabled = bit(w[128], 1);
    caps.security_locked = bit(w[128], 2);
    caps.security_frozen = bit(w[128], 3);
    caps.security_enhanced = bit(w[128], 5);
    // Words 89 and 90: the time of a (enhanced) security erase in units of
    // two minutes; the long form when bit 15 is set.
    auto minutes = [](uint16_t v) -> uint32_t {
      // With bit 15 set the count has 15 bits, otherwise 8: 0x8010 gives 16 units, 32 minutes;
      // 0x0105 gives 5 units, 10 minutes; 0 stays 0.
      const uint32_t units = bit(v, 15) ? (v & 0x7FFFu) : (v & 0xFFu);
      return units * 2;
    };
    caps.erase_minutes = minutes(w[89]);
    caps.enhanced_erase_minutes = minutes(w[90]);
  }
  // All three bits must be set.
  caps.trim_reads_zeros = bit(w[169], 0) && bit(w[69], 14) && bit(w[69], 5);
}

// Partitions are resolved to their parent disk, since both the queue settings and the drive
// commands belong to the whole disk.
DriveEraseCaps drive_erase_caps(const BlockDeviceRecord& device, const std::string& sysfs) {
  DriveEraseCaps caps;
  const std::string disk = device.partition ? device.parent : device.name;
  const std::string discard = sysfs_value(sysfs + "/block/" + disk + "/queue/discard_max_bytes");
  // Discard is judged from sysfs alone, so it is reported even when the drive query fails.
  caps.discard = !discard.empty() && discard != "0";
  std::string why;
  if (device.kind == StorageKind::nvme) {
    why = nvme_query("/dev/" + disk, caps);
  } else if (disk.rfind("sd", 0) == 0) {
    why = ata_query("/dev/" + disk, caps);
  } else {
    why = "no drive commands for this kind of device";
  }
  // The reason is kept only when no identify data was read.
  if (!caps.queried) caps.not_queried = why;
  return caps;
}

// Disks whose sysfs "device" link resolves to the same path as this disk's own are taken as the
// same drive.
std::vector<std::string> same_drive_disks(const BlockDeviceRecord& device, const std::string& sysfs) {
  namespace sfs = std::filesystem;
  std::vector<std::string> out;
  const std::string disk = device.partition ? device.parent : device.name;
  std::error_code ec;
  const sfs::path mine = sfs::canonical(sfs::path(sysfs) / "block" / disk / "device", ec);
  // When this disk's own link cannot be resolved, the list stays empty rather than guessing.
  if (ec) return out;
  for (const auto& e : sfs::directory_iterator(sfs::path(sysfs) / "block", ec)) {
    const std::string name = e.path().filename().string();
    if (name == disk) continue;
    std::error_code e2;
    // An entry whose link cannot be resolved is skipped without failing the whole scan.
    const sfs::path theirs = sfs::canonical(e.path() / "device", e2);
    if (!e2 && theirs == mine) out.push_back(name);
  }
  // Sorted so the result does not depend on directory order.
  std::sort(out.begin(), out.end());
  return out;
}

// Names come out in a fixed order: NVMe sanitize, NVMe format, ATA sanitize, ATA security erase,
// then discard; format and security erase each yield one name, picked by the crypto or enhanced
// flag.
std::vector<std::string> drive_erase_names(const DriveEraseCaps& c) {
  std::vector<std::string> out;
  if (c.sanitize_crypto) out.push_back("nvme-sanitize-crypto");
  if (c.sanitize_block) out.push_back("nvme-sanitize-block");
  if (c.sanitize_overwrite) out.push_back("nvme-sanitize-overwrite");
  if (c.format_supported) out.push_back(c.format_crypto ? "nvme-format-crypto" : "nvme-format-user-data");
  if (c.ata_sanitize_crypto) out.push_back("ata-sanitize-crypto");
  if (c.ata_sanitize_block) out.push_back("ata-sanitize-block");
  if (c.ata_sanitize_overwrite) out.push_back("ata-sanitize-overwrite");
  if (c.security_supported) out.push_back(c.security_enhanced ? "ata-security-erase-enhanced" : "ata-security-erase");
  if (c.discard) out.push_back("discard");
  return out;
}

}  // namespace vp::fs
