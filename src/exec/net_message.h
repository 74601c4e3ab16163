// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The messages between silent and the network agent: one ASCII letter, the
// task identifier, then fields. An integer is 4 little-endian bytes, a
// string an integer length and its bytes, a flag one byte (0 or 1).
//
// The reader never trusts a length: every field is checked against the
// bytes that are left, and a message that does not fit is refused whole.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vp {

class NetWriter {
 public:
  NetWriter(char letter, std::string_view task_id);
  NetWriter& integer(uint32_t v);
  // Strings are cut to 255 bytes, as the agent's fields hold no more.
  NetWriter& string(std::string_view s);
  NetWriter& flag(bool f);
  const std::string& bytes() const { return out_; }

 private:
  std::string out_;
};

class NetReader {
 public:
  explicit NetReader(std::string_view data) : data_(data) {}
  // The letter and task identifier at the start.
  bool header(char& letter, std::string& task_id);
  bool integer(uint32_t& v);
  bool string(std::string& s);
  bool flag(bool& f);  // any byte but 0 and 1 is refused
  std::size_t left() const { return data_.size() - pos_; }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

// The error question ("E"): sent out, and read back as the answer.
struct NetErrorQuestion {
  bool abort_chosen = false;
  bool abort_allowed = true;
  bool dont_show_again = false;
  bool show_advanced = false;
  std::string question;     // GUI_MSGWIPINGERROR + CR LF + current object
  std::string kind_text;
  std::string system_message;
  uint32_t allowed = 0;     // 4: retry allowed
  uint32_t decision = 16;   // starts as ignore
};

std::string encode_error_question(std::string_view task_id, const NetErrorQuestion& q);
std::optional<NetErrorQuestion> decode_error_question(std::string_view data);

// The locked-items request ("R") and its answer: two flags.
std::string encode_locked_request(std::string_view task_id, const std::vector<std::string>& items);
struct NetLockedAnswer {
  bool schedule = false;
  bool restart_now = false;
};
std::optional<NetLockedAnswer> decode_locked_answer(std::string_view data);
// The agent's side: the items of an "R" request (refused when n does not fit).
std::optional<std::vector<std::string>> decode_locked_request(std::string_view data);

// The confirmation ("C"): 10 strings out, an integer back.
std::string encode_confirm_request(std::string_view task_id, const std::vector<std::string>& ten);
std::optional<uint32_t> decode_confirm_answer(std::string_view data);

// A message for the user ("S"), end of task ("X").
std::string encode_user_message(std::string_view task_id, std::string_view text);
std::string encode_end_of_task(std::string_view task_id);

// The progress mirror ("I"): what the progress window would show.
struct NetProgressMirror {
  std::string caption;
  bool show_overall = true;
  bool show_statistics = true;
  uint32_t overall_percent = 0;
  uint32_t item_percent = 0;
  std::string method_line;  // "Security level: <name>"
  bool stop_enabled = true;
  std::string stage_text;
  bool display_flag = false;
  std::string current_object;
  std::string process_header;  // "Now erasing" or "Done"
  std::string scramble_text;
  bool scramble_enabled = false, scramble_done = false;
  std::string files_text;
  bool files_enabled = false, files_done = false;
  std::string registry_text;
  bool registry_enabled = false, registry_done = false;
  std::string free_space_text;
  bool free_space_enabled = false, free_space_done = false;
  std::string speed_text;
  bool speed_enabled = false;
  bool trailing[5] = {false, false, false, false, false};
};

std::string encode_progress_mirror(std::string_view task_id, const NetProgressMirror& m);
std::optional<NetProgressMirror> decode_progress_mirror(std::string_view data);

}  // namespace vp
