// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "lang/reader_errors.h"
#include "lang/target_describe.h"
#include "test_interp_fixture.h"

namespace vp {
namespace {

using testing::load_script;

// The user target's second argument names the area parameter ROOT and the area variable SUB.
// describe_target expands both when it builds the text, while the stored argument keeps the
// references as written. Target indexes follow script order, so the user target is 0 and T is 1.
// An index past the end, such as 7, yields an empty string. None of the expected texts uses the
// four built-in values passed in.
TEST(TargetDescribe, UserTargetShowsCurrentValuesAndKeepsItsArguments) {
  auto in = load_script(
      "AREA A(ROOT=\"/srv/u\")\nDEFVAR SUB=\"cache\"\n"
      "USERTARGET FILES \"*.log\" \"\\\\ROOT\\\\/\\\\SUB\\\\\"\n"
      "TARGET T\nTARGETNAME \"Shown as written\"\nENDTARGET\nENDAREA\n");
  ASSERT_EQ(in->error_code(), kErrNone) << in->error_text() << " line " << in->error_line();
  const std::array<std::string, 4> builtins{"/win", "/win/sys", "/prog", "2"};
  const auto& targets = in->program().areas[0].targets;
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(describe_target(in->program(), 0, 0, builtins),
            "*All files matching \"*.log\" *from folder \"/srv/u/cache\"");
  EXPECT_EQ(targets[0].args[1], "\\\\ROOT\\\\/\\\\SUB\\\\");
  // The area variable's current value counts, not its initial one.
  in->program().areas[0].vars[0].value = "other";
  EXPECT_EQ(describe_target(in->program(), 0, 0, builtins),
            "*All files matching \"*.log\" *from folder \"/srv/u/other\"");
  EXPECT_EQ(describe_target(in->program(), 0, 1, builtins), "Shown as written");
  EXPECT_EQ(describe_target(in->program(), 0, 7, builtins), "");
}

// Each row gives the type's fixed text with its arguments inserted in quotes. Only REGVALUE and
// SUBFILES use the second argument. The FOLDER text ends with a trailing space, and the comparison
// requires it.
TEST(TargetDescribe, EveryTypeHasItsText) {
  struct Row {
    int32_t type;
    const char* a1;
    const char* a2;
    const char* text;
  } rows[] = {
      {kTargetFolder, "/d", "", "*Entire folder \"/d\" *with all its files and subfolders "},
      {kTargetRegKey, "HKEY_CURRENT_USER\\X", "", "*Entire registry key \"HKEY_CURRENT_USER\\X\""},
      {kTargetRegValue, "HKEY_CURRENT_USER\\X", "V",
       "*The value \"V\" *from the following registry key : \"HKEY_CURRENT_USER\\X\""},
      {kTargetFilesAndFolders, "/d", "", "*All files and subfolders of the folder \"/d\""},
      {kTargetSingleFile, "/f", "", "*The file \"/f\""},
      {kTargetSubFiles, "*", "/d",
       "*All files matching \"*\" *from folder \"/d\" *and from all its subfolders"},
      {kTargetFreeSpace, "/mnt/usb", "", "*Wipe the free disk space on drive /mnt/usb"},
      {kTargetFreeSpaceFull, "/mnt/usb", "",
       "*Wipe the free disk space on drive /mnt/usb *including the deleted files properties"},
      {kTargetFileSlack, "/d", "", "*Wipe files slack for all the files from /d"},
      {kTargetEmptyRecycleBin, "", "", "*Empty Recycle Bin"},
  };
  // Streaming r.type names the failing row.
  for (const auto& r : rows) EXPECT_EQ(describe_user_target(r.type, r.a1, r.a2), r.text) << r.type;
}

}  // namespace
}  // namespace vp
