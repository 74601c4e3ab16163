// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a wipe run did, as facts for the certificate and for programs: the
// product, the machine and the person, the method with its passes, and per
// device its identity, size, times and outcome. The report keeps its own
// fixed form; this record is read beside it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/block_device.h"

namespace vp {
class method;
}

namespace vp::disk {

class TBlockDisk;

struct PassFact {
  int number = 0;
  std::string kind;     // "pattern", "random", "random characters", "complement"
  std::string pattern;  // hex bytes of a pattern pass, "" otherwise
  bool read_back = false;
};

struct DeviceFact {
  std::string path, caption, model, serial;
  fs::StorageKind storage = fs::StorageKind::unknown;
  int64_t size_bytes = 0;
  int32_t sector_size = 512;
  int64_t sectors = 0;
  std::string started, ended;  // ISO 8601 with the offset from UTC
  std::string outcome;         // "wiped", "not wiped", "aborted"
  std::string verification;    // "matched", "differs", "not asked", "not reached"; after the drive's own
                               // erase also "found" (a vendor-defined result) and "unreadable"
  std::string drive_command;   // the drive's own erase command sent, "" for an overwrite
  std::string drive_status;    // the drive's own status at its end
  std::string found;           // what the read-back after it found
  uint64_t first_difference = 0;
  uint64_t skipped_blocks = 0;
  std::vector<std::string> messages;
};

struct WipeRecord {
  std::string product, version, host, operator_name;
  std::string method_name;
  std::vector<PassFact> passes;
  std::string started, ended;
  std::string outcome;  // "wiped", "not wiped", "aborted"
  int exit_code = -1;
  std::vector<DeviceFact> devices;
};

std::vector<PassFact> pass_facts(const method& m);
// The device as listed, before its wipe.
DeviceFact device_fact(const TBlockDisk& d);
// Fills in the end of a device's wipe.
void finish_device_fact(DeviceFact& f, const TBlockDisk& d, const std::string& outcome, bool method_reads_back,
                        const std::vector<std::string>& messages);

// The record as one JSON object (UTF-8, keys in English, values as they are).
std::string wipe_record_json(const WipeRecord& r);

// What the read-back after the drive's own erase found, for a person.
std::string drive_readback_text(const std::string& verification, const std::string& found);

// Lines for a person: "Label: value", in the language of the string table.
std::vector<std::pair<std::string, std::string>> wipe_record_lines(const WipeRecord& r);

}  // namespace vp::disk
