// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/net_message.h"

#include <algorithm>

namespace vp {

// The header is the letter byte followed by the task identifier as an ordinary length-prefixed
// string, so an identifier is also cut at 255 bytes. Example: letter 'X' and identifier "ab" give
// 'X', 2, 0, 0, 0, 'a', 'b', which is seven bytes.
NetWriter::NetWriter(char letter, std::string_view task_id) {
  out_ += letter;
  string(task_id);
}

NetWriter& NetWriter::integer(uint32_t v) {
  // Low byte first: 0x01020304 is written as 04 03 02 01. Each shifted value is narrowed to char,
  // which keeps only its lowest 8 bits.
  for (int i = 0; i < 4; ++i) out_ += static_cast<char>(v >> (8 * i));
  return *this;
}

NetWriter& NetWriter::string(std::string_view s) {
  // The cut happens before the length is written, so the length prefix always matches the bytes
  // appended. A 300-byte string goes out as length 255 followed by its first 255 bytes.
  s = s.substr(0, std::min<std::size_t>(s.size(), 255));
  integer(static_cast<uint32_t>(s.size()));
  out_.append(s);
  return *this;
}

NetWriter& NetWriter::flag(bool f) {
  out_ += static_cast<char>(f ? 1 : 0);
  return *this;
}

bool NetReader::header(char& letter, std::string& task_id) {
  if (left() < 1) return false;
  letter = data_[pos_++];
  return string(task_id);
}

bool NetReader::integer(uint32_t& v) {
  if (left() < 4) return false;
  v = 0;
  // Each byte is cast to uint8_t before widening, so a byte of 0x80 or above cannot sign-extend
  // into the higher bits of v.
  for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<uint8_t>(data_[pos_ + i])) << (8 * i);
  pos_ += 4;
  return true;
}

bool NetReader::string(std::string& s) {
  uint32_t n = 0;
  // The start position is remembered because the length has already been consumed by the time it
  // turns out not to fit. Rewinding to the start means a refused string leaves the reader where it
  // was.
  const std::size_t start = pos_;
  if (!integer(n)) return false;
  if (n > left()) {
    pos_ = start;
    return false;
  }
  s.assign(data_.substr(pos_, n));
  pos_ += n;
  return true;
}

bool NetReader::flag(bool& f) {
  if (left() < 1) return false;
  const uint8_t b = static_cast<uint8_t>(data_[pos_]);
  // A refused byte is not consumed, so pos_ still points at it.
  if (b > 1) return false;
  f = b == 1;
  ++pos_;
  return true;
}

std::string encode_error_question(std::string_view task_id, const NetErrorQuestion& q) {
  // The field order here must match decode_error_question exactly, because neither side carries
  // field names.
  return NetWriter('E', task_id)
      .flag(q.abort_chosen)
      .flag(q.abort_allowed)
      .flag(q.dont_show_again)
      .flag(q.show_advanced)
      .string(q.question)
      .string(q.kind_text)
      .string(q.system_message)
      .integer(q.allowed)
      .integer(q.decision)
      .bytes();
}

std::optional<NetErrorQuestion> decode_error_question(std::string_view data) {
  NetReader r(data);
  char letter = 0;
  std::string id;
  NetErrorQuestion q;
  // The task identifier is read only to move past it; only the letter is checked.
  if (!r.header(letter, id) || letter != 'E') return std::nullopt;
  if (!r.flag(q.abort_chosen) || !r.flag(q.abort_allowed) || !r.flag(q.dont_show_again) || !r.flag(q.show_advanced) ||
      !r.string(q.question) || !r.string(q.kind_text) || !r.string(q.system_message) || !r.integer(q.allowed) ||
      !r.integer(q.decision))
    return std::nullopt;
  return q;
}

std::string encode_locked_request(std::string_view task_id, const std::vector<std::string>& items) {
  NetWriter w('R', task_id);
  w.integer(static_cast<uint32_t>(items.size()));
  for (const std::string& item : items) w.string(item);
  return w.bytes();
}

