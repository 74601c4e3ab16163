// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as one script line: normalization must keep its promises
// for every input, and a string constant written by the writer must read
// back as the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lang/normalize.h"
#include "lang/stack_obj.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Outside string constants: no lower-case letter, no ";", no TAB, no two
// blanks in a row; no blank at either end.
void check_normal_form(const std::string& s) {
  bool in_string = false;
  char prev = 0;
  for (char c : s) {
    if (c == '"') {
      in_string = !in_string;
    } else if (!in_string) {
      check(!(c >= 'a' && c <= 'z'));
      check(c != ';' && c != '\t');
      check(!(c == ' ' && prev == ' '));
    }
    prev = c;
  }
  if (!s.empty()) {
    check(s.front() != ' ' && s.front() != '\t');
    check(s.back() != ' ' && s.back() != '\t');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  std::string n = vp::normalize(line);
  check_normal_form(n);
  check(vp::normalize(n) == n);

  // The writer's constants: any one-line text comes back unchanged, with the
  // rest of the line after it untouched.
  if (line.find_first_of("\r\n") == std::string::npos) {
    std::string written = vp::quote_string(line) + " REST";
    std::string statement = vp::normalize("X " + written);
    std::string rest = statement.substr(2);
    std::string back;
    check(vp::read_string(rest, back));
    check(back == line);
    check(rest == " REST");
  } else {
    bool refused = false;
    try {
      vp::escape_quotes(line);
    } catch (const vp::ScriptTextError&) {
      refused = true;
    }
    check(refused);
  }

  // Reference expansion against an empty stack keeps every byte.
  vp::StackOBJ stack;
  check(vp::expand_refs(line, stack) == line);
  return 0;
}
