// SPDX-License-Identifier: GPL-3.0-or-later
// A descriptor line that does not read stops the reading of its file, and
// the file is reported with its path and the line: an unknown attribute, a
// variable or handler the area does not have, a library component that
// cannot be bound, a malformed item, a bad number, a missing END.
#include <gtest/gtest.h>

#include "common/texts.h"
#include "dialogs/dialog_test_support.h"

namespace vp {
namespace {

TEST(DefinitionLoad, BadDescriptorLineIsReportedWithFileAndLine) {
  // Line 1-7 are the area; the descriptor starts on line 8, its component
  // on line 9 and the line under test is line 10.
  const std::string head =
      "FILEVERSION 1\nAREA A\n   DEFVAR CHOICE = \"1\"\n   TARGET T\n   ENDTARGET\n   FULLNAME \"A\"\nENDAREA\n"
      "DESCRIPTOR A\n";
  const struct {
    const char* component;
    const char* line;
    int32_t code;
  } cases[] = {
      {"EDITBOX", "COLUMNS 3", 1},
      {"CHECKBOX", "VARIABLE NOSUCH", 23},
      {"BUTTON", "EVENTHANDLER NOSUCH", 36},
      {"BUTTON", "EVENTHANDLER", 1},  // no blank after the keyword: not the attribute
      {"EXTERNAL", "XCLASS NOSUCHLIB.CHECKLIST", 45},
      {"EXTERNAL", "XCLASS NOSUCHCLASS", 45},
      {"RADIOGROUP", "ITEM \"1\" \"One\"", 20},
      {"RADIOGROUP", "ITEM \"1\" : \"One", 10},
      {"TEXTBOX", "WIDTH wide", 33},
      {"TEXTBOX", "TITLE no quotes", 19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    test::LoadedDefinition def(head + c.component + "\n" + c.line + "\nEND\nENDDESCRIPTOR\n");
    ASSERT_FALSE(def.load.interp);
    const std::string path = (def.dir.path / "browser.def").string();
    EXPECT_EQ(def.load.problem, path + ":10: " + interp_error_text(c.code));
  }
  // End of file inside a component.
  test::LoadedDefinition open_end(head + "TEXTBOX\nTITLE \"x\"\n");
  EXPECT_EQ(open_end.load.problem, (open_end.dir.path / "browser.def").string() + ":10: " + interp_error_text(34));

  // The same component, well formed, reads.
  test::LoadedDefinition good(head + "EXTERNAL\nXCLASS PURGODLL.CHECKLIST\nVARIABLE CHOICE\nEVENTHANDLER T\nEND\nENDDESCRIPTOR\n");
  EXPECT_TRUE(good.load.interp) << good.load.problem;
}

}  // namespace
}  // namespace vp
