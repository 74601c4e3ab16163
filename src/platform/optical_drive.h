// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The way to an optical recorder: one SCSI command block at a time through
// SCSI generic pass-through (SG_IO) on its device node, with the status and
// sense data the drive answers. The commands themselves are built above
// this layer; a test puts a scripted transport in place of the device's.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vp::fs {

enum class ScsiDirection { none, in, out };

struct ScsiCommand {
  std::vector<uint8_t> cdb;
  std::vector<uint8_t> data;  // sent when `dir` is out, else filled by the drive
  ScsiDirection dir = ScsiDirection::none;
  uint32_t timeout_ms = 30000;
};

struct ScsiAnswer {
  int err = 0;             // the request did not reach the driver (errno)
  uint8_t status = 0;      // SCSI status: 0 GOOD, 2 CHECK CONDITION, 8 BUSY
  uint16_t host_status = 0, driver_status = 0;
  std::vector<uint8_t> sense;
  uint32_t resid = 0;      // bytes of data in not transferred
  // Sense key, additional sense code and qualifier, from fixed or
  // descriptor format; zero when there is no sense data.
  uint8_t sense_key() const;
  uint8_t asc() const;
  uint8_t ascq() const;
  // The command completed with GOOD status and nothing went wrong on the way.
  bool good() const;
};

class ScsiTransport {
 public:
  virtual ~ScsiTransport() = default;
  virtual ScsiAnswer command(ScsiCommand& cmd) = 0;
};

// Opens the optical drive at `path` without waiting for a disc (an empty
// drive still answers). `write`: for reading and writing, exclusively (so
// nothing mounted from it is reached); else read-only, for questions. Null
// and the error in `err` when it cannot be opened.
std::unique_ptr<ScsiTransport> open_optical_transport(const std::string& path, bool write, int& err);

}  // namespace vp::fs
