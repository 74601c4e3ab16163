// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/definition_load.h"

#include "lang/dll_component.h"
#include "platform/code_file.h"
#include "wipe/wipe_texts.h"

namespace vp::dialogs {

DefinitionLoad load_definition(const std::string& path, DllLoader* loader) {
  Program p;
  if (loader != nullptr) p.external_loader = external_component_check(*loader);
  DefinitionLoad out;
  // A definition file is code that erases: not read when another account
  // could have written it.
  if (auto bad = untrusted_code_file(path)) {
    out.problem = untrusted_code_text(*bad);
    return out;
  }
  if (p.load(path) != kErrNone) {
    out.problem = path + ":" + std::to_string(p.error_line) + ": " + p.error_text;
    return out;
  }
  out.interp = std::make_unique<Interpreter>(std::move(p));
  if (loader != nullptr) out.interp->set_library_loader(loader);
  return out;
}

}  // namespace vp::dialogs
