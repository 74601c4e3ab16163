// SPDX-License-Identifier: GPL-3.0-or-later
// The network agent's wire: message encoding byte by byte, readers that
// never trust a length, and the mailbox transport between two endpoints.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../support/scoped_env.h"
#include "../support/temp_dir.h"
#include "exec/ipc_mailbox.h"
#include "exec/net_message.h"
#include "exec/network_relay.h"
#include "platform/shared_memory.h"

namespace vp {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Each int becomes one char, so values above 127 such as 0xFF go into the string as raw bytes.
std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out += static_cast<char>(b);
  return out;
}

TEST(NetMessage, FieldsAreLittleEndianWithLengthPrefixedStrings) {
  // Layout: one letter, then the task id as a 4-byte little-endian length and its bytes, then each
  // field in order. 0x01020304 appears as 4,3,2,1, and each flag is one byte, 1 or 0.
  const std::string m = NetWriter('S', "T1").string("hi").integer(0x01020304).flag(true).flag(false).bytes();
  EXPECT_EQ(m, bytes({'S', 2, 0, 0, 0, 'T', '1', 2, 0, 0, 0, 'h', 'i', 4, 3, 2, 1, 1, 0}));
  // An end-of-task message carries only its letter and the task id.
  EXPECT_EQ(encode_end_of_task("ID"), bytes({'X', 2, 0, 0, 0, 'I', 'D'}));
  // The path list is a 4-byte little-endian count (2 here), then each path length-prefixed: 1 for
  // "/x", 3 for "/yz".
  EXPECT_EQ(encode_locked_request("A", {"/x", "/yz"}),
            bytes({'R', 1, 0, 0, 0, 'A', 2, 0, 0, 0, 2, 0, 0, 0, '/', 'x', 3, 0, 0, 0, '/', 'y', 'z'}));
  // The agent's fields hold 255 bytes at most.
  const std::string long_one = encode_user_message("", std::string(400, 'x'));
  // 1 letter, 4 bytes of length for the empty id, 4 bytes of length, then 255 bytes: the 400-byte
  // text is cut to 255.
  EXPECT_EQ(long_one.size(), 1u + 4 + 4 + 255);
}

TEST(NetMessage, TheErrorQuestionAndTheMirrorRoundTripWithEveryFlag) {
  NetErrorQuestion q;
  q.abort_chosen = true;
  q.abort_allowed = false;
  q.dont_show_again = true;
  q.show_advanced = true;
  q.question = "Error while wiping\r\n/srv/a";
  q.kind_text = "Cannot open file";
  q.system_message = "Permission denied";
  q.allowed = kAnswersRetryAbort;
  q.decision = kDecisionRetry;
  // Decoding returns an empty optional for any malformed input, so ASSERT before dereferencing.
  const std::optional<NetErrorQuestion> back = decode_error_question(encode_error_question("JOB", q));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->abort_chosen, true);
  EXPECT_EQ(back->abort_allowed, false);
  EXPECT_EQ(back->dont_show_again, true);
  EXPECT_EQ(back->show_advanced, true);
  EXPECT_EQ(back->question, q.question);
  EXPECT_EQ(back->kind_text, q.kind_text);
  EXPECT_EQ(back->system_message, q.system_message);
  // Raw numbers instead of the constants pin the values that actually cross the wire.
  EXPECT_EQ(back->allowed, 12u);
  EXPECT_EQ(back->decision, 4u);

  NetProgressMirror m;
  m.caption = "c";
  m.overall_percent = 42;
  m.stage_text = "Erasing files";
  m.current_object = "/srv/a";
  m.files_done = true;
  // Only indices 0 and 4 are set, and the check of index 1 shows the flags come back in their own
  // places.
  m.trailing[0] = m.trailing[4] = true;
  const std::optional<NetProgressMirror> mb = decode_progress_mirror(encode_progress_mirror("JOB", m));
  ASSERT_TRUE(mb);
  EXPECT_EQ(mb->overall_percent, 42u);
  EXPECT_EQ(mb->stage_text, "Erasing files");
  EXPECT_EQ(mb->current_object, "/srv/a");
  EXPECT_TRUE(mb->files_done);
  EXPECT_TRUE(mb->trailing[0]);
  EXPECT_FALSE(mb->trailing[1]);
  EXPECT_TRUE(mb->trailing[4]);
}

