// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/stack_obj.h"

#include "lang/normalize.h"

namespace vp {

// Clears both frames and variables, leaving an empty stack.
void StackOBJ::reset() {
  frames.clear();
  vars.clear();
}

void StackOBJ::push_var(const t_variable& v) { vars.push_back(v); }

bool StackOBJ::pop_var(t_variable& out) {
  if (vars.empty()) return false;
  out = std::move(vars.back());
  vars.pop_back();
  return true;
}

// With 3 variables, var_high is 2. After two more pushes, pop_frame resizes the variables back to
// 3, dropping those two.
void StackOBJ::push_frame(int32_t return_line) { frames.push_back({return_line, var_high()}); }

int32_t StackOBJ::pop_frame() {
  StackFrame f = frames.back();
  frames.pop_back();
  vars.resize(static_cast<size_t>(f.var_high + 1));
  return f.return_line;
}

// The key is upper-cased but stored names are compared as they are, so only upper-case names can
// match. Searching from the back makes the newest variable win.
const t_variable* StackOBJ::find(std::string_view name) const {
  std::string key = upper(name);
  for (auto it = vars.rbegin(); it != vars.rend(); ++it) {
    if (it->name == key) return &*it;
  }
  return nullptr;
}

// Shares the const search and removes const from its result.
t_variable* StackOBJ::find(std::string_view name) {
  return const_cast<t_variable*>(static_cast<const StackOBJ*>(this)->find(name));
}

// With A holding "x", p\\A\\q becomes pxq. An unknown name is kept with its pairs, and inserted
// values are not scanned again for further references.
std::string expand_refs(std::string_view text, const StackOBJ& stack) {
  static constexpr std::string_view kPair = "\\\\";
  std::string result;
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t open = rest.find(kPair);
    if (open == std::string_view::npos) {
      result.append(rest);
      break;
    }
    result.append(rest.substr(0, open));
    rest.remove_prefix(open + kPair.size());
    size_t close = rest.find(kPair);
    if (close == std::string_view::npos) {
      result.append(kPair);
      result.append(rest);
      break;
    }
    std::string_view name = rest.substr(0, close);
    rest.remove_prefix(close + kPair.size());
    // The name is normalized before lookup.
    if (const t_variable* v = stack.find(normalize(name))) {
      result.append(v->value);
    } else {
      result.append(kPair);
      result.append(name);
      result.append(kPair);
    }
  }
  return result;
}

bool holds_var_ref(std::string_view text) {
  size_t open = text.find("\\\\");
  if (open == std::string_view::npos) return false;
  return text.find("\\\\", open + 2) != std::string_view::npos;
}

}  // namespace vp
