// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/optical_drive.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/fs_handle.h"
#include "platform/sys_calls.h"

namespace vp::fs {

namespace {

// Each command becomes one SG_IO request on the descriptor this transport owns for its whole life.
class LinuxOpticalTransport final : public ScsiTransport {
 public:
  explicit LinuxOpticalTransport(Fd fd) : fd_(std::move(fd)) {}

  ScsiAnswer command(ScsiCommand& c) override {
    std::array<uint8_t, 64> sense{};
    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.dxfer_direction = c.dir == ScsiDirection::in    ? SG_DXFER_FROM_DEV
                         : c.dir == ScsiDirection::out ? SG_DXFER_TO_DEV
                                                       : SG_DXFER_NONE;
    io.cmd_len = static_cast<unsigned char>(c.cdb.size());
    io.cmdp = c.cdb.data();
    // An empty buffer is passed as a null pointer with length 0; otherwise the drive reads from or
    // writes into `c.data` in place.
    io.dxferp = c.data.empty() ? nullptr : c.data.data();
    io.dxfer_len = static_cast<unsigned>(c.data.size());
    io.sbp = sense.data();
    io.mx_sb_len = sense.size();
    io.timeout = c.timeout_ms;
    ScsiAnswer a;
    // When the request never reaches the driver, only `err` is set and every status field stays
    // zero.
    if (sys::ioctl(fd_.get(), SG_IO, &io) != 0) {
      a.err = errno;
      return a;
    }
    a.status = io.status;
    a.host_status = io.host_status;
    a.driver_status = io.driver_status;
    // A negative residual count is reported as 0.
    a.resid = io.resid > 0 ? static_cast<uint32_t>(io.resid) : 0;
    // Only the sense bytes the driver wrote are kept, never more than the 64-byte buffer.
    a.sense.assign(sense.begin(), sense.begin() + std::min<std::size_t>(io.sb_len_wr, sense.size()));
    return a;
  }

 private:
  Fd fd_;
};

}  // namespace

// Response codes 0x72 and 0x73 mean descriptor format (key in byte 1); any other code is read as
// fixed format (key in byte 2); under 3 bytes gives 0.
uint8_t ScsiAnswer::sense_key() const {
  if (sense.size() < 3) return 0;
  const uint8_t code = sense[0] & 0x7F;
  if (code == 0x72 || code == 0x73) return sense[1] & 0x0F;
  return sense[2] & 0x0F;
}

uint8_t ScsiAnswer::asc() const {
  const uint8_t code = sense.empty() ? 0 : sense[0] & 0x7F;
  if (code == 0x72 || code == 0x73) return sense.size() > 2 ? sense[2] : 0;
  return sense.size() > 12 ? sense[12] : 0;
}

uint8_t ScsiAnswer::ascq() const {
  const uint8_t code = sense.empty() ? 0 : sense[0] & 0x7F;
  if (code == 0x72 || code == 0x73) return sense.size() > 3 ? sense[3] : 0;
  return sense.size() > 13 ? sense[13] : 0;
}

bool ScsiAnswer::good() const {
  // DRIVER_SENSE alone (sense data came back with GOOD status) is no failure.
  constexpr uint16_t kDriverSense = 0x08;
  // Only the low four bits count, minus the sense flag: driver_status 0x08 gives 0 (good), 0x0A
  // leaves 0x02 (not good).
  return err == 0 && status == 0 && host_status == 0 && ((driver_status & 0x0F) & ~kDriverSense) == 0;
}

std::unique_ptr<ScsiTransport> open_optical_transport(const std::string& path, bool write, int& err) {
  // O_NONBLOCK: an empty drive opens too and answers NOT READY itself.
  const int flags = O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | (write ? O_RDWR | O_EXCL : O_RDONLY);
  const int fd = sys::open(path.c_str(), flags);
  if (fd < 0) {
    err = errno;
    return nullptr;
  }
  struct stat st {};
  // A path that opens but is no block device (a regular file, say) is closed and reported as
  // ENOTBLK.
  if (::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode)) {
    sys::close(fd);
    err = ENOTBLK;
    return nullptr;
  }
  err = 0;
  Fd held;
  held.reset(fd);
  return std::make_unique<LinuxOpticalTransport>(std::move(held));
}

}  // namespace vp::fs
