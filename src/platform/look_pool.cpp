// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/look_pool.h"

#include <system_error>

namespace vp::fs {

// An `in_flight` of 0 is raised to 1, so submit always has room for the batch it hands over.
LookPool::LookPool(unsigned threads, std::size_t in_flight) : in_flight_(in_flight > 0 ? in_flight : 1) {
  threads_.reserve(threads);
  // Where the system gives fewer threads (a limit on tasks), the pool works
  // with those it got; with none the caller looks itself.
  try {
    // A failed thread creation throws std::system_error and ends the loop; the threads made before
    // it stay and do the work.
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
  }
}

LookPool::~LookPool() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    quit_ = true;
    // Batches still queued are dropped without being looked at; a helper finishes the batch it
    // holds, puts it in done_, then sees quit_ and returns, so join waits for at most one batch
    // per helper.
    queued_.clear();
  }
  work_cv_.notify_all();
  for (auto& t : threads_) t.join();
}

void LookPool::work() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    // quit_ wins over queued work, which the destructor has cleared anyway.
    work_cv_.wait(lock, [&] { return quit_ || !queued_.empty(); });
    if (quit_) return;
    std::unique_ptr<LookBatch> b = std::move(queued_.front());
    queued_.pop_front();
    // The looks run without the lock: a batch taken off queued_ belongs to this helper alone until
    // it goes into done_.
    lock.unlock();
    b->info.assign(b->names.size(), ItemInfo{});
    b->err.assign(b->names.size(), 0);
    const int dir = b->folder->dir.get();
    for (std::size_t i = 0; i < b->names.size(); ++i) b->err[i] = info_at(dir, b->names[i], b->info[i]);
    lock.lock();
    done_.push_back(std::move(b));
    done_cv_.notify_all();
  }
}

std::unique_ptr<LookBatch> LookPool::submit(std::unique_ptr<LookBatch> batch) {
  std::unique_ptr<LookBatch> finished;
  // With no helpers the batch is finished at once but still goes through done_ and out_, so take()
  // hands it back just as with helpers, and submit never returns one.
  if (threads_.empty()) {
    // No helpers: the caller looks itself.
    batch->info.assign(batch->names.size(), ItemInfo{});
    batch->err.assign(batch->names.size(), 0);
    for (std::size_t i = 0; i < batch->names.size(); ++i)
      batch->err[i] = info_at(batch->folder->dir.get(), batch->names[i], batch->info[i]);
    std::lock_guard<std::mutex> lock(mu_);
    done_.push_back(std::move(batch));
    ++out_;
    return finished;
  }
  std::unique_lock<std::mutex> lock(mu_);
  // With in_flight 4 and 4 batches out, a fifth submit waits for a finished batch, returns it and
  // counts down to 3, then queues the new one, so out_ is back at 4.
  if (out_ >= in_flight_) {
    done_cv_.wait(lock, [&] { return !done_.empty(); });
    finished = std::move(done_.front());
    done_.pop_front();
    --out_;
  }
  queued_.push_back(std::move(batch));
  ++out_;
  lock.unlock();
  work_cv_.notify_one();
  return finished;
}

std::unique_ptr<LookBatch> LookPool::take(bool wait) {
  std::unique_lock<std::mutex> lock(mu_);
  // out_ counts batches queued, running and finished but not taken, so out_ == 0 means nothing can
  // still arrive and waiting would never end.
  if (wait) done_cv_.wait(lock, [&] { return !done_.empty() || out_ == 0; });
  if (done_.empty()) return nullptr;
  std::unique_ptr<LookBatch> b = std::move(done_.front());
  done_.pop_front();
  --out_;
  return b;
}

std::size_t LookPool::out() const {
  std::lock_guard<std::mutex> lock(mu_);
  return out_;
}

}  // namespace vp::fs
