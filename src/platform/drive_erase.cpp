// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drive_erase.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/nvme_ioctl.h>
#include <scsi/sg.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/block_device.h"
#include "platform/fs_handle.h"
#include "platform/sys_calls.h"

namespace vp::fs {

namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return static_cast<uint32_t>(le16(p)) | static_cast<uint32_t>(le16(p + 2)) << 16; }

// ATA PASS-THROUGH (16). Protocols: 3 non-data, 4 PIO data-in, 5 PIO
// data-out. Every command asks for the registers back (CK_COND), so the
// drive's own status is read, not only the bridge's.
AtaCommand pass_through(uint8_t protocol, bool extend, uint16_t feature, uint16_t count, uint64_t lba,
                        uint8_t command, AtaDirection dir) {
  AtaCommand c;
  auto& b = c.cdb;
  b[0] = 0x85;
  b[1] = static_cast<uint8_t>(protocol << 1 | (extend ? 1 : 0));
  uint8_t flags = 0x20;  // CK_COND
  // A data transfer: its length in the count field, counted in blocks.
  if (dir != AtaDirection::none) flags |= 0x04 | 0x02 | (dir == AtaDirection::in ? 0x08 : 0);
  b[2] = flags;
  b[3] = static_cast<uint8_t>(feature >> 8);
  b[4] = static_cast<uint8_t>(feature);
  b[5] = static_cast<uint8_t>(count >> 8);
  b[6] = static_cast<uint8_t>(count);
  b[7] = static_cast<uint8_t>(lba >> 24);
  b[8] = static_cast<uint8_t>(lba);
  b[9] = static_cast<uint8_t>(lba >> 32);
  b[10] = static_cast<uint8_t>(lba >> 8);
  b[11] = static_cast<uint8_t>(lba >> 40);
  b[12] = static_cast<uint8_t>(lba >> 16);
  b[13] = 0x40;  // LBA addressing
  b[14] = command;
  c.dir = dir;
  if (dir != AtaDirection::none) c.data.assign(512, 0);
  c.timeout_ms = 30000;
  return c;
}

AtaCommand security_data_command(uint8_t command, const AtaPassword& pw, uint16_t control) {
  AtaCommand c = pass_through(5, false, 0, 1, 0, command, AtaDirection::out);
  c.data[0] = static_cast<uint8_t>(control);
  c.data[1] = static_cast<uint8_t>(control >> 8);
  for (std::size_t i = 0; i < pw.size(); ++i) c.data[2 + i] = pw[i];
  return c;
}

class LinuxTransport final : public DriveTransport {
 public:
  explicit LinuxTransport(Fd fd) : fd_(std::move(fd)) {}

  NvmeAnswer nvme_admin(NvmeAdminCommand& c) override {
    nvme_admin_cmd cmd{};
    cmd.opcode = c.opcode;
    cmd.nsid = c.nsid;
    cmd.cdw10 = c.cdw10;
    cmd.cdw11 = c.cdw11;
    cmd.cdw12 = c.cdw12;
    cmd.cdw13 = c.cdw13;
    cmd.cdw14 = c.cdw14;
    cmd.cdw15 = c.cdw15;
    cmd.addr = reinterpret_cast<uintptr_t>(c.data.data());
    cmd.data_len = static_cast<uint32_t>(c.data.size());
    cmd.timeout_ms = c.timeout_ms;
    touched_ = true;
    NvmeAnswer a;
    const int r = sys::ioctl(fd_.get(), NVME_IOCTL_ADMIN_CMD, &cmd);
    if (r < 0) a.err = errno;
    else a.status = static_cast<uint16_t>(r);
    a.result = cmd.result;
    return a;
  }

  ~LinuxTransport() override {
    // The device's sense format as it was before.
    if (d_sense_set_) set_descriptor_sense(false);
  }

  AtaAnswer ata(AtaCommand& c) override {
    if (!d_sense_checked_) {
      d_sense_checked_ = true;
      d_sense_set_ = set_descriptor_sense(true);
    }
    std::array<uint8_t, 32> sense{};
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.dxfer_direction = c.dir == AtaDirection::in ? SG_DXFER_FROM_DEV : c.dir == AtaDirection::out ? SG_DXFER_TO_DEV : SG_DXFER_NONE;
    io.cmd_len = static_cast<unsigned char>(c.cdb.size());
    io.cmdp = c.cdb.data();
    io.dxferp = c.data.empty() ? nullptr : c.data.data();
    io.dxfer_len = static_cast<unsigned>(c.data.size());
    io.sbp = sense.data();
    io.mx_sb_len = sense.size();
    io.timeout = c.timeout_ms;
    touched_ = true;
    if (sys::ioctl(fd_.get(), SG_IO, &io) != 0) {
      AtaAnswer a;
      a.err = errno;
      return a;
    }
    return ata_answer_from_sg(io.status, io.host_status, io.driver_status, sense.data(),
                              std::min<std::size_t>(io.sb_len_wr, sense.size()));
  }

