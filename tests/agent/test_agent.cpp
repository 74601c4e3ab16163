// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the network agent, for the tests only: serves the agent's
// mailbox, answers requests from a small script and writes down every
// message it gets.
//
//   vp_test_agent SCRIPT RECORD
//   pgoagent            (as silent starts it: SCRIPT and RECORD from the
//                        VP_TEST_AGENT_SCRIPT and VP_TEST_AGENT_RECORD variables)
//
// SCRIPT lines (any order, all optional):
//   E <decision> [abort] [dontshow]   answer to error questions (default 16)
//   C <answer>                        answer to confirmations (default 6)
//   R <schedule> <restart_now>        answer to the locked-items request (default 1 0)
//   busy <n>                          answer the first n requests "busy"
//   unavailable                       answer every request "unavailable"
//   bad-reply                         answer requests with a record that does not fit
//   stop <text>                       after the first progress mirror, ask silent to stop
//   limit <seconds>                   end after this long at most (default 120)
// RECORD gets one line per message: the letter, the task id, then fields.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exec/ipc_mailbox.h"
#include "exec/net_message.h"
#include "exec/network_relay.h"

using namespace vp;

namespace {

struct Script {
  uint32_t e_decision = 16;
  bool e_abort = false;
  bool e_dont_show = false;
  uint32_t c_answer = 6;
  bool r_schedule = true;
  bool r_now = false;
  int busy = 0;
  bool unavailable = false;
  bool bad_reply = false;
  std::string stop;
  int limit = 120;
};

Script read_script(const std::string& path) {
  Script s;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "E") {
      words >> s.e_decision;
      std::string w;
      while (words >> w) {
        if (w == "abort") s.e_abort = true;
        if (w == "dontshow") s.e_dont_show = true;
      }
    } else if (key == "C") {
      words >> s.c_answer;
    } else if (key == "R") {
      int a = 1, b = 0;
      words >> a >> b;
      s.r_schedule = a != 0;
      s.r_now = b != 0;
    } else if (key == "busy") {
      words >> s.busy;
    } else if (key == "unavailable") {
      s.unavailable = true;
    } else if (key == "bad-reply") {
      s.bad_reply = true;
    } else if (key == "stop") {
      std::getline(words >> std::ws, s.stop);
    } else if (key == "limit") {
      words >> s.limit;
    }
  }
  return s;
}

std::string describe(const std::string& data) {
  NetReader r(data);
  char letter = '?';
  std::string id;
  if (!r.header(letter, id)) return "? malformed";
  std::string out = std::string(1, letter) + " " + id;
  switch (letter) {
    case 'E': {
      auto q = decode_error_question(data);
      if (!q) return out + " malformed";
      return out + " | " + q->question + " | " + q->kind_text + " | allowed " + std::to_string(q->allowed);
    }
    case 'R': {
      auto items = decode_locked_request(data);
      if (!items) return out + " malformed";
      for (const std::string& i : *items) out += " | " + i;
      return out;
    }
    case 'C':
    case 'S': {
      std::string a, b;
      r.string(a);
      if (letter == 'C') r.string(b);
      return out + " | " + a + (letter == 'C' ? " | " + b : "");
    }
    case 'I': {
      auto m = decode_progress_mirror(data);
      if (!m) return out + " malformed";
      return out + " | " + m->stage_text + " | " + m->current_object + " | " + std::to_string(m->overall_percent);
    }
    default:
      return out;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* script_path = argc == 3 ? argv[1] : std::getenv("VP_TEST_AGENT_SCRIPT");
  const char* record_path = argc == 3 ? argv[2] : std::getenv("VP_TEST_AGENT_RECORD");
  if (script_path == nullptr || record_path == nullptr) return 2;
  const Script script = read_script(script_path);
  std::ofstream record(record_path, std::ios::app);
  IpcMailbox box;
  std::string error;
  if (box.create_server(kAgentServer, &error) != kIpcOk) {
    record << "cannot serve: " << error << std::endl;
    return 1;
  }
  record << "serving" << std::endl;
  int busy_left = script.busy;
  bool stop_sent = false;
  bool stop_due = false;
  bool ended = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(script.limit);
  while (!ended && std::chrono::steady_clock::now() < end) {
    box.serve(std::chrono::milliseconds(50), [&](IpcIncoming& in) {
      record << describe(in.data) << std::endl;
      if (!in.data.empty() && in.data[0] == 'X') ended = true;
      // silent waits for this handler to return: the stop goes after it.
      if (!in.data.empty() && in.data[0] == 'I' && !script.stop.empty()) stop_due = !stop_sent;
      if (!in.request) return;
      if (busy_left > 0) {
        --busy_left;
        in.reply_code = kReplyBusy;
        return;
      }
      if (script.unavailable) {
        in.reply_code = kReplyUnavailable;
        return;
      }
      if (script.bad_reply) {
        in.reply = std::string("\x05\x05\x05", 3);
        return;
      }
      switch (in.data.empty() ? 0 : in.data[0]) {
        case 'E': {
          std::optional<NetErrorQuestion> q = decode_error_question(in.data);
          if (!q) return;
          q->decision = script.e_decision;
          q->abort_chosen = script.e_abort;
          q->dont_show_again = script.e_dont_show;
          in.reply = encode_error_question("", *q);
          return;
        }
        case 'C':
          in.reply = std::string(4, '\0');
          for (int i = 0; i < 4; ++i) in.reply[i] = static_cast<char>(script.c_answer >> (8 * i));
          return;
        case 'R':
          in.reply = std::string{static_cast<char>(script.r_schedule), static_cast<char>(script.r_now)};
          return;
        default:
          return;
      }
    });
    if (stop_due && !stop_sent) {
      stop_sent = true;
      record << "stop sent: " << ipc_send(kSilentServer, "AGENT", script.stop) << std::endl;
    }
  }
  record << (ended ? "end of task" : "time limit") << std::endl;
  return 0;
}
