// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskwiper/optical_device.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "diskwiper/disk_texts.h"

namespace vp::disk {

namespace {

constexpr uint32_t kAskMs = 10000;     // questions the drive answers at once
constexpr uint32_t kEraseMs = 60000;   // an erase sent with the immediate bit returns at once too
// Allocation lengths: each goes into its command block and also sizes the zero-filled receive
// buffer, so the drive never returns more than the buffer holds. The uint8_t ones fit a single
// length byte.
constexpr uint8_t kInquiryLength = 165;
constexpr uint8_t kCapabilitiesLength = 159;
constexpr uint8_t kDiscInfoLength = 34;
constexpr uint8_t kConfigurationLength = 145;
// Too large for one byte, so GetConfiguration splits it into two length bytes (01h, 00h).
constexpr uint16_t kProfileListLength = 256;
constexpr uint8_t kFormatCapacitiesLength = 252;

// Big-endian read, e.g. {0x01, 0x02} gives 0x0102 = 258. The shift happens after promotion to int,
// so the high byte is not lost before the cast.
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
// Two big-endian halves, e.g. {0x00, 0x00, 0x00, 0x20} gives 0x20.
uint32_t be32(const uint8_t* p) { return static_cast<uint32_t>(be16(p)) << 16 | be16(p + 2); }

// Copies bytes [from, to), clipped to the buffer size, and stops at the first control byte (below
// 32). Trailing padding spaces are then dropped, e.g. "ACME    " becomes "ACME". A short or failed
// buffer yields "".
std::string trimmed_field(const std::vector<uint8_t>& d, std::size_t from, std::size_t to) {
  std::string s;
  for (std::size_t i = from; i < to && i < d.size(); ++i) {
    if (d[i] < 32) break;
    s += static_cast<char>(d[i]);
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A command that reads `in_bytes` into a zeroed buffer. Zero bytes means no data phase, which is
// how TEST UNIT READY is sent.
fs::ScsiCommand question(std::vector<uint8_t> cdb, std::size_t in_bytes) {
  fs::ScsiCommand c;
  c.cdb = std::move(cdb);
  c.data.assign(in_bytes, 0);
  c.dir = in_bytes > 0 ? fs::ScsiDirection::in : fs::ScsiDirection::none;
  c.timeout_ms = kAskMs;
  return c;
}

// The drive is still busy with the erase (or coming back from it).
bool still_busy(const fs::ScsiAnswer& a) {
  const uint8_t key = a.sense_key();
  if (key == 0x06) return true;  // UNIT ATTENTION: the medium changed state
  if (key == 0x02 && a.asc() == 0x04) return true;  // LOGICAL UNIT NOT READY, in progress
  return a.status == 0x08;  // BUSY
}

// The drive's own progress of a long operation (sense-key specific bytes).
double sense_progress(const fs::ScsiAnswer& a) {
  const auto& s = a.sense;
  // -1 stands for "the drive gave no progress".
  if (s.empty()) return -1;
  // Masks off the valid bit. 70h/71h are fixed-format sense and 72h/73h descriptor-format, and the
  // two keep the progress in different places.
  const uint8_t code = s[0] & 0x7F;
  // Fixed format: the progress counts only when the SKSV bit (byte 15, bit 7) is set. Bytes 16-17
  // are a fraction of 65536, e.g. 8000h gives 0.5.
  if ((code == 0x70 || code == 0x71) && s.size() >= 18 && (s[15] & 0x80) != 0) return be16(&s[16]) / 65536.0;
  // Descriptor format: descriptors start at byte 8, and each spans 2 header bytes plus the length
  // in its second byte. Requiring at + 8 <= size keeps the reads at at+4 to at+6 inside the
  // buffer. Type 02h carries the same valid bit and progress word.
  if (code == 0x72 || code == 0x73)
    for (std::size_t at = 8; at + 8 <= s.size(); at += 2u + s[at + 1])
      if (s[at] == 0x02 && (s[at + 4] & 0x80) != 0) return be16(&s[at + 5]) / 65536.0;
  return -1;
}

}  // namespace

std::string profile_name(uint16_t p) {
  switch (p) {
    case kProfileCdRom: return "CD-ROM";
    case kProfileCdR: return "CD-R";
    case kProfileCdRw: return "CD-RW";
    case kProfileDvdRom: return "DVD-ROM";
    case kProfileDvdR: return "DVD-R";
    case kProfileDvdRam: return "DVD-RAM";
    case kProfileDvdRwOverwrite: return "DVD-RW (restricted overwrite)";
    case kProfileDvdRwSequential: return "DVD-RW";
    case kProfileDvdPlusRw: return "DVD+RW";
    case kProfileDvdPlusR: return "DVD+R";
    case kProfileDvdPlusRwDl: return "DVD+RW DL";
    case kProfileBdRom: return "BD-ROM";
    case kProfileBdR: return "BD-R";
    case kProfileBdRe: return "BD-RE";
    default: break;
  }
  // Unlisted profiles come out as four hex digits and "h", e.g. 0x0050 gives "0050h".
  char b[16];
  std::snprintf(b, sizeof b, "%04Xh", p);
  return b;
}

// Write-once and read-only profiles, and any unknown one, map to none, so Blank refuses them
// before sending anything.
EraseCommand erase_command_for(uint16_t p) {
  switch (p) {
    case kProfileCdRw:
    case kProfileDvdRwOverwrite:
    case kProfileDvdRwSequential: return EraseCommand::blank;
    case kProfileDvdPlusRw:
    case kProfileDvdPlusRwDl:
    case kProfileBdRe: return EraseCommand::format;
    default: return EraseCommand::none;
  }
}

const char* peripheral_type_name(uint8_t type) {
  static const char* const names[] = {"Disk",    "Tape",    "Printer",       "Processor", "Worm",
                                      "CDROM",   "Scanner", "Optical",       "Changer",   "Communication",
                                      "Invalid", "Any",     "Other"};
  // Only the low five bits are the type, e.g. 0x65 gives 5, "CDROM". Type 31 reads as "Invalid";
  // 10 to 30 read as "Other".
  type &= 0x1F;
  if (type == 31) return names[10];
  if (type >= 10) return names[12];
  return names[type];
}

// TEST UNIT READY is opcode 00h with all fields zero.
std::vector<uint8_t> cdb_test_unit_ready() { return std::vector<uint8_t>(6, 0); }
// Asks for 18 bytes, the fixed-format size that sense_progress reads up to byte 17.
std::vector<uint8_t> cdb_request_sense() { return {0x03, 0, 0, 0, 18, 0}; }
std::vector<uint8_t> cdb_inquiry() { return {0x12, 0, 0, 0, kInquiryLength, 0}; }
std::vector<uint8_t> cdb_get_configuration() {
  // RT 2: the one feature 0020h (random writable); the header carries the
  // current profile.
  return {0x46, 0x02, 0x00, 0x20, 0, 0, 0, 0, kConfigurationLength, 0};
}
// MODE SENSE(10) for page 2Ah with the DBD bit set. ReadCapabilities still skips any block
// descriptors the drive returns anyway.
std::vector<uint8_t> cdb_mode_sense_capabilities() { return {0x5A, 0x08, 0x2A, 0, 0, 0, 0, 0, kCapabilitiesLength, 0}; }
std::vector<uint8_t> cdb_read_disc_information() { return {0x51, 0, 0, 0, 0, 0, 0, 0, kDiscInfoLength, 0}; }
std::vector<uint8_t> cdb_blank(bool full) {
  std::vector<uint8_t> c(12, 0);
  c[0] = 0xA1;
  // 10h is the immediate bit, so the command returns at once. The low bits give the blanking type:
  // full yields 10h, quick 11h.
  c[1] = static_cast<uint8_t>(0x10 | (full ? 0 : 1));
  return c;
}
std::vector<uint8_t> cdb_read_format_capacities() { return {0x23, 0, 0, 0, 0, 0, 0, 0, kFormatCapacitiesLength, 0}; }
// 10h says a parameter list follows and the low bits are format code 1. The immediate bit sits in
// that list's header, which Blank builds.
std::vector<uint8_t> cdb_format_unit() { return {0x04, 0x11, 0, 0, 0, 0}; }

uint8_t optical_result(const fs::ScsiAnswer& a) {
  // Checked in this order: a request that never reached the drive, then success, then a host-side
  // failure, then the SCSI status byte.
  if (a.err != 0) return kOptRequestFailed;
  if (a.good()) return kOptOk;
  if (a.host_status != 0) return kOptOther;
  switch (a.status) {
    // Status 0 only gets here when good() refused the answer for another reason, and it is counted
    // with CHECK CONDITION (02h).
    case 0x00:
    case 0x02: return kOptCheckCondition;
    case 0x08: return kOptBusy;
    case 0x18: return kOptReservation;
    case 0x28: return kOptTaskSetFull;
    default: return kOptOther;
  }
}

std::string sense_text(const fs::ScsiAnswer& a) {
  char b[160];
  if (a.err != 0) {
    std::snprintf(b, sizeof b, "request failed, errno %d", a.err);
    return b;
  }
  if (a.good()) return "GOOD";
  if (a.sense.empty()) {
    std::snprintf(b, sizeof b, "SCSI status %02Xh, host %04Xh, driver %04Xh", a.status, a.host_status, a.driver_status);
    return b;
  }
  const uint8_t key = a.sense_key(), asc = a.asc(), ascq = a.ascq();
  const char* what = "";
  // Specific ASC checks come before the bare sense key, since the first match wins.
  if (key == 0x02 && asc == 0x3A) what = ": no disc";
  else if (key == 0x02 && asc == 0x04) what = ": not ready, operation in progress";
  else if (key == 0x02) what = ": not ready";
  else if (key == 0x03) what = ": medium error";
  else if (key == 0x04) what = ": hardware error";
  else if (key == 0x05 && asc == 0x20) what = ": command not supported";
  else if (key == 0x05 && asc == 0x30) what = ": incompatible medium";
  else if (key == 0x05) what = ": illegal request";
  else if (key == 0x06) what = ": unit attention";
  else if (key == 0x07) what = ": write protected";
  // E.g. key 2, ASC 3Ah, ASCQ 0 gives "sense 2/3Ah/00h: no disc". The 160-byte buffer truncates
  // rather than overflows.
  std::snprintf(b, sizeof b, "sense %X/%02Xh/%02Xh%s", key, asc, ascq, what);
  return b;
}

TOpticalDevice::TOpticalDevice(std::string path, Opener open) : fPath(std::move(path)), open_(std::move(open)) {}

uint8_t TOpticalDevice::send(fs::ScsiCommand& c, fs::ScsiAnswer* last) {
  // With the drive claimed, every command goes through the held transport. Otherwise a read-only
  // one is opened for this command alone and closed when `once` leaves scope.
  fs::ScsiTransport* t = held_.get();
  std::unique_ptr<fs::ScsiTransport> once;
  fs::ScsiAnswer a;
  if (t == nullptr) {
    int err = 0;
    once = open_(false, err);
    t = once.get();
    // An opener that fails without an errno still produces an error, so optical_result reports
    // kOptRequestFailed.
    if (t == nullptr) a.err = err != 0 ? err : ENODEV;
    // Updated only on a per-command open. Commands sent while the drive is claimed leave the last
    // value in place.
    fOpenError = t == nullptr ? a.err : 0;
  }
  if (t != nullptr) a = t->command(c);
  const uint8_t r = optical_result(a);
  // The result is taken before the answer is moved out to the caller.
  if (last != nullptr) *last = std::move(a);
  return r;
}

uint8_t TOpticalDevice::Claim(int& err) {
  err = 0;
  // On failure held_ is null, and later commands fall back to opening per command.
  held_ = open_(true, err);
  if (!held_) return kOptRequestFailed;
  return kOptOk;
}

void TOpticalDevice::Identify() {
  fs::ScsiCommand inq = question(cdb_inquiry(), kInquiryLength);
  // A failed inquiry leaves type 0: such a device is not offered.
  if (send(inq) == kOptOk) {
    // Only a successful inquiry sets the type, vendor and product: vendor from bytes 8-15, product
    // from bytes 16-31.
    fPeripheralType = inq.data[0] & 0x1F;
    fVendor = trimmed_field(inq.data, 8, 16);
    fProduct = trimmed_field(inq.data, 16, 32);
  }
  fTypeName = peripheral_type_name(fPeripheralType);
  fCaption = fVendor.empty() ? fProduct : fProduct.empty() ? fVendor : fVendor + " " + fProduct;
  // With neither name reported, the device path becomes the caption.
  if (fCaption.empty()) fCaption = fPath;
  // Both results are ignored; a failed read leaves the defaults (no flags, profile 0).
  ReadCapabilities();
  GetConfiguration();
}

uint8_t TOpticalDevice::ReadCapabilities() {
  fs::ScsiCommand c = question(cdb_mode_sense_capabilities(), kCapabilitiesLength);
  const uint8_t r = send(c);
  if (r != kOptOk) return r;
  // An 8-byte mode header, then as many descriptor bytes as bytes 6-7 give. E.g. a length of 0
  // puts the page at byte 8.
  const std::size_t at = 8u + be16(&c.data[6]);  // past the header and any block descriptors
  // The page must fit its first 20 bytes, and its code (low six bits) must be 2Ah.
  if (at + 20 > c.data.size() || (c.data[at] & 0x3F) != 0x2A) return kOptOther;
  const uint8_t* p = &c.data[at];
  fReadCdR = p[2] & 0x01;
  fReadCdRw = p[2] & 0x02;
  fReadMethod2 = p[2] & 0x04;
  fReadDvdRom = p[2] & 0x08;
  fReadDvdR = p[2] & 0x10;
  fReadDvdRam = p[2] & 0x20;
  fWriteCdR = p[3] & 0x01;
  fWriteCdRw = p[3] & 0x02;
  fWriteTest = p[3] & 0x04;
  fWriteDvdR = p[3] & 0x10;
  fWriteDvdRam = p[3] & 0x20;
  // The drive's speed divided by 176 with truncation, e.g. 7056 gives 40 and 1764 gives 10.
  fReadSpeed = be16(&p[8]) / 176;
  fWriteSpeed = be16(&p[18]) / 176;
  // Set only on success, so IsWriter asks again after a failed read.
  fCapabilitiesRead = true;
  return kOptOk;
}

uint8_t TOpticalDevice::GetConfiguration() {
  fs::ScsiCommand c = question(cdb_get_configuration(), kConfigurationLength);
  const uint8_t r = send(c);
  if (r != kOptOk) return r;
  // Header bytes 6-7 are the current profile; 0 when no disc is loaded.
  fCurrentProfile = be16(&c.data[6]);
  // The first feature descriptor's first four bytes, kept as they came.
  fFirstFeature = be32(&c.data[8]);
  // Every profile the drive reports (feature 0000h, the profile list):
  // what it can erase besides CDs.
  fs::ScsiCommand list = question({0x46, 0x00, 0, 0, 0, 0, 0, kProfileListLength >> 8, kProfileListLength & 0xFF, 0},
                                  kProfileListLength);
  // Parsed only when the first descriptor really is feature 0000h. Otherwise fProfiles keeps its
  // previous contents.
  if (send(list) == kOptOk && be16(&list.data[8]) == 0x0000) {
    // Byte 11 is the descriptor's additional length, and each profile takes 4 bytes. E.g. 8 yields
    // two profiles, read at 12 and 16, clipped to the buffer.
    const std::size_t end = std::min<std::size_t>(12u + list.data[11], list.data.size());
    fProfiles.clear();
    for (std::size_t at = 12; at + 4 <= end; at += 4) fProfiles.push_back(be16(&list.data[at]));
  }
  // The second question's failure does not change the result.
  return kOptOk;
}

bool TOpticalDevice::IsWriter() {
  if (!fCapabilitiesRead) ReadCapabilities();
  if (fWriteCdR || fWriteCdRw) return true;
  // CD-RW is left out here, so a CD-RW drive qualifies only through its write flags.
  return std::any_of(fProfiles.begin(), fProfiles.end(),
                     [](uint16_t p) { return p != kProfileCdRw && erase_command_for(p) != EraseCommand::none; });
}

bool TOpticalDevice::PrepareToWrite(TDiscStatus& out) {
  out = TDiscStatus{};
  fs::ScsiCommand tur = question(cdb_test_unit_ready(), 0);
  fs::ScsiAnswer a;
  // The unit must be ready first. The type check follows so a not-ready drive reports
  // kOptNotReady.
  if (const uint8_t r = send(tur, &a); r != kOptOk) {
    out.result = kOptNotReady;
    out.error = r;
    out.sense = sense_text(a);
    return false;
  }
  if (fPeripheralType != 5) {
    out.result = kOptNotMmc;
    return false;
  }
  fs::ScsiCommand info = question(cdb_read_disc_information(), kDiscInfoLength);
  if (const uint8_t r = send(info, &a); r != kOptOk) {
    out.result = kOptNoDiscInfo;
    out.error = r;
    out.sense = sense_text(a);
    return false;
  }
  // The full 34 bytes are kept in out.info for the record.
  std::copy(info.data.begin(), info.data.begin() + kDiscInfoLength, out.info.begin());
  out.erasable = (out.info[2] & 0x10) != 0;
  out.status = out.info[2] & 0x03;
  // The session count's high byte is byte 9 and its low byte byte 4, e.g. 00h and 03h give 3.
  out.sessions = static_cast<uint16_t>(out.info[9] << 8 | out.info[4]);
  return true;
}

uint8_t TOpticalDevice::Blank(bool full, const std::function<void()>& hook) {
  fLastProgress = -1;
  fLastAnswer.clear();
  // The disc's kind as the last GET CONFIGURATION found it (the wipe asks
  // right before), not as it was when the drive was listed.
  const uint16_t profile = static_cast<uint16_t>(fCurrentProfile);
  const EraseCommand how = erase_command_for(profile);
  fs::ScsiAnswer a;
  uint8_t r = kOptOk;
  if (how == EraseCommand::format) {
    // A quick format leaves the data where it was: these discs are always
    // formatted in full.
    fs::ScsiCommand caps = question(cdb_read_format_capacities(), kFormatCapacitiesLength);
    r = send(caps, &a);
    if (r != kOptOk) {
      fLastCommand = "READ FORMAT CAPACITIES (23h)";
      fLastAnswer = sense_text(a);
      return r;
    }
    // The format type wanted: 30h for BD-RE, 26h for the DVD+RW profiles.
    const uint8_t want = profile == kProfileBdRe ? 0x30 : 0x26;
    // Byte 3 is the list length after the 4-byte header. The offered descriptors start at 12,
    // after the current-capacity descriptor, 8 bytes each. E.g. a length of 24 gives end 28, with
    // descriptors at 12 and 20. The type is the top six bits of byte 4.
    const std::size_t end = std::min<std::size_t>(4u + caps.data[3], caps.data.size());
    const uint8_t* found = nullptr;
    for (std::size_t at = 12; at + 8 <= end; at += 8)
      if ((caps.data[at + 4] >> 2) == want) {
        found = &caps.data[at];
        break;
      }
    if (found == nullptr) {
      fLastCommand = "FORMAT UNIT (04h)";
      fLastAnswer = blankora_text("OPTICAL_NOFORMATTYPE") + " " + (want == 0x30 ? "30h" : "26h");
      return kOptOther;
    }
    fs::ScsiCommand fmt;
    fmt.cdb = cdb_format_unit();
    fmt.dir = fs::ScsiDirection::out;
    fmt.timeout_ms = kEraseMs;
    // Header (immediate bit, one descriptor of 8 bytes), then the descriptor:
    // the block count and parameter the drive offered; BD-RE with full
    // certification, which writes every block.
    fmt.data = {0x00, 0x02, 0x00, 0x08, found[0], found[1], found[2], found[3],
                static_cast<uint8_t>(want << 2 | (profile == kProfileBdRe ? 0x02 : 0x00)), found[5], found[6], found[7]};
    fLastCommand = profile == kProfileBdRe ? "FORMAT UNIT (04h), type 30h, full certification"
                                           : "FORMAT UNIT (04h), type 26h, full format";
    r = send(fmt, &a);
  } else if (how == EraseCommand::blank) {
    fs::ScsiCommand blank;
    blank.cdb = cdb_blank(full);
    blank.timeout_ms = kEraseMs;
    fLastCommand = full ? "BLANK (A1h), type 0: the whole disc" : "BLANK (A1h), type 1: minimal (quick)";
    r = send(blank, &a);
  } else {
    fLastCommand = "-";
    fLastAnswer = blankora_text("OPTICAL_NOERASE") + " " + profile_name(profile);
    return kOptOther;
  }
  if (r != kOptOk) {
    fLastAnswer = sense_text(a);
    return r;
  }
  // Only a minimal blank gets the one-hour default limit. Formats count as full.
  return wait_until_ready(hook, how == EraseCommand::blank && !full);
}

uint8_t TOpticalDevice::wait_until_ready(const std::function<void()>& hook, bool quick) {
  // A clock with no `now` set falls back to the steady system clock.
  const OpticalClock clock = fClock.now ? fClock : steady_drive_clock();
  // E.g. a limit of 0 and a quick blank give 3600 s.
  const double limit = fTimeLimitSeconds > 0 ? fTimeLimitSeconds : quick ? 3600.0 : 8 * 3600.0;
  const double start = clock.now();
  for (;;) {
    // Checked before each pause, so a run can exceed the limit by at most one poll.
    if (clock.now() - start >= limit) {
      fLastAnswer = blankora_text("OPTICAL_TIMEOUT");
      return kOptTimeout;
    }
    clock.sleep(fPollSeconds);
    // The hook may throw to stop waiting. The drive is left erasing.
    if (hook) hook();
    fs::ScsiCommand tur = question(cdb_test_unit_ready(), 0);
    fs::ScsiAnswer a;
    const uint8_t r = send(tur, &a);
    // A transport failure ends the wait at once; there is no retry.
    if (r == kOptRequestFailed) {
      fLastAnswer = sense_text(a);
      return r;
    }
    if (r != kOptOk) {
      // Status 02h without sense data: REQUEST SENSE fetches the key that still_busy needs.
      if (a.sense.empty() && a.status == 0x02) {
        // No sense came back with the check condition: ask for it.
        fs::ScsiCommand rs = question(cdb_request_sense(), 18);
        fs::ScsiAnswer sa;
        if (send(rs, &sa) == kOptOk) a.sense = rs.data;
      }
      if (still_busy(a)) {
        fLastProgress = sense_progress(a);
        continue;
      }
      fLastAnswer = sense_text(a);
      return r;
    }
    // Ready again: the disc must read as blank now (a background format
    // still running is waited for).
    fs::ScsiCommand info = question(cdb_read_disc_information(), kDiscInfoLength);
    if (send(info, &a) != kOptOk) {
      // A drive that reports ready but still refuses the disc question is polled again.
      if (still_busy(a)) continue;
      fLastAnswer = sense_text(a);
      return kOptNotBlank;
    }
    // Bits 0-1 of byte 7 are the background format state: 2 still running, 1 stopped, otherwise
    // done.
    const uint8_t background = info.data[7] & 0x03;
    if (erase_command_for(static_cast<uint16_t>(fCurrentProfile)) == EraseCommand::format) {
      if (background == 2) continue;  // still formatting in the background
      if (background == 1) {
        fLastAnswer = blankora_text("OPTICAL_FORMATSTOPPED");
        return kOptNotBlank;
      }
      fLastAnswer = blankora_text("OPTICAL_FORMATDONE");
      return kOptOk;
    }
    // A blanked disc must report disc status 0 (empty). E.g. a status of 2 (complete) fails and is
    // named in the answer.
    if ((info.data[2] & 0x03) != 0) {
      fLastAnswer = blankora_text("OPTICAL_NOTBLANK") + " " + std::to_string(info.data[2] & 0x03);
      return kOptNotBlank;
    }
    fLastAnswer = blankora_text("OPTICAL_BLANKDONE");
    return kOptOk;
  }
}

}  // namespace vp::disk
