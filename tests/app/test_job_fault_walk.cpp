// SPDX-License-Identifier: GPL-3.0-or-later
// purgo's job writing walked over the fault seam: with the 1st, 2nd, ...
// call failing, a script is either handed over whole (every byte, mode
// 0600) or not at all, with an error that names the reason, and no part of
// one is left behind for silent or the next start to find.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

#include "../support/fault_walk.h"
#include "../support/temp_dir.h"
#include "app/job_script.h"
#include "platform/durable_file.h"

namespace vp::purgo {
namespace {

namespace sfs = std::filesystem;
using test_support::end_fault;
using test_support::walk_fault_seam;
using test_support::WalkStep;

std::string slurp(const sfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(JobFaultWalk, AScriptIsHandedOverWholeOrNotAtAllAndSaid) {
  test_support::TempDir dir("vp-job-walk");
  const sfs::path folder = dir.path / "data";
  // A taken name first, so that the walk also passes the second draw.
  const std::string taken = "; someone else's script\r\n";
  unsigned draws[] = {42, 7};
  for (auto mode : {sys::FaultMode::kOnce, sys::FaultMode::kPersistent}) {
    const auto table = walk_fault_seam("purgo job script", mode, 300, [&](auto arm, WalkStep& step) {
      sfs::remove_all(folder);
      sfs::create_directories(folder);
      std::ofstream(folder / "Main0042.wjb", std::ios::binary) << taken;
      int next = 0;
      auto draw = [&] { return draws[next++ % 2]; };
      auto text_for = [](const std::string& p) { return "; " + p + "\r\n" + std::string(7000, 'x') + "\r\n"; };
      std::string path, error;
      arm();
      try {
        path = write_new_script(folder.string(), "Main", text_for, draw);
      } catch (const std::runtime_error& e) {
        error = e.what();
      }
      end_fault(step);
      std::map<std::string, std::string> now;
      for (const auto& e : sfs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        // A disk that fails every call from then on cannot even take back
        // the writer's hidden temporary: never a script silent would run.
        if (mode == sys::FaultMode::kPersistent && name.find(std::string(durable_temp_marker)) != std::string::npos)
          continue;
        now[name] = slurp(e.path());
      }
      bool honest = now.count("Main0042.wjb") && now.at("Main0042.wjb") == taken;
      EXPECT_TRUE(honest) << "the script of another run was touched";
      if (path.empty()) {
        EXPECT_FALSE(error.empty());
        // Only a disk that fails every call from then on may keep the
        // script from being taken back, and then it is whole.
        const bool once = mode == sys::FaultMode::kOnce;
        bool left_ok = now.size() == 1;
        if (!once && now.size() == 2) {
          left_ok = true;
          for (const auto& [name, text] : now)
            if (name != "Main0042.wjb" && text != text_for((folder / name).string())) left_ok = false;
        }
        EXPECT_TRUE(left_ok) << "a script was left though none was handed over";
        honest = honest && !error.empty() && left_ok;
      } else {
        struct stat st {};
        const bool whole = slurp(path) == text_for(path) && ::stat(path.c_str(), &st) == 0 &&
                           (st.st_mode & 0777) == 0600 && now.size() == 2;
        EXPECT_TRUE(whole) << path;
        honest = honest && whole;
      }
      return honest;
    });
    table.print();
  }
}

}  // namespace
}  // namespace vp::purgo
