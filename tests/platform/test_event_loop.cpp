// SPDX-License-Identifier: GPL-3.0-or-later
// The message loop: order of timers and posted work, wake-ups from other
// threads, descriptors, nesting and quitting. No test asserts a duration.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/event_loop.h"

namespace vp {
namespace {

using std::chrono::milliseconds;

TEST(EventLoopTest, TimersFireByDueTimeAndOneShotsOnce) {
  EventLoop loop;
  std::string trace;
  int ticks = 0;
  EventLoop::TimerId repeating = 0;
  repeating = loop.start_timer(milliseconds(5), [&] {
    trace += 'r';
    if (++ticks < 3) return;
    loop.stop_timer(repeating);
    loop.start_timer(milliseconds(20), [&] {
      trace += 'L';
      loop.quit(7);
    }, false);
  });
  loop.start_timer(milliseconds(1), [&] { trace += 'o'; }, false);
  EXPECT_EQ(loop.run(), 7);
  EXPECT_EQ(trace, "orrrL");
}

TEST(EventLoopTest, PostsRunInOrderAndMessagesReachTheHandler) {
  EventLoop loop;
  std::vector<std::string> seen;
  loop.set_message_handler([&](const LoopMessage& m) {
    seen.push_back("msg" + std::to_string(m.id) + ":" + std::to_string(m.wparam) + ":" + std::to_string(m.lparam));
  });
  loop.post([&] { seen.push_back("a"); });
  loop.post_message(LoopMessage{0x8001, 2, -3});
  loop.post([&] {
    seen.push_back("b");
    // Work posted from a callback runs in a later round, still in order.
    loop.post([&] { seen.push_back("d"); });
  });
  loop.post([&] { seen.push_back("c"); });
  loop.process_pending();
  loop.process_pending();
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "msg32769:2:-3", "b", "c", "d"}));
}

TEST(EventLoopTest, ProcessPendingNeverWaitsForFutureTimers) {
  EventLoop loop;
  bool fired = false;
  loop.start_timer(milliseconds(3600000), [&] { fired = true; }, false);
  loop.process_pending();  // would hang for an hour if it waited
  EXPECT_FALSE(fired);
}

TEST(EventLoopTest, PostFromAnotherThreadWakesTheLoop) {
  EventLoop loop;
  std::thread other([&] {
    for (int i = 0; i < 100; ++i) loop.post([] {});
    loop.post([&] { loop.quit(3); });
  });
  EXPECT_EQ(loop.run(), 3);  // with no timer the loop sleeps until woken
  other.join();
}

TEST(EventLoopTest, WatchedDescriptorCallsBackWhenReadable) {
  EventLoop loop;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string got;
  loop.watch_fd(fds[0], [&] {
    char buf[16];
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    loop.unwatch_fd(fds[0]);
    loop.quit();
  });
  loop.start_timer(milliseconds(1), [&] { ASSERT_EQ(::write(fds[1], "ping", 4), 4); }, false);
  loop.run();
  EXPECT_EQ(got, "ping");
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(EventLoopTest, NestedRunQuitsInnermostAndRunForStopsAtQuit) {
  EventLoop loop;
  std::string trace;
  loop.post([&] {
    trace += '[';
    loop.post([&] { loop.quit(1); });
    EXPECT_EQ(loop.run(), 1);
    trace += ']';
    loop.post([&] { loop.quit(2); });
  });
  EXPECT_EQ(loop.run(), 2);
  EXPECT_EQ(trace, "[]");

  loop.post([&] { loop.quit(5); });
  EXPECT_TRUE(loop.run_for(milliseconds(3600000)));
  EXPECT_EQ(loop.run(), 5);  // the quit stays for the enclosing run
  EXPECT_FALSE(loop.run_for(milliseconds(1)));
}

}  // namespace
}  // namespace vp
