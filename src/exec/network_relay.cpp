// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/network_relay.h"

#include <algorithm>
#include <thread>

#include "common/texts.h"

namespace vp {

// Either callback may be empty; each is tested before it is called.
NetworkRelay::NetworkRelay(std::function<bool()> start_agent, std::function<bool()> stopped, NetworkTiming timing)
    : start_agent_(std::move(start_agent)), stopped_(std::move(stopped)), timing_(timing) {}

// Answers true while the agent replies to a probe. The client mailbox is set up once, on the first
// success, and reused afterwards.
bool NetworkRelay::connect() {
  if (unreachable_) return false;
  if (ipc_probe(kAgentServer, timing_.ipc) == kIpcOk) {
    if (!connected_) {
      // The connection is made on the first message and kept.
      client_.create_client(kAgentServer);
      // If the client reports no mailbox name, the sender is kAgentServer followed by
      // "/IPC_CLIENT".
      sender_ = client_.mailbox_name().empty() ? std::string(kAgentServer) + "/IPC_CLIENT" : client_.mailbox_name();
      connected_ = true;
    }
    return true;
  }
  // The agent is started, and looked for again a few times.
  if (start_agent_) start_agent_();
  // Each probe waits start_retry first, up to start_checks times. With 5 checks and 1 s, that is
  // up to about 5 s plus the probe times. A success recurses into connect to set up the client.
  for (int i = 0; i < timing_.start_checks; ++i) {
    std::this_thread::sleep_for(timing_.start_retry);
    if (ipc_probe(kAgentServer, timing_.ipc) == kIpcOk) return connect();
  }
  // Once unreachable, every later message would wait as long again.
  unreachable_ = true;
  return false;
}

// failure_pending_ only ever records the first failure. failure_ keeps the first failure too,
// except that a later timeout replaces it. Example: unavailable and then timeout leaves pending as
// unavailable and failure_ as timeout.
void NetworkRelay::fail(NetFailure f) {
  if (failure_ == NetFailure::none) failure_pending_ = f;
  if (failure_ == NetFailure::none || f == NetFailure::timeout) failure_ = f;
}

// Only a busy reply makes the loop try again; every other outcome returns. The pause between tries
// is busy_steps times busy_step.
std::optional<std::string> NetworkRelay::request(const std::string& data) {
  for (;;) {
    if (!connect()) {
      fail(NetFailure::timeout);
      return std::nullopt;
    }
    std::string reply;
    const int r = ipc_request(kAgentServer, sender_, data, reply, timing_.ipc);
    if (r == kIpcOk) return reply;
    if (r == kIpcUnavailable) {
      fail(NetFailure::unavailable);
      return std::nullopt;
    }
    // Any result other than OK, unavailable or busy is recorded as a timeout.
    if (r != kIpcBusy) {
      fail(NetFailure::timeout);
      return std::nullopt;
    }
    // Busy: asked again after a second, unless the run is being stopped.
    for (int i = 0; i < timing_.busy_steps; ++i) {
      if (stopped_ && stopped_()) {
        fail(NetFailure::timeout);
        return std::nullopt;
      }
      std::this_thread::sleep_for(timing_.busy_step);
    }
  }
}

// Fire and forget: the result of ipc_send is ignored, and fail is never called here.
void NetworkRelay::send(const std::string& data) {
  if (!connect()) return;
  ipc_send(kAgentServer, sender_, data, timing_.ipc);
}

void NetworkFrontEnd::ReportProgress() {
  // Copies this object's RunFrontEnd part into inner_, so the wrapped front end reports the same
  // state. It reports before the mirror is considered.
  static_cast<RunFrontEnd&>(inner_) = static_cast<const RunFrontEnd&>(*this);
  inner_.ReportProgress();
  // The mirror goes at most every 100 ms for the same operation.
  const auto now = std::chrono::steady_clock::now();
  // Example: the same operation 40 ms after the last mirror is skipped. A change of operation is
  // sent at once.
  if (operation_code == last_op_ && now - last_mirror_ < std::chrono::milliseconds(100)) return;
  last_op_ = operation_code;
  last_mirror_ = now;
  NetProgressMirror m;
  m.caption = stage_text;
  // Clamped to 0..1 and rounded: 0.456 becomes 45.6 + 0.5, which truncates to 46.
  m.overall_percent = static_cast<uint32_t>(std::clamp(overall_fraction, 0.0, 1.0) * 100.0 + 0.5);
  m.item_percent = static_cast<uint32_t>(std::clamp(item_fraction, 0.0, 1.0) * 100.0 + 0.5);
  m.stage_text = stage_text;
  m.current_object = current_object;
  m.process_header = silent_text(operation_code == kOpIdle ? "GUI_DONE" : "GUI_NOWERASING");
  m.files_text = silent_text("GUI_WIPETXT");
  m.registry_text = silent_text("GUI_REGTXT");
  m.scramble_text = silent_text("GUI_SCRAMBLETXT");
  m.free_space_text = silent_text("GUI_FREETXT");
  m.speed_text = silent_text("GUI_KBDPSEC");
  m.files_enabled = operation_code == kOpFiles;
  m.registry_enabled = operation_code == kOpRegistry;
  // Both free-space codes light the free-space row. Each operation code enables at most one of the
  // four rows, and the done flags keep their defaults.
  m.free_space_enabled = operation_code == kOpFreeSpace || operation_code == kOpFreeSpaceFollowUp;
  m.scramble_enabled = operation_code == kOpScramble;
  relay_.send(encode_progress_mirror(task_id, m));
}

void NetworkFrontEnd::ReportError() {
  // The question is not sent again once the box said "do not show again".
  if (box_dont_show_again_) {
    // The answer is ignore, given without asking the agent.
    decision = kDecisionIgnore;
    return;
  }
  NetErrorQuestion q;
  q.abort_allowed = abort_allowed;
  q.dont_show_again = box_dont_show_again_;
  q.show_advanced = box_show_advanced_;
  q.question = error_text;
  q.kind_text = kind_text;
  q.system_message = system_message;
  q.allowed = allowed;
  q.decision = kDecisionIgnore;
  // The decision is set to ignore before the request, so a request that fails leaves ignore.
  decision = kDecisionIgnore;
  const std::optional<std::string> reply = relay_.request(encode_error_question(task_id, q));
  if (!reply) return;
  const std::optional<NetErrorQuestion> a = decode_error_question(*reply);
  // An answer that was not offered is no answer: as if the agent was lost.
  const bool offered = a && (a->decision == kDecisionIgnore || (a->decision == kDecisionRetry && (allowed & 4)) ||
                             (a->decision == kDecisionAbort && abort_allowed));
  if (!offered) {
    relay_.request_failed();
    return;
  }
  box_dont_show_again_ = a->dont_show_again;
  box_show_advanced_ = a->show_advanced;
  // abort_chosen wins over the returned decision only when abort is allowed here.
  decision = a->abort_chosen && abort_allowed ? kDecisionAbort : a->decision;
}

int NetworkFrontEnd::Confirm(const ConfirmQuestion& question) {
  // The question and the path come first, then at most eight rows as "label value". Further rows
  // are dropped.
  std::vector<std::string> ten = {question.question, question.path};
  for (const auto& [label, value] : question.rows) {
    if (ten.size() >= 10) break;
    ten.push_back(label + " " + value);
  }
  const std::optional<std::string> reply = relay_.request(encode_confirm_request(task_id, ten));
  const std::optional<uint32_t> a = reply ? decode_confirm_answer(*reply) : std::nullopt;
  if (a && (*a == kConfirmYes || *a == kConfirmNo || *a == kConfirmNoToAll || *a == kConfirmYesToAll ||
            *a == kConfirmCancel))
    return static_cast<int>(*a);
  // A missing reply was already recorded by request. A reply that does not decode, or is none of
  // the five answers, is reported here. Both cases fall back to no-to-all.
  if (reply) relay_.request_failed();
  return kConfirmNoToAll;
}

RestartAnswer NetworkFrontEnd::AskRestart(const std::vector<RestartItem>& items) {
  std::vector<std::string> paths;
  for (const RestartItem& item : items)
    if (!item.page_file) paths.push_back(item.path);
  const std::optional<std::string> reply = relay_.request(encode_locked_request(task_id, paths));
  const std::optional<NetLockedAnswer> a = reply ? decode_locked_answer(*reply) : std::nullopt;
  if (!a) {
    if (reply) relay_.request_failed();
    return RestartAnswer::ignore;  // not scheduled
  }
  // schedule false gives ignore; otherwise restart_now chooses between now and later.
  return !a->schedule ? RestartAnswer::ignore : a->restart_now ? RestartAnswer::now : RestartAnswer::later;
}

void NetworkFrontEnd::Message(const std::string& text, MessageKind kind) {
  relay_.send(encode_user_message(task_id, text));
  // The task identifier is copied into inner_ before forwarding, since only this object's value is
  // set.
  inner_.task_id = task_id;
  inner_.Message(text, kind);
}

void NetworkFrontEnd::Finished(const std::string& caption) {
  // The end of the task goes to the agent before the inner front end finishes.
  relay_.send(encode_end_of_task(task_id));
  inner_.task_id = task_id;
  inner_.Finished(caption);
}

std::optional<std::string> NetworkAbortServer::poll() {
  std::optional<std::string> reason;
  // A zero timeout means the loop handles the messages already waiting and keeps going while serve
  // returns true. Only non-request messages set the reason, and a later one replaces an earlier
  // one. With none waiting, nullopt is returned.
  while (box_.serve(std::chrono::milliseconds(0), [&reason](IpcIncoming& in) {
    if (!in.request) reason = in.data;
  })) {
  }
  return reason;
}

}  // namespace vp
