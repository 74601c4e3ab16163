// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The console's side of the drive's own erase: what --list and the
// confirmation say of a device, the checks before a person is asked, and one
// device's run with its report lines and record facts.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "diskwiper/drive_erase_run.h"
#include "diskwiper/wipe_record.h"

namespace vp::disk {

class TBlockDisk;
class TFSReport;

// The kind of storage and the drive's own erase commands of a device for a
// person, as --list shows them: "kind<TAB>methods: sanitize-crypto, ...".
std::string drive_erase_list_text(const fs::BlockDeviceRecord& r);
// The commands in the confirmation's device line, from what the drive
// reported; empty for devices that have none to ask (loop and virtual disks
// without discard).
std::string drive_erase_text(const fs::BlockDeviceRecord& r, const fs::DriveEraseCaps& caps);

// The text key of why `e` may not run on the disk (the drive does not
// report it, a partition for a whole-drive command, a frozen or
// password-protected security state, a mount), "" when it may. `caps` gets
// what the drive reported.
std::string drive_erase_check(DriveErase e, const TBlockDisk& d, fs::DriveEraseCaps& caps);

// The confirmation's lines for the method on one device (the console
// prints them indented, the wizard shows them in its memo).
std::vector<std::string> drive_erase_confirmation_lines(DriveErase e, const fs::DriveEraseCaps& caps);
void print_drive_erase_confirmation(std::FILE* out, DriveErase e, const fs::DriveEraseCaps& caps);

// One device's run: the command, the drive followed, the read-back; the
// report lines and the record's facts. `stop` is asked between two steps.
// True when the device was erased (and read back as the command promises).
struct DriveEraseConsoleRun {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  std::function<bool()> stop;
  // When set, the drive's progress and what must be told to the person
  // (never written to a file) go here instead of to `out` and `err`; a null
  // `out` prints nothing.
  std::function<void(double, const std::string&)> progress;
  std::function<void(const std::string&)> tell_person;
  // A transport other than the device's own (tests).
  fs::DriveTransport* transport = nullptr;
  DriveEraseClock clock;
  double poll_seconds = 5;
};
bool run_drive_erase_on(DriveErase e, TBlockDisk& d, const fs::DriveEraseCaps& caps, TFSReport& report, DeviceFact& fact,
                        const DriveEraseConsoleRun& how, std::vector<std::string>& messages, bool& stopped);

}  // namespace vp::disk
