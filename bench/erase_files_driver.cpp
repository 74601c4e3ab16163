// SPDX-License-Identifier: GPL-3.0-or-later
// Erases through the target expansion and prints the wall time, for
// erase_files_vs_dd.sh:
//
//   erase_files_driver single FILE     one file, one pass of zeros
//   erase_files_driver files FOLDER    every file of FOLDER (FILES "*"),
//                                      one pass of zeros, names scrambled
//   erase_files_driver folder FOLDER   FOLDER with everything in it (a
//                                      FOLDER target), one pass of zeros,
//                                      names scrambled
//
// Exit code 0 only when everything named was erased.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "lang/model.h"
#include "lang/target_list.h"
#include "platform/dynlib.h"
#include "wipe/method.h"
#include "wipe/streams.h"
#include "wipe/target_expand.h"

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "single") != 0 && std::strcmp(argv[1], "files") != 0 &&
                    std::strcmp(argv[1], "folder") != 0)) {
    std::fprintf(stderr, "usage: %s single FILE | files FOLDER | folder FOLDER\n", argv[0]);
    return 2;
  }
  vp::EraseRun run;
  vp::StreamLister lister = vp::StreamLister::load(vp::executable_folder());
  run.streams = &lister;
  vp::method m = vp::method::make_default();
  vp::TargetExpander ex(run, [&](const std::string&) -> vp::method& { return m; });
  vp::eitem e;
  if (std::strcmp(argv[1], "single") == 0) {
    e.type = vp::kTargetSingleFile;
    e.args = {argv[2]};
  } else if (std::strcmp(argv[1], "folder") == 0) {
    e.type = vp::kTargetFolder;
    e.args = {argv[2]};
  } else {
    e.type = vp::kTargetFiles;
    e.args = {"*", argv[2]};
  }
  auto t0 = std::chrono::steady_clock::now();
  ex.count({e});
  ex.erase({e});
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%.3f\n", s);
  return run.not_erased.empty() && run.erased_files == run.identified_files ? 0 : 1;
}
