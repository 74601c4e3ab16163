// SPDX-License-Identifier: GPL-3.0-or-later
// Linux backend of the message loop: poll() over an eventfd (woken by posts
// from other threads) and the watched descriptors, with the nearest timer as
// the time-out.
#include "platform/event_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <vector>

namespace vp {

EventLoop::EventLoop() {
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ < 0) throw std::runtime_error("event loop: eventfd failed");
}

EventLoop::~EventLoop() {
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

EventLoop::TimerId EventLoop::start_timer(std::chrono::milliseconds interval, Callback callback, bool repeat) {
  if (interval.count() < 0) interval = std::chrono::milliseconds(0);
  TimerId id = next_timer_++;
  timers_[id] = Timer{Clock::now() + interval, interval, repeat, std::make_shared<Callback>(std::move(callback))};
  return id;
}

void EventLoop::stop_timer(TimerId id) { timers_.erase(id); }

void EventLoop::post(Callback callback) {
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    posted_.push_back(std::move(callback));
  }
  wake();
}

void EventLoop::set_message_handler(std::function<void(const LoopMessage&)> handler) {
  message_handler_ = std::move(handler);
}

void EventLoop::post_message(const LoopMessage& message) {
  // The handler is looked up when the message is delivered, not when posted.
  post([this, message] {
    if (message_handler_) message_handler_(message);
  });
}

void EventLoop::watch_fd(int fd, Callback on_readable) {
  watched_[fd] = std::make_shared<Callback>(std::move(on_readable));
}

void EventLoop::unwatch_fd(int fd) { watched_.erase(fd); }

void EventLoop::wake() {
  std::uint64_t one = 1;
  // A full counter already means "wake up"; nothing else can go wrong here.
  ::eventfd_write(wake_fd_, one);
}

int EventLoop::run() {
  while (!quit_requested_) iterate(Clock::time_point::max());
  quit_requested_ = false;
  return quit_code_;
}

void EventLoop::quit(int code) {
  quit_requested_ = true;
  quit_code_ = code;
  wake();
}

void EventLoop::process_pending() { iterate(Clock::now()); }

bool EventLoop::run_for(std::chrono::milliseconds duration) {
  Clock::time_point end = Clock::now() + duration;
  while (!quit_requested_) {
    if (Clock::now() >= end) return false;
    iterate(end);
  }
  return true;
}

bool EventLoop::run_posted() {
  std::deque<Callback> batch;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    batch.swap(posted_);
  }
  bool any = !batch.empty();
  // Work posted while this batch runs waits for the next round, so a callback
  // that posts itself cannot starve the timers.
  while (!batch.empty()) {
    Callback cb = std::move(batch.front());
    batch.pop_front();
    if (cb) cb();
  }
  return any;
}

bool EventLoop::run_due_timers() {
  Clock::time_point now = Clock::now();
  std::vector<std::pair<Clock::time_point, TimerId>> due;
  for (const auto& [id, t] : timers_) {
    if (t.due <= now) due.emplace_back(t.due, id);
  }
  // Timers that fell due together fire in the order they fell due.
  std::sort(due.begin(), due.end());
  for (const auto& [when, id] : due) {
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;  // stopped by an earlier callback
    std::shared_ptr<Callback> cb = it->second.callback;
    if (it->second.repeat) {
      // Next due time from now: a late tick is not followed by a burst.
      it->second.due = now + it->second.interval;
    } else {
      timers_.erase(it);
    }
    (*cb)();
  }
  return !due.empty();
}

bool EventLoop::poll_fds(int timeout_ms) {
  std::vector<pollfd> fds;
  fds.push_back(pollfd{wake_fd_, POLLIN, 0});
  for (const auto& [fd, cb] : watched_) fds.push_back(pollfd{fd, POLLIN, 0});
  int n = ::poll(fds.data(), fds.size(), timeout_ms);
  if (n <= 0) return false;
  if (fds[0].revents & POLLIN) {
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t r = ::read(wake_fd_, &count, sizeof count);
  }
  bool any = false;
  for (std::size_t i = 1; i < fds.size(); ++i) {
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    auto it = watched_.find(fds[i].fd);
    if (it == watched_.end()) continue;  // unwatched by an earlier callback
    std::shared_ptr<Callback> cb = it->second;
    (*cb)();
    any = true;
  }
  return any;
}

void EventLoop::iterate(Clock::time_point deadline) {
  bool worked = run_posted();
  worked |= run_due_timers();
  if (quit_requested_) return;
  Clock::time_point until = deadline;
  for (const auto& [id, t] : timers_) until = std::min(until, t.due);
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    if (!posted_.empty()) until = Clock::now();
  }
  int timeout_ms = 0;
  if (!worked) {
    if (until == Clock::time_point::max()) {
      timeout_ms = -1;
    } else {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      // Round up so a timer is never polled for a moment too early, forever.
      timeout_ms = left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 3600000)) + 1;
    }
  }
  poll_fds(timeout_ms);
}

}  // namespace vp
