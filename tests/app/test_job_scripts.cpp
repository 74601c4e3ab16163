// SPDX-License-Identifier: GPL-3.0-or-later
// The job scripts purgo writes, compared line by line with golden files, read
// back by the script reader, and written under fresh names with mode 0600.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "../support/temp_dir.h"
#include "app/job_options.h"
#include "app/job_script.h"
#include "app/settings.h"
#include "lang/model_program.h"
#include "lang/normalize.h"

namespace vp::purgo {
namespace {

using test_support::TempDir;

// A missing golden file reads as an empty string, which compare then refuses instead of matching
// it against empty output.
std::string golden(const std::string& name) {
  std::ifstream in(std::string(VP_SOURCE_DIR) + "/tests/app/golden/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The options of a fresh profile after its first start.
JobOptions fresh_options(Registry& reg, bool retention_and_exclude) {
  // The profile must start before its values are changed; the method and log file are set to fixed
  // values so that the written scripts can match text that never changes.
  Settings settings(reg);
  EXPECT_TRUE(settings.start());
  settings.erase_options.set_string("CurrentMethod", "DOD.MET");
  settings.erase_options.set_string("LogFile", "/srv/purgo-data/purgo.log");
  // The second choice decides whether the options carry retention and exclusion; the main script
  // asks for it and the recycle and good scripts do not.
  return job_options_from_settings(settings, OptionChoices{false, retention_and_exclude});
}

// Each test gets its own temporary folder and a registry with both locations in it, so every
// profile starts fresh and no test sees another's settings.
class JobScripts : public ::testing::Test {
 protected:
  TempDir dir{"vp-purgo-scripts"};
  Registry reg{RegistryLocation{dir.path.string(), dir.path.string()}};
};

// Set VP_WRITE_GOLDEN=1 to see what the builders write now (the files are
// compared, never rewritten, by the test).
void compare(const std::string& name, const std::string& got) {
  // With VP_WRITE_GOLDEN set, the current output goes to /tmp under the golden file's name, and
  // the comparison still runs against the golden file.
  if (std::getenv("VP_WRITE_GOLDEN")) std::ofstream("/tmp/" + name, std::ios::binary) << got;
  const std::string want = golden(name);
  // Stops here so that a missing golden file cannot pass as equal to an empty script.
  ASSERT_FALSE(want.empty()) << "golden file " << name << " missing";
  EXPECT_EQ(got, want) << name;
}

TEST_F(JobScripts, MainScriptMatchesItsGoldenFile) {
  // One entry of each kind, one of them with quotes in its name, so the golden file shows how each
  // kind and the quoting are written.
  std::vector<ScriptEntry> entries = {
      {EntryKind::drive, "/srv/volume"},
      {EntryKind::folder, "/srv/Old Projects"},
      {EntryKind::file, "/srv/notes \"draft\".txt"},
  };
  compare("main.wjb", main_script("/srv/purgo-data/Main0042.wjb", "DOD.MET", entries, fresh_options(reg, true)));
}

TEST_F(JobScripts, EmptyListStillWritesAScriptWithoutTargets) {
  // With no entries the script has no USERTARGET line but still ends with SELFDESTROY.
  const std::string s = main_script("/srv/purgo-data/Main0001.wjb", "DOD.MET", {}, fresh_options(reg, true));
  EXPECT_EQ(s.find("USERTARGET"), std::string::npos);
  EXPECT_NE(s.find("SELFDESTROY\r\n"), std::string::npos);
}

TEST_F(JobScripts, RecycleScriptsInBothFormsMatchTheirGoldenFiles) {
  RecycleLines bins;
  bins.bins = {"/srv/home/.local/share/Trash", "/srv/usb/.Trash-1000"};
  bins.folders = {"/srv/home/.local/share/Trash/files", "/srv/home/.local/share/Trash/info",
                  "/srv/usb/.Trash-1000/files"};
  // The same trash folders are written twice: first without retention, then with retention of "30"
  // days, which gives the second golden file.
  compare("rcyl_a.wjb", rcyl_script("/srv/purgo-data/Rcyl0007.wjb", "DOD.MET", bins, fresh_options(reg, false)));
  bins.retention = true;
  bins.days = "30";
  compare("rcyl_b.wjb", rcyl_script("/srv/purgo-data/Rcyl0008.wjb", "DOD.MET", bins, fresh_options(reg, false)));
}

TEST_F(JobScripts, GoodScriptMatchesItsGoldenFile) {
  GoodChoices g;
  g.recycle = true;
  g.recycle_lines.folders = {"/srv/home/.local/share/Trash/files"};
  g.deleted_info = true;
  g.volumes = {"/srv/volume", "/mnt/Backup Disk"};
  g.slack = true;
  g.free_space = true;
  compare("good.wjb", good_script("/srv/purgo-data/Good9999.wjb", "DOD.MET", g, fresh_options(reg, false)));
  g.properties = true;  // free space with names: FREESPACEFULL instead of FREESPACE
  const std::string s = good_script("/srv/purgo-data/Good9998.wjb", "DOD.MET", g, fresh_options(reg, false));
  // The volume with a blank is written as one quoted string after FREESPACEFULL.
  EXPECT_NE(s.find("USERTARGET FREESPACEFULL \"/mnt/Backup Disk\""), std::string::npos);
  EXPECT_EQ(s.find("USERTARGET FREESPACE \""), std::string::npos);
}

// What the script reader makes of a written script is exactly the list: a
// quote in a name stays in the name, it does not end the string early.
TEST_F(JobScripts, TheReaderGetsBackExactlyTheNamedPaths) {
  // The name holds a quote, a blank, a slash and a semicolon, so an early end of the string would
  // split it into different targets.
  const std::string odd = "/srv/a\"b \"/ c;d";
  std::vector<ScriptEntry> entries = {{EntryKind::file, odd}, {EntryKind::folder, "/srv/Mixed Case"}};
  const std::string path = (dir.path / "Main0001.wjb").string();
  std::ofstream(path, std::ios::binary) << main_script(path, "DOD.MET", entries, fresh_options(reg, true));
  Program p;
  ASSERT_EQ(p.load(path), 0) << p.error_text;
  std::vector<std::pair<int32_t, std::string>> got;
  // Only targets marked as user targets are collected, in script order, with their type and first
  // argument.
  for (const t_area& a : p.areas)
    for (const t_target& t : a.targets)
      if (t.user) got.push_back({t.type, t.args[0]});
  EXPECT_EQ(got, (std::vector<std::pair<int32_t, std::string>>{{6, odd}, {2, "/srv/Mixed Case"}}));
  EXPECT_EQ(p.options.method, "DOD.MET");
}

TEST_F(JobScripts, ALineBreakInAPathIsRefusedNotWritten) {
  // Each bad path is refused both as an entry of the main script and as a volume of the good
  // script, even with default options.
  for (const std::string bad : {"/srv/a\nUSERTARGET FOLDER \"/\"", "/srv/a\rb", "/srv/a\\\\P\\\\"}) {
    std::vector<ScriptEntry> entries = {{EntryKind::file, bad}};
    EXPECT_THROW(main_script("/srv/purgo-data/Main0001.wjb", "DOD.MET", entries, JobOptions{}), ScriptTextError);
    GoodChoices g;
    g.deleted_info = g.free_space = true;
    g.volumes = {bad};
    EXPECT_THROW(good_script("/srv/purgo-data/Good0001.wjb", "DOD.MET", g, JobOptions{}), ScriptTextError);
  }
  // A line break in the script's own path is refused as well, since that path goes into the script
  // text.
  EXPECT_THROW(main_script("/srv/purgo\n-data/Main0001.wjb", "DOD.MET", {}, JobOptions{}), ScriptTextError);
}

TEST_F(JobScripts, NewScriptsGetFreshNamesAndOwnerOnlyMode) {
  const std::string folder = dir.path.string();
  // The first write draws 42 and gets Main0042; the second draws 42 twice, finds the name taken
  // each time, then draws 7 and gets Main0007, so all four values are used.
  unsigned draws[] = {42, 42, 42, 7};
  int next = 0;
  auto draw = [&] { return draws[next++]; };
  auto text = [](const std::string& p) { return "; " + p + "\r\n"; };
  const std::string a = write_new_script(folder, "Main", text, draw);
  const std::string b = write_new_script(folder, "Main", text, draw);
  EXPECT_EQ(a, folder + "/Main0042.wjb");
  EXPECT_EQ(b, folder + "/Main0007.wjb");  // 0042 was taken: drawn again, never overwritten
  struct stat st{};
  ASSERT_EQ(::stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(a);
  std::string first;
  std::getline(in, first);
  // getline stops at the line feed, so the carriage return of the CRLF line end is still there.
  EXPECT_EQ(first, "; " + a + "\r");
  EXPECT_EQ(script_name("Rcyl", 5), "Rcyl0005.wjb");
  // Only the last four digits are kept and short numbers are padded: 5 gives 0005, and 12345 gives
  // 2345.
  EXPECT_EQ(script_name("Good", 12345), "Good2345.wjb");
  // Real draws: two quick launches get different names.
  std::set<std::string> names;
  // With the real draw, five writes in a row must still give five different names.
  for (int i = 0; i < 5; ++i) names.insert(write_new_script(folder, "Priv", text, draw_script_number));
  EXPECT_EQ(names.size(), 5u);
}

}  // namespace
}  // namespace vp::purgo
