// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Network mode: silent relays its questions and progress to the network
// agent, a separate program that serves the mailbox
// "Purgo for Networks 2006 Agent", and serves "…Agent/Silent" itself, where
// the agent may ask it to stop.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "exec/ipc_mailbox.h"
#include "exec/net_message.h"
#include "exec/run_front_end.h"

namespace vp {

inline constexpr std::string_view kAgentServer = "Purgo for Networks 2006 Agent";
inline constexpr std::string_view kSilentServer = "Purgo for Networks 2006 Agent/Silent";
// The agent program, looked for in silent's own folder and started by full path.
inline constexpr std::string_view kAgentProgram = "pgoagent";

struct NetworkTiming {
  IpcTiming ipc;
  std::chrono::milliseconds start_retry{1000};
  int start_checks = 5;
  std::chrono::milliseconds busy_step{100};
  int busy_steps = 10;
};

// How a relay that failed ends the run.
enum class NetFailure {
  none,
  unavailable,  // the agent said so: stopped, the crash registration goes as usual
  timeout,      // anything else: stopped, the job stays registered for the next log-on
};

class NetworkRelay {
 public:
  // `start_agent` starts the agent program (false: it could not be started);
  // `stopped` is asked while a busy agent is waited for.
  NetworkRelay(std::function<bool()> start_agent, std::function<bool()> stopped, NetworkTiming timing = {});

  // A request ("R", "E", "C"); nothing when it failed (see failure()).
  std::optional<std::string> request(const std::string& data);
  // A message without answer ("S", "I", "X"); dropped once the agent is
  // known to be unreachable.
  void send(const std::string& data);

  NetFailure failure() const { return failure_; }
  // A reply that came but cannot be used (an answer not offered, a record
  // that does not fit): the request failed as on a time-out.
  void request_failed() { fail(NetFailure::timeout); }
  // Takes the failure: the run is stopped once for it.
  NetFailure take_failure() { return std::exchange(failure_pending_, NetFailure::none); }
  bool unreachable() const { return unreachable_; }
  const std::string& sender() const { return sender_; }

 private:
  bool connect();
  void fail(NetFailure f);

  std::function<bool()> start_agent_;
  std::function<bool()> stopped_;
  NetworkTiming timing_;
  IpcMailbox client_;
  std::string sender_;
  bool connected_ = false;
  bool unreachable_ = false;
  NetFailure failure_ = NetFailure::none;
  NetFailure failure_pending_ = NetFailure::none;
};

// The front end of a run in network mode: error and confirmation questions,
// the restart question and progress go to the agent; the inner front end
// still shows what it shows.
class NetworkFrontEnd : public RunFrontEnd {
 public:
  NetworkFrontEnd(RunFrontEnd& inner, NetworkRelay& relay) : inner_(inner), relay_(relay) {}

  void ReportProgress() override;
  void ReportError() override;
  int Confirm(const ConfirmQuestion& question) override;
  bool AskYesNo(const std::string& text) override { return inner_.AskYesNo(text); }
  RestartAnswer AskRestart(const std::vector<RestartItem>& items) override;
  bool CanAsk() const override { return true; }
  void Message(const std::string& text, MessageKind kind) override;
  void Finished(const std::string& caption) override;
  // What the inner front end shows of the job, and the automation choices
  // made in it, stay its own.
  void JobStarted(const JobOptions& options) override { inner_.JobStarted(options); }
  void ApplyAutomation(JobOptions& options) override { inner_.ApplyAutomation(options); }

 private:
  RunFrontEnd& inner_;
  NetworkRelay& relay_;
  bool box_dont_show_again_ = false;  // the box flags, kept for the next error
  bool box_show_advanced_ = false;
  uint32_t last_op_ = 0xFFFFFFFFu;
  std::chrono::steady_clock::time_point last_mirror_{};
};

// The stop requests of the agent's abort server, served between items.
class NetworkAbortServer {
 public:
  // False when the mailbox cannot be made (the run goes on without it).
  bool open(std::string* error = nullptr) { return box_.create_server(kSilentServer, error) == kIpcOk; }
  // The reason text of a stop request waiting, if any.
  std::optional<std::string> poll();

 private:
  IpcMailbox box_;
};

}  // namespace vp
