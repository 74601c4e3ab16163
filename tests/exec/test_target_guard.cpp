// SPDX-License-Identifier: GPL-3.0-or-later
// Targets no job may name: the table of refused and allowed paths, links
// and identities, and a run that names one erases nothing of its job.
#include <gtest/gtest.h>

#include <string>

#include "../support/temp_dir.h"
#include "exec/exit_codes.h"
#include "exec/target_guard.h"
#include "platform/path_identity.h"
#include "platform/process.h"
#include "test_run_fixture.h"

namespace vp::test {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Builds an eitem of the given type and arguments, with its remaining fields fixed the same for
// every row.
eitem entry(int32_t type, paramlist args) { return eitem{type, std::move(args), "", 0, 7}; }

// Two program files, a methods folder with a file in it, and two store files, spread over /opt and
// a profile folder.
GuardedPlaces sample_places() {
  GuardedPlaces p;
  p.add_file("/opt/vp/bin/silent");
  p.add_file("/opt/vp/lib/libvp.so.1");
  p.add_folder("/srv/profiles/p1/.local/share/velmar-purgo/methods");
  p.add_file("/srv/profiles/p1/.local/share/velmar-purgo/methods/Dod.met");
  p.add_file("/srv/profiles/p1/.config/velmar-purgo/hkcu.db");
  p.add_file("/srv/profiles/p1/.config/velmar-purgo/hkcu.db-wal");
  return p;
}

// Each row gives an entry, the reason expected from the text check and the guarded path reported.
// System folders match after repeated slashes, a trailing slash and ".." are taken out. Names are
// matched as a glob, so "/lib*" also catches "/library", but "/usrx" is not caught. Targets that
// name no files are never refused. Masks match case-insensitively. A files target covers only its
// folder and not its subfolders, and a single-file target that names a folder removes nothing.
TEST(TargetGuard, TableOfRefusedAndAllowedPaths) {
  const GuardedPlaces places = sample_places();
  struct Row {
    eitem e;
    GuardReason why;
    const char* guarded;
  } rows[] = {
      // The root and the system's top folders, however written (the target
      // list has already resolved "." and ".." by the text).
      {entry(kTargetFolder, {"/"}), GuardReason::kSystemFolder, "/"},
      {entry(kTargetFilesAndFolders, {"/"}), GuardReason::kSystemFolder, "/"},
      {entry(kTargetSubFiles, {"*", "/"}), GuardReason::kSystemFolder, "/"},
      {entry(kTargetFiles, {"*.conf", "/etc"}), GuardReason::kSystemFolder, "/etc"},
      {entry(kTargetFolder, {"/usr/"}), GuardReason::kSystemFolder, "/usr"},
      {entry(kTargetFolder, {"//var//"}), GuardReason::kSystemFolder, "/var"},
      {entry(kTargetFolder, {"/usr/bin/.."}), GuardReason::kSystemFolder, "/usr"},
      {entry(kTargetFolder, {"/lib"}), GuardReason::kSystemFolder, "/lib"},
      {entry(kTargetFolder, {"/lib64"}), GuardReason::kSystemFolder, "/lib64"},
      {entry(kTargetFolder, {"/library"}), GuardReason::kSystemFolder, "/library"},  // "/lib*", as a glob reads
      {entry(kTargetFolder, {"/libx32"}), GuardReason::kSystemFolder, "/libx32"},
      {entry(kTargetSingleFile, {"/boot"}), GuardReason::kSystemFolder, "/boot"},
      {entry(kTargetFolder, {"/bin"}), GuardReason::kSystemFolder, "/bin"},
      {entry(kTargetFolder, {"/sbin"}), GuardReason::kSystemFolder, "/sbin"},
      {entry(kTargetFolder, {"/proc"}), GuardReason::kSystemFolder, "/proc"},
      {entry(kTargetFolder, {"/sys"}), GuardReason::kSystemFolder, "/sys"},
      {entry(kTargetFolder, {"/dev"}), GuardReason::kSystemFolder, "/dev"},
      {entry(kTargetFolder, {"/run"}), GuardReason::kSystemFolder, "/run"},
      // Inside them erasing stays possible.
      {entry(kTargetSingleFile, {"/var/tmp/report.txt"}), GuardReason::kNone, ""},
      {entry(kTargetFolder, {"/var/tmp/x"}), GuardReason::kNone, ""},
      {entry(kTargetFiles, {"*.tmp", "/var/tmp"}), GuardReason::kNone, ""},
      {entry(kTargetFolder, {"/srv/profiles/lib"}), GuardReason::kNone, ""},
      {entry(kTargetFolder, {"/usr/lib/x"}), GuardReason::kNone, ""},
      {entry(kTargetFolder, {"/usrx"}), GuardReason::kNone, ""},
      {entry(kTargetFolder, {"/opt/other"}), GuardReason::kNone, ""},
      // Free space, slack, registry and the bin remove nothing by path.
      {entry(kTargetFreeSpace, {"/"}), GuardReason::kNone, ""},
      {entry(kTargetFreeSpaceFull, {"/"}), GuardReason::kNone, ""},
      {entry(kTargetFileSlack, {"/usr"}), GuardReason::kNone, ""},
      {entry(kTargetRegKey, {"/"}), GuardReason::kNone, ""},
      {entry(kTargetEmptyRecycleBin, {""}), GuardReason::kNone, ""},
      // What the program runs on.
      {entry(kTargetFolder, {"/opt"}), GuardReason::kHoldsGuarded, "/opt/vp/bin/silent"},
      {entry(kTargetFilesAndFolders, {"/opt/vp/bin"}), GuardReason::kHoldsGuarded, "/opt/vp/bin/silent"},
      {entry(kTargetSingleFile, {"/opt/vp/bin/silent"}), GuardReason::kHoldsGuarded, "/opt/vp/bin/silent"},
      {entry(kTargetFiles, {"*", "/opt/vp/bin"}), GuardReason::kHoldsGuarded, "/opt/vp/bin/silent"},
      {entry(kTargetFiles, {"*.so*", "/opt/vp/lib"}), GuardReason::kHoldsGuarded, "/opt/vp/lib/libvp.so.1"},
      {entry(kTargetSubFiles, {"SILENT", "/opt"}), GuardReason::kHoldsGuarded, "/opt/vp/bin/silent"},
      {entry(kTargetFolder, {"/srv/profiles/p1"}), GuardReason::kHoldsGuarded, "/srv/profiles/p1/.local/share/velmar-purgo/methods"},
      {entry(kTargetFolder, {"/srv/profiles"}), GuardReason::kHoldsGuarded, "/srv/profiles/p1/.local/share/velmar-purgo/methods"},
      {entry(kTargetFilesAndFolders, {"/srv/profiles/p1/.local/share/velmar-purgo/methods"}), GuardReason::kHoldsGuarded,
       "/srv/profiles/p1/.local/share/velmar-purgo/methods"},
      {entry(kTargetFiles, {"*.met", "/srv/profiles/p1/.local/share/velmar-purgo/methods"}), GuardReason::kHoldsGuarded,
       "/srv/profiles/p1/.local/share/velmar-purgo/methods/Dod.met"},
      {entry(kTargetSubFiles, {"*.db*", "/srv/profiles/p1"}), GuardReason::kHoldsGuarded,
       "/srv/profiles/p1/.config/velmar-purgo/hkcu.db"},
      {entry(kTargetSingleFile, {"/srv/profiles/p1/.config/velmar-purgo/hkcu.db-wal"}), GuardReason::kHoldsGuarded,
       "/srv/profiles/p1/.config/velmar-purgo/hkcu.db-wal"},
      // Beside them, or with a mask that reaches none of them.
      {entry(kTargetFiles, {"*.log", "/opt/vp/bin"}), GuardReason::kNone, ""},
      {entry(kTargetSubFiles, {"*.log", "/srv/profiles/p1"}), GuardReason::kNone, ""},
      {entry(kTargetFiles, {"*", "/srv/profiles/p1"}), GuardReason::kNone, ""},  // not its subfolders
      {entry(kTargetFolder, {"/opt/vp/binaries"}), GuardReason::kNone, ""},
      {entry(kTargetFolder, {"/srv/profiles/p1/.cache"}), GuardReason::kNone, ""},
      {entry(kTargetSingleFile, {"/opt/vp/bin/silent.old"}), GuardReason::kNone, ""},
      {entry(kTargetSingleFile, {"/opt/vp/bin"}), GuardReason::kNone, ""},  // a file target never removes a folder
  };
  for (const Row& r : rows) {
    // The last argument is the folder in every row, so the trace shows the type and the folder.
    SCOPED_TRACE(std::to_string(r.e.type) + " " + r.e.args.back());
    const GuardVerdict v = guard_entry_text(r.e, places);
    EXPECT_EQ(v.reason, r.why);
    EXPECT_EQ(v.guarded, r.guarded);
    // Every refusal must also report the target it refused.
    if (r.why != GuardReason::kNone) {
      EXPECT_FALSE(v.target.empty());
    }
  }
}

// Links to /, to /etc and to the program folder are made in a temporary folder. The text check
// sees nothing special in them, while guard_entry follows the links. A missing path is not
// refused.
TEST(TargetGuard, LinksAndSecondNamesOfGuardedFoldersAreCaught) {
  test_support::TempDir temp{"vp-guard"};
  // The temporary path is made canonical, so the expected real names contain no link of their own.
  const fs::path dir = fs::canonical(temp.path);
  fs::create_symlink("/", dir / "to-root");
  fs::create_symlink("/etc", dir / "to-etc");
  fs::create_directories(dir / "prog" / "bin");
  write_file(dir / "prog" / "bin" / "silent", "program");
  fs::create_symlink(dir / "prog", dir / "to-prog");
  fs::create_directories(dir / "plain");
  GuardedPlaces places;
  places.add_file((dir / "prog" / "bin" / "silent").string());
  struct Row {
    eitem e;
    GuardReason why;
  } rows[] = {
      {entry(kTargetFolder, {(dir / "to-root").string()}), GuardReason::kSystemFolder},
      {entry(kTargetSubFiles, {"*", (dir / "to-etc").string()}), GuardReason::kSystemFolder},
      {entry(kTargetFolder, {(dir / "to-prog").string()}), GuardReason::kHoldsGuarded},
      {entry(kTargetFiles, {"*", (dir / "to-prog" / "bin").string()}), GuardReason::kHoldsGuarded},
      {entry(kTargetFolder, {(dir / "plain").string()}), GuardReason::kNone},
      {entry(kTargetFolder, {(dir / "missing").string()}), GuardReason::kNone},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.e.args.back());
    // By the text alone none of them is anything special.
    EXPECT_EQ(guard_entry_text(r.e, places).reason, GuardReason::kNone);
    EXPECT_EQ(guard_entry(r.e, places).reason, r.why);
  }
  // A file guarded under a name with a link in it is guarded under its real
  // name too.
  GuardedPlaces through_link;
  // The guarded file is added by a name that passes through a link. The text check on the real
  // folder still refuses it, so add_file must keep the resolved name as well.
  through_link.add_file((dir / "to-prog" / "bin" / "silent").string());
  EXPECT_EQ(guard_entry_text(entry(kTargetFolder, {(dir / "prog").string()}), through_link).reason,
            GuardReason::kHoldsGuarded);
}

