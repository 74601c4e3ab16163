// SPDX-License-Identifier: GPL-3.0-or-later
// The Privacy Guard run headless as "purgo /P" runs it, through the real
// silent: synchronisation with the user's User.Def, a broken definition
// file reported while the others run, nothing checked, and the start-up of
// the catalog with Applist.txt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "guard/catalog_start.h"
#include "guard/guard_run.h"
#include "guard/guard_texts.h"
#include "support/scoped_env.h"
#include "support/silent_sandbox.h"
#include "support/temp_dir.h"

#include "guard_files.h"

namespace vp::guard {
namespace {

namespace sfs = std::filesystem;

using test::put;
using test::slurp;

// Fixture for running the guard headless: each test gets its own temporary tree, a sandbox for
// silent, and settings that tests adjust before calling run_privacy_guard.
class HeadlessGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    // Entering the sandbox goes first because it records into env_; the two display variables are
    // then emptied through the same ScopedEnv, so the run sees no graphical session.
    test_support::enter_silent_sandbox(t_.path / "sandbox", env_);
    env_.set("DISPLAY", "");
    env_.set("WAYLAND_DISPLAY", "");
    // The brace list fills the folders from two paths under the temporary tree: share/deffiles and
    // data.
    settings_.folders = {(t_.path / "share" / "deffiles").string(), (t_.path / "data").string()};
    settings_.silent = std::string(VP_BINARY_DIR) + "/bin/silent";
    settings_.stealth = true;
  }
  // Builds one area whose main part erases a single file; with checked false no CHECKED line is
  // written, so the area is listed but never run.
  std::string area(const std::string& name, bool checked, const sfs::path& file) {
    return "AREA " + name + "\n" + (checked ? "CHECKED\n" : "") + "FULLNAME \"" + name + "\"\nFILTER WINDOWS\n" +
           "AREAMAIN\nERASE SINGLEFILE(\"" + file.string() + "\")\nENDMAIN\nENDAREA\n";
  }
  // t_ must stay declared before victims_, because members are initialised in declaration order
  // and victims_ is built from t_.path.
  test_support::TempDir t_{"vp-guard-run"};
  test_support::ScopedEnv env_;
  GuardRunSettings settings_;
  sfs::path victims_ = t_.path / "victims";
};

// Shipped apps.def at FILEVERSION 2 replaces the working one at 1, retired.def has no shipped
// counterpart, and User.Def is the user's own file.
TEST_F(HeadlessGuard, UserDefSurvivesTheSynchronisationAndRunsWithTheShippedAreas) {
  // This needs the built silent binary, since the job is really carried out.
  if (!sfs::exists(settings_.silent)) GTEST_SKIP() << settings_.silent << " is not built";
  const sfs::path shipped = settings_.folders.shipped_definitions, working = settings_.folders.working_definitions();
  put(victims_ / "shipped-trace", "shipped trace");
  put(victims_ / "user-trace", "user trace");
  put(victims_ / "retired-trace", "must stay");
  put(shipped / "apps.def", "FILEVERSION 2\n" + area("SHIPPED", true, victims_ / "shipped-trace"));
  put(working / "apps.def", "FILEVERSION 1\n" + area("OLD", true, victims_ / "nothing"));
  // A file no longer shipped goes (and its checked area does not run); the
  // user's own areas stay and run.
  put(working / "retired.def", "FILEVERSION 1\n" + area("RETIRED", true, victims_ / "retired-trace"));
  // The user's area uses USERTARGET instead of an AREAMAIN block; the test later compares this
  // exact text with the file after the run.
  const std::string user_def =
      "FILEVERSION 0\nAREA USERAREA00C0FFEE\n   CHECKED\n   FULLNAME \"My own traces\"\n"
      "   USERTARGET SINGLEFILE \"" + (victims_ / "user-trace").string() + "\"\nENDAREA\n"
      "DESCRIPTOR USERAREA00C0FFEE\n   STANDARD\nDESCRIPTORMAIN\n   EXECEXPORTED\nENDDESCRIPTOR\n";
  put(working / "User.Def", user_def);
  const GuardRun run = run_privacy_guard(settings_);
  EXPECT_EQ(run.sync.error, "");
  EXPECT_EQ(run.sync.updated, std::vector<std::string>{"apps.def"});
  EXPECT_EQ(run.sync.removed, std::vector<std::string>{"retired.def"});
  EXPECT_EQ(run.sync.kept, std::vector<std::string>{"User.Def"});
  EXPECT_EQ(slurp(working / "User.Def"), user_def);
  // Two areas: SHIPPED from the updated apps.def and the user's area. OLD was overwritten and
  // RETIRED removed before the job was built.
  EXPECT_EQ(run.areas, 2);
  EXPECT_EQ(run.exit_code, 0) << run.error;
  EXPECT_FALSE(sfs::exists(victims_ / "shipped-trace"));
  EXPECT_FALSE(sfs::exists(victims_ / "user-trace"));
  EXPECT_EQ(slurp(victims_ / "retired-trace"), "must stay");
  // The job was written into the data folder and erased itself.
  EXPECT_EQ(sfs::path(run.job_path).parent_path(), sfs::path(settings_.folders.data_folder));
  EXPECT_EQ(sfs::path(run.job_path).filename().string().substr(0, 4), "Priv");
  EXPECT_FALSE(sfs::exists(run.job_path));
  EXPECT_TRUE(report_lines(run).empty());
}

