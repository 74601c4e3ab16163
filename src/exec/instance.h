// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The single-instance rule: at most one normal and one stealth-mode silent
// hold their instance mutex at a time, a normal one always goes first, and a
// stealth one gives up when purgo holds "KILL PURGO STEALTH MODE".

#include <string>
#include <string_view>

#include "platform/event_loop.h"
#include "platform/named_mutex.h"

namespace vp {

inline constexpr std::string_view instance_mutex_name = "Velmar Purgo 2006 execution module";
inline constexpr std::string_view stealth_suffix = "[V]";
inline constexpr std::string_view kill_stealth_mutex_name = "KILL PURGO STEALTH MODE";

// The status channel as start-up sees it ("START", "WAITING MULTIPLE",
// "RESUME", "ABORT USER", ...). The status file and record writer implements it.
class StatusPoster {
 public:
  virtual ~StatusPoster() = default;
  virtual void post_status(std::string_view status) = 0;
};

class NullStatusPoster : public StatusPoster {
 public:
  void post_status(std::string_view) override {}
};

// The waiting window: shown while a normal instance waits, its Cancel button
// and close box clear the keep-waiting flag.
class WaitWindow {
 public:
  virtual ~WaitWindow() = default;
  virtual void show() = 0;
  virtual bool keep_waiting() = 0;
  virtual void destroy() = 0;
};

// Without a display: the waiting texts go to standard error once, and
// nothing can cancel (the process can still be ended by a signal).
class ConsoleWaitNotice : public WaitWindow {
 public:
  void show() override;
  bool keep_waiting() override { return true; }
  void destroy() override {}

 private:
  bool shown_ = false;
};

struct InstanceTiming {
  std::chrono::milliseconds normal_retry{200};
  std::chrono::milliseconds stealth_retry{500};
  std::chrono::milliseconds stealth_gone_check{250};
  int stealth_gone_checks = 4;
};

class SingleInstance {
 public:
  SingleInstance(EventLoop& loop, StatusPoster& status, bool stealth, InstanceTiming timing = {});

  // Name of this process's instance mutex ("[V]" appended in stealth mode).
  const std::string& mutex_name() const { return name_; }

  // Runs the wait on the event loop until it is decided; true when this
  // process now holds its instance mutex. `window` is used only in normal
  // mode with waiting allowed (nullptr: no window, keep waiting).
  bool wait(bool waiting_allowed, WaitWindow* window);

  bool held() const { return mutex_.held(); }
  void release() { mutex_.release(); }

  // What the wait ended with, for the caller's status and exit code.
  bool cancelled() const { return cancelled_; }   // the user cancelled the window
  bool gave_up() const { return gave_up_; }       // stealth: told to give up
  // Why the instance lock could not be taken at all (its folder is not a
  // private one of ours, ...); empty when it could.
  const std::string& failure() const { return failure_; }
  // Ended by a stop signal (Ctrl-C, SIGTERM, SIGHUP; see install_stop_signals):
  // the process returns normally, so what it made (its status record) goes.
  bool signalled() const { return signalled_; }
  int attempts() const { return attempts_; }      // times the mutex was tried

 private:
  void attempt();
  void finish(bool acquired);
  void check_stealth_gone(int checks_left);
  void done();

  EventLoop& loop_;
  StatusPoster& status_;
  bool stealth_;
  InstanceTiming timing_;
  std::string name_;
  NamedMutex mutex_;

  bool waiting_allowed_ = false;
  WaitWindow* window_ = nullptr;
  bool window_shown_ = false;
  bool stealth_noted_ = false;
  bool waiting_posted_ = false;
  bool cancelled_ = false;
  bool gave_up_ = false;
  std::string failure_;
  bool signalled_ = false;
  bool result_ = false;
  int attempts_ = 0;
};

// The stealth instance's check on every tick of its (hidden) progress
// window: yield to a normal instance once, or give up when told to.
enum class StealthTick { carry_on, yield_to_normal, give_up };

struct StealthYieldState {
  bool yielded = false;
  bool relaunch_pending = false;
};

StealthTick stealth_tick(StealthYieldState& state, StatusPoster& status);

}  // namespace vp