  // Fixed-format sense, which the kernel gives unless the device's control
  // mode page asks for descriptors, keeps only the low bytes of the drive's
  // registers, and a sanitize's state is in the high ones. The D_SENSE bit is
  // turned on for the run (not saved) and off again afterwards. True when it
  // was turned on here (`on`), or turned off again (not `on`).
  bool set_descriptor_sense(bool on) {
    std::array<uint8_t, 64> page{};
    uint8_t sense_cdb[10] = {0x5A, 0x08, 0x0A, 0, 0, 0, 0, 0, static_cast<uint8_t>(page.size()), 0};  // MODE SENSE (10), DBD
    if (!scsi(sense_cdb, sizeof sense_cdb, page.data(), page.size(), SG_DXFER_FROM_DEV)) return false;
    const std::size_t block_desc = static_cast<std::size_t>(page[6] << 8 | page[7]);
    const std::size_t at = 8 + block_desc;
    if (at + 12 > page.size() || (page[at] & 0x3F) != 0x0A) return false;
    const bool now = (page[at + 2] & 0x04) != 0;
    if (now == on) return false;
    std::array<uint8_t, 20> list{};
    std::copy(page.begin() + static_cast<long>(at), page.begin() + static_cast<long>(at + 12), list.begin() + 8);
    list[8] &= 0x3F;  // no PS bit in a MODE SELECT
    list[10] = static_cast<uint8_t>(on ? (list[10] | 0x04) : (list[10] & ~0x04));
    uint8_t select_cdb[10] = {0x55, 0x10, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(list.size()), 0};  // MODE SELECT (10), PF
    return scsi(select_cdb, sizeof select_cdb, list.data(), list.size(), SG_DXFER_TO_DEV);
  }

  bool scsi(uint8_t* cdb, std::size_t len, uint8_t* data, std::size_t n, int dir) {
    std::array<uint8_t, 32> sense{};
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.dxfer_direction = dir;
    io.cmd_len = static_cast<unsigned char>(len);
    io.cmdp = cdb;
    io.dxferp = data;
    io.dxfer_len = static_cast<unsigned>(n);
    io.sbp = sense.data();
    io.mx_sb_len = sense.size();
    io.timeout = 10000;
    return sys::ioctl(fd_.get(), SG_IO, &io) == 0 && io.status == 0 && io.host_status == 0 && (io.driver_status & 0x0F) == 0;
  }

  uint32_t nvme_namespace() override {
    const int r = sys::ioctl(fd_.get(), NVME_IOCTL_ID, nullptr);
    return r > 0 ? static_cast<uint32_t>(r) : 0;
  }

  int discard(uint64_t offset, uint64_t length, bool secure) override {
    uint64_t range[2] = {offset, length};
    touched_ = true;
    return sys::ioctl(fd_.get(), secure ? BLKSECDISCARD : BLKDISCARD, range) == 0 ? 0 : errno;
  }

  int read(uint64_t offset, void* buf, std::size_t n) override {
    // What the drive holds now, not what the page cache kept from before.
    if (touched_) device_drop_cache(fd_.get());
    touched_ = false;
    int err = 0;
    return device_pread(fd_.get(), buf, n, offset, err) == n ? 0 : (err != 0 ? err : EIO);
  }

 private:
  Fd fd_;
  bool touched_ = true;
  bool d_sense_checked_ = false, d_sense_set_ = false;
};

}  // namespace

AtaAnswer decode_ata_sense(const uint8_t* sense, std::size_t n) {
  AtaAnswer a;
  if (n < 8) return a;
  const uint8_t code = sense[0] & 0x7F;
  uint8_t key = 0;
  if (code == 0x72 || code == 0x73) {
    key = sense[1] & 0x0F;
    for (std::size_t at = 8; at + 14 <= n; at += 2u + sense[at + 1]) {
      if (sense[at] != 0x09) continue;
      const uint8_t* d = &sense[at];
      a.registers = true;
      a.error = d[3];
      a.count = static_cast<uint16_t>(d[4] << 8 | d[5]);
      a.lba = static_cast<uint64_t>(d[7]) | static_cast<uint64_t>(d[9]) << 8 | static_cast<uint64_t>(d[11]) << 16 |
              static_cast<uint64_t>(d[6]) << 24 | static_cast<uint64_t>(d[8]) << 32 | static_cast<uint64_t>(d[10]) << 40;
      a.status = d[13];
      return a;
    }
  } else if ((code == 0x70 || code == 0x71) && n >= 14) {
    key = sense[2] & 0x0F;
    // ATA PASS THROUGH INFORMATION AVAILABLE, or the drive's own error.
    const bool ata_info = sense[12] == 0x00 && sense[13] == 0x1D;
    if (ata_info || key == 0x0B || key == 0x01 || key == 0x04 || key == 0x03) {
      a.registers = true;
      a.error = sense[3];
      a.status = sense[4];
      a.count = sense[6];
      a.lba = static_cast<uint64_t>(sense[9]) | static_cast<uint64_t>(sense[10]) << 8 | static_cast<uint64_t>(sense[11]) << 16;
      a.partial = (sense[8] & 0x60) != 0;
      return a;
    }
  }
  // ILLEGAL REQUEST without the drive's registers: the command went no further.
  if (key == 0x05) a.refused_on_way = true;
  return a;
}

