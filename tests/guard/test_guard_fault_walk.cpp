// SPDX-License-Identifier: GPL-3.0-or-later
// The Privacy Guard's own writes walked over the fault seam: the
// synchronisation of the definition files with the shipped ones, and the
// job file it hands to silent. At every failed call the user's files are
// whole (old or new, never half, never gone unless retired), no temporary
// file is left, and a run that did not get everything done says so.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "guard/deffile_sync.h"
#include "guard/guard_run.h"
#include "guard_files.h"
#include "platform/durable_file.h"
#include "support/fault_walk.h"
#include "support/temp_dir.h"

namespace vp::guard {
namespace {

namespace sfs = std::filesystem;
using test::put;
using test::slurp;
using test_support::end_fault;
using test_support::walk_fault_seam;
using test_support::WalkStep;

// name -> content; "" for a folder's missing file.
std::map<std::string, std::string> listing(const sfs::path& folder) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (const auto& e : sfs::directory_iterator(folder, ec)) out[e.path().filename().string()] = slurp(e.path());
  return out;
}

// The durable writer's hidden temporary beside a file it replaces.
bool is_temporary(const std::string& name) {
  return name.find(std::string(durable_temp_marker)) != std::string::npos;
}

class GuardFaultWalk : public ::testing::Test {
 protected:
  test_support::TempDir t_{"vp-guard-walk"};
  sfs::path shipped_ = t_.path / "share" / "deffiles";
  sfs::path working_ = t_.path / "data" / "deffiles";
};

TEST_F(GuardFaultWalk, DefinitionSyncKeepsTheUsersFilesWholeAndSaysWhatItDidNotDo) {
  const std::string ff_old = "FILEVERSION 1\nAREA OLD\nENDAREA\n", ff_new = "FILEVERSION 2\nAREA NEW\nENDAREA\n";
  const std::string vlc_mine = "FILEVERSION 1\nAREA SHIPPED\nCHECKED\nENDAREA\n";
  const std::string gimp = "FILEVERSION 3\n" + std::string(6000, 'g') + "\n", retired = "FILEVERSION 1\n";
  const std::string user = "FILEVERSION 0\nAREA USERAREA0000ABCD\nCHECKED\nENDAREA\n";
  put(shipped_ / "firefox.def", ff_new);
  put(shipped_ / "vlc.def", "FILEVERSION 1\nAREA SHIPPED\nENDAREA\n");
  put(shipped_ / "gimp.def", gimp);
  const std::map<std::string, std::string> before = {
      {"firefox.def", ff_old}, {"vlc.def", vlc_mine}, {"retired.def", retired}, {"User.Def", user}};
  const std::map<std::string, std::string> done = {
      {"firefox.def", ff_new}, {"vlc.def", vlc_mine}, {"gimp.def", gimp}, {"User.Def", user}};

  for (auto mode : {sys::FaultMode::kOnce, sys::FaultMode::kPersistent}) {
    const bool persistent = mode == sys::FaultMode::kPersistent;
    const auto table = walk_fault_seam("guard definition sync", mode, 400, [&](auto arm, WalkStep& step) {
      sfs::remove_all(working_);
      for (const auto& [name, text] : before) put(working_ / name, text);
      arm();
      const SyncReport r = synchronize_definition_files(shipped_.string(), working_.string());
      end_fault(step);
      const auto now = listing(working_);
      bool honest = true;
      auto check = [&](bool ok, const std::string& what) {
        if (!ok) ADD_FAILURE() << what << " (call " << step.n << ": " << step.call << ", error \"" << r.error << "\")";
        honest = honest && ok;
      };
      // The user's own files, whatever happened.
      check(now.count("User.Def") && now.at("User.Def") == user, "User.Def changed");
      check(now.count("vlc.def") && now.at("vlc.def") == vlc_mine, "the user's check marks in vlc.def went");
      // Every other file old or new, never half; nothing else left.
      check(now.count("firefox.def") && (now.at("firefox.def") == ff_old || now.at("firefox.def") == ff_new),
            "firefox.def half written or gone");
      check(!now.count("gimp.def") || now.at("gimp.def") == gimp, "gimp.def half written");
      check(!now.count("retired.def") || now.at("retired.def") == retired, "retired.def changed");
      // A disk that fails every call from then on cannot even take back the
      // writer's hidden temporary; anything else is a stray.
      for (const auto& [name, text] : now)
        check(before.count(name) || done.count(name) || (persistent && is_temporary(name)),
              "a stray file is left: " + name);
      // Success only for the whole job.
      if (r.error.empty()) check(now == done, "reported as done, but the folder is not in step");
      return honest;
    });
    table.print();
  }
}

// The job file the Privacy Guard hands to silent: there whole, or not there
// and said so.
TEST_F(GuardFaultWalk, JobFileIsWholeOrMissingAndSaid) {
  const sfs::path folder = t_.path / "jobs";
  const std::string text = "JOB\r\n" + std::string(9000, 'j') + "\r\nEND\r\n";
  for (auto mode : {sys::FaultMode::kOnce, sys::FaultMode::kPersistent}) {
    const auto table = walk_fault_seam("guard job file", mode, 200, [&](auto arm, WalkStep& step) {
      sfs::remove_all(folder);
      sfs::create_directories(folder);
      std::string error;
      arm();
      const std::string path = write_job_file(folder.string(), "Priv", text, &error, [] { return 42u; });
      end_fault(step);
      auto now = listing(folder);
      // A disk that fails every call from then on cannot even take back
      // the writer's hidden temporary: never a job silent would run.
      if (mode == sys::FaultMode::kPersistent) std::erase_if(now, [](const auto& e) { return is_temporary(e.first); });
      if (path.empty()) {
        EXPECT_FALSE(error.empty());
        // Only a disk that fails every call from then on may keep the job
        // from being taken back, and then it is whole.
        const bool left_ok = now.empty() || (mode == sys::FaultMode::kPersistent && now.size() == 1 &&
                                             now.begin()->second == text);
        EXPECT_TRUE(left_ok) << "a job file was left though none was handed over: " << now.begin()->first;
        return !error.empty() && left_ok;
      }
      EXPECT_EQ(now.size(), 1u);
      EXPECT_EQ(slurp(path), text);
      struct stat st {};
      EXPECT_EQ(::stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      return now.size() == 1 && slurp(path) == text && (st.st_mode & 0777) == 0600;
    });
    table.print();
  }
}

}  // namespace
}  // namespace vp::guard
