// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A drive that answers the drive's own erase commands from a script and
// keeps the exact bytes of every command it was sent: NVMe commands as
// opcode, namespace and dwords 10-15, ATA commands as their PASS-THROUGH
// CDB (and the data block of a data-out command), discards as ranges. Its
// medium is a byte array the read-back reads.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "diskwiper/drive_erase_run.h"
#include "platform/drive_erase.h"

namespace vp::disk::drive_test {

// How the scripted sanitize goes once it runs: `polls` status reads to the
// end; failing at poll `fail_at`; never ending; already running before
// any command.
struct SanitizeScript {
  int polls = 4;
  int fail_at = -1;
  bool never_ends = false;
  bool running_before = false;
  uint16_t refuse = 0;  // the drive's status for the sanitize command itself (0: accepted)
};

class FakeDrive : public fs::DriveTransport {
 public:
  explicit FakeDrive(uint64_t size = 1 << 20, uint8_t fill = 0xA5) : medium(size, fill) {}

  std::vector<std::string> sent;
  std::vector<std::vector<uint8_t>> data_out;  // per ATA data-out command
  std::vector<uint8_t> medium;
  uint32_t nsid = 1;

  // Sanitize, NVMe or ATA alike.
  SanitizeScript sanitize;
  int sanitize_started = 0;
  uint8_t running_action = 4;  // SCDW10 of the sanitize the log describes
  int status_reads = 0;
  // What an erase leaves on the medium (crypto: unchanged garbage).
  int leaves = 0;  // the byte written by an erase; -1 leaves the medium as it is

  // ATA: IDENTIFY words; the answer of commands by opcode; a bridge that
  // refuses every pass-through; one that returns no registers.
  std::array<uint16_t, 256> identify{};
  bool bridge_refuses = false;
  bool no_registers = false;
  bool partial_registers = false;  // fixed-format sense: the high bytes lost
  std::vector<uint8_t> failing_ata_opcodes;
  // Commands that take effect on the drive and whose answer then says
  // otherwise: refused on the way (the answer lost), or the drive's error.
  std::vector<uint8_t> took_effect_refused, took_effect_failed;
  // The IDENTIFY commands, counted from 1, that the drive fails.
  std::vector<int> failing_identifies;
  int identifies = 0;
  // A drive that keeps the user password after SECURITY ERASE UNIT.
  bool keeps_password = false;

  // Discard: the error to give, and whether the medium reads zeros after it.
  int discard_error = 0;
  bool discard_zeroes = true;
  std::vector<std::pair<uint64_t, uint64_t>> discards;

  // NVMe Identify Namespace bytes 26 (FLBAS) and 29 (DPS).
  uint8_t flbas = 0, dps = 0;
  // NVMe Identify Controller: NN and namespace management (OACS bit 3); the
  // namespaces attached to the controller and those the subsystem holds;
  // the status of a namespace list asked for (0: given).
  uint32_t namespaces_max = 1;
  bool namespace_management = false;
  std::vector<uint32_t> attached{1}, allocated{1};
  uint16_t list_status = 0;

  fs::NvmeAnswer nvme_admin(fs::NvmeAdminCommand& c) override {
    sent.push_back("NVMe " + fs::nvme_command_text(c));
    fs::NvmeAnswer a;
    if (c.opcode == 0x02 && (c.cdw10 & 0xFF) == 0x81) {
      const auto [sstat, sprog] = next_state();
      c.data[0] = static_cast<uint8_t>(sprog);
      c.data[1] = static_cast<uint8_t>(sprog >> 8);
      c.data[2] = static_cast<uint8_t>(sstat);
      c.data[3] = static_cast<uint8_t>(sstat >> 8);
      c.data[4] = running_action;
      std::memset(&c.data[8], 0xFF, 12);  // no estimates
    } else if (c.opcode == 0x84) {
      if (sanitize.refuse != 0) {
        a.status = sanitize.refuse;
        return a;
      }
      start();
    } else if (c.opcode == 0x06 && (c.cdw10 & 0xFF) == 1) {
      c.data[256] = namespace_management ? 0x08 : 0x00;
      std::memcpy(&c.data[516], &namespaces_max, 4);
    } else if (c.opcode == 0x06 && ((c.cdw10 & 0xFF) == 0x02 || (c.cdw10 & 0xFF) == 0x10)) {
      if (list_status != 0) {
        a.status = list_status;
        return a;
      }
      const std::vector<uint32_t>& ids = (c.cdw10 & 0xFF) == 0x02 ? attached : allocated;
      std::memcpy(c.data.data(), ids.data(), ids.size() * 4);
    } else if (c.opcode == 0x06) {
      c.data[26] = flbas;
      c.data[29] = dps;
    } else if (c.opcode == 0x80) {
      erase();
    }
    return a;
  }

