// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dialog components of a descriptor block as the reader leaves them: what
// the attribute lines said, before any window exists. Positions and sizes are
// as written (at 96 dots per inch); the dialog scales them when it builds.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vp {

enum class ComponentKind : uint8_t {
  kTextBox,
  kEditBox,
  kButton,
  kCheckBox,
  kRadioGroup,
  kDriveCombo,
  kOkButton,
  kCancelButton,
  kTargetEditor,
  kExternal,
};

// "TEXTBOX", "EDITBOX", ... -> kind; false when the keyword names none.
bool component_kind_from_keyword(std::string_view keyword, ComponentKind& kind);
std::string_view component_keyword(ComponentKind kind);

// The settings block every component has (the t_objdata layout of the
// library interface holds the same fields).
struct ComponentSettings {
  int32_t disabled = 0;
  std::string variable;
  std::string value;
  int32_t left = 0;
  int32_t top = 0;
  int32_t height = 0;
  int32_t width = 0;
  int32_t font_size = 9;
  int32_t font_color = 0;
  std::string font_name = "Arial";
  uint8_t underline = 0;
  uint8_t strikeout = 0;
  uint8_t bold = 0;
  uint8_t italic = 0;
  std::string title;
  bool operator==(const ComponentSettings&) const = default;
};

struct RadioItem {
  std::string value;
  std::string caption;
  bool operator==(const RadioItem&) const = default;
};

// Blocks of a target editor.
enum TargetEditorBlock : int32_t {
  kEditorList = 0,
  kEditorAdd = 1,
  kEditorRemove = 2,
};

struct t_component {
  ComponentKind kind = ComponentKind::kTextBox;
  ComponentSettings settings;
  int32_t first_line = -1;  // line index of the keyword line
  int32_t last_line = -1;   // line index of its END (or ENDDESCRIPTOR)
  // EDITBOX
  bool browse_dir = false;
  bool browse_file = false;
  // BUTTON, OKBUTTON, CANCELBUTTON, EXTERNAL
  std::string event_handler;
  // CHECKBOX
  std::string check_val = "CHECKED";
  std::string uncheck_val = "UNCHECKED";
  // RADIOGROUP
  std::vector<RadioItem> items;
  // TARGETEDITOR: list, Add and Remove blocks (all zero until described) and
  // the block the attribute lines describe now (-1: none yet).
  std::array<ComponentSettings, 3> blocks{zero_settings(), zero_settings(), zero_settings()};
  int32_t described_block = -1;
  // EXTERNAL: the XCLASS spec as written ([library "."] class).
  std::string xclass;

  static ComponentSettings zero_settings() {
    ComponentSettings s;
    s.font_size = 0;
    s.font_name.clear();
    return s;
  }
};

}  // namespace vp
