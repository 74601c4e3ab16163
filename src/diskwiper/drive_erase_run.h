// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The drive's own erase as a wipe method: which command a person may choose
// for a device (only one the drive reports, never chosen for them), the
// checks before it is sent (a frozen or password-protected security state,
// a bridge that does not pass the command, a partition where the command
// takes the whole drive), the command itself, the drive's progress followed
// by polling its status with a time limit, and a read-back of the device
// afterwards. One plain call for the console and the wizard alike: progress
// through a callback, a stop flag honoured where the command allows it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/block_device.h"
#include "platform/drive_erase.h"
#include "platform/drive_erase_caps.h"

namespace vp::disk {

enum class DriveErase { sanitize_crypto, sanitize_block, sanitize_overwrite, format_secure, ata_security_erase, discard, secure_discard };

// "sanitize-crypto", "sanitize-block", "sanitize-overwrite", "format-secure",
// "ata-security-erase", "discard", "secure-discard".
const char* drive_erase_name(DriveErase e);
std::optional<DriveErase> drive_erase_by_name(const std::string& name);
std::vector<DriveErase> all_drive_erases();

// The command that runs for `e` on this drive, in its own terms
// ("NVMe Sanitize (84h), crypto erase").
std::string drive_erase_command(DriveErase e, const fs::DriveEraseCaps& caps);
// Whether a stop is honoured once the command runs.
bool drive_erase_stoppable(DriveErase e);
// Whether the command takes the whole drive whatever device node names it.
bool drive_erase_whole_drive(DriveErase e);

// Empty when `e` may run on `device`, else the text key that says why not.
std::string drive_erase_refusal(DriveErase e, const fs::DriveEraseCaps& caps, const fs::BlockDeviceRecord& device);
// The ones a person may choose for the device, in the order above.
std::vector<DriveErase> drive_erases_offered(const fs::DriveEraseCaps& caps, const fs::BlockDeviceRecord& device);

// Time as the procedure sees it; tests give a fake one whose sleep only
// moves it on.
struct DriveEraseClock {
  std::function<double()> now;        // seconds, steady
  std::function<void(double)> sleep;  // waits that many seconds
};
DriveEraseClock steady_drive_clock();

struct DriveEraseJob {
  DriveErase kind = DriveErase::discard;
  fs::DriveEraseCaps caps;
  fs::BlockDeviceRecord device;
  uint64_t size = 0;  // bytes of the device node
  fs::DriveTransport* transport = nullptr;
  DriveEraseClock clock;           // empty: the steady clock
  double poll_seconds = 5;         // between two status queries
  double time_limit_seconds = 0;   // 0: three times the drive's estimate (at least ten minutes), else a day
  uint64_t discard_chunk = 1ull << 30;  // a stop is honoured between two of these
  // Fraction done (-1 when the drive tells none) and what runs now (a text).
  std::function<void(double, const std::string&)> progress;
  const std::atomic<bool>* stop = nullptr;
  // Tells the person something that must never go into a file (the
  // temporary password a failed secure erase left on the drive).
  std::function<void(const std::string&)> tell_person;
};

struct DriveEraseResult {
  enum class End { erased, failed, stopped } end = End::failed;
  std::string command;       // what was sent, in the drive's terms
  std::string drive_status;  // the drive's own status at the end
  // "matched" (the pattern the command leaves), "found" (a vendor-defined
  // result, reported), "differs", "unreadable", "not reached".
  std::string verification = "not reached";
  std::string found;         // what the read-back found, for a person
  uint64_t first_difference = 0;
  uint64_t bytes_read = 0;
  bool followed_running = false;  // a sanitize already running was followed, none started
  std::vector<std::string> messages;
};

DriveEraseResult run_drive_erase(const DriveEraseJob& job);

// What the read-back of `size` bytes reads: everything up to 256 MiB, else
// 256 samples of 1 MiB spread from the first to the last byte.
std::vector<std::pair<uint64_t, uint64_t>> read_back_plan(uint64_t size);

}  // namespace vp::disk
