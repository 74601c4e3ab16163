// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard/app_filter.h"

#include <string>

namespace vp::guard {

namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Reads and evaluates in one walk; the whole expression is always read,
// also where its value is already known, so that a fault late in it is
// found on every application.
class FilterParser {
 public:
  FilterParser(std::string_view text, const TAppValues& app) : text_(text), app_(app) {}

  std::optional<bool> expression() {
    std::optional<bool> v = primary();
    if (!v) return std::nullopt;
    for (;;) {
      const size_t mark = pos_;
      std::string op = token();
      if (op != "&" && op != "|") {
        // Not ours: left for the caller (a ")" or trailing text).
        pos_ = mark;
        return v;
      }
      std::optional<bool> w = primary();
      if (!w) return std::nullopt;
      v = op == "&" ? (*v && *w) : (*v || *w);
    }
  }

 private:
  // The next token; "" at the end. A quoted string keeps its quotes; one
  // left open runs to the end and is not complete.
  std::string token() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    if (pos_ >= text_.size()) return {};
    const size_t start = pos_;
    const char c = text_[pos_];
    if (c == ':') {
      pos_ += pos_ + 1 < text_.size() && text_[pos_ + 1] == ':' ? 2 : 1;
    } else if (c == '\'') {
      ++pos_;
      while (pos_ < text_.size()) {
        if (text_[pos_] == '\'') {
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        ++pos_;
      }
    } else {
      ++pos_;
    }
    return std::string(text_.substr(start, pos_ - start));
  }

  // The text of a complete quoted token, "''" made one quote.
  static std::optional<std::string> unquote(const std::string& t) {
    if (t.size() < 2 || t.front() != '\'' || t.back() != '\'') return std::nullopt;
    std::string out;
    for (size_t i = 1; i + 1 < t.size(); ++i) {
      if (t[i] == '\'') {
        if (i + 2 < t.size() && t[i + 1] == '\'') {
          out += '\'';
          ++i;
          continue;
        }
        return std::nullopt;  // a lone quote inside: not one string
      }
      out += t[i];
    }
    return out;
  }

  std::optional<bool> primary() {
    std::string t = token();
    if (t == "1") return true;
    if (t == "0") return false;
    if (t == "(") {
      std::optional<bool> v = expression();
      if (!v || token() != ")") return std::nullopt;
      return v;
    }
    std::optional<std::string> name = unquote(t);
    if (!name) return std::nullopt;
    const std::string op = token();
    if (op != ":" && op != "::") return std::nullopt;
    std::optional<std::string> value = unquote(token());
    if (!value) return std::nullopt;
    return compare(upper(*name), upper(*value), op == "::");
  }

  bool compare(const std::string& name, const std::string& value, bool whole) const {
    // An empty text after ":" would be in every value: it matches nothing.
    if (!whole && value.empty()) return false;
    for (const AppValue& p : app_) {
      if (upper(p.name) != name) continue;
      const std::string data = upper(p.data);
      if (whole ? data == value : data.find(value) != std::string::npos) return true;
    }
    return false;
  }

  std::string_view text_;
  const TAppValues& app_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<bool> evaluate_filter(std::string_view expression, const TAppValues& app) {
  FilterParser parser(expression, app);
  return parser.expression();
}

FilterVisibility filter_visibility(std::string_view expression, const TAppList& list) {
  static const TAppValues kNone;
  if (!evaluate_filter(expression, kNone)) return FilterVisibility::kUnreadable;
  for (const TAppValues& app : list) {
    std::optional<bool> v = evaluate_filter(expression, app);
    if (!v) return FilterVisibility::kUnreadable;
    if (*v) return FilterVisibility::kInstalled;
  }
  return FilterVisibility::kNotInstalled;
}

}  // namespace vp::guard
