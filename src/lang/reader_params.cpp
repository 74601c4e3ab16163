// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/reader_params.h"

#include "lang/normalize.h"
#include "lang/reader_errors.h"

namespace vp {

int32_t parse_value_list(std::string text, std::vector<dll_param>& params, TextArena* arena) {
  std::string value;
  while (!text.empty()) {
    text = normalize(text);
    dll_param p;
    if (!text.empty() && text[0] == '"') {
      if (!read_string(text, value)) return kErrUnterminatedString;
      p.kind = kParamConstant;
    } else {
      value = read_identifier(text);
      p.kind = kParamVariable;
    }
    p.text = arena != nullptr ? arena->keep(value) : ModelText(value);
    params.push_back(std::move(p));
    text = normalize(text);
    if (text.empty()) break;
    if (text[0] != ',') return kErrCommaExpected;
    text.erase(0, 1);
    text = normalize(text);
    if (text.empty()) return kErrCloseParenExpected;
  }
  return kErrNone;
}

int32_t parse_actual_params(std::string text, std::string& callee, std::vector<dll_param>& params,
                            TextArena* arena) {
  params.clear();
  size_t open = text.find('(');
  if (open == std::string::npos) {
    if (!is_identifier(text)) return kErrInvalidIdentifier;
    callee = text;
    return kErrNone;
  }
  callee = trim(std::string_view(text).substr(0, open));
  std::string rest = text.substr(open + 1);
  if (rest.empty() || rest.back() != ')') return kErrCloseParenExpected;
  rest.pop_back();
  return parse_value_list(std::move(rest), params, arena);
}

int32_t parse_formal_params(std::string text, std::string& name, std::vector<t_param>& params) {
  params.clear();
  size_t open = text.find('(');
  if (open == std::string::npos) {
    if (!is_identifier(text)) return kErrInvalidIdentifier;
    name = text;
    return kErrNone;
  }
  name = trim(std::string_view(text).substr(0, open));
  if (!is_identifier(name)) return kErrInvalidIdentifier;
  std::string rest = text.substr(open + 1);
  if (rest.empty() || rest.back() != ')') return kErrCloseParenExpected;
  rest.pop_back();
  rest = trim(rest);
  while (!rest.empty()) {
    size_t end = rest.find_first_of(",=");
    // The name ends at "," or "="; blanks before the "=" are layout, not name.
    std::string pname = trim(std::string_view(rest).substr(0, end));
    rest.erase(0, end == std::string::npos ? rest.size() : end);
    if (pname.empty()) return kErrParameterExpected;
    if (pname.find('"') != std::string::npos) return kErrInvalidIdentifier;
    t_param p;
    p.name = pname;
    if (!rest.empty() && rest[0] == '=') {
      rest.erase(0, 1);
      rest = trim(rest);
      if (rest.empty() || rest[0] != '"') return kErrConstantMustBeString;
      if (!read_string(rest, p.value)) return kErrUnterminatedString;
    }
    params.push_back(std::move(p));
    rest = trim(rest);
    if (rest.empty()) break;
    if (rest[0] != ',') return kErrCommaExpected;
    rest.erase(0, 1);
    rest = trim(rest);
    if (rest.empty()) return kErrParameterExpected;
  }
  return kErrNone;
}

int32_t parse_defvar(std::string line, t_variable& var) {
  strip_keyword(line, "DEFVAR ");
  std::string name = read_identifier(line);
  if (name.empty()) return kErrUndeclaredIdentifier;
  if (!is_identifier(name)) return kErrInvalidIdentifier;
  var = t_variable{};
  var.name = name;
  line = normalize(line);
  if (line.empty()) return kErrNone;
  if (line[0] != '=') return kErrSyntax;
  line.erase(0, 1);
  line = normalize(line);
  if (!read_string(line, var.value)) return kErrConstantMustBeString;
  line = normalize(line);
  if (!line.empty()) return kErrSyntax;
  return kErrNone;
}

}  // namespace vp