  fs::AtaAnswer ata(fs::AtaCommand& c) override {
    sent.push_back("ATA " + fs::hex_bytes(c.cdb.data(), c.cdb.size()));
    if (c.dir == fs::AtaDirection::out) data_out.push_back(c.data);
    fs::AtaAnswer a;
    if (bridge_refuses) {
      a.refused_on_way = true;
      return a;
    }
    const uint8_t op = c.cdb[14];
    const uint16_t feature = static_cast<uint16_t>(c.cdb[3] << 8 | c.cdb[4]);
    a.registers = !no_registers;
    a.partial = partial_registers;
    a.status = 0x50;
    const auto listed = [op](const std::vector<uint8_t>& v) { return std::find(v.begin(), v.end(), op) != v.end(); };
    if (op == 0xEC) ++identifies;
    if (listed(failing_ata_opcodes) ||
        (op == 0xEC && std::find(failing_identifies.begin(), failing_identifies.end(), identifies) != failing_identifies.end())) {
      a.status = 0x51;
      a.error = 0x04;
      return a;
    }
    if (op == 0xEC) {
      for (std::size_t i = 0; i < identify.size(); ++i) {
        c.data[2 * i] = static_cast<uint8_t>(identify[i]);
        c.data[2 * i + 1] = static_cast<uint8_t>(identify[i] >> 8);
      }
    } else if (op == 0xB4 && feature == 0) {
      const auto [state, prog] = next_state();
      if (state == 3) {
        a.status = 0x51;
        a.error = 0x04;
      } else {
        a.count = state == 2 ? 0x4000 : state == 1 ? 0x8000 : 0;
        a.lba = prog;
      }
    } else if (op == 0xB4) {
      if (sanitize.refuse != 0) {
        a.status = 0x51;
        a.error = 0x04;
        return a;
      }
      start();
    } else if (op == 0xF1) {
      identify[128] |= 0x0002;  // security enabled
    } else if (op == 0xF4) {
      erase();
      if (!keeps_password) identify[128] &= static_cast<uint16_t>(~0x0002);
    } else if (op == 0xF6) {
      identify[128] &= static_cast<uint16_t>(~0x0002);
    }
    if (listed(took_effect_refused)) {
      a = fs::AtaAnswer{};
      a.refused_on_way = true;
    } else if (listed(took_effect_failed)) {
      a.status = 0x51;
      a.error = 0x04;
    }
    return a;
  }

  uint32_t nvme_namespace() override { return nsid; }

  int discard(uint64_t offset, uint64_t length, bool secure) override {
    sent.push_back(std::string(secure ? "BLKSECDISCARD " : "BLKDISCARD ") + std::to_string(offset) + " " +
                   std::to_string(length));
    if (discard_error != 0) return discard_error;
    discards.emplace_back(offset, length);
    if (discard_zeroes) std::memset(&medium[offset], 0, length);
    return 0;
  }

  int read(uint64_t offset, void* buf, std::size_t n) override {
    if (offset + n > medium.size()) return EIO;
    std::memcpy(buf, &medium[offset], n);
    return 0;
  }

  // Commands of one kind, in order.
  std::vector<std::string> sent_starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& s : sent)
      if (s.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
  }

 private:
  void start() { ++sanitize_started; }
  void erase() {
    if (leaves >= 0) std::memset(medium.data(), leaves, medium.size());
  }
  // (status, progress in 65536ths) of the next status read: 0 none run,
  // 1 completed, 2 in progress, 3 failed.
  std::pair<uint16_t, uint16_t> next_state() {
    if (sanitize_started == 0 && !sanitize.running_before) return {0, 0};
    ++status_reads;
    const int n = status_reads;
    if (sanitize.fail_at >= 0 && n >= sanitize.fail_at) return {3, 0};
    if (!sanitize.never_ends && n > sanitize.polls) {
      if (leaves >= 0 && n == sanitize.polls + 1) erase();
      return {1, 0xFFFF};
    }
    const int shown = sanitize.never_ends ? std::min(n, 99) * 655 : n * 65535 / (sanitize.polls + 1);
    return {2, static_cast<uint16_t>(shown)};
  }
};

// Time that moves only when the procedure sleeps.
struct FakeClock {
  double t = 1000;
  int sleeps = 0;
  double slept = 0;
  DriveEraseClock clock() {
    DriveEraseClock c;
    c.now = [this] { return t; };
    c.sleep = [this](double s) {
      ++sleeps;
      slept += s;
      t += s;
    };
    return c;
  }
};

}  // namespace vp::disk::drive_test