TEST(NetMessage, LengthsThatDoNotFitAreRefusedWhole) {
  const std::string good = encode_locked_request("A", {"/x"});
  struct Case {
    const char* name;
    std::string data;
  };
  // Each case damages the locked-request layout ('R', id length, id, path count, paths) in one
  // place. The 0xFFFFFFFF length and the 0x7FFFFFFF path count must be refused, not trusted.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"letter only", "R"},
      {"task id longer than the message", bytes({'R', 0x10, 0, 0, 0, 'A'})},
      {"length near 4 GiB", bytes({'R', 0xFF, 0xFF, 0xFF, 0xFF})},
      {"n larger than the bytes left", bytes({'R', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F})},
      {"n fits, a string does not", bytes({'R', 0, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 'x'})},
      {"cut short", good.substr(0, good.size() - 1)},
      {"another letter", "E" + good.substr(1)},
  };
  for (const Case& c : cases) EXPECT_FALSE(decode_locked_request(c.data)) << c.name;
  // The undamaged message still decodes, so the refusals above come from the damage and not from a
  // decoder that rejects everything.
  EXPECT_TRUE(decode_locked_request(good));
  // A locked answer is two flag bytes, and each byte must be exactly 0 or 1.
  EXPECT_FALSE(decode_locked_answer(bytes({1}))) << "one flag of two";
  EXPECT_FALSE(decode_locked_answer(bytes({1, 2}))) << "a flag byte that is not 0 or 1";
  EXPECT_FALSE(decode_confirm_answer(bytes({6, 0, 0})));
  const std::string e = encode_error_question("A", NetErrorQuestion{});
  // Every strict prefix of a valid encoding, from empty to one byte short, must be refused whole.
  for (size_t cut = 0; cut < e.size(); ++cut) EXPECT_FALSE(decode_error_question(e.substr(0, cut))) << cut;
}

// Each test gets its own runtime folder, and the server name includes the pid so concurrent test
// processes cannot meet in one mailbox.
class Mailboxes : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(temp_.path / "run");
    ::chmod((temp_.path / "run").c_str(), 0700);
    // ScopedEnv puts XDG_RUNTIME_DIR back when the fixture is destroyed.
    vars_.set("XDG_RUNTIME_DIR", (temp_.path / "run").string());
    name_ = "VP Test Server " + std::to_string(::getpid());
  }
  // Serves the mailbox on another thread until told to stop.
  void serve(std::function<void(IpcIncoming&)> handler) {
    // The server is created before the thread starts, so clients in the test body can find it at
    // once.
    ASSERT_EQ(server_.create_server(name_), kIpcOk);
    // Each serve call waits only briefly, so the loop sees done_ soon after TearDown sets it.
    thread_ = std::thread([this, handler] {
      while (!done_) server_.serve(milliseconds(20), handler);
    });
  }
  void TearDown() override {
    // The thread uses this fixture's members, so it is stopped and joined before they are
    // destroyed.
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }

  test_support::TempDir temp_{"vp-mailbox"};
  test_support::ScopedEnv vars_;
  std::string name_;
  IpcMailbox server_;
  std::thread thread_;
  std::atomic<bool> done_{false};
};

TEST_F(Mailboxes, LayoutNamesAndSize) {
  // The size is pinned because both ends map the same block and must agree on its layout.
  EXPECT_EQ(kMailboxSize, 65804u);
  // Server names are upper-cased and get "/IPC_SERVER" appended; the mutex name appends "/MUTEX"
  // to that.
  EXPECT_EQ(ipc_server_name("Purgo for Networks 2006 Agent"), "PURGO FOR NETWORKS 2006 AGENT/IPC_SERVER");
  EXPECT_EQ(ipc_mutex_name("A/IPC_SERVER"), "A/IPC_SERVER/MUTEX");
  IpcMailbox a;
  ASSERT_EQ(a.create_server(name_), kIpcOk);
  IpcMailbox b;
  // A second server under a name already served is refused with kIpcExists.
  EXPECT_EQ(b.create_server(name_), kIpcExists);
  IpcMailbox c;
  ASSERT_EQ(c.create_client(name_), kIpcOk);
  const std::string client = c.mailbox_name();
  // "IPC_SERVER" is replaced by 19 characters: "IPC_CLIENT:" (11) plus 8 hex digits.
  ASSERT_EQ(client.size(), ipc_server_name(name_).size() - std::string("IPC_SERVER").size() + 19);
  EXPECT_NE(client.find("/IPC_CLIENT:"), std::string::npos) << client;
  // The last eight characters must be upper-case hex digits.
  for (char ch : client.substr(client.size() - 8)) EXPECT_TRUE(std::isxdigit(ch) && !std::islower(ch)) << client;
}

