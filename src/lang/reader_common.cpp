// SPDX-License-Identifier: GPL-3.0-or-later
// Argument pieces every reader file takes apart the same way.
#include "lang/normalize.h"
#include "lang/reader_impl.h"

namespace vp {

std::string after(const std::string& line, std::string_view keyword) {
  if (starts_with_keyword(line, keyword)) return normalize(std::string_view(line).substr(keyword.size()));
  std::string rest = line;
  strip_keyword(rest, keyword);
  return normalize(rest);
}

int32_t string_arg(std::string rest, std::string& value) {
  if (rest.empty() || rest[0] != '"') return kErrStringExpected;
  if (!read_string(rest, value)) return kErrUnterminatedString;
  return kErrNone;
}

}  // namespace vp
