// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a whole device, partition or image file as it is on the medium:
// past the page cache (O_DIRECT with aligned buffers; where the file system
// or driver refuses that, plain reads with the cache dropped before and
// behind them), in large blocks, the next block read by a second thread
// while the caller looks at the current one.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vp::fs {

class RawReader {
 public:
  RawReader() = default;
  ~RawReader();
  RawReader(const RawReader&) = delete;
  RawReader& operator=(const RawReader&) = delete;

  // 0 or the error number of the open. A folder gives EISDIR.
  int open(const std::string& path);

  // Bytes of the device or file (0 where the size cannot be told).
  uint64_t size() const { return size_; }
  // True while reads bypass the page cache by O_DIRECT.
  bool direct() const { return direct_; }

  // Hands every block, in order from offset 0, to `on_block(offset, data,
  // length)`; it returns false to stop early. `block` is rounded up to
  // 4 KiB. Returns 0, or the error number of the read that failed, with
  // its offset in `failed_at`.
  using BlockFn = std::function<bool(uint64_t offset, const char* data, std::size_t length)>;
  int scan(const BlockFn& on_block, std::size_t block = kDefaultBlock, uint64_t* failed_at = nullptr);

  static constexpr std::size_t kDefaultBlock = std::size_t{8} << 20;
  static constexpr std::size_t kAlign = 4096;

 private:
  // One read at `offset` into `buf` (aligned); falls back to cached reads
  // when O_DIRECT is refused at read time. Fills as much as the file has.
  int read_block(uint64_t offset, char* buf, std::size_t want, std::size_t& got);
  int reopen_cached();

  std::string path_;
  int fd_ = -1;
  bool direct_ = false;
  uint64_t size_ = 0;
};

}  // namespace vp::fs
