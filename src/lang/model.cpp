// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/model.h"

namespace vp {

namespace {

// Name and ERASE argument count of one target type; the position in kTypes is the type code.
struct TypeDef {
  std::string_view name;
  int32_t args;
};

// Index = type code.
constexpr TypeDef kTypes[] = {
    {"", 0},          {"FILES", 2},         {"FOLDER", 1},        {"REGKEY", 1},
    {"REGVALUE", 2},  {"FILES&FOLDERS", 1}, {"SINGLEFILE", 1},    {"SUBFILES", 2},
    {"FREESPACE", 1}, {"FREESPACEFULL", 1}, {"FILESLACK", 1},     {"EMPTYRECYCLEBIN", 0},
};

}  // namespace

// The range check keeps the index inside kTypes; a code outside it yields an empty view.
std::string_view target_type_name(int32_t type) {
  if (type < kTargetFiles || type > kTargetEmptyRecycleBin) return {};
  return kTypes[type].name;
}

// Linear search with an exact, case-sensitive comparison of names; returns 0 when nothing matches.
int32_t target_type_code(std::string_view name) {
  for (int32_t t = kTargetFiles; t <= kTargetEmptyRecycleBin; ++t) {
    if (kTypes[t].name == name) return t;
  }
  return 0;
}

// A code outside the range counts as taking no arguments.
int32_t target_type_arg_count(int32_t type) {
  if (type < kTargetFiles || type > kTargetEmptyRecycleBin) return 0;
  return kTypes[type].args;
}

}  // namespace vp