AtaAnswer ata_answer_from_sg(uint8_t status, uint16_t host_status, uint16_t driver_status, const uint8_t* sense,
                             std::size_t n) {
  AtaAnswer a;
  if (n > 0) a = decode_ata_sense(sense, n);
  // CK_COND makes the SAT layer answer every command with CHECK CONDITION
  // and the registers in the sense data, so the driver flags DRIVER_SENSE
  // whether the drive did the work or not. That flag alone says nothing;
  // the registers say what the drive did.
  constexpr uint16_t kDriverSense = 0x08;
  const bool transport_error = host_status != 0 || ((driver_status & 0x0F) & ~kDriverSense) != 0;
  if (a.registers) return a;
  if (transport_error || status != 0) a.refused_on_way = true;
  return a;
}

std::unique_ptr<DriveTransport> open_drive_transport(const std::string& path, int& err) {
  Fd fd;
  err = open_block_device(path, true, false, fd);
  if (err != 0) return nullptr;
  return std::make_unique<LinuxTransport>(std::move(fd));
}

NvmeAdminCommand nvme_sanitize(NvmeSanitizeAction action, uint32_t pattern) {
  NvmeAdminCommand c;
  c.opcode = 0x84;
  c.cdw10 = static_cast<uint32_t>(action);
  if (action == NvmeSanitizeAction::overwrite) {
    c.cdw10 |= 1u << 4;  // one pass
    c.cdw10 |= 1u << 9;  // no deallocation afterwards: the pattern stays readable
    c.cdw11 = pattern;
  }
  c.timeout_ms = 60000;
  return c;
}

NvmeAdminCommand nvme_sanitize_log() {
  NvmeAdminCommand c;
  c.opcode = 0x02;
  c.nsid = 0xFFFFFFFF;
  c.data.assign(512, 0);
  c.cdw10 = 0x81u | ((512u / 4 - 1) << 16);
  c.timeout_ms = 10000;
  return c;
}

NvmeAdminCommand nvme_identify_namespace(uint32_t nsid) {
  NvmeAdminCommand c;
  c.opcode = 0x06;
  c.nsid = nsid;
  c.data.assign(4096, 0);
  c.cdw10 = 0;  // CNS 0
  c.timeout_ms = 10000;
  return c;
}

NvmeAdminCommand nvme_identify_controller() {
  NvmeAdminCommand c;
  c.opcode = 0x06;
  c.data.assign(4096, 0);
  c.cdw10 = 1;  // CNS 1
  c.timeout_ms = 10000;
  return c;
}

NvmeAdminCommand nvme_namespace_list(bool allocated) {
  NvmeAdminCommand c;
  c.opcode = 0x06;
  c.nsid = 0;  // the IDs above 0: all of them
  c.data.assign(4096, 0);
  c.cdw10 = allocated ? 0x10 : 0x02;
  c.timeout_ms = 10000;
  return c;
}

std::vector<uint32_t> read_nvme_namespace_list(const std::vector<uint8_t>& data) {
  std::vector<uint32_t> out;
  for (std::size_t at = 0; at + 4 <= data.size(); at += 4) {
    const uint32_t id = le32(&data[at]);
    if (id == 0) break;
    out.push_back(id);
  }
  return out;
}

NvmeAdminCommand nvme_format(uint32_t nsid, const std::vector<uint8_t>& id, uint8_t ses, uint32_t timeout_ms) {
  NvmeAdminCommand c;
  c.opcode = 0x80;
  c.nsid = nsid;
  const uint8_t flbas = id.size() > 26 ? id[26] : 0;
  const uint8_t dps = id.size() > 29 ? id[29] : 0;
  // The namespace keeps its format: only the erase is asked for.
  c.cdw10 = (flbas & 0x0Fu) | (((flbas >> 4) & 1u) << 4) | ((dps & 0x07u) << 5) | (((dps >> 3) & 1u) << 8) |
            ((ses & 0x07u) << 9) | (((flbas >> 5) & 0x03u) << 12);
  c.timeout_ms = timeout_ms;
  return c;
}

