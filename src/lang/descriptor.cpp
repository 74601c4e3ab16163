// SPDX-License-Identifier: GPL-3.0-or-later
#include "lang/descriptor.h"

namespace vp {

namespace {

struct KindDef {
  std::string_view keyword;
  ComponentKind kind;
};

// One table serves both lookups; the keyword match is exact and case-sensitive, and the first
// entry wins in each direction.
constexpr KindDef kKinds[] = {
    {"TEXTBOX", ComponentKind::kTextBox},
    {"EDITBOX", ComponentKind::kEditBox},
    {"BUTTON", ComponentKind::kButton},
    {"CHECKBOX", ComponentKind::kCheckBox},
    {"RADIOGROUP", ComponentKind::kRadioGroup},
    {"DRIVECOMBO", ComponentKind::kDriveCombo},
    {"OKBUTTON", ComponentKind::kOkButton},
    {"CANCELBUTTON", ComponentKind::kCancelButton},
    {"TARGETEDITOR", ComponentKind::kTargetEditor},
    {"EXTERNAL", ComponentKind::kExternal},
};

}  // namespace

// A linear scan; when no keyword matches, `kind` is left as it was.
bool component_kind_from_keyword(std::string_view keyword, ComponentKind& kind) {
  for (const KindDef& d : kKinds) {
    if (d.keyword == keyword) {
      kind = d.kind;
      return true;
    }
  }
  return false;
}

std::string_view component_keyword(ComponentKind kind) {
  for (const KindDef& d : kKinds) {
    if (d.kind == kind) return d.keyword;
  }
  // A kind missing from the table gives an empty view.
  return {};
}

}  // namespace vp