// The places for this run cover the running executable and its folder, every loaded program file,
// the methods folders given, and the registry's store folder. A mask in another case still matches
// ("*.MET"), and a parent folder of any of these is refused.
TEST(TargetGuard, ThisRunGuardsItsProgramLibrariesMethodsAndStore) {
  test_support::TempDir temp{"vp-guard-run"};
  const fs::path dir = fs::canonical(temp.path);
  write_file(dir / "methods" / "Dod.met", "x");
  // The registry gets the same store folder for both locations, so that one folder must be
  // guarded.
  Registry registry(RegistryLocation{(dir / "store").string(), (dir / "store").string()});
  const GuardedPlaces places = guarded_places_of_this_run({(dir / "methods").string()}, &registry);
  auto refused = [&](const eitem& e) { return guard_entry(e, places).reason == GuardReason::kHoldsGuarded; };
  const std::string self = self_executable_path();
  EXPECT_TRUE(refused(entry(kTargetSingleFile, {self})));
  EXPECT_TRUE(refused(entry(kTargetFolder, {fs::path(self).parent_path().string()})));
  for (const std::string& lib : loaded_program_files())
    EXPECT_TRUE(refused(entry(kTargetSingleFile, {lib}))) << lib;
  EXPECT_TRUE(refused(entry(kTargetFolder, {(dir / "methods").string()})));
  EXPECT_TRUE(refused(entry(kTargetFiles, {"*.MET", (dir / "methods").string()})));
  EXPECT_TRUE(refused(entry(kTargetFolder, {(dir / "store").string()})));
  EXPECT_TRUE(refused(entry(kTargetFolder, {dir.string()})));
  EXPECT_FALSE(refused(entry(kTargetFolder, {(dir / "other").string()})));
}