SanitizeState read_nvme_sanitize_log(const std::vector<uint8_t>& log, NvmeSanitizeAction action) {
  SanitizeState s;
  if (log.size() < 20) return s;
  s.raw = le16(&log[2]);
  s.action = static_cast<uint8_t>(log[4] & 0x7);
  switch (s.raw & 0x7) {
    case 0: s.status = SanitizeState::Status::never; break;
    case 1: case 4: s.status = SanitizeState::Status::completed; break;
    case 2: s.status = SanitizeState::Status::in_progress; break;
    case 3: s.status = SanitizeState::Status::failed; break;
    default: s.status = SanitizeState::Status::unknown; break;
  }
  s.progress = s.status == SanitizeState::Status::in_progress ? le16(&log[0]) / 65536.0
               : s.status == SanitizeState::Status::completed ? 1.0
                                                              : 0.0;
  const std::size_t at = action == NvmeSanitizeAction::overwrite ? 8 : action == NvmeSanitizeAction::block_erase ? 12 : 16;
  const uint32_t est = le32(&log[at]);
  s.estimate_s = est == 0xFFFFFFFFu ? 0 : est;
  return s;
}

AtaCommand ata_sanitize(AtaSanitize feature, uint32_t pattern) {
  uint64_t lba = 0;
  uint16_t count = 0;
  switch (feature) {
    case AtaSanitize::crypto_scramble: lba = 0x43727970; break;  // "Cryp"
    case AtaSanitize::block_erase: lba = 0x426B4572; break;      // "BkEr"
    case AtaSanitize::overwrite:
      lba = 0x4F57ull << 32 | pattern;  // "OW" and the pattern
      count = 1;                        // one pass, not inverted
      break;
  }
  AtaCommand c = pass_through(3, true, static_cast<uint16_t>(feature), count, lba, 0xB4, AtaDirection::none);
  return c;
}

AtaCommand ata_sanitize_status() { return pass_through(3, true, 0x0000, 0, 0, 0xB4, AtaDirection::none); }

SanitizeState read_ata_sanitize_status(const AtaAnswer& a) {
  SanitizeState s;
  // The state is in the high byte of the count: without it, not known.
  if (!a.registers || (a.partial && !a.failed())) return s;
  s.raw = a.count;
  if (a.failed()) {
    s.status = SanitizeState::Status::failed;
  } else if ((a.count & 0x4000) != 0) {
    s.status = SanitizeState::Status::in_progress;
    s.progress = static_cast<double>(a.lba & 0xFFFF) / 65536.0;
  } else if ((a.count & 0x8000) != 0) {
    s.status = SanitizeState::Status::completed;
    s.progress = 1.0;
  } else {
    s.status = SanitizeState::Status::never;
  }
  return s;
}

AtaCommand ata_identify() {
  AtaCommand c = pass_through(4, false, 0, 1, 0, 0xEC, AtaDirection::in);
  c.cdb[2] &= static_cast<uint8_t>(~0x20);  // bridges that return data do not all return registers with it
  return c;
}

AtaCommand ata_security_set_password(const AtaPassword& pw) {
  return security_data_command(0xF1, pw, 0x0000);  // user password, high security
}

AtaCommand ata_security_erase_prepare() { return pass_through(3, false, 0, 0, 0, 0xF3, AtaDirection::none); }

AtaCommand ata_security_erase_unit(const AtaPassword& pw, bool enhanced, uint32_t timeout_ms) {
  AtaCommand c = security_data_command(0xF4, pw, enhanced ? 0x0002 : 0x0000);
  c.timeout_ms = timeout_ms;
  return c;
}

AtaCommand ata_security_disable_password(const AtaPassword& pw) { return security_data_command(0xF6, pw, 0x0000); }

std::string hex_bytes(const uint8_t* p, std::size_t n) {
  std::string out;
  char b[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, i == 0 ? "%02X" : " %02X", p[i]);
    out += b;
  }
  return out;
}

std::string nvme_command_text(const NvmeAdminCommand& c) {
  char b[160];
  std::snprintf(b, sizeof b, "opcode %02X nsid %08X cdw10 %08X cdw11 %08X cdw12 %08X cdw13 %08X cdw14 %08X cdw15 %08X",
                c.opcode, c.nsid, c.cdw10, c.cdw11, c.cdw12, c.cdw13, c.cdw14, c.cdw15);
  return b;
}

}  // namespace vp::fs
