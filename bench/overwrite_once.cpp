// SPDX-License-Identifier: GPL-3.0-or-later
// Overwrites an existing file in place with one full-range random pass from
// the wipe engine's pass data (ISAAC), then fsync: the whole-process
// counterpart of `shred -n1 FILE`, used by random_pass_vs_shred.sh.
//
//   overwrite_once FILE
//
// Blocks are generated while earlier ones are being written (one writer
// thread, a ring of a few blocks so that a short stall of either side does
// not stop the other), the way the file engine overlaps generation and I/O.
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "wipe/pass_data.h"

namespace {

constexpr int kRing = 4;

struct Slot {
  std::size_t length = 0;
  bool full = false;
};

int fail(const char* what, const char* path) {
  std::fprintf(stderr, "overwrite_once: %s %s: %s\n", what, path, std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: overwrite_once FILE\n");
    return 2;
  }
  const char* path = argv[1];
  const int fd = ::open(path, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fail("cannot open", path);
  struct stat st {};
  struct statvfs vfs {};
  if (::fstat(fd, &st) != 0 || ::fstatvfs(fd, &vfs) != 0) return fail("cannot stat", path);
  const uint64_t size = static_cast<uint64_t>(st.st_size);

  vp::method m;
  if (vp::parse_method_text("RAND=$00$FF\n", "overwrite_once", m)) return 2;
  const vp::BlockPlan plan = vp::make_block_plan(vp::kDefaultBufferSize, vfs.f_frsize);
  const std::size_t capacity = vp::pass_buffer_capacity(vfs.f_frsize);
  std::vector<vp::PassBuffer> buffers;
  for (int k = 0; k < kRing; ++k) buffers.emplace_back(capacity);
  Slot slots[kRing];
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  bool write_failed = false;

  std::thread writer([&] {
    uint64_t offset = 0;
    for (int k = 0;; k = (k + 1) % kRing) {
      std::unique_lock lock(mu);
      cv.wait(lock, [&] { return slots[k].full || done; });
      if (!slots[k].full) return;
      const std::size_t len = slots[k].length;
      lock.unlock();
      std::size_t put = 0;
      while (put < len) {
        const ssize_t w = ::pwrite(fd, buffers[k].data() + put, len - put, static_cast<off_t>(offset + put));
        if (w <= 0) {
          std::lock_guard g(mu);
          write_failed = true;
          slots[k].full = false;
          cv.notify_all();
          return;
        }
        put += static_cast<std::size_t>(w);
      }
      offset += len;
      lock.lock();
      slots[k].full = false;
      cv.notify_all();
    }
  });

  m.begin_run(true);
  uint64_t remaining = size;
  for (int k = 0; remaining > 0; k = (k + 1) % kRing) {
    {
      std::unique_lock lock(mu);
      cv.wait(lock, [&] { return !slots[k].full || write_failed; });
      if (write_failed) break;
    }
    const uint64_t t = plan.next_length(remaining);
    m.fill_buffer(buffers[k].data(), t);
    remaining -= std::min(t, remaining);
    std::lock_guard g(mu);
    slots[k].length = t;
    slots[k].full = true;
    cv.notify_all();
  }
  {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] {
      for (const Slot& slot : slots) {
        if (slot.full) return write_failed;
      }
      return true;
    });
    done = true;
    cv.notify_all();
  }
  writer.join();
  if (write_failed) return fail("cannot write", path);
  if (::fsync(fd) != 0) return fail("cannot sync", path);
  // The rounded last block may have lengthened the file; give it back its size.
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return fail("cannot truncate", path);
  ::close(fd);
  return 0;
}
