// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An optical recorder that answers SCSI commands from a script and keeps the
// bytes of every command block (and parameter list) it was sent. Its disc
// is described by its profile, erasable bit and status; an erase makes it
// busy for a number of polls, after which the disc reads as blank.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "diskwiper/optical_disk.h"
#include "platform/drive_erase.h"
#include "platform/optical_drive.h"

namespace vp::disk::optical_test {

class FakeRecorder {
 public:
  // The drive.
  std::string vendor = "EXAMPLE", product = "DVD-RW WRITER";
  uint8_t peripheral_type = 5;
  bool writes_cdr = true, writes_cdrw = true, writes_dvdr = true;
  std::vector<uint16_t> profiles{0x0008, 0x0009, 0x000A, 0x0010, 0x0011, 0x0013, 0x0014, 0x001A, 0x002A};
  // The disc: none, or its profile, erasable bit and status (2 complete).
  bool disc = true;
  uint16_t profile = 0x000A;
  bool erasable = true;
  uint8_t disc_status = 2;
  // TEST UNIT READYs answered "no disc" before one is inserted.
  int no_disc_for = 0;
  // After an erase: polls answered "in progress" before the drive is ready;
  // never ready at all; the erase command refused with this sense (key,
  // ASC, ASCQ; key 0: accepted); the drive says done but the disc stays as
  // it was; sense data that comes only through REQUEST SENSE.
  int busy_polls = 3;
  bool never_ready = false;
  uint8_t refuse_key = 0, refuse_asc = 0, refuse_ascq = 0;
  bool stays_written = false;
  bool sense_only_on_request = false;

  std::vector<std::string> sent;  // every CDB, hex
  std::vector<std::vector<uint8_t>> parameter_lists;
  int erases = 0;
  std::atomic<int> polls{0};  // read by a test while a run polls

  fs::ScsiAnswer command(fs::ScsiCommand& c) {
    sent.push_back(fs::hex_bytes(c.cdb.data(), c.cdb.size()));
    if (c.dir == fs::ScsiDirection::out) parameter_lists.push_back(c.data);
    switch (c.cdb[0]) {
      case 0x00: return test_unit_ready();
      case 0x03: {
        put(c, pending_sense_);
        pending_sense_.clear();
        return {};
      }
      case 0x12: return inquiry(c);
      case 0x5A: return capabilities(c);
      case 0x46: return configuration(c);
      case 0x51: return disc_information(c);
      case 0x23: return format_capacities(c);
      case 0xA1:
      case 0x04: return erase();
      default: return check(0x05, 0x20, 0x00);
    }
  }

  // A transport per open, all reaching this drive.
  OpticalOpener opener() {
    return [this](const std::string&, bool write, int& err) -> std::unique_ptr<fs::ScsiTransport> {
      err = 0;
      if (write) ++claims;
      return std::make_unique<Handle>(*this);
    };
  }
  int claims = 0;

 private:
  struct Handle : fs::ScsiTransport {
    explicit Handle(FakeRecorder& r) : r_(r) {}
    fs::ScsiAnswer command(fs::ScsiCommand& c) override { return r_.command(c); }
    FakeRecorder& r_;
  };

  static std::vector<uint8_t> fixed_sense(uint8_t key, uint8_t asc, uint8_t ascq) {
    std::vector<uint8_t> s(18, 0);
    s[0] = 0x70;
    s[2] = key;
    s[7] = 10;
    s[12] = asc;
    s[13] = ascq;
    return s;
  }
  fs::ScsiAnswer check(uint8_t key, uint8_t asc, uint8_t ascq) {
    fs::ScsiAnswer a;
    a.status = 0x02;
    a.driver_status = 0x08;
    if (sense_only_on_request) pending_sense_ = fixed_sense(key, asc, ascq);
    else a.sense = fixed_sense(key, asc, ascq);
    return a;
  }
  static void put(fs::ScsiCommand& c, const std::vector<uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size() && i < c.data.size(); ++i) c.data[i] = bytes[i];
  }

