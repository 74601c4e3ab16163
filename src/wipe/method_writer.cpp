// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/method_writer.h"

#include <charconv>

#include "platform/durable_file.h"

namespace vp {

namespace {

constexpr std::string_view kEol = "\r\n";

std::string hex2(uint8_t v) {
  static constexpr char digits[] = "0123456789ABCDEF";
  return {'$', digits[v >> 4], digits[v & 15]};
}

// The shortest plain decimal that reads back as the same number: whole
// numbers without a point, fractions with as many digits as they need
// (rounding one would move the method in the list). A finite double takes
// at most about 330 characters this way.
std::string format_number(double n) {
  char buf[400];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::fixed);
  if (ec != std::errc()) return "0";  // not finite: the reader never gives one
  return std::string(buf, end);
}

void line(std::string& out, std::string_view text) {
  out += text;
  out += kEol;
}

std::string_view header_value(std::string_view v, std::initializer_list<std::string_view> allowed) {
  for (auto a : allowed) {
    if (v == a) return a;
  }
  return "Unknown";
}

}  // namespace

std::string format_method_file(const method& m, const MethodHeader& header, std::string_view no_description_text) {
  std::string out;
  line(out, "#Velmar Purgo 2006");
  line(out, "# Erase method of Velmar Purgo, (c) Velmar Technologies");
  line(out, "#");
  line(out, std::string("# SECURITY=").append(header_value(header.security, {"LOW", "NORMAL", "HIGH"})));
  line(out, std::string("# SOFTRECOVER=").append(header_value(header.softrecover, {"YES", "NO"})));
  line(out, std::string("# HARDRECOVER=").append(header_value(header.hardrecover, {"YES", "NO"})));
  line(out, std::string("# COMPRESSED=").append(header_value(header.compressed, {"YES", "NO"})));
  line(out, "#");
  line(out, "# Note: Lines starting with # and empty lines are ignored");
  line(out, "#");
  line(out, "METHODNR=" + format_number(m.number));
  line(out, "NAME=" + m.name);
  if (m.description.empty()) {
    line(out, std::string("DESCRIPTION=").append(no_description_text));
  } else {
    for (const auto& d : m.description) line(out, "DESCRIPTION=" + d);
  }
  line(out, "");

  int pass_number = 0;
  for (int32_t i = 1; i <= m.count; ++i) {
    if (m.is_check_entry(i)) continue;  // written as the CHECK line of its pass
    const steptype& p = *m.pass(i);
    line(out, "#pass " + std::to_string(++pass_number));
    if (p.complement) {
      line(out, "INV");
    } else if (p.random) {
      line(out, "RAND=" + hex2(p.low) + hex2(p.high));
    } else if (p.randomchar) {
      std::string s = "RNDCH=";
      if (p.char_bounds.empty()) {
        s += hex2(p.low) + hex2(p.high);
      } else {
        for (auto [lo, hi] : p.char_bounds) s += hex2(lo) + hex2(hi);
      }
      line(out, s);
    } else {
      std::string s = "HEXA=";
      for (int k = 1; k <= p.patternlength; ++k) s += hex2(p.pattern[static_cast<std::size_t>(k)]);
      line(out, s);
    }
    // Not in the editor's own files, but without it a written method would
    // lose the mark; the editor's reader passes over the line.
    if (p.changedir) line(out, "CHGDIR");
    if (m.is_check_entry(i + 1)) line(out, "CHECK");
  }
  if (m.shuffle) line(out, "SHUFFLE " + std::to_string(m.shufflefirst) + " " + std::to_string(m.shufflelast));
  return out;
}

std::error_code save_method_file(const std::filesystem::path& path, const method& m, const MethodHeader& header,
                                 std::string_view no_description_text) {
  // A line break inside a name or description would start a new line of
  // the file, which the reader takes as a keyword line.
  auto one_line = [](const std::string& v) { return v.find_first_of("\r\n") == std::string::npos; };
  if (!one_line(m.name)) return std::make_error_code(std::errc::invalid_argument);
  for (const auto& d : m.description) {
    if (!one_line(d)) return std::make_error_code(std::errc::invalid_argument);
  }
  const std::string text = format_method_file(m, header, no_description_text);
  if (int e = replace_file_durably(path.string(), text)) return std::error_code(e, std::generic_category());
  return {};
}

MethodHeader parse_method_header(std::string_view text) {
  MethodHeader h;
  auto take = [](std::string_view value, std::initializer_list<std::string_view> allowed, std::string& field) {
    for (auto a : allowed) {
      if (value == a) field = std::string(a);
    }
  };
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view l = text.substr(0, nl);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    while (!l.empty() && l.back() == ' ') l.remove_suffix(1);
    if (!l.empty() && l.front() == '#') {
      l.remove_prefix(1);
      while (!l.empty() && l.front() == ' ') l.remove_prefix(1);
      auto value_of = [&](std::string_view key) -> std::optional<std::string_view> {
        if (l.substr(0, key.size()) == key) return l.substr(key.size());
        return std::nullopt;
      };
      if (auto v = value_of("SECURITY=")) take(*v, {"LOW", "NORMAL", "HIGH", "Unknown"}, h.security);
      if (auto v = value_of("SOFTRECOVER=")) take(*v, {"YES", "NO", "Unknown"}, h.softrecover);
      if (auto v = value_of("HARDRECOVER=")) take(*v, {"YES", "NO", "Unknown"}, h.hardrecover);
      if (auto v = value_of("COMPRESSED=")) take(*v, {"YES", "NO", "Unknown"}, h.compressed);
    }
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return h;
}

}  // namespace vp
