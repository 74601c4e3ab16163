// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Looks at files on helper threads while the caller goes on walking. On a
// volume whose inodes are not in the cache every look waits for the disk;
// asked one after the other those reads reach the disk one at a time, asked
// from several threads they reach it together and the disk serves them in
// one sweep, and meanwhile the caller lists the next folders. The helpers
// only look (fstatat); the caller takes the results back on its own thread,
// in whatever order the batches finish.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs_handle.h"

namespace vp::fs {

// The folder a batch looks in, shared by its batches until the last is taken back.
struct LookFolder {
  Fd dir;
  std::string path;
  int tag = 0;  // the caller's own (the volume's kind, say)
};

struct LookBatch {
  std::shared_ptr<const LookFolder> folder;
  std::vector<std::string> names;
  std::vector<ItemInfo> info;  // by name, once done
  std::vector<int> err;        // by name: 0 when looked at
};

class LookPool {
 public:
  // Batches of at most this many names keep the helpers evenly busy.
  static constexpr std::size_t kBatchNames = 128;

  // `threads` helpers; at most `in_flight` batches handed out and not yet taken back.
  LookPool(unsigned threads, std::size_t in_flight);
  ~LookPool();
  LookPool(const LookPool&) = delete;
  LookPool& operator=(const LookPool&) = delete;

  // Hands a batch to the helpers. When `in_flight` batches are out already,
  // waits for one to finish first and returns it (else nullptr).
  [[nodiscard]] std::unique_ptr<LookBatch> submit(std::unique_ptr<LookBatch> batch);
  // A finished batch, or nullptr: at once when `wait` is false, else when
  // nothing is out any more.
  [[nodiscard]] std::unique_ptr<LookBatch> take(bool wait);
  // Batches handed out and not taken back.
  std::size_t out() const;

 private:
  void work();

  mutable std::mutex mu_;
  std::condition_variable work_cv_;
  std::condition_variable done_cv_;
  std::vector<std::thread> threads_;
  std::deque<std::unique_ptr<LookBatch>> queued_;
  std::deque<std::unique_ptr<LookBatch>> done_;
  std::size_t out_ = 0;
  std::size_t in_flight_;
  bool quit_ = false;
};

}  // namespace vp::fs
