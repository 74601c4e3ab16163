// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One optical recorder as the wiper talks to it: who it is (INQUIRY), what it
// reads and writes (the capabilities mode page), what disc is in it (GET
// CONFIGURATION's current profile, READ DISC INFORMATION) and the erase the
// disc's kind takes (BLANK for CD-RW and DVD-RW, FORMAT UNIT for DVD+RW and
// BD-RE), followed to its end by polling the drive with a pause between two
// polls and a time limit. The command blocks are built here byte for byte;
// the transport only carries them, so a test keeps every byte sent.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diskwiper/drive_erase_run.h"
#include "platform/optical_drive.h"

namespace vp::disk {

// The result of one command or operation: 0 success, the rest named.
enum OpticalResult : uint8_t {
  kOptOk = 0,
  kOptNotMmc = 1,         // PrepareToWrite: not an MMC device
  kOptNoDiscInfo = 2,     // PrepareToWrite: reading the disc information failed
  kOptNotReady = 3,       // PrepareToWrite: the unit is not ready
  kOptRequestFailed = 5,  // the request did not reach the drive
  kOptOther = 10,         // anything else the drive answered
  kOptCheckCondition = 21,
  kOptBusy = 22,
  kOptReservation = 23,
  kOptTaskSetFull = 24,
  kOptTimeout = 27,       // the drive did not become ready within the time limit
  kOptNotBlank = 28,      // the drive said done but the disc does not read as blank
};

// MMC profiles (GET CONFIGURATION's current profile).
enum OpticalProfile : uint16_t {
  kProfileNone = 0x0000,
  kProfileCdRom = 0x0008,
  kProfileCdR = 0x0009,
  kProfileCdRw = 0x000A,
  kProfileDvdRom = 0x0010,
  kProfileDvdR = 0x0011,
  kProfileDvdRam = 0x0012,
  kProfileDvdRwOverwrite = 0x0013,
  kProfileDvdRwSequential = 0x0014,
  kProfileDvdPlusRw = 0x001A,
  kProfileDvdPlusR = 0x001B,
  kProfileDvdPlusRwDl = 0x002A,
  kProfileBdRom = 0x0040,
  kProfileBdR = 0x0041,
  kProfileBdRe = 0x0043,
};

// The disc kind of a profile for a person ("CD-RW", "DVD+RW", "BD-RE"), or
// the profile number in hex.
std::string profile_name(uint16_t profile);
// How a disc of this profile is erased: BLANK, FORMAT UNIT, or not at all.
enum class EraseCommand { none, blank, format };
EraseCommand erase_command_for(uint16_t profile);

// Peripheral device type names (INQUIRY byte 0, bits 0-4).
const char* peripheral_type_name(uint8_t type);

// The command blocks.
std::vector<uint8_t> cdb_test_unit_ready();
std::vector<uint8_t> cdb_request_sense();
std::vector<uint8_t> cdb_inquiry();
std::vector<uint8_t> cdb_get_configuration();
std::vector<uint8_t> cdb_mode_sense_capabilities();
std::vector<uint8_t> cdb_read_disc_information();
// BLANK with the immediate bit: type 1 (minimal) when quick, else type 0
// (the whole disc).
std::vector<uint8_t> cdb_blank(bool full);
std::vector<uint8_t> cdb_read_format_capacities();
// FORMAT UNIT with a parameter list and the immediate bit.
std::vector<uint8_t> cdb_format_unit();

// Answer of PrepareToWrite.
struct TDiscStatus {
  uint8_t result = 0;      // OpticalResult
  uint8_t error = 0;       // result of the failed command
  bool erasable = false;   // disc information byte 2, bit 4
  uint8_t status = 3;      // bits 0-1: 0 empty, 1 incomplete, 2 complete, 3 other
  uint16_t sessions = 0;
  std::array<uint8_t, 34> info{};
  std::string sense;       // what the drive said of a failure, for a person
};

// Time as the erase sees it (a test moves a fake one on by its sleeps).
using OpticalClock = DriveEraseClock;

class TOpticalDevice {
 public:
  // Opens the transport: `write` for the erase (exclusively), else for
  // the questions alone. Null and the error when it cannot.
  using Opener = std::function<std::unique_ptr<fs::ScsiTransport>(bool write, int& err)>;
  TOpticalDevice(std::string path, Opener open);
  virtual ~TOpticalDevice() = default;

  // INQUIRY, the capabilities and the current profile, once per listing.
  void Identify();
  // The drive can write CD-R or CD-RW (its DVD flags do not count), or it
  // reports a rewritable DVD or BD profile it can erase.
  virtual bool IsWriter();
  // Erases the disc in the drive: BLANK (full or minimal) or FORMAT UNIT as
  // the disc's profile (from the last GetConfiguration) needs, then waits until the drive is ready again,
  // calling `hook` after every poll (it may raise to stop waiting).
  virtual uint8_t Blank(bool full, const std::function<void()>& hook);
  virtual uint8_t ReadCapabilities();
  virtual bool PrepareToWrite(TDiscStatus& out);
  // GET CONFIGURATION: the current profile and the profiles the drive knows.
  uint8_t GetConfiguration();

  // Holds the transport open for writing between Claim and Release (the
  // erase); every command in between goes through it.
  uint8_t Claim(int& err);
  void Release() { held_.reset(); }

  uint8_t fPeripheralType = 0;
  std::string fCaption, fTypeName, fVendor, fProduct;
  std::string fPath;
  uint32_t fCurrentProfile = 0, fFirstFeature = 0;
  std::vector<uint16_t> fProfiles;  // every profile the drive reports
  bool fReadCdR = false, fReadCdRw = false, fReadMethod2 = false, fReadDvdRom = false, fReadDvdR = false,
       fReadDvdRam = false;
  int fReadSpeed = 0;
  bool fWriteCdR = false, fWriteCdRw = false, fWriteTest = false, fWriteDvdR = false, fWriteDvdRam = false;
  int fWriteSpeed = 0;
  bool fCapabilitiesRead = false;
  int fOpenError = 0;  // why the drive could not be opened for the last command (errno)

  // The erase: clock, pause between two polls and time limit (seconds; 0:
  // an hour for a minimal blank, eight for a full one).
  OpticalClock fClock;
  double fPollSeconds = 0.5;
  double fTimeLimitSeconds = 0;
  // What the last erase sent and what the drive answered, for the record.
  std::string fLastCommand, fLastAnswer;
  double fLastProgress = -1;  // the drive's own progress of the erase, -1 when it tells none

 protected:
  // One command; its result code, the answer kept in `last`.
  uint8_t send(fs::ScsiCommand& c, fs::ScsiAnswer* last = nullptr);

 private:
  uint8_t wait_until_ready(const std::function<void()>& hook, bool quick);
  Opener open_;
  std::unique_ptr<fs::ScsiTransport> held_;
};

// The result code of a command's answer.
uint8_t optical_result(const fs::ScsiAnswer& a);
// The drive's answer for a person: "sense 2/3A/00: no disc", or the result.
std::string sense_text(const fs::ScsiAnswer& a);

}  // namespace vp::disk
