// SPDX-License-Identifier: GPL-3.0-or-later
// Descriptor blocks: dialog settings, components with their attribute lines,
// and the code after DESCRIPTORMAIN.
#include "lang/normalize.h"
#include "lang/reader_impl.h"

namespace vp {

namespace {

// Maps a failed integer parse to kErrInvalidNumber.
int32_t int_arg(const std::string& rest, int32_t& value) {
  return parse_int(rest, value) ? kErrNone : kErrInvalidNumber;
}

// LEFT, TOP, WIDTH, HEIGHT: `matched` when the line is one of them.
int32_t geometry(const std::string& line, int32_t& left, int32_t& top, int32_t& width,
                 int32_t& height, bool& matched) {
  struct G {
    std::string_view keyword;
    int32_t* field;
  };
  // Each keyword carries its trailing blank; the first one that matches sets its field.
  const G kG[] = {{"LEFT ", &left}, {"TOP ", &top}, {"WIDTH ", &width}, {"HEIGHT ", &height}};
  for (const G& g : kG) {
    if (starts_with_keyword(line, g.keyword)) {
      matched = true;
      return int_arg(after(line, g.keyword), *g.field);
    }
  }
  // With no match the result is kErrNone, so the caller's else-if chain moves on to its next test.
  matched = false;
  return kErrNone;
}

// Only targets read before this line count, since handlers are checked as each line arrives.
bool has_target(const t_area& a, const std::string& name) {
  for (const t_target& t : a.targets) {
    if (t.name == name) return true;
  }
  return false;
}

int32_t handler_name(const t_area& a, const std::string& name, std::string& out) {
  if (name.empty()) return kErrTargetNameExpected;
  if (!has_target(a, name)) return kErrUndefinedTarget;
  out = name;
  return kErrNone;
}

}  // namespace

// Takes the newest area with the given name. Each area may have only one descriptor, and the
// area's dialog fields are reset before the descriptor's lines fill them.
int32_t ScriptReader::read_descriptor(int32_t idx, std::string name) {
  int32_t area = -1;
  for (int32_t i = p_.last_area(); i >= 0; --i) {
    if (p_.areas[static_cast<size_t>(i)].name == name) {
      area = i;
      break;
    }
  }
  if (area < 0) return kErrUndefinedArea;
  {
    t_area& a = p_.areas[static_cast<size_t>(area)];
    if (a.has_descriptor) return kErrTooManyDescriptors;
    a.has_descriptor = 1;
    a.title.clear();
    a.left = a.top = a.width = a.height = 0;
    a.screen_center = 0;
    a.views.clear();
    a.help_context = 0;
    a.standard = 0;
    a.disable_standard = 0;
    a.descriptor_line = idx;
    a.dialog_main_line = -1;
  }
  // p_.dialog_area and in_descriptor make add_line give every line of the block this area's index.
  p_.lines[static_cast<size_t>(idx)].area_index = area;
  p_.dialog_area = area;
  p_.in_descriptor = 1;
  // Before DESCRIPTORMAIN, lines are dialog settings or components; after it, they are code.
  bool in_code = false;
  std::string line;
  for (;;) {
    // The input ended before ENDDESCRIPTOR.
    if (!next_line(line)) return kErrEndDescriptorExpected;
    if (line.empty()) continue;
    // Every line gets a record before it is interpreted, so label and statement indexes point into
    // `lines`.
    int32_t li = p_.add_line(line);
    t_area& a = p_.areas[static_cast<size_t>(area)];
    if (line == "ENDDESCRIPTOR") {
      // An open SWITCH can exist only in the code part, so only that part checks for one.
      if (in_code && !p_.switch_stack.empty()) return kErrEndSwitchExpected;
      p_.lines[static_cast<size_t>(li)].kind = kKindEndOfBlock;
      a.descriptor_end_line = li;
      p_.in_descriptor = 0;
      return kErrNone;
    }
    if (in_code) {
      int32_t code = kErrNone;
      // EXECEXPORTED is only a line kind; nothing else is read from it.
      if (line == "EXECEXPORTED") {
        p_.lines[static_cast<size_t>(li)].kind = kKindExecExported;
      } else if (starts_with_keyword(line, "DEFLABEL ")) {
        a.labels.push_back({after(line, "DEFLABEL "), li});
      } else {
        code = parse_statement(li, line, area, -1);
      }
      if (code != kErrNone) return code;
      continue;
    }
    int32_t code = kErrNone;
    bool matched = false;
    ComponentKind kind;
    if (line == "DISABLESTANDARD") {
      a.disable_standard = 1;
    } else if (line == "DESCRIPTORMAIN") {
      a.dialog_main_line = li;
      in_code = true;
    } else if (starts_with_keyword(line, "HELPCONTEXT")) {
      code = int_arg(after(line, "HELPCONTEXT"), a.help_context);
    } else if (starts_with_keyword(line, "ONDONE ")) {
      code = handler_name(a, after(line, "ONDONE "), a.on_done);
    } else if (starts_with_keyword(line, "ONCREATE ")) {
      code = handler_name(a, after(line, "ONCREATE "), a.on_create);
    } else if (starts_with_keyword(line, "ONSHOW ")) {
      code = handler_name(a, after(line, "ONSHOW "), a.on_show);
    } else if (starts_with_keyword(line, "ONCHECK ")) {
      code = handler_name(a, after(line, "ONCHECK "), a.on_check);
    } else if (line == "STANDARD") {
      a.standard = 1;
    } else if (starts_with_keyword(line, "TITLE ")) {
      code = string_arg(after(line, "TITLE "), a.title);
    } else if (line == "SCREENCENTER") {
      a.screen_center = 1;
    } else if (code = geometry(line, a.left, a.top, a.width, a.height, matched); matched) {
      // set by geometry()
    } else if (component_kind_from_keyword(line, kind)) {
      code = read_component(kind, li, area);
    } else {
      code = kErrUnrecognizedCommand;
    }
    if (code != kErrNone) return code;
  }
}

// Attribute lines fill `c` until END or ENDDESCRIPTOR. The component reaches the area's views only
// then, so an error leaves no partial component behind.
int32_t ScriptReader::read_component(ComponentKind kind, int32_t idx, int32_t area) {
  t_component c;
  c.kind = kind;
  c.first_line = idx;
  ComponentSettings& s = c.settings;
  std::string line;
  for (;;) {
    if (!next_line(line)) return kErrEndExpected;
    if (line.empty()) continue;
    int32_t li = p_.add_line(line);
    int32_t code = kErrNone;
    bool matched = false;
    bool done = false;
    if (starts_with_keyword(line, "FONT ")) {
      code = string_arg(after(line, "FONT "), s.font_name);
    } else if (line == "DISABLE") {
      s.disabled = 1;
    } else if (line == "BOLD") {
      s.bold = 1;
    } else if (line == "ITALIC") {
      s.italic = 1;
    } else if (line == "UNDERLINE") {
      s.underline = 1;
    } else if (line == "STRIKEOUT") {
      s.strikeout = 1;
    } else if (starts_with_keyword(line, "SIZE ")) {
      code = int_arg(after(line, "SIZE "), s.font_size);
    } else if (starts_with_keyword(line, "COLOR ")) {
      code = int_arg(after(line, "COLOR "), s.font_color);
    } else if (starts_with_keyword(line, "VARIABLE ")) {
      std::string name = after(line, "VARIABLE ");
      // The name must be a global, a variable or parameter of this area, or a built-in; target
      // scope is not searched.
      if (name.empty() || !p_.is_declared(area, -1, name)) {
        code = kErrUndeclaredIdentifier;
      } else {
        s.variable = name;
      }
    } else if (line == "ENDDESCRIPTOR") {
      // Ends the component only; the descriptor goes on to its own
      // ENDDESCRIPTOR.
      done = true;
    } else if (starts_with_keyword(line, "TITLE ")) {
      code = string_arg(after(line, "TITLE "), s.title);
    } else if (code = geometry(line, s.left, s.top, s.width, s.height, matched); matched) {
      // set by geometry()
    } else if (line == "END") {
      done = true;
    } else {
      // Anything not common to all components is checked against the component's kind.
      code = component_attribute(c, line, area);
    }
    if (code != kErrNone) return code;
    if (done) {
      c.last_line = li;
      p_.areas[static_cast<size_t>(area)].views.push_back(std::move(c));
      return kErrNone;
    }
    // A target editor's lines describe the block chosen last.
    if (c.kind == ComponentKind::kTargetEditor && c.described_block >= 0) {
      c.blocks[static_cast<size_t>(c.described_block)] = s;
    }
  }
}

// Accepts the attributes that belong to the component's kind; any other line returns
// kErrUnrecognizedCommand.
int32_t ScriptReader::component_attribute(t_component& c, const std::string& line, int32_t area) {
  const t_area& a = p_.areas[static_cast<size_t>(area)];
  switch (c.kind) {
    case ComponentKind::kEditBox:
      if (line == "BROWSEDIR") {
        c.browse_dir = true;
        return kErrNone;
      }
      if (line == "BROWSEFILE") {
        c.browse_file = true;
        return kErrNone;
      }
      return kErrUnrecognizedCommand;
    case ComponentKind::kButton:
    case ComponentKind::kOkButton:
    case ComponentKind::kCancelButton:
      if (starts_with_keyword(line, "EVENTHANDLER ")) {
        return handler_name(a, after(line, "EVENTHANDLER "), c.event_handler);
      }
      return kErrUnrecognizedCommand;
    case ComponentKind::kExternal:
      if (starts_with_keyword(line, "XCLASS ")) {
        c.xclass = after(line, "XCLASS ");
        // When an external_loader is set, its result for the class name becomes this line's
        // result.
        return p_.external_loader ? p_.external_loader(c.xclass) : kErrNone;
      }
      if (starts_with_keyword(line, "EVENTHANDLER ")) {
        return handler_name(a, after(line, "EVENTHANDLER "), c.event_handler);
      }
      return kErrUnrecognizedCommand;
    case ComponentKind::kCheckBox:
      if (starts_with_keyword(line, "CHECKVAL ")) return string_arg(after(line, "CHECKVAL "), c.check_val);
      if (starts_with_keyword(line, "UNCHECKVAL ")) {
        return string_arg(after(line, "UNCHECKVAL "), c.uncheck_val);
      }
      return kErrUnrecognizedCommand;
    // Syntax: ITEM "value" : "caption". For example, ITEM "1" : "Fast" gives value "1" and caption
    // "Fast".
    case ComponentKind::kRadioGroup: {
      if (!starts_with_keyword(line, "ITEM ")) return kErrUnrecognizedCommand;
      std::string rest = after(line, "ITEM ");
      RadioItem item;
      if (rest.empty() || rest[0] != '"') return kErrStringExpected;
      if (!read_string(rest, item.value)) return kErrUnterminatedString;
      // Normalizing drops the blank that comes before the colon.
      rest = normalize(rest);
      if (rest.empty() || rest[0] != ':') return kErrColonExpected;
      int32_t code = string_arg(normalize(rest.substr(1)), item.caption);
      if (code != kErrNone) return code;
      c.items.push_back(std::move(item));
      return kErrNone;
    }
    case ComponentKind::kTargetEditor: {
      int32_t block = -1;
      if (line == "SETLIST") block = kEditorList;
      if (line == "SETADD") block = kEditorAdd;
      if (line == "SETREMOVE") block = kEditorRemove;
      if (block < 0) return kErrUnrecognizedCommand;
      // DISABLE is shared by the list and both buttons.
      int32_t disabled = c.settings.disabled;
      // The settings being edited are swapped for the stored settings of the chosen block, and
      // later lines then change that block.
      c.settings = c.blocks[static_cast<size_t>(block)];
      c.settings.disabled = disabled;
      c.described_block = block;
      return kErrNone;
    }
    // These kinds take only the common attributes.
    case ComponentKind::kTextBox:
    case ComponentKind::kDriveCombo:
      return kErrUnrecognizedCommand;
  }
  return kErrUnrecognizedCommand;
}

}  // namespace vp