  fs::ScsiAnswer test_unit_ready() {
    if (no_disc_for > 0) {
      --no_disc_for;
      if (no_disc_for == 0) disc = true;
      return check(0x02, 0x3A, 0x00);
    }
    if (!disc) return check(0x02, 0x3A, 0x00);
    if (busy_) {
      ++polls;
      if (never_ready || busy_left_-- > 0) {
        fs::ScsiAnswer a = check(0x02, 0x04, 0x07);
        std::vector<uint8_t>& s = sense_only_on_request ? pending_sense_ : a.sense;
        s[15] = 0x80;  // progress indication: half done
        s[16] = 0x80;
        return a;
      }
      busy_ = false;
      if (!stays_written) disc_status = 0;
    }
    return {};
  }
  fs::ScsiAnswer inquiry(fs::ScsiCommand& c) {
    std::vector<uint8_t> d(36, ' ');
    d[0] = peripheral_type;
    d[1] = 0x80;
    for (std::size_t i = 0; i < vendor.size() && i < 8; ++i) d[8 + i] = static_cast<uint8_t>(vendor[i]);
    for (std::size_t i = 0; i < product.size() && i < 16; ++i) d[16 + i] = static_cast<uint8_t>(product[i]);
    put(c, d);
    return {};
  }
  fs::ScsiAnswer capabilities(fs::ScsiCommand& c) {
    std::vector<uint8_t> d(8 + 28, 0);
    d[1] = 34;
    uint8_t* p = &d[8];
    p[0] = 0x2A;
    p[1] = 26;
    p[2] = 0x3F;
    p[3] = static_cast<uint8_t>((writes_cdr ? 0x01 : 0) | (writes_cdrw ? 0x02 : 0) | 0x04 | (writes_dvdr ? 0x10 : 0));
    p[8] = 0x1B;  // 7040 kB/s read: 40 X
    p[9] = 0x80;
    p[18] = 0x0D;  // 3520 kB/s write: 20 X
    p[19] = 0xC0;
    put(c, d);
    return {};
  }
  fs::ScsiAnswer configuration(fs::ScsiCommand& c) {
    std::vector<uint8_t> d(8, 0);
    const uint16_t current = disc ? profile : 0;
    d[6] = static_cast<uint8_t>(current >> 8);
    d[7] = static_cast<uint8_t>(current);
    if (c.cdb[1] == 0x00 && c.cdb[3] == 0x00) {
      // The profile list.
      d.insert(d.end(), {0x00, 0x00, 0x03, static_cast<uint8_t>(profiles.size() * 4)});
      for (uint16_t p : profiles)
        d.insert(d.end(), {static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p), static_cast<uint8_t>(p == current), 0});
    } else {
      d.insert(d.end(), {0x00, 0x20, 0x05, 0x04});
    }
    put(c, d);
    return {};
  }
  fs::ScsiAnswer disc_information(fs::ScsiCommand& c) {
    if (!disc) return check(0x02, 0x3A, 0x00);
    if (busy_) return check(0x02, 0x04, 0x07);
    std::vector<uint8_t> d(34, 0);
    d[1] = 32;
    d[2] = static_cast<uint8_t>((erasable ? 0x10 : 0) | (disc_status & 0x03) | (disc_status == 2 ? 0x0C : 0));
    d[4] = disc_status == 0 ? 1 : 2;
    d[7] = 0x03;  // background format completed
    put(c, d);
    return {};
  }
  fs::ScsiAnswer format_capacities(fs::ScsiCommand& c) {
    // Current capacity, then formattable descriptors of types 00h, 26h, 30h.
    std::vector<uint8_t> d = {0, 0, 0, 32, 0x00, 0x23, 0x05, 0x40, 0x02, 0x00, 0x08, 0x00,
                              0x00, 0x23, 0x05, 0x40, 0x00, 0x00, 0x08, 0x00, 0x00, 0x23, 0x05, 0x40,
                              0x26 << 2, 0x00, 0x00, 0x00, 0x00, 0xB8, 0x00, 0x00, 0x30 << 2, 0x00, 0x10, 0x00};
    put(c, d);
    return {};
  }
  fs::ScsiAnswer erase() {
    if (refuse_key != 0) return check(refuse_key, refuse_asc, refuse_ascq);
    ++erases;
    busy_ = true;
    busy_left_ = busy_polls;
    return {};
  }

  bool busy_ = false;
  int busy_left_ = 0;
  std::vector<uint8_t> pending_sense_;
};

// A sysfs tree holding one optical drive, sr0.
inline void make_sysfs(const std::filesystem::path& root) {
  namespace sfs = std::filesystem;
  const sfs::path dev = root / "devices" / "pci0000:00" / "ata2" / "block" / "sr0";
  sfs::create_directories(dev / "device");
  sfs::create_directories(root / "class" / "block");
  auto put = [](const sfs::path& p, const std::string& v) { std::ofstream(p) << v << "\n"; };
  put(dev / "dev", "11:0");
  put(dev / "size", "0");
  put(dev / "ro", "0");
  put(dev / "removable", "1");
  put(dev / "device" / "model", "DVD-RW WRITER");
  put(dev / "device" / "type", "5");
  sfs::create_directory_symlink(dev, root / "class" / "block" / "sr0");
}

}  // namespace vp::disk::optical_test
