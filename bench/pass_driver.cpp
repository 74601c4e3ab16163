// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one erase through the target expansion and prints its wall time in
// seconds, for the benchmarks that set the engine against dd and find:
//
//   pass_driver file METHOD.met FILE   one file, every pass of the method
//                                      (verification included), then removed
//   pass_driver count FOLDER           the identification walk of a FOLDER
//                                      target alone; prints seconds and files
//
// Exit code 0 only when everything named was erased (or counted).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "lang/model.h"
#include "lang/target_list.h"
#include "platform/dynlib.h"
#include "wipe/method.h"
#include "wipe/streams.h"
#include "wipe/target_expand.h"

namespace {

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const bool file = argc == 4 && std::strcmp(argv[1], "file") == 0;
  const bool count = argc == 3 && std::strcmp(argv[1], "count") == 0;
  if (!file && !count) {
    std::fprintf(stderr, "usage: %s file METHOD.met FILE | count FOLDER\n", argv[0]);
    return 2;
  }
  vp::EraseRun run;
  vp::StreamLister lister = vp::StreamLister::load(vp::executable_folder());
  run.streams = &lister;
  vp::method m = vp::method::make_default();
  vp::eitem e;
  if (file) {
    std::ifstream in(argv[2], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in || vp::parse_method_text(text.str(), argv[2], m)) {
      std::fprintf(stderr, "cannot read the method file %s\n", argv[2]);
      return 2;
    }
    e.type = vp::kTargetSingleFile;
    e.args = {argv[3]};
  } else {
    e.type = vp::kTargetFolder;
    e.args = {argv[2]};
  }
  vp::TargetExpander ex(run, [&](const std::string&) -> vp::method& { return m; });
  const auto t0 = std::chrono::steady_clock::now();
  ex.count({e});
  if (count) {
    std::printf("%.3f %llu\n", since(t0), static_cast<unsigned long long>(run.identified_files));
    return 0;
  }
  ex.erase({e});
  std::printf("%.3f\n", since(t0));
  return run.not_erased.empty() && run.erased_files == run.identified_files ? 0 : 1;
}
