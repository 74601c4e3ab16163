// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message loop a program runs on: timers, posted callbacks and messages,
// descriptors to watch, run until quit, and "process pending" for long
// operations that keep the program responsive between steps.
//
// Everything runs on the thread that calls run() or process_pending(); only
// post() and post_message() may be called from other threads.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace vp {

// A window message: the id and its two parameters.
struct LoopMessage {
  std::uint32_t id = 0;
  std::uint64_t wparam = 0;
  std::int64_t lparam = 0;
};

class EventLoop {
 public:
  using Callback = std::function<void()>;
  using TimerId = std::uint64_t;
  using Clock = std::chrono::steady_clock;

  EventLoop();
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // A timer fires every interval (or once) until stopped. Ids are never 0.
  TimerId start_timer(std::chrono::milliseconds interval, Callback callback, bool repeat = true);
  void stop_timer(TimerId id);

  // Queues a callback; callbacks run in the order posted. Thread-safe.
  void post(Callback callback);

  // Messages go to the one handler; without a handler they are dropped.
  void set_message_handler(std::function<void(const LoopMessage&)> handler);
  void post_message(const LoopMessage& message);  // thread-safe

  // Calls back whenever the descriptor is readable (or hung up).
  void watch_fd(int fd, Callback on_readable);
  void unwatch_fd(int fd);

  // Runs until quit(); returns the code given to quit(). A run() called from
  // inside a callback nests: quit() ends the innermost run only.
  int run();
  void quit(int code = 0);

  // Runs everything that is due now (posted work, due timers, ready
  // descriptors) without waiting.
  void process_pending();

  // Keeps processing for the given time, or until quit() is called (then
  // true; the quit is left for the enclosing run() to see).
  bool run_for(std::chrono::milliseconds duration);

 private:
  struct Timer {
    Clock::time_point due;
    std::chrono::milliseconds interval;
    bool repeat;
    std::shared_ptr<Callback> callback;
  };

  // Waits at most until the deadline for work, then runs what is due.
  void iterate(Clock::time_point deadline);
  bool run_posted();
  bool run_due_timers();
  bool poll_fds(int timeout_ms);
  void wake();

  int wake_fd_ = -1;
  std::mutex queue_mutex_;
  std::deque<Callback> posted_;
  std::map<TimerId, Timer> timers_;
  TimerId next_timer_ = 1;
  std::map<int, std::shared_ptr<Callback>> watched_;
  std::function<void(const LoopMessage&)> message_handler_;
  bool quit_requested_ = false;
  int quit_code_ = 0;
};

}  // namespace vp
