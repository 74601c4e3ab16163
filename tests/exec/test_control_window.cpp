// SPDX-License-Identifier: GPL-3.0-or-later
// Control messages: pause, resume and abort from a controller of the same
// user, and refusals of everything else (other users, malformed and
// unknown messages).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/scoped_env.h"
#include "../support/temp_dir.h"
#include "exec/control_window.h"
#include "platform/message_bus.h"
#include "platform/named_mutex.h"
#include "platform/process_id.h"
#include "platform/shared_memory.h"

namespace vp {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

class RecordingPoster : public StatusPoster {
 public:
  void post_status(std::string_view s) override { posted.emplace_back(s); }
  std::vector<std::string> posted;
};

// A raw datagram to a window's socket, as any process could send it.
bool send_raw(const std::string& path, const void* data, size_t size) {
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The copy stops one byte short of sun_path, and addr was value-initialized, so a path that is
  // too long is cut short but always stays zero-terminated.
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  const ssize_t n = ::sendto(fd, data, size, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::close(fd);
  return n == static_cast<ssize_t>(size);
}

class ControlWindowTest : public ::testing::Test {
 protected:
  // Points XDG_RUNTIME_DIR at a directory of mode 0700 inside the temp dir. The window socket
  // paths the tests use lie beneath it, and the other-user test relies on that when it opens the
  // tree up.
  void SetUp() override {
    fs::create_directory(temp_.path / "run");
    ::chmod((temp_.path / "run").c_str(), 0700);
    vars_.set("XDG_RUNTIME_DIR", (temp_.path / "run").string());
  }
  // Sends a message the way a controller would, addressed through pid_. Any value other than abort
  // or pause goes out as resume. A failed send fails the test and shows the error text that was
  // returned.
  void post(uint32_t message) {
    std::string error;
    ASSERT_TRUE(send_control_request(pid_, message == kMessageAbort    ? ControlRequest::abort
                                           : message == kMessagePause ? ControlRequest::pause
                                                                      : ControlRequest::resume,
                                     &error))
        << error;
  }

  test_support::TempDir temp_{"vp-control"};
  test_support::ScopedEnv vars_;
  std::vector<std::string> errors_;
  // Declared after errors_, so errors_ is built before the callback can push to it and is
  // destroyed only after the window.
  ControlWindow window_{[this](const std::string& e) { errors_.push_back(e); }};
  // A made-up process id of this test's own, so that parallel tests and a
  // real silent never share the mapping name.
  long pid_ = 4000000 + current_process_id() % 100000;
};

TEST_F(ControlWindowTest, TheMappingHoldsTheHandleAndGoesWithTheWindow) {
  {
    // A local window without an error callback. Leaving the block destroys it, and the check after
    // the block requires that the mapping under pid_ is gone with it.
    ControlWindow window;
    window.create(pid_);
    ASSERT_TRUE(window.created());
    uint32_t handle = 0;
    ASSERT_TRUE(read_window_handle(pid_, handle));
    EXPECT_EQ(handle, window.handle());
    // The handle stored in the mapping names the socket path the window listens on.
    EXPECT_TRUE(fs::exists(message_window_path(handle)));
  }
  uint32_t handle = 0;
  EXPECT_FALSE(read_window_handle(pid_, handle)) << "the mapping outlived its window";
}

TEST_F(ControlWindowTest, AMappingLeftByAGoneProcessOfThisIdIsReplaced) {
  // A mapping under the same name with junk in its first four bytes, as a process that ended
  // without cleanup would leave it. create must take it over without reporting an error, and the
  // handle read back must be the new window's.
  SharedMemory stale;
  ASSERT_EQ(stale.create(window_mapping_name(pid_), kWindowMappingSize), SharedMemory::Result::ok);
  std::memset(stale.data(), 0xAB, 4);
  window_.create(pid_);
  uint32_t handle = 0;
  ASSERT_TRUE(read_window_handle(pid_, handle));
  EXPECT_EQ(handle, window_.handle());
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(ControlWindowTest, PauseHoldsTheRunUntilResumeOrAbort) {
  window_.create(pid_);
  ASSERT_TRUE(window_.created());
  RecordingPoster poster;
  // One ExternalControl serves every case. Each case must therefore leave it unpaused, which the
  // paused() check below verifies, so that the next case starts clean.
  ExternalControl control(window_, poster, {}, milliseconds(5));

  struct Case {
    const char* name;
    std::vector<uint32_t> before;      // messages waiting at the poll
    std::vector<uint32_t> during;      // sent one per pause tick
    ExternalControl::Outcome outcome;
    std::vector<std::string> posted;
  };
  // Trace of "abort while paused": the queued pause makes poll post WAITING PAUSE and wait, the
  // first tick sends abort, and RESUME is still posted before poll returns abort. With two queued
  // pauses and one resume, only one WAITING PAUSE/RESUME pair appears.
  const std::vector<Case> cases = {
      {"nothing", {}, {}, ExternalControl::Outcome::carry_on, {}},
      {"resume without pause", {kMessageResume}, {}, ExternalControl::Outcome::carry_on, {}},
      {"pause then resume", {kMessagePause}, {kMessageResume}, ExternalControl::Outcome::carry_on,
       {"WAITING PAUSE", "RESUME"}},
      {"a second pause is no second wait", {kMessagePause, kMessagePause}, {kMessageResume},
       ExternalControl::Outcome::carry_on, {"WAITING PAUSE", "RESUME"}},
      {"abort while paused", {kMessagePause}, {kMessageAbort}, ExternalControl::Outcome::abort,
       {"WAITING PAUSE", "RESUME"}},
      {"abort", {kMessageAbort}, {}, ExternalControl::Outcome::abort, {}},
  };
  for (const Case& c : cases) {
    // Only the poster is reset. Messages left unread by one case would spill into the next.
    poster.posted.clear();
    for (uint32_t m : c.before) post(m);
    size_t next = 0;
    int ticks = 0;
    // The callback runs once per pause tick, and returning true ends the wait as a stop request. A
    // pause that nothing resumes therefore ends on tick 401 and fails the tick check.
    const auto outcome = control.poll([&] {
      ++ticks;
      if (next < c.during.size()) post(c.during[next++]);
      return ticks > 400;  // a pause that nothing ends: give up, the check below fails
    });
    EXPECT_EQ(outcome, c.outcome) << c.name;
    EXPECT_EQ(poster.posted, c.posted) << c.name;
    EXPECT_FALSE(control.paused()) << c.name;
    EXPECT_LE(ticks, 400) << c.name;
  }
}

TEST_F(ControlWindowTest, AStopSignalEndsAPause) {
  window_.create(pid_);
  RecordingPoster poster;
  ExternalControl control(window_, poster, {}, milliseconds(5));
  post(kMessagePause);
  int ticks = 0;
  // The callback asks to stop on its third call. The pause ends with stop_signal, yet RESUME is
  // still posted after WAITING PAUSE.
  EXPECT_EQ(control.poll([&] { return ++ticks == 3; }), ExternalControl::Outcome::stop_signal);
  EXPECT_EQ(poster.posted, (std::vector<std::string>{"WAITING PAUSE", "RESUME"}));
}

TEST_F(ControlWindowTest, MalformedAndUnknownMessagesAreRefusedAndNamed) {
  window_.create(pid_);
  const std::string path = message_window_path(window_.handle());
  // Three raw datagrams the window must refuse: two of wrong sizes (5 and 40 bytes) and one
  // 12-byte message of a kind it does not know. The third error is expected to name that message's
  // value.
  const uint8_t short_one[5] = {0x65, 0x04, 0, 0, 0};
  const uint8_t long_one[40] = {0x65, 0x04};
  const uint8_t unknown[12] = {0x99, 0x09, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
  ASSERT_TRUE(send_raw(path, short_one, sizeof short_one));
  ASSERT_TRUE(send_raw(path, long_one, sizeof long_one));
  ASSERT_TRUE(send_raw(path, unknown, sizeof unknown));
  RecordingPoster poster;
  ExternalControl control(window_, poster, {});
  // An empty callback is enough because nothing here pauses. The poll drains the queue, none of
  // the three reaches the poster, and each one is counted and reported once.
  EXPECT_EQ(control.poll({}), ExternalControl::Outcome::carry_on);
  EXPECT_EQ(window_.refused(), 3u);
  ASSERT_EQ(errors_.size(), 3u);
  EXPECT_NE(errors_[2].find("0x999"), std::string::npos) << errors_[2];
  EXPECT_TRUE(poster.posted.empty());
}

TEST_F(ControlWindowTest, AMessageFromAnotherUserNeitherStopsNorPausesTheRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
  window_.create(pid_);
  ASSERT_TRUE(window_.created());
  const std::string path = message_window_path(window_.handle());
  // The folder is private, so another user cannot even reach the socket.
  // Open it up as a careless set-up would, to see that the sender is
  // checked all the same.
  for (fs::path p = path; p != temp_.path.parent_path(); p = p.parent_path()) ::chmod(p.c_str(), 0777);
  for (uint32_t message : {kMessagePause, kMessageAbort}) {
    // The child switches to gid and uid 65534 before sending. Exit 2 means the switch failed and 1
    // means the send failed. The parent demands 0, so any refusal below comes from the sender
    // check and not from file permissions.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
      // Only the message's low two bytes are set; the other ten stay zero.
      const uint8_t data[12] = {static_cast<uint8_t>(message), static_cast<uint8_t>(message >> 8)};
      ::_exit(send_raw(path, data, sizeof data) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the foreign sender could not reach the socket; the test proves nothing";
  }
  RecordingPoster poster;
  ExternalControl control(window_, poster, {});
  EXPECT_EQ(control.poll({}), ExternalControl::Outcome::carry_on);
  EXPECT_FALSE(control.paused());
  EXPECT_TRUE(poster.posted.empty());
  EXPECT_EQ(window_.refused(), 2u);
  ASSERT_EQ(errors_.size(), 2u);
  // The first refusal must name the sender's uid.
  EXPECT_NE(errors_[0].find("65534"), std::string::npos) << errors_[0];
}

TEST_F(ControlWindowTest, AControllerReachesOnlyWindowsOfItsOwnUser) {
  // A socket of that name that another user made is not silent's window.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a socket of another user";
  window_.create(pid_);
  const std::string path = message_window_path(window_.handle());
  // Once the socket belongs to uid 65534, post_window_message must refuse it with the error text
  // checked below, so the abort never counts as sent.
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  std::string error;
  EXPECT_FALSE(post_window_message(window_.handle(), WindowMessage{kMessageAbort, 0, 0}, &error));
  EXPECT_NE(error.find("no window of this user"), std::string::npos) << error;
}

}  // namespace
}  // namespace vp