TEST_F(HeadlessGuard, ABrokenFileIsToldWithFileAndLineWhileTheOthersRun) {
  if (!sfs::exists(settings_.silent)) GTEST_SKIP() << settings_.silent << " is not built";
  // Without synchronisation the working folder holds exactly the files written here.
  settings_.synchronize = false;
  const sfs::path working = settings_.folders.working_definitions();
  put(victims_ / "trace", "trace");
  put(working / "good.def", "FILEVERSION 1\n" + area("GOOD", true, victims_ / "trace"));
  put(working / "bad.def", "FILEVERSION 1\nAREA BAD\nCHECKED\nAREAMAIN\nERASE NOSUCHTYPE(\"/x\")\nENDMAIN\nENDAREA\n");
  const GuardRun run = run_privacy_guard(settings_);
  ASSERT_EQ(run.problems.size(), 1u);
  EXPECT_EQ(run.problems[0].line, 5);
  // A broken file does not fail the run; good.def still runs with exit code 0.
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_FALSE(sfs::exists(victims_ / "trace"));
  const auto lines = report_lines(run);
  ASSERT_EQ(lines.size(), 1u);
  // The report line is built as path, a comma, the GUARD_LINE text, the line number and a colon.
  EXPECT_NE(lines[0].find((working / "bad.def").string() + ", " + guard_text("GUARD_LINE") + " 5: "), std::string::npos) << lines[0];
}

TEST_F(HeadlessGuard, AFileAnApplicationHasOpenForWritingIsLeftAndTheRunSaysSo) {
  if (!sfs::exists(settings_.silent)) GTEST_SKIP() << settings_.silent << " is not built";
  settings_.synchronize = false;
  const sfs::path working = settings_.folders.working_definitions();
  put(victims_ / "free", "free");
  put(working / "a.def", "FILEVERSION 1\n" + area("OPEN", true, victims_ / "in-use") + area("FREE", true, victims_ / "free"));
  // The running application writes its database: the file is in use.
  std::ofstream held(victims_ / "in-use", std::ios::binary);
  held << "the application's live data" << std::flush;
  const GuardRun run = run_privacy_guard(settings_);
  EXPECT_NE(run.exit_code, 0);
  // Non-zero because one file could not be erased, but not -1, which is the code for a run that
  // started nothing.
  EXPECT_NE(run.exit_code, -1);
  EXPECT_FALSE(sfs::exists(victims_ / "free"));
  // Not overwritten under the application: its data is whole, under its
  // own name or under the name it was given to be erased at the next log-on.
  int whole = 0;
  // Counts every file in victims_ that still holds the live data; exactly one means the data was
  // neither erased nor copied.
  for (const auto& e : sfs::directory_iterator(victims_)) {
    whole += slurp(e.path()) == "the application's live data";
  }
  EXPECT_EQ(whole, 1);
}

// No skip is needed here: with nothing checked, silent is never started.
TEST_F(HeadlessGuard, NothingCheckedWritesNoJobAndStartsNothing) {
  settings_.synchronize = false;
  put(sfs::path(settings_.folders.working_definitions()) / "a.def", "FILEVERSION 1\n" + area("A", false, victims_ / "x"));
  const GuardRun run = run_privacy_guard(settings_);
  EXPECT_EQ(run.areas, 0);
  // -1 marks that no job was written and nothing ran.
  EXPECT_EQ(run.exit_code, -1);
  EXPECT_TRUE(run.job_path.empty());
  // The data folder must hold no leftover .wjb job file.
  for (const auto& e : sfs::directory_iterator(settings_.folders.data_folder))
    EXPECT_NE(e.path().extension(), ".wjb") << e.path();
  // The run still yields one line to tell the user why nothing happened.
  EXPECT_EQ(report_lines(run).size(), 1u);
}

TEST_F(HeadlessGuard, StartUpWritesApplistAndFiltersTheAreas) {
  const sfs::path shipped = settings_.folders.shipped_definitions;
  put(shipped / "apps.def",
      "FILEVERSION 1\nAREA HAVE\nFULLNAME \"have\"\nFILTER APPLICATION\nDEFVAR APPFILTER_KEYS=\"'DesktopId'::'have.desktop'\"\n"
      "DEFVAR APPFILTER_VISIBLE=\"1\"\nENDAREA\n"
      "AREA MISSING\nFULLNAME \"missing\"\nFILTER APPLICATION\nDEFVAR APPFILTER_KEYS=\"'Package'::'nothere'\"\n"
      "DEFVAR APPFILTER_VISIBLE=\"1\"\nENDAREA\n");
  put(t_.path / "apps" / "have.desktop", "[Desktop Entry]\nType=Application\nName=Have\n");
  // The second source points to a path that does not exist, so only the desktop files in apps give
  // installed applications.
  AppListSources sources{{(t_.path / "apps").string()}, (t_.path / "no-dpkg-query").string()};
  Package package;
  const CatalogStart start = start_catalog(package, settings_.folders, sources);
  EXPECT_EQ(start.sync.copied, std::vector<std::string>{"apps.def"});
  EXPECT_EQ(start.applist_error, 0);
  EXPECT_EQ(start.applist_path, (sfs::path(settings_.folders.data_folder) / "Applist.txt").string());
  EXPECT_NE(slurp(start.applist_path).find("DesktopId@have.desktop\r\n"), std::string::npos);
  const auto items = package.list_category("APPLICATION");
  // HAVE matches the desktop file and is shown as installed; MISSING's package is found nowhere,
  // so it is listed second and not as installed.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].caption, "have");
  EXPECT_TRUE(items[0].shown_as_installed);
  EXPECT_FALSE(items[1].shown_as_installed);
}

}  // namespace
}  // namespace vp::guard
