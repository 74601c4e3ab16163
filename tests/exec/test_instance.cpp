// SPDX-License-Identifier: GPL-3.0-or-later
// The single-instance wait against holders in other processes, and the
// stealth instance's yield check.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../support/scoped_env.h"
#include "../support/temp_dir.h"
#include "exec/instance.h"
#include "platform/terminal.h"
#include "test_instance_holder.h"

namespace vp {
namespace {

namespace fs = std::filesystem;
using testing_support::Holder;
using std::chrono::milliseconds;

// The stealth mutex name is the normal name with the stealth suffix appended, so the two never
// collide; kill_name is the mutex whose presence the stealth tests treat as an order to give up.
const std::string normal_name(instance_mutex_name);
const std::string stealth_name = std::string(instance_mutex_name) + std::string(stealth_suffix);
const std::string kill_name(kill_stealth_mutex_name);

// Keeps every posted status in order, so a test can compare the exact sequence; on_post runs after
// the status is recorded, which lets a test act at that moment, such as starting a timer once
// "WAITING MULTIPLE" arrives.
class RecordingPoster : public StatusPoster {
 public:
  std::vector<std::string> posted;
  std::function<void(std::string_view)> on_post;
  void post_status(std::string_view status) override {
    posted.emplace_back(status);
    if (on_post) on_post(status);
  }
};

class ScriptedWindow : public WaitWindow {
 public:
  int shows = 0, asks = 0, destroys = 0;
  int cancel_on_ask = 0;  // 0: never
  void show() override { ++shows; }
  // The call whose count equals cancel_on_ask answers false; with cancel_on_ask 3 the answers are
  // true, true, false, and with 0 the count never matches because ++asks starts at 1.
  bool keep_waiting() override { return ++asks != cancel_on_ask; }
  void destroy() override { ++destroys; }
};

// Members initialise in declaration order, so temp exists before dir copies its path, and dir is
// set before runtime points XDG_RUNTIME_DIR at it; reordering them would read an unset path.
class InstanceTest : public ::testing::Test {
 protected:
  test_support::TempDir temp{"vp-instance"};
  const fs::path dir = temp.path;
  test_support::ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.string()};
  EventLoop loop;
  RecordingPoster poster;
  InstanceTiming fast{milliseconds(10), milliseconds(10), milliseconds(10), 4};
};

TEST_F(InstanceTest, AloneTheMutexIsTakenAtOnce) {
  // Both modes run on one poster, and the mutex is released at the end of each pass, so the second
  // pass starts uncontested; an uncontested take posts nothing at all.
  for (bool stealth : {false, true}) {
    SingleInstance instance(loop, poster, stealth, fast);
    ScriptedWindow window;
    EXPECT_TRUE(instance.wait(true, &window));
    EXPECT_TRUE(instance.held());
    EXPECT_TRUE(NamedMutex::exists(stealth ? stealth_name : normal_name));
    EXPECT_EQ(instance.attempts(), 1);
    EXPECT_EQ(window.shows, 0);
    instance.release();
  }
  EXPECT_TRUE(poster.posted.empty());
}

TEST_F(InstanceTest, SecondNormalInstanceWaitsUntilTheFirstReleases) {
  Holder first({normal_name});
  ASSERT_TRUE(first.ready());
  SingleInstance second(loop, poster, false, fast);
  ScriptedWindow window;
  bool first_held_while_waiting = false;
  // The first holder runs in another process; seeing it still present at "WAITING MULTIPLE" proves
  // the wait began while it was held, and the 40 ms release then lets several 10 ms retries pass
  // first.
  poster.on_post = [&](std::string_view s) {
    if (s != "WAITING MULTIPLE") return;
    first_held_while_waiting = NamedMutex::exists(normal_name);
    // The first instance finishes its job a few retries later.
    loop.start_timer(milliseconds(40), [&] { first.release(); }, false);
  };
  EXPECT_TRUE(second.wait(true, &window));
  EXPECT_TRUE(first_held_while_waiting);
  EXPECT_TRUE(second.held());
  EXPECT_GT(second.attempts(), 1);
  EXPECT_EQ(poster.posted, (std::vector<std::string>{"WAITING MULTIPLE", "RESUME"}));
  EXPECT_EQ(window.shows, 1);
  EXPECT_EQ(window.destroys, 1);
}

TEST_F(InstanceTest, StealthInstanceGivesUpAtOnceWhenKillExists) {
  // Its own stealth name is free, yet the kill mutex makes it stop after a single attempt without
  // creating its own mutex.
  Holder purgo_and_normal({normal_name, kill_name});
  ASSERT_TRUE(purgo_and_normal.ready());
  SingleInstance stealth(loop, poster, true, fast);
  EXPECT_FALSE(stealth.wait(true, nullptr));
  EXPECT_TRUE(stealth.gave_up());
  EXPECT_FALSE(stealth.held());
  EXPECT_EQ(stealth.attempts(), 1);
  // Its own name was free, so it never counted as "waiting multiple".
  EXPECT_TRUE(poster.posted.empty());
  EXPECT_FALSE(NamedMutex::exists(stealth_name));
}

TEST_F(InstanceTest, StealthInstanceWaitsSilentlyBehindANormalOne) {
  Holder normal({normal_name});
  ASSERT_TRUE(normal.ready());
  SingleInstance stealth(loop, poster, true, fast);
  ScriptedWindow window;
  // Its own mutex is free but never kept while the normal one runs.
  loop.start_timer(milliseconds(50), [&] {
    EXPECT_FALSE(NamedMutex::exists(stealth_name));
    normal.release();
  }, false);
  EXPECT_TRUE(stealth.wait(true, &window));
  EXPECT_GT(stealth.attempts(), 1);
  EXPECT_EQ(window.shows, 0);  // stealth: no window
  EXPECT_TRUE(NamedMutex::exists(stealth_name));
}

TEST_F(InstanceTest, WaitingStealthInstanceGivesUpWhenKillAppears) {
  Holder other_stealth({stealth_name});
  ASSERT_TRUE(other_stealth.ready());
  SingleInstance stealth(loop, poster, true, fast);
  NamedMutex kill;
  // The kill mutex appears 30 ms after the wait starts, mid-wait, and the wait still posts
  // "RESUME" before it reports giving up.
  poster.on_post = [&](std::string_view s) {
    if (s == "WAITING MULTIPLE") {
      loop.start_timer(milliseconds(30), [&] { ASSERT_EQ(kill.create(kill_name), NamedMutex::Result::acquired); },
                       false);
    }
  };
  EXPECT_FALSE(stealth.wait(true, nullptr));
  EXPECT_TRUE(stealth.gave_up());
  EXPECT_EQ(poster.posted, (std::vector<std::string>{"WAITING MULTIPLE", "RESUME"}));
}

TEST_F(InstanceTest, CancelledWindowEndsTheWaitWithoutTheMutex) {
  NamedMutex first;
  ASSERT_EQ(first.create(normal_name), NamedMutex::Result::acquired);
  SingleInstance second(loop, poster, false, fast);
  ScriptedWindow window;
  // The window cancels on its third ask, so exactly three attempts are made, and the test expects
  // the wait not to destroy it.
  window.cancel_on_ask = 3;
  EXPECT_FALSE(second.wait(true, &window));
  EXPECT_TRUE(second.cancelled());
  EXPECT_EQ(second.attempts(), 3);
  EXPECT_EQ(window.destroys, 0);  // the window closed itself
  EXPECT_EQ(poster.posted, (std::vector<std::string>{"WAITING MULTIPLE", "RESUME"}));
}

TEST_F(InstanceTest, AStopSignalEndsTheWaitWithoutTheMutex) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    // Handlers are installed again for each signal, and posted is cleared at the end of each pass
    // because the fixture's poster is shared by all three passes.
    install_stop_signals();
    NamedMutex first;
    ASSERT_EQ(first.create(normal_name), NamedMutex::Result::acquired);
    SingleInstance second(loop, poster, false, fast);
    ScriptedWindow window;
    poster.on_post = [sig](std::string_view s) {
      if (s == "WAITING MULTIPLE") ::raise(sig);
    };
    EXPECT_FALSE(second.wait(true, &window)) << sig;
    EXPECT_TRUE(second.signalled());
    EXPECT_FALSE(second.held());
    EXPECT_EQ(window.destroys, 1);
    EXPECT_NE(take_stop_signal(), StopSignal::none);  // left for the caller
    poster.posted.clear();
  }
}