std::optional<std::vector<std::string>> decode_locked_request(std::string_view data) {
  NetReader r(data);
  char letter = 0;
  std::string id;
  uint32_t n = 0;
  if (!r.header(letter, id) || letter != 'R' || !r.integer(n)) return std::nullopt;
  // Every string takes at least its 4 length bytes.
  if (n > r.left() / 4) return std::nullopt;
  // The check above bounds n, so this allocation can be no larger than the message itself allows.
  std::vector<std::string> items(n);
  for (std::string& item : items)
    if (!r.string(item)) return std::nullopt;
  return items;
}

// The answer has no header: it is just two flag bytes from offset 0.
std::optional<NetLockedAnswer> decode_locked_answer(std::string_view data) {
  NetReader r(data);
  NetLockedAnswer a;
  if (!r.flag(a.schedule) || !r.flag(a.restart_now)) return std::nullopt;
  return a;
}

std::string encode_confirm_request(std::string_view task_id, const std::vector<std::string>& ten) {
  NetWriter w('C', task_id);
  // Always exactly ten strings: missing entries are sent as empty strings, and entries past the
  // tenth are dropped.
  for (std::size_t i = 0; i < 10; ++i) w.string(i < ten.size() ? ten[i] : std::string());
  return w.bytes();
}

// The answer is a bare 4-byte integer with no letter or task identifier.
std::optional<uint32_t> decode_confirm_answer(std::string_view data) {
  NetReader r(data);
  uint32_t v = 0;
  if (!r.integer(v)) return std::nullopt;
  return v;
}

std::string encode_user_message(std::string_view task_id, std::string_view text) {
  return NetWriter('S', task_id).string(text).bytes();
}

// An end-of-task message is the header alone.
std::string encode_end_of_task(std::string_view task_id) { return NetWriter('X', task_id).bytes(); }

std::string encode_progress_mirror(std::string_view task_id, const NetProgressMirror& m) {
  NetWriter w('I', task_id);
  w.string(m.caption).flag(m.show_overall).flag(m.show_statistics).integer(m.overall_percent).integer(m.item_percent);
  w.string(m.method_line).flag(m.stop_enabled).string(m.stage_text).flag(m.display_flag).string(m.current_object);
  w.string(m.process_header);
  w.string(m.scramble_text).flag(m.scramble_enabled).flag(m.scramble_done);
  w.string(m.files_text).flag(m.files_enabled).flag(m.files_done);
  w.string(m.registry_text).flag(m.registry_enabled).flag(m.registry_done);
  w.string(m.free_space_text).flag(m.free_space_enabled).flag(m.free_space_done);
  w.string(m.speed_text).flag(m.speed_enabled);
  // The five trailing flags always come last, after the speed flag.
  for (bool f : m.trailing) w.flag(f);
  return w.bytes();
}

std::optional<NetProgressMirror> decode_progress_mirror(std::string_view data) {
  NetReader r(data);
  char letter = 0;
  std::string id;
  NetProgressMirror m;
  // The fields are read in encode_progress_mirror's order, and && stops at the first field that
  // fails.
  bool ok = r.header(letter, id) && letter == 'I' && r.string(m.caption) && r.flag(m.show_overall) &&
            r.flag(m.show_statistics) && r.integer(m.overall_percent) && r.integer(m.item_percent) &&
            r.string(m.method_line) && r.flag(m.stop_enabled) && r.string(m.stage_text) && r.flag(m.display_flag) &&
            r.string(m.current_object) && r.string(m.process_header) && r.string(m.scramble_text) &&
            r.flag(m.scramble_enabled) && r.flag(m.scramble_done) && r.string(m.files_text) &&
            r.flag(m.files_enabled) && r.flag(m.files_done) && r.string(m.registry_text) &&
            r.flag(m.registry_enabled) && r.flag(m.registry_done) && r.string(m.free_space_text) &&
            r.flag(m.free_space_enabled) && r.flag(m.free_space_done) && r.string(m.speed_text) &&
            r.flag(m.speed_enabled);
  // Once ok is false, ok && r.flag(f) reads no further trailing flags.
  for (bool& f : m.trailing) ok = ok && r.flag(f);
  if (!ok) return std::nullopt;
  return m;
}

}  // namespace vp
