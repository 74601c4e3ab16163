// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One I/O thread beside the caller's: while it writes (or reads) one block,
// the caller generates (or checks) the next. Only one transfer is ever in
// flight, and the caller waits for it before it looks at the result or
// reports anything, so nothing else of the program runs on this thread.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vp::fs {

class IoThread {
 public:
  IoThread();
  ~IoThread();
  IoThread(const IoThread&) = delete;
  IoThread& operator=(const IoThread&) = delete;

  // Starts writing `n` bytes at `offset` of `fd`; the buffer stays untouched
  // until wait() returns. A write ends early only at an error.
  void start_write(int fd, const void* data, std::size_t n, uint64_t offset);
  // Starts reading up to `n` bytes; fewer only at the end of the file or an error.
  void start_read(int fd, void* data, std::size_t n, uint64_t offset);
  // The same write done on the caller's thread, for a stream of one block,
  // where there is nothing to overlap; wait() then returns its result.
  void write_here(int fd, const void* data, std::size_t n, uint64_t offset);
  // Waits for the transfer started last: its error (0) and the bytes moved.
  int wait(std::size_t& done);
  bool busy() const;

 private:
  void loop();
  void ensure_started();
  // Hands one transfer to the thread: a write of `out`, or a read into `in`.
  void start(int fd, const void* out, void* in, std::size_t n, uint64_t offset);

  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool quit_ = false;
  bool busy_ = false;
  bool reading_ = false;
  int fd_ = -1;
  const void* out_ = nullptr;
  void* in_ = nullptr;
  std::size_t n_ = 0;
  uint64_t offset_ = 0;
  int err_ = 0;
  std::size_t done_ = 0;
  std::thread thread_;  // started with the first transfer handed over
};

}  // namespace vp::fs
