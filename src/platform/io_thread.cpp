// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/io_thread.h"

#include <unistd.h>

#include <cerrno>

#include "platform/sys_calls.h"

namespace vp::fs {

namespace {

// Returns the error code of sys::pwrite_full and leaves in `done` the bytes it reports as written.
int write_all(int fd, const void* data, std::size_t n, uint64_t offset, std::size_t& done) {
  return sys::pwrite_full(fd, data, n, static_cast<off_t>(offset), &done);
}

// A short read is not an error: at end of file the loop stops and returns 0 with `done` below `n`;
// for example, 64 bytes asked at offset 60 of a 100-byte file give done = 40.
int read_all(int fd, void* data, std::size_t n, uint64_t offset, std::size_t& done) {
  done = 0;
  auto p = static_cast<char*>(data);
  while (done < n) {
    ssize_t r = sys::pread(fd, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      // An interrupted pread is retried at the same position; any other failure returns errno,
      // with `done` holding the bytes read before it.
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  return 0;
}

}  // namespace

IoThread::IoThread() = default;

void IoThread::ensure_started() {
  // The thread starts on the first transfer handed over, so an IoThread used only through
  // write_here never starts one.
  if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
}

// The result is stored under the lock and busy_ is left as it is, so a wait() that follows returns
// this result at once.
void IoThread::write_here(int fd, const void* data, std::size_t n, uint64_t offset) {
  std::size_t done = 0;
  const int err = write_all(fd, data, n, offset, done);
  std::lock_guard<std::mutex> lock(mu_);
  err_ = err;
  done_ = done;
}

IoThread::~IoThread() {
  if (!thread_.joinable()) return;
  {
    std::unique_lock<std::mutex> lock(mu_);
    // The transfer in flight finishes before quit_ is set, so the thread never stops while it
    // still uses the caller's buffer.
    cv_.wait(lock, [&] { return !busy_; });
    quit_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void IoThread::start_write(int fd, const void* data, std::size_t n, uint64_t offset) {
  start(fd, data, nullptr, n, offset);
}

void IoThread::start_read(int fd, void* data, std::size_t n, uint64_t offset) { start(fd, nullptr, data, n, offset); }

void IoThread::start(int fd, const void* out, void* in, std::size_t n, uint64_t offset) {
  ensure_started();
  {
    std::lock_guard<std::mutex> lock(mu_);
    fd_ = fd;
    out_ = out;
    in_ = in;
    reading_ = in != nullptr;
    n_ = n;
    offset_ = offset;
    busy_ = true;
  }
  cv_.notify_all();
}

int IoThread::wait(std::size_t& done) {
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait(lock, [&] { return !busy_; });
  done = done_;
  return err_;
}

bool IoThread::busy() const {
  std::lock_guard<std::mutex> lock(mu_);
  return busy_;
}

void IoThread::loop() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    // busy_ is tested before quit_, so work handed over is always done before the thread ends; the
    // parameters are copied under the lock, and the lock is released for the system call so that
    // busy() and wait() can take it meanwhile.
    cv_.wait(lock, [&] { return quit_ || busy_; });
    if (busy_) {
      const int fd = fd_;
      const bool reading = reading_;
      const void* out = out_;
      void* in = in_;
      const std::size_t n = n_;
      const uint64_t offset = offset_;
      lock.unlock();
      std::size_t done = 0;
      const int err = reading ? read_all(fd, in, n, offset, done) : write_all(fd, out, n, offset, done);
      lock.lock();
      err_ = err;
      done_ = done;
      // notify_all wakes both wait() and the destructor, which wait on the same condition for
      // busy_ to clear.
      busy_ = false;
      cv_.notify_all();
      continue;
    }
    if (quit_) return;
  }
}

}  // namespace vp::fs
