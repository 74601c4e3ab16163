// SPDX-License-Identifier: GPL-3.0-or-later
// Reader of ".met" method files.
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/texts.h"
#include "wipe/method.h"
#include "wipe/random.h"

namespace vp {

namespace {

// Pattern bytes sit at positions 1 .. patternlength of the 512-byte array, so a HEXA or RNDCH line
// may give at most 255 bytes.
constexpr std::size_t kMaxPatternBytes = 255;  // patternlength is one byte wide

// Only blanks are trimmed; tabs stay part of the text.
std::string_view trim_spaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Hex digits of one "$" group; the value modulo 256 is all a byte keeps.
std::optional<uint8_t> parse_hex_byte(std::string_view digits) {
  // The mask keeps the last two digits, so "1FF" steps through 0x1, 0x1F, 0x1FF and becomes 0xFF,
  // and "155" gives 0x55.
  if (digits.empty()) return std::nullopt;
  unsigned v = 0;
  for (char c : digits) {
    int d = hex_digit(c);
    if (d < 0) return std::nullopt;
    v = ((v << 4) | static_cast<unsigned>(d)) & 0xffu;
  }
  return static_cast<uint8_t>(v);
}

// A bound of RAND=/RNDCH=: decimal, or "$" and hexadecimal; modulo 256.
std::optional<uint8_t> parse_bound(std::string_view s) {
  if (!s.empty() && s.front() == '$') return parse_hex_byte(s.substr(1));
  // Up to 18 decimal digits always fit in 64 bits, so from_chars cannot overflow; only the low
  // byte is kept, so "300" becomes 44.
  if (s.empty() || s.size() > 18) return std::nullopt;
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return static_cast<uint8_t>(v & 0xffu);
}

std::optional<int32_t> parse_int(std::string_view s) {
  int32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> parse_number(std::string_view s) {
  double v = 0;
  // Fixed format takes no exponent, so "1e3" stops at "e" and is refused by the end check;
  // non-finite values are refused too.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

class Reader {
 public:
  Reader(const std::string& path, method& m) : path_(path), m_(m) {}

  // Lines are trimmed of blanks first, so a "#" comment may be indented; the keyword tests match
  // prefixes in this order.
  std::optional<MethodError> line(std::string_view raw) {
    std::string_view l = trim_spaces(raw);
    if (l.empty() || l.front() == '#') return std::nullopt;

    if (starts_with(l, "METHODNR=")) {
      // Hand-edited files put a blank after "="; the number is still plain.
      auto v = parse_number(trim_spaces(l.substr(9)));
      if (!v) return error("METHOD_FORMATERROR");
      m_.number = *v;
      number_read_ = true;
    } else if (starts_with(l, "NAME=")) {
      m_.name = std::string(l.substr(5));
    } else if (starts_with(l, "DESCRIPTION=")) {
      m_.description.emplace_back(l.substr(12));
    } else if (starts_with(l, "CHECK")) {
      // CHECK pushes the same shared object again, so the verification entry reads back exactly
      // the pattern of the pass before it. `last_check_` refuses two CHECK lines in a row: after
      // HEXA, CHECK the count and `last_check_` are both 2; a further HEXA makes the count 3 and
      // allows one more CHECK.
      if (m_.count < 1) return error("METHOD_ERRORCHECK");
      if (m_.count == last_check_) return error("METHOD_TOOMANYCHECK");
      auto& latest = m_.passes.back();
      latest->check = true;
      m_.passes.push_back(latest);
      ++m_.count;
      last_check_ = m_.count;
    } else if (starts_with(l, "HEXA=")) {
      return hexa(l.substr(5));
    } else if (starts_with(l, "RAND=")) {
      return rand(l.substr(5));
    } else if (starts_with(l, "RNDCH=")) {
      return rndch(l.substr(6));
    } else if (starts_with(l, "INV")) {
      return inv();
    } else if (starts_with(l, "CHGDIR")) {
      if (m_.count < 1) return error("METHOD_ERRORCHGDIR");
      m_.passes.back()->changedir = true;
    } else if (starts_with(l, "SHUFFLE")) {
      return shuffle(l.substr(7));
    } else {
      MethodError e = error("METHOD_FORMATERROR");
      e.no_keyword = true;
      e.detail = std::string(l);
      return e;
    }
    return std::nullopt;
  }

  std::optional<MethodError> finish() {
    // Without METHODNR the method number is the entry count, CHECK entries included: HEXA, CHECK,
    // RAND gives 3.
    if (!number_read_) m_.number = m_.count;
    if (m_.count < 1) return error("METHOD_MUSTCONTAINS1");
    // Readers of `description` may rely on at least one line, even an empty one.
    if (m_.description.empty()) m_.description.emplace_back();
    return std::nullopt;
  }

 private:
  MethodError error(const char* key, std::string_view detail = {}) const {
    return MethodError{key, path_, std::string(detail), false};
  }

  // Each new pass gets its own object; only CHECK shares one.
  steptype& append() {
    m_.passes.push_back(std::make_shared<steptype>());
    ++m_.count;
    return *m_.passes.back();
  }

  std::optional<MethodError> hexa(std::string_view rest) {
    // Every group starts with "$"; the editor never writes anything else,
    // and reading "HEXA=55" as the byte 05 would write a wrong pattern.
    if (rest.empty() || rest.front() != '$') return error("METHOD_FORMATERROR");
    rest.remove_prefix(1);
    std::vector<uint8_t> bytes;
    for (;;) {
      std::size_t next = rest.find('$');
      auto b = parse_hex_byte(rest.substr(0, next));
      if (!b) return error("METHOD_FORMATERROR");
      bytes.push_back(*b);
      if (next == std::string_view::npos) break;
      rest.remove_prefix(next + 1);
    }
    if (bytes.size() > kMaxPatternBytes) return error("METHOD_FORMATERROR");
    steptype& p = append();
    std::copy(bytes.begin(), bytes.end(), p.pattern.begin() + 1);
    p.patternlength = static_cast<uint8_t>(bytes.size());
    return std::nullopt;
  }

  std::optional<MethodError> rand(std::string_view rest) {
    // The low bound is always the first three characters and the high bound the rest, e.g.
    // "$00$FF" or "000255"; fewer than four characters cannot hold both.
    if (rest.size() < 4) return error("METHOD_FORMATERROR");
    auto low = parse_bound(rest.substr(0, 3));
    auto high = parse_bound(rest.substr(3));
    // A reversed range has no values to draw from.
    if (!low || !high || *low > *high) return error("METHOD_FORMATERROR");
    steptype& p = append();
    p.random = true;
    p.low = *low;
    p.high = *high;
    return std::nullopt;
  }

  std::optional<MethodError> rndch(std::string_view rest) {
    if (rest.empty()) return error("METHOD_FORMATERROR");
    std::vector<std::pair<uint8_t, uint8_t>> bounds;
    while (!rest.empty()) {
      // Each RNDCH pair takes exactly six characters, three per bound, so "$20$7E$30$39" is two
      // pairs.
      if (rest.size() < 6) return error("METHOD_FORMATERROR");
      auto low = parse_bound(rest.substr(0, 3));
      auto high = parse_bound(rest.substr(3, 3));
      if (!low || !high || *low > *high) return error("METHOD_FORMATERROR");
      bounds.emplace_back(*low, *high);
      rest.remove_prefix(6);
    }
    if (bounds.size() > kMaxPatternBytes) return error("METHOD_FORMATERROR");
    steptype& p = append();
    p.randomchar = true;
    // `low` and `high` keep only the last pair; the full list is in `char_bounds`.
    p.low = bounds.back().first;
    p.high = bounds.back().second;
    auto& g = standard_generator();
    for (std::size_t i = 0; i < bounds.size(); ++i) {
      const auto [lo, hi] = bounds[i];
      // The byte is drawn once, now, as the low bound plus an offset below the range width: for
      // $20..$7E the width is 95.
      p.pattern[i + 1] = static_cast<uint8_t>(lo + g.below(uint64_t{hi} - lo + 1));
    }
    p.patternlength = static_cast<uint8_t>(bounds.size());
    p.char_bounds = std::move(bounds);
    return std::nullopt;
  }

  std::optional<MethodError> inv() {
    if (m_.count < 1) return error("METHOD_CANTCOMPLEMENT");
    // A copy, because after append() back() refers to the new entry. After a CHECK line back() is
    // the checked pass, so INV complements that one.
    const steptype prev = *m_.passes.back();
    // A RAND pass has no fixed bytes to invert; an RNDCH pass does, since its bytes were drawn at
    // load time.
    if (prev.random || prev.patternlength == 0) return error("METHOD_CANTCOMPLEMENT");
    steptype& p = append();
    p.random = prev.random;
    p.randomchar = prev.randomchar;
    p.low = prev.low;
    p.high = prev.high;
    p.patternlength = prev.patternlength;
    p.char_bounds = prev.char_bounds;
    p.complement = true;
    // Every array byte is inverted, including position 0 and those past patternlength; only 1 ..
    // patternlength are used.
    for (std::size_t i = 0; i < p.pattern.size(); ++i) p.pattern[i] = static_cast<uint8_t>(~prev.pattern[i]);
    return std::nullopt;
  }

  std::optional<MethodError> shuffle(std::string_view rest) {
    // The message quotes the text as written, leading blanks included.
    const std::string detail(rest);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    // The two numbers are split at the first blank; everything after it must be the second number,
    // so "2  5" fails with a syntax error.
    std::size_t blank = rest.find(' ');
    if (blank == std::string_view::npos) return error("METHOD_SYNTAXERROR", detail);
    auto first = parse_int(rest.substr(0, blank));
    if (!first) return error("METHOD_RANGEERROR", detail);
    auto last = parse_int(rest.substr(blank + 1));
    if (!last) return error("METHOD_SYNTAXERROR", detail);
    // The range is checked against the entries read so far, CHECK entries included; passes after
    // the SHUFFLE line do not count. "SHUFFLE 2 5" needs at least five entries before it.
    if (!(1 <= *first && *first < *last && *last <= m_.count)) return error("METHOD_RANGEERROR", detail);
    m_.shufflefirst = *first;
    m_.shufflelast = *last;
    m_.shuffle = true;
    return std::nullopt;
  }

  const std::string& path_;
  method& m_;
  bool number_read_ = false;
  int32_t last_check_ = -1;
};

}  // namespace

std::optional<MethodError> parse_method_text(std::string_view text, const std::string& path, method& out) {
  // The method is reset first; on an error it stays partly filled up to the failing line.
  out = method{};
  // The reader keeps a reference to `path`, which lives for the whole call.
  Reader reader(path, out);
  // Whole lines, whatever their length: a cut line would turn a long
  // pattern into a shorter, different one.
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view l = text.substr(0, nl);
    // Files written on Windows end their lines with CR LF.
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (auto e = reader.line(l)) return e;
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return reader.finish();
}

std::optional<MethodError> read_method_file(const std::filesystem::path& path, method& out) {
  // Binary mode keeps CR bytes so that the parser removes them the same way on every platform.
  std::ifstream in(path, std::ios::binary);
  if (!in) return MethodError{"METHOD_CANTOPEN", path.string(), {}, false};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only a read error fails here; reaching end of file is the normal end.
  if (in.bad()) return MethodError{"METHOD_CANTOPEN", path.string(), {}, false};
  return parse_method_text(text, path.string(), out);
}

method method::make_default() {
  method m;
  m.isdefault = true;
  m.passes.push_back(std::make_shared<steptype>());
  // The array starts zeroed, so a length of 1 is a single zero byte.
  m.passes.back()->patternlength = 1;  // one zero byte
  m.count = 1;
  m.description.emplace_back();
  return m;
}

int32_t method::written_pass_count() const {
  int32_t n = 0;
  // Example: HEXA, CHECK, RAND gives count 3 and 2 written passes.
  for (int32_t i = 1; i <= count; ++i) {
    if (!is_check_entry(i)) ++n;
  }
  return n;
}

std::string MethodError::message() const {
  // The untrusted-code detail is already the whole message.
  if (key == "WIPE_UNTRUSTEDCODE") return detail;
  const std::string text = silent_text(key);
  if (key == "METHOD_CANTOPEN") return text + " : \"" + path + "\"";
  if (key == "METHOD_FORMATERROR") {
    // A line with no keyword shows the file and, after the syntax error text, the line itself.
    if (no_keyword) return text + " : " + path + "     " + silent_text("METHOD_SYNTAXERROR") + " : " + detail;
    return text + " : " + path;
  }
  // SHUFFLE errors quote the text after the keyword before the path.
  if (key == "METHOD_SYNTAXERROR" || key == "METHOD_RANGEERROR") return text + " : " + detail + " (" + path + ")";
  return text + " (" + path + ")";
}

}  // namespace vp