TEST_F(InstanceTest, WithoutWaitingOneTryDecides) {
  NamedMutex first;
  ASSERT_EQ(first.create(normal_name), NamedMutex::Result::acquired);
  SingleInstance second(loop, poster, false, fast);
  ScriptedWindow window;
  // With waiting off, one failed try ends the call with no window shown, although the wait
  // statuses are still posted.
  EXPECT_FALSE(second.wait(false, &window));
  EXPECT_EQ(second.attempts(), 1);
  EXPECT_EQ(window.shows, 0);
  EXPECT_EQ(poster.posted, (std::vector<std::string>{"WAITING MULTIPLE", "RESUME"}));
}

TEST_F(InstanceTest, NormalInstanceGivesARunningStealthOneTimeToStop) {
  Holder stealth({stealth_name});
  ASSERT_TRUE(stealth.ready());
  SingleInstance normal(loop, poster, false, fast);
  int checks_seen = 0;
  // The stealth process notices the normal one and ends after a tick or two.
  loop.start_timer(milliseconds(15), [&] {
    ++checks_seen;
    stealth.release();
  }, false);
  EXPECT_TRUE(normal.wait(true, nullptr));
  EXPECT_EQ(checks_seen, 1);  // the wait went on until the stealth one was gone
  EXPECT_FALSE(NamedMutex::exists(stealth_name));
  EXPECT_TRUE(poster.posted.empty());
}

TEST_F(InstanceTest, StealthTickYieldsOnceAndGivesUpOnKill) {
  StealthYieldState state;
  // With no normal instance present the tick carries on; once one appears it yields a single time,
  // setting yielded and relaunch_pending and posting "ABORT PRIORITY"; later ticks carry on until
  // the kill mutex turns the answer into give_up, which clears relaunch_pending.
  EXPECT_EQ(stealth_tick(state, poster), StealthTick::carry_on);
  NamedMutex normal;
  ASSERT_EQ(normal.create(normal_name), NamedMutex::Result::acquired);
  EXPECT_EQ(stealth_tick(state, poster), StealthTick::yield_to_normal);
  EXPECT_TRUE(state.yielded);
  EXPECT_TRUE(state.relaunch_pending);
  EXPECT_EQ(stealth_tick(state, poster), StealthTick::carry_on);  // not twice
  EXPECT_EQ(poster.posted, std::vector<std::string>{"ABORT PRIORITY"});
  NamedMutex kill;
  ASSERT_EQ(kill.create(kill_name), NamedMutex::Result::acquired);
  EXPECT_EQ(stealth_tick(state, poster), StealthTick::give_up);
  EXPECT_FALSE(state.relaunch_pending);  // told to stop: no re-launch
}

}  // namespace
}  // namespace vp
