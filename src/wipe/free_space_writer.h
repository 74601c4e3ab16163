#pragma once
// One I/O thread for the fill: while it writes one block, the caller
// generates the next, so a random pass runs at the speed of the slower of
// the two instead of their sum. Only one write is ever in flight, and the
// caller waits for it before it looks at the result or reports anything.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vp {

class BlockWriter {
 public:
  BlockWriter();
  ~BlockWriter();
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // Starts writing `n` bytes at `offset` of `fd`; the buffer must stay
  // untouched until wait() returns.
  void start(int fd, const void* data, size_t n, uint64_t offset);
  // Waits for the write started last: its error (0) and the bytes written.
  int wait(size_t& written);

 private:
  void loop();

  std::mutex mu_;
  std::condition_variable cv_;
  bool quit_ = false;
  bool busy_ = false;
  int fd_ = -1;
  const void* data_ = nullptr;
  size_t n_ = 0;
  uint64_t offset_ = 0;
  int err_ = 0;
  size_t written_ = 0;
  std::thread thread_;
};

}  // namespace vp
