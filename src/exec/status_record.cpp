// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/status_record.h"

#include <algorithm>
#include <cstring>

namespace vp {
namespace {

// Stores a length-prefixed string. Byte 0 holds the length, capped at 255 so the text fits the
// 256-byte field: a 300-byte string is stored as its first 255 bytes with length byte 255. Bytes
// past the text are left as they were.
void put_string(uint8_t* field, const std::string& s) {
  const std::size_t n = std::min<std::size_t>(s.size(), 255);
  field[0] = static_cast<uint8_t>(n);
  std::memcpy(field + 1, s.data(), n);
}

// Reads as many bytes as the length byte names. That is at most 255, so the read never runs past
// the field's 256 bytes.
std::string get_string(const uint8_t* field) { return std::string(reinterpret_cast<const char*>(field + 1), field[0]); }

// Little-endian whatever the host's byte order: 0x01020304 is stored as the bytes 04 03 02 01.
void put_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get_u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Takes the double's bit pattern through memcpy, then stores it as two little-endian words, low
// word first, matching the record's layout.
void put_double(uint8_t* p, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  put_u32(p, static_cast<uint32_t>(bits));
  put_u32(p + 4, static_cast<uint32_t>(bits >> 32));
}

double get_double(const uint8_t* p) {
  const uint64_t bits = uint64_t(get_u32(p)) | uint64_t(get_u32(p + 4)) << 32;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// True when `word` is the whole string or is followed by a blank. "ERROR disk full" matches
// "ERROR", but "ERRORS" does not.
bool starts_with_word(std::string_view s, std::string_view word) {
  return s.size() >= word.size() && s.compare(0, word.size(), word) == 0 &&
         (s.size() == word.size() || s[word.size()] == ' ');
}

}  // namespace

// The four bare statuses must match exactly. ERROR, ABORT and WAITING may carry text after a
// blank.
int status_code_of(std::string_view status) {
  if (status == "START") return kStatusStart;
  if (status == "DONE") return kStatusDone;
  if (status == "RESUME") return kStatusResume;
  if (status == "RESTART") return kStatusRestart;
  if (starts_with_word(status, "ERROR")) return kStatusError;
  if (starts_with_word(status, "ABORT")) return kStatusAbort;
  if (starts_with_word(status, "WAITING")) return kStatusWaiting;
  return -1;
}

const char* status_code_name(uint8_t code) {
  switch (code) {
    case kStatusStart: return "START";
    case kStatusDone: return "DONE";
    case kStatusError: return "ERROR";
    case kStatusAbort: return "ABORT";
    case kStatusProgress: return "progress";
    case kStatusWaiting: return "WAITING";
    case kStatusResume: return "RESUME";
    case kStatusRestart: return "RESTART";
    default: return "unknown";
  }
}

void write_status_progress(uint8_t* record, const StatusProgress& progress) {
  put_string(record + status_offset::current_object, progress.current_object);
  put_string(record + status_offset::stage_text, progress.stage_text);
  put_u32(record + status_offset::operation_code, progress.operation_code);
  // The 64-bit count is split into two words, low word first, as the layout requires.
  put_u32(record + status_offset::byte_count, static_cast<uint32_t>(progress.byte_count));
  put_u32(record + status_offset::byte_count + 4, static_cast<uint32_t>(progress.byte_count >> 32));
  put_double(record + status_offset::item_fraction, progress.item_fraction);
  put_double(record + status_offset::overall_fraction, progress.overall_fraction);
}

StatusSnapshot read_status_record(const uint8_t* record) {
  // One copy first: the writer may change the record while it is read, and
  // a length byte read twice could disagree with itself.
  uint8_t copy[kStatusRecordSize];
  std::memcpy(copy, record, sizeof copy);
  StatusSnapshot s;
  s.code = copy[status_offset::code];
  s.progress.current_object = get_string(copy + status_offset::current_object);
  s.progress.stage_text = get_string(copy + status_offset::stage_text);
  s.progress.operation_code = get_u32(copy + status_offset::operation_code);
  // Rebuilds the count from the low word and the high word shifted left by 32.
  s.progress.byte_count =
      uint64_t(get_u32(copy + status_offset::byte_count)) | uint64_t(get_u32(copy + status_offset::byte_count + 4)) << 32;
  s.progress.item_fraction = get_double(copy + status_offset::item_fraction);
  s.progress.overall_fraction = get_double(copy + status_offset::overall_fraction);
  return s;
}

}  // namespace vp