TEST_F(Mailboxes, DataRequestsAndReplyCodes) {
  std::vector<std::string> got;
  std::mutex m;
  // The handler runs on the server thread, so got is only touched under m.
  serve([&](IpcIncoming& in) {
    std::lock_guard<std::mutex> lock(m);
    // The sender was given as "me" but is expected as "ME", because sender names arrive
    // upper-cased.
    got.push_back((in.request ? "req " : "data ") + in.data + " from " + in.sender);
    // Setting only a reply code, with no reply text, makes the requester get kIpcBusy or
    // kIpcUnavailable.
    if (in.data == "busy") in.reply_code = kReplyBusy;
    else if (in.data == "gone") in.reply_code = kReplyUnavailable;
    else in.reply = "re:" + in.data;
  });
  EXPECT_EQ(ipc_probe(name_), kIpcOk);
  EXPECT_EQ(ipc_probe("VP No Such Server"), kIpcNoServer);
  EXPECT_EQ(ipc_send(name_, "me", "hello"), kIpcOk);
  std::string reply;
  EXPECT_EQ(ipc_request(name_, "me", "ask", reply), kIpcOk);
  EXPECT_EQ(reply, "re:ask");
  EXPECT_EQ(ipc_request(name_, "me", "busy", reply), kIpcBusy);
  EXPECT_EQ(ipc_request(name_, "me", "gone", reply), kIpcUnavailable);
  EXPECT_EQ(ipc_send("VP No Such Server", "me", "x"), kIpcNoServer);
  // The server thread still runs until TearDown, so got is read under the lock.
  std::lock_guard<std::mutex> lock(m);
  EXPECT_EQ(got, (std::vector<std::string>{"data hello from ME", "req ask from ME", "req busy from ME",
                                           "req gone from ME"}));
}

TEST_F(Mailboxes, AnOwnerThatNeverAnswersIsATimeOut) {
  // The mailbox exists but nobody serves it, so both the request and the one-way send wait their
  // 200 ms and report kIpcTimeOut.
  ASSERT_EQ(server_.create_server(name_), kIpcOk);  // made, never served
  std::string reply;
  IpcTiming quick;
  quick.send_timeout = milliseconds(200);
  EXPECT_EQ(ipc_request(name_, "me", "ask", reply, quick), kIpcTimeOut);
  EXPECT_EQ(ipc_send(name_, "me", "x", quick), kIpcTimeOut);
}

TEST_F(Mailboxes, AScribbledLengthIsRefusedNotRead) {
  ASSERT_EQ(server_.create_server(name_), kIpcOk);
  SharedMemory box;
  // Opens the block the server created, so writes through box are seen by the server.
  ASSERT_EQ(box.open(ipc_server_name(name_), kMailboxSize, false), SharedMemory::Result::ok);
  bool called = false;
  // Another process writes a length beyond the data area, then sends 0x401.
  std::thread sender([&] {
    // The short sleep gives serve below time to start waiting first.
    std::this_thread::sleep_for(milliseconds(50));
    const uint32_t huge = 0x7FFFFFFF;
    std::memcpy(box.data() + mailbox_offset::length, &huge, 4);
    uint32_t handle;
    // The first four bytes of the block hold the handle the message is sent to.
    std::memcpy(&handle, box.data(), 4);
    uint32_t result = 0;
    send_window_message(handle, WindowMessage{kMessageIpcData, 0, 0}, milliseconds(2000), result);
  });
  // serve reports that a message arrived, yet the handler must not run, and the refusal is counted
  // exactly once.
  EXPECT_TRUE(server_.serve(milliseconds(2000), [&](IpcIncoming&) { called = true; }));
  sender.join();
  EXPECT_FALSE(called);
  EXPECT_EQ(server_.refused(), 1u);
}

// A front end that declines every question and drops every message, so only what goes through the
// relay can change the outcome.
class QuietFront : public RunFrontEnd {
 public:
  int Confirm(const ConfirmQuestion&) override { return kConfirmNo; }
  bool AskYesNo(const std::string&) override { return false; }
  void Message(const std::string&, MessageKind) override {}
  void Finished(const std::string&) override {}
};

