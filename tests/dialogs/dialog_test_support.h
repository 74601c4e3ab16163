// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the dialog tests share: the offscreen application, the example
// definition file read through the interpreter (with the built helper
// library for its CHECKLIST), a fixed drive list, and finding controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <memory>
#include <string>

#include "dialogs/definition_load.h"
#include "dialogs/dialog_env.h"
#include "dialogs/descriptor_fixture.h"
#include "dialogs/modal_wait.h"
#include "exec_ui/qt_app.h"
#include "lang/dll_call.h"
#include "support/temp_dir.h"
#include "ui/text_fit.h"

namespace vp::test {

struct LoadedDefinition {
  test_support::TempDir dir{"vp-dialogs"};
  DllLoader loader{{VP_PURGODLL_DIR}};
  dialogs::DefinitionLoad load;
  dialogs::DialogEnv env;

  explicit LoadedDefinition(const std::string& text = kBrowserDefinition) {
    qt_app();
    const std::string path = (dir.path / "browser.def").string();
    write_text(path, text);
    load = dialogs::load_definition(path, &loader);
    env.loader = &loader;
    env.dpi = 96;
    env.drives = [] { return std::vector<std::string>{"/", "/srv", "/home"}; };
  }
  Interpreter& interp() { return *load.interp; }
  int32_t area(const std::string& name) {
    const auto& areas = load.interp->program().areas;
    for (size_t i = 0; i < areas.size(); ++i)
      if (areas[i].name == name) return static_cast<int32_t>(i);
    return -1;
  }
  std::string var(const std::string& area_name, const std::string& name) {
    for (const t_variable& v : load.interp->program().areas[static_cast<size_t>(area(area_name))].vars)
      if (v.name == name) return v.value;
    ADD_FAILURE() << "no variable " << name;
    return {};
  }
};

// The push button of `w` whose text (mnemonic removed) is `text`.
inline QPushButton* button_with_text(QWidget* w, const QString& text) {
  for (QPushButton* b : w->findChildren<QPushButton*>())
    if (ui::without_mnemonic(b->text()) == ui::without_mnemonic(text)) return b;
  return nullptr;
}

}  // namespace vp::test

