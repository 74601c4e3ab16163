// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs in every shipped language: each text of the area editors and
// the dialogs that add targets and areas is translated, no two controls of
// one dialog answer to the same Alt+letter, and no caption or label is cut
// off, however much longer its words are than the English ones.
#include <QApplication>
#include <QRadioButton>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "common/key_tables.h"
#include "dialogs/descriptor_dialog.h"
#include "dialogs/dialog_test_support.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/language_scope.h"
#include "dialogs/std_area_editor.h"
#include "dialogs/target_dialogs.h"

namespace vp {
namespace {

using test::LanguageScope;
using test::LoadedDefinition;

// The SILENT texts these windows show: their captions, choices and buttons,
// and the target descriptions of their lists.
bool shown_by_the_dialogs(std::string_view key) {
  for (std::string_view prefix : {"STDEDIT_", "ADDTARGET_", "ADDFILES_", "ADDREGISTRY_", "ADDAREA_", "TARGETNAME_"})
    if (key.substr(0, prefix.size()) == prefix) return true;
  return key == "GENERIC_ADD" || key == "GENERIC_REMOVE" || key == "GENERIC_BTN_CANCEL";
}

TEST(DialogTexts, EveryTextOfTheDialogsHasItsGermanTranslation) {
  std::vector<std::string> names;
  for (const KeyDefault& k : silent_keys())
    if (shown_by_the_dialogs(k.key)) names.push_back("SILENT." + std::string(k.key));
  for (const KeyDefault& k : dialogs::dialog_text_keys()) names.push_back("SILENT." + std::string(k.key));
  ASSERT_GT(names.size(), 40u);
  EXPECT_EQ(test::still_english(names), "") << "(data/language/tools/german.py writes german.txt)";
}

class DialogsInLanguage : public ::testing::TestWithParam<const char*> {};

TEST_P(DialogsInLanguage, NoSharedMnemonicAndNoTextCutOff) {
  LoadedDefinition def;
  ASSERT_TRUE(def.load.interp) << def.load.problem;
  const LanguageScope language(GetParam());
  // Every dialog as it opens, and with the choices that enable its other fields.
  const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> dialogs = {
      {"add target", [] { return std::make_unique<dialogs::AddTargetDialog>(); }},
      {"add files", [&] { return std::make_unique<dialogs::AddFilesDialog>(def.env); }},
      {"add files, filter",
       [&] {
         auto d = std::make_unique<dialogs::AddFilesDialog>(def.env);
         d->matching_choice()->setChecked(true);
         return d;
       }},
      {"add registry", [] { return std::make_unique<dialogs::AddRegDialog>(); }},
      {"new area", [] { return std::make_unique<dialogs::NewAreaDialog>(); }},
      {"standard editor",
       [&] { return std::make_unique<dialogs::StdAreaEditor>(def.interp(), def.area("MYFILES"), def.env); }},
  };
  for (const auto& [name, make] : dialogs) {
    SCOPED_TRACE(name);
    std::unique_ptr<QWidget> d = make();
    d->show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(test::text_problems(d.get()), "");
  }
  // An options dialog's own controls are the definition file's; the Add and
  // Remove buttons of its target list are ours, in the size the file gives.
  dialogs::DescriptorDialog options(def.interp(), def.area("BROWSER"), def.env);
  options.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(test::text_problems(&options, false), "");
}

INSTANTIATE_TEST_SUITE_P(Shipped, DialogsInLanguage, ::testing::ValuesIn(test::kLanguageSources),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param).substr(0, std::string(p.param).find('.'));
                         });

}  // namespace
}  // namespace vp