TEST_F(Mailboxes, TheErrorQuestionGoesToTheAgentAndOnlyOfferedAnswersCount) {
  struct Reply {
    uint32_t decision = kDecisionIgnore;
    bool abort = false;
    bool dont_show = false;
  };
  Reply reply;
  std::mutex m;
  std::vector<std::string> questions;
  // Uses the agent's own server name, so the relay inside NetworkFrontEnd reaches this fixture's
  // server.
  name_ = std::string(kAgentServer);
  serve([&](IpcIncoming& in) {
    std::optional<NetErrorQuestion> q = decode_error_question(in.data);
    if (!q) return;
    std::lock_guard<std::mutex> lock(m);
    questions.push_back(q->question + " | " + q->kind_text + " | " + std::to_string(q->allowed));
    q->decision = reply.decision;
    q->abort_chosen = reply.abort;
    q->dont_show_again = reply.dont_show;
    // The agent's answer is the same question encoded again, with its choice filled in.
    in.reply = encode_error_question("", *q);
  });

  struct Case {
    const char* name;
    Reply reply;
    uint32_t allowed;
    bool abort_allowed;
    uint32_t decision;
    NetFailure failure;
  };
  // A decision outside the offered set, or one that is no known answer, falls back to ignore and
  // leaves a timeout failure. Abort counts only when abort is allowed.
  const std::vector<Case> cases = {
      {"retry, offered", {kDecisionRetry}, kAnswersRetryAbort, true, kDecisionRetry, NetFailure::none},
      {"ignore", {kDecisionIgnore}, kAnswersRetryAbort, true, kDecisionIgnore, NetFailure::none},
      {"retry, not offered", {kDecisionRetry}, kAnswersAbortOnly, true, kDecisionIgnore, NetFailure::timeout},
      {"an answer that is no answer", {77}, kAnswersRetryAbort, true, kDecisionIgnore, NetFailure::timeout},
      {"abort chosen", {kDecisionIgnore, true}, kAnswersRetryAbort, true, kDecisionAbort, NetFailure::none},
      {"abort chosen, not allowed", {kDecisionIgnore, true}, kAnswersRetryAbort, false, kDecisionIgnore, NetFailure::none},
  };
  for (const Case& c : cases) {
    {
      std::lock_guard<std::mutex> lock(m);
      reply = c.reply;
      questions.clear();
    }
    QuietFront inner;
    // A new relay for each case, so the failure state from one case cannot carry into the next.
    NetworkRelay relay([] { return false; }, [] { return false; });
    NetworkFrontEnd front(inner, relay);
    front.task_id = "T";
    front.error_text = "Error while wiping\r\n/srv/a";
    front.kind_text = "Cannot open file";
    front.allowed = c.allowed;
    front.abort_allowed = c.abort_allowed;
    front.ReportError();
    EXPECT_EQ(front.decision, c.decision) << c.name;
    EXPECT_EQ(relay.failure(), c.failure) << c.name;
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(questions, (std::vector<std::string>{"Error while wiping\r\n/srv/a | Cannot open file | " +
                                                   std::to_string(c.allowed)}))
        << c.name;
  }

  // "Do not show again" is kept: the next error is not sent and is ignored.
  {
    std::lock_guard<std::mutex> lock(m);
    reply = Reply{4, false, true};
    questions.clear();
  }
  QuietFront inner;
  NetworkRelay relay([] { return false; }, [] { return false; });
  NetworkFrontEnd front(inner, relay);
  front.allowed = kAnswersRetryAbort;
  front.ReportError();
  EXPECT_EQ(front.decision, kDecisionRetry);
  // The same front answers this second error itself with ignore, and the size check below shows
  // nothing was sent.
  front.ReportError();
  EXPECT_EQ(front.decision, kDecisionIgnore);
  std::lock_guard<std::mutex> lock(m);
  EXPECT_EQ(questions.size(), 1u);
}

TEST(NetworkRelayTest, AnAgentThatCannotBeReachedIsAskedForNoMore) {
  test_support::TempDir temp("vp-relay");
  // A fresh runtime folder with no server in it, so the agent can never be reached.
  fs::create_directory(temp.path / "run");
  ::chmod((temp.path / "run").c_str(), 0700);
  test_support::ScopedEnv vars("XDG_RUNTIME_DIR", (temp.path / "run").string());
  int starts = 0;
  NetworkTiming quick;
  // A short start retry keeps the test quick.
  quick.start_retry = milliseconds(10);
  // The comma expression counts each start attempt and reports it as failed.
  NetworkRelay relay([&] { return ++starts, false; }, [] { return false; }, quick);
  EXPECT_FALSE(relay.request("E"));
  EXPECT_EQ(starts, 1);
  EXPECT_TRUE(relay.unreachable());
  EXPECT_EQ(relay.take_failure(), NetFailure::timeout);
  // take_failure clears the failure, so a second call returns none.
  EXPECT_EQ(relay.take_failure(), NetFailure::none) << "a failure stops the run once";
  // Later messages do not wait for it again.
  relay.send("I");
  EXPECT_FALSE(relay.request("C"));
  // Still 1: once unreachable, the relay makes no new attempt to start the agent.
  EXPECT_EQ(starts, 1);
}

}  // namespace
}  // namespace vp
