// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/instance.h"

#include <cstdio>

#include "common/texts.h"
#include "platform/terminal.h"

namespace vp {

void ConsoleWaitNotice::show() {
  if (shown_) return;
  shown_ = true;
  std::fprintf(stderr, "%s\n%s\n", silent_text("WAIT_LABEL1").c_str(), silent_text("WAIT_LABEL2").c_str());
}

SingleInstance::SingleInstance(EventLoop& loop, StatusPoster& status, bool stealth, InstanceTiming timing)
    : loop_(loop), status_(status), stealth_(stealth), timing_(timing), name_(instance_mutex_name) {
  if (stealth_) name_ += stealth_suffix;
}

bool SingleInstance::wait(bool waiting_allowed, WaitWindow* window) {
  waiting_allowed_ = waiting_allowed;
  window_ = (waiting_allowed && !stealth_) ? window : nullptr;
  window_shown_ = false;
  waiting_posted_ = cancelled_ = gave_up_ = signalled_ = result_ = false;
  failure_.clear();
  attempts_ = 0;
  if (!stealth_) stealth_noted_ = NamedMutex::exists(std::string(instance_mutex_name) + std::string(stealth_suffix));
  loop_.post([this] { attempt(); });
  loop_.run();
  return result_;
}

void SingleInstance::attempt() {
  // A stop signal while waiting ends the wait; the signal stays pending for
  // the caller.
  if (attempts_ > 0 && peek_stop_signal() != StopSignal::none) {
    signalled_ = true;
    finish(false);
    return;
  }
  ++attempts_;
  std::string error;
  const NamedMutex::Result got = mutex_.create(name_, &error);
  if (got == NamedMutex::Result::failed) {
    // No lock can be taken at all (no private folder for it): waiting would
    // wait for an instance that may not exist. Said and ended instead.
    failure_ = error.empty() ? name_ : error;
    finish(false);
    return;
  }
  bool acquired = got == NamedMutex::Result::acquired;
  if (!acquired && !waiting_posted_) {
    status_.post_status("WAITING MULTIPLE");
    waiting_posted_ = true;
  }
  // A stealth instance never runs beside a normal one.
  if (stealth_ && acquired && NamedMutex::exists(instance_mutex_name)) {
    mutex_.release();
    acquired = false;
  }
  if (acquired || !waiting_allowed_) {
    finish(acquired);
    return;
  }
  if (!stealth_) {
    if (window_) {
      if (!window_shown_) {
        window_->show();
        window_shown_ = true;
      }
      // Clicks on Cancel arrive as events of this loop between attempts.
      if (!window_->keep_waiting()) {
        cancelled_ = true;
        finish(false);
        return;
      }
    }
    loop_.start_timer(timing_.normal_retry, [this] { attempt(); }, false);
    return;
  }
  if (NamedMutex::exists(kill_stealth_mutex_name)) {
    gave_up_ = true;
    finish(false);
    return;
  }
  loop_.start_timer(timing_.stealth_retry, [this] { attempt(); }, false);
}

void SingleInstance::finish(bool acquired) {
  result_ = acquired;
  if (window_ && !cancelled_) window_->destroy();
  if (!stealth_ && stealth_noted_) {
    // The stealth instance notices this one on its next tick and stops; give
    // it a moment so the two do not erase side by side.
    check_stealth_gone(timing_.stealth_gone_checks);
    return;
  }
  done();
}

void SingleInstance::check_stealth_gone(int checks_left) {
  if (checks_left <= 0 || !NamedMutex::exists(std::string(instance_mutex_name) + std::string(stealth_suffix))) {
    done();
    return;
  }
  loop_.start_timer(timing_.stealth_gone_check, [this, checks_left] { check_stealth_gone(checks_left - 1); }, false);
}

void SingleInstance::done() {
  if (waiting_posted_) status_.post_status("RESUME");
  loop_.quit();
}

StealthTick stealth_tick(StealthYieldState& state, StatusPoster& status) {
  if (!state.yielded && NamedMutex::exists(instance_mutex_name)) {
    status.post_status("ABORT PRIORITY");
    state.yielded = true;
    state.relaunch_pending = true;
    return StealthTick::yield_to_normal;
  }
  if (NamedMutex::exists(kill_stealth_mutex_name)) {
    // Told to stop: starting again after a yield would defeat that.
    state.relaunch_pending = false;
    return StealthTick::give_up;
  }
  return StealthTick::carry_on;
}

}  // namespace vp
