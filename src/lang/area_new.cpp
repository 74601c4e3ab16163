// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/area_new.h"

#include <cstdio>

#include "common/texts.h"
#include "lang/normalize.h"
#include "platform/entropy.h"

namespace vp {

namespace {

// The default RandomWord: one 32-bit word from the system's entropy source.
uint32_t entropy_word() {
  uint32_t w = 0;
  os_entropy(&w, sizeof w);
  return w;
}

// Uses compare_ci, so a suffix "00AB12CD" collides with an existing area whose name differs only
// in letter case.
bool name_taken(const Program& program, const std::string& name) {
  for (const auto& a : program.areas) {
    if (compare_ci(a.name, name) == 0) return true;
  }
  return false;
}

}  // namespace

int32_t new_user_area(Program& program, const AskFullName& ask, const RandomWord& random) {
  // An empty `random` falls back to the system's entropy.
  const RandomWord next = random ? random : RandomWord(entropy_word);
  const std::string prefix = silent_text("DEFINT_USERAREA");
  std::string name;
  // Draws until the name is free; "%08X" always gives 8 upper-case digits (0x1A2B3C becomes
  // "001A2B3C"), which with the terminator fills hex[9].
  do {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", next());
    name = prefix + hex;
  } while (name_taken(program, name));

  // Asked only after the name is fixed but before anything is appended, so a cancel, or no `ask`
  // at all, leaves `program` untouched.
  std::optional<std::string> full_name = ask ? ask() : std::nullopt;
  if (!full_name) return -1;

  // The size before the push is the new area's index, stamped on every line below.
  const int32_t index = static_cast<int32_t>(program.areas.size());
  t_area a;
  a.name = name;
  a.full_name = *full_name;
  a.standard = 1;
  a.has_descriptor = 1;
  program.areas.push_back(std::move(a));

  // Every line takes the current line_counter, which is not advanced here, so all seven share one
  // line number; it returns program.last_line() for the caller to keep.
  auto add = [&](std::string text, uint32_t kind) {
    t_line l;
    l.line_no = program.line_counter;
    l.text = std::move(text);
    l.kind = kind;
    l.area_index = index;
    program.lines.push_back(std::move(l));
    return program.last_line();
  };
  add("AREA  " + name, kKindNone);
  add("FULLNAME  " + *full_name, kKindNone);
  add("ENDAREA", kKindNone);
  // The text of these lines is not parsed again; their kinds are set so that
  // the area also runs before it has been written and read back.
  int32_t descriptor = add("DESCRIPTOR  " + name, kKindNone);
  add("STANDARD", kKindNone);
  int32_t main = add("DESCRIPTORMAIN", kKindNone);
  add("EXECEXPORTED", kKindExecExported);
  int32_t end = add("ENDDESCRIPTOR", kKindEndOfBlock);

  // Taken again from the vector, since `a` was moved into it.
  t_area& area = program.areas.back();
  area.descriptor_line = descriptor;
  area.dialog_main_line = main;
  area.descriptor_end_line = end;
  return index;
}

}  // namespace vp
