// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>

#include "../support/scoped_env.h"
#include "platform/fs_trash.h"
#include "test_expand_util.h"
#include "wipe/target_expand.h"
#include "wipe/trash.h"

namespace vp {
namespace {

using namespace testing_support;

// Two files with the same name in different folders are overwritten and moved to the user's bin,
// where the second takes a ".2" suffix.
TEST(Trash, RecycleWithoutScramblingSendsTheOverwrittenFileToTheBin) {
  ScratchDir d;
  std::filesystem::create_directories(d / "data");
  // Pointing XDG_DATA_HOME into the scratch folder puts the bin at data/Trash under it.
  test_support::ScopedEnv env("XDG_DATA_HOME", d / "data");
  write_file(d / "a/report doc.txt", "SECRET-A");
  write_file(d / "b/report doc.txt", "SECRET-B");
  ScriptedSink sink;
  EraseRun run;
  run.sink = &sink;
  run.settings.scramble = false;
  run.settings.recycle = true;
  method m = method::make_default();
  TargetExpander ex(run, [&](const std::string&) -> method& { return m; });
  eitem e1, e2;
  e1.type = e2.type = kTargetSingleFile;
  e1.args = {d / "a/report doc.txt"};
  e2.args = {d / "b/report doc.txt"};
  ex.erase({e1, e2});
  // The sink received no reports.
  EXPECT_TRUE(sink.reports.empty());
  EXPECT_FALSE(exists_nofollow(d / "a/report doc.txt"));
  const std::string bin = d / "data/Trash";
  std::string first = read_file(bin + "/files/report doc.txt");
  std::string second = read_file(bin + "/files/report doc.txt.2");
  // Requiring content keeps the all-zero check from passing on an empty file.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, std::string(first.size(), '\0'));  // overwritten before it went
  EXPECT_EQ(second, std::string(second.size(), '\0'));
  std::string info = read_file(bin + "/info/report doc.txt.trashinfo");
  // The info file records the original absolute path, with the space written as %20.
  EXPECT_NE(info.find("Path=" + d.path() + "/a/report%20doc.txt\n"), std::string::npos) << info;
  EXPECT_EQ(info.rfind("[Trash Info]\n", 0), 0u);
  // The user's own bin is found for EMPTYRECYCLEBIN.
  auto bins = recycle_bin_folders();
  EXPECT_NE(std::find(bins.begin(), bins.end(), bin), bins.end());
}

TEST(Trash, InfoTextEncodesThePath) {
  // The space becomes %20, the percent sign %25 and the byte 0xFF %FF.
  std::string t = fs::trash_info_text("/h/a b%\xff.txt", 0);
  EXPECT_NE(t.find("Path=/h/a%20b%25%FF.txt\n"), std::string::npos) << t;
  EXPECT_NE(t.find("DeletionDate="), std::string::npos);
}

}  // namespace
}  // namespace vp
