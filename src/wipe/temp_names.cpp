// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/temp_names.h"

#include <cstdio>

namespace vp {

namespace {

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool all_hex(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!is_hex_digit(c)) return false;
  return true;
}

// Builds the value four bits per character, so "3F" gives 0x3F (63); callers check the string with
// all_hex first, since any other character falls into the lower-case branch.
unsigned hex_value(std::string_view s) {
  unsigned v = 0;
  for (char c : s) {
    v <<= 4;
    if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
    else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
    else v |= static_cast<unsigned>(c - 'a' + 10);
  }
  return v;
}

// Each byte counts as unsigned char, so high bytes add 128 to 255, not negative amounts;
// wrap-around of the unsigned sum cannot change the result modulo 256.
unsigned byte_sum(std::string_view s) {
  unsigned sum = 0;
  for (char c : s) sum += static_cast<unsigned char>(c);
  return sum % 256;
}

// Zero-pads to at least `digits` upper-case digits; a larger value prints more digits, and a
// 32-bit value fits the buffer.
std::string hex_upper(unsigned value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, value);
  return buf;
}

}  // namespace

std::string make_temp_name(std::string_view extension, const RandomBelow& draw) {
  // Reduced modulo the bound again, so an out-of-range draw still gives at most six digits
  // (largest FFFFFE).
  std::string tail = hex_upper(draw(kTempNameRandomBound) % kTempNameRandomBound, 6);
  tail += '.';
  tail += extension;
  // The check covers the dot and the extension too: for "00000A.tmp" the bytes add up to 688, and
  // 688 mod 256 = 176, so the name is "B000000A.tmp".
  return hex_upper(byte_sum(tail), 2) + tail;
}

bool is_temp_name(std::string_view name) {
  // Needs two check digits and six random digits; this test alone needs no dot or extension.
  if (name.size() < 2 + 6) return false;
  const std::string_view check = name.substr(0, 2);
  const std::string_view tail = name.substr(2);
  if (!all_hex(check) || !all_hex(tail.substr(0, 6))) return false;
  // The sum covers the whole tail, so a changed extension fails the check; hex_value also accepts
  // lower-case check digits.
  return hex_value(check) == byte_sum(tail);
}

bool is_own_temp_file(std::string_view name, std::string_view mask) {
  // At least one character must come before "." + mask, so a name that is only ".mask" is refused.
  if (mask.empty() || name.size() <= mask.size() + 1) return false;
  const std::string_view end = name.substr(name.size() - mask.size() - 1);
  if (end[0] != '.' || end.substr(1) != mask) return false;
  return is_temp_name(name);
}

bool is_fill_folder_name(std::string_view last_component) {
  constexpr std::string_view kHead = "Erase";
  constexpr std::string_view kTail = ".tmp";
  // Exactly 5 + 3 + 4 = 12 characters, such as "Erase0A3.tmp".
  if (last_component.size() != kHead.size() + 3 + kTail.size()) return false;
  if (last_component.substr(0, kHead.size()) != kHead) return false;
  if (last_component.substr(kHead.size() + 3) != kTail) return false;
  return all_hex(last_component.substr(kHead.size(), 3));
}

std::string make_fill_folder_name(const RandomBelow& draw) {
  // A bound of 0x1000 keeps the value within three hex digits, 000 to FFF.
  return "Erase" + hex_upper(draw(0x1000) % 0x1000, 3) + ".tmp";
}

}  // namespace vp
