/*
 * Runs one positioned write at a time on a worker thread: start hands the descriptor, buffer,
 * length and offset over under the mutex and wakes the thread, and wait blocks until that write
 * ends, giving its error and bytes written. The buffer must stay valid until wait returns.
 */
#include "wipe/free_space_writer.h"

#include "platform/fill_file.h"

namespace vp {

BlockWriter::BlockWriter() : thread_([this] { loop(); }) {}

BlockWriter::~BlockWriter() {
  {
    std::unique_lock<std::mutex> lock(mu_);
    // A write already started is finished before the thread is told to quit.
    cv_.wait(lock, [&] { return !busy_; });
    quit_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void BlockWriter::start(int fd, const void* data, size_t n, uint64_t offset) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    fd_ = fd;
    data_ = data;
    n_ = n;
    offset_ = offset;
    busy_ = true;
  }
  cv_.notify_all();
}

int BlockWriter::wait(size_t& written) {
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait(lock, [&] { return !busy_; });
  written = written_;
  return err_;
}

void BlockWriter::loop() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    cv_.wait(lock, [&] { return quit_ || busy_; });
    if (busy_) {
      const int fd = fd_;
      const void* data = data_;
      const size_t n = n_;
      const uint64_t offset = offset_;
      // The write runs without the lock, so a caller is not held on the mutex meanwhile.
      lock.unlock();
      size_t written = 0;
      const int err = fs::write_some(fd, data, n, offset, written);
      lock.lock();
      err_ = err;
      written_ = written;
      busy_ = false;
      cv_.notify_all();
      continue;
    }
    // Quit counts only once no job is pending, as busy_ is checked first.
    if (quit_) return;
  }
}

}  // namespace vp