// One job names an allowed file and a folder that holds the guarded program. The whole job is
// refused and exits with the script error code. The log gives the reason, the folder's resolved
// name in quotes, a line reference and a note that nothing was erased, and stderr repeats the
// reason. The totals read "None".
TEST_F(RunSandbox, JobNamingAGuardedPlaceIsRefusedAsAWhole) {
  // The sandbox's own "program" and a file of the same job that is fine.
  write_file(root_ / "prog" / "bin" / "silent", "MARKER-PROGRAM");
  write_file(root_ / "prog" / "notes.txt", "MARKER-NOTES");
  write_file(root_ / "data" / "a.txt", "MARKER-A");
  // The folder is written as ".../prog/bin/..", so it is caught only after ".." is taken out of
  // the text.
  const fs::path j = job("   USERTARGET  SINGLEFILE  \"" + (root_ / "data" / "a.txt").string() + "\"\n" +
                             "   USERTARGET  FOLDER  \"" + (root_ / "prog").string() + "/bin/..\"\n",
                         "SHOW_ERRORS 0\nLOG_ERRORS_ONLY 0\n");
  RunEnvironment env = environment();
  env.job_path = j.string();
  // The sandbox's program file is added to the guarded set, so the job's folder entry holds a
  // guarded file.
  env.guarded.add_file((root_ / "prog" / "bin" / "silent").string());
  RunController controller(std::move(env));
  const RunOutcome out = controller.run();
  EXPECT_EQ(read_file(root_ / "prog" / "bin" / "silent"), "MARKER-PROGRAM");
  EXPECT_EQ(read_file(root_ / "prog" / "notes.txt"), "MARKER-NOTES");
  EXPECT_EQ(read_file(root_ / "data" / "a.txt"), "MARKER-A") << "nothing of a refused job is erased";
  EXPECT_EQ(exit_code_for(out), exit_code::script_error);
  const std::string text = log();
  const std::string says = "holds what this program runs on";
  EXPECT_TRUE(contains(text, says)) << text;
  EXPECT_TRUE(contains(text, "\"" + (root_ / "prog").string() + "\"")) << text;
  EXPECT_TRUE(contains(text, "line 5)")) << text;
  EXPECT_TRUE(contains(text, "nothing of it was erased")) << text;
  EXPECT_TRUE(stderr_has(says));
  EXPECT_TRUE(contains(text, "None")) << "nothing was even counted\n" << text;
}

}  // namespace
}  // namespace vp::test
