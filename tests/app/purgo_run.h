// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the built purgo (which starts the built silent) in a sandbox of its
// own: registry store, XDG folders, runtime folder.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support/scoped_env.h"
#include "../support/silent_sandbox.h"
#include "../support/temp_dir.h"
#include "platform/process.h"

namespace vp::purgo::test {

struct PurgoResult {
  int code = -1;
  std::string output;  // standard output and error
};

class PurgoSandbox {
 public:
  PurgoSandbox() {
    test_support::enter_silent_sandbox(dir.path, env);
    // Without a display purgo runs its command line without windows, as
    // these cases expect, whatever session the tests were started from.
    env.set("DISPLAY", "");
    env.set("QT_QPA_PLATFORM", "");
    env.set("WAYLAND_DISPLAY", "");
  }

  PurgoResult run(const std::vector<std::string>& args, const std::string& program = {}) {
    const std::string exe = program.empty() ? std::string(VP_BINARY_DIR) + "/bin/purgo" : program;
    std::vector<std::string> argv = {exe};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string out = (dir.path / ("out-" + std::to_string(++runs_))).string();
    ChildProcess child;
    child.set_output_file(out);
    PurgoResult r;
    std::string error;
    if (!child.start(exe, argv, &error)) {
      r.output = error;
      return r;
    }
    r.code = child.wait();
    std::ifstream in(out, std::ios::binary);
    r.output.assign(std::istreambuf_iterator<char>(in), {});
    return r;
  }

  std::filesystem::path data_folder() const { return dir.path / "xdg" / "velmar-purgo"; }

  // Job scripts left in the data folder (silent removes the ones it ran).
  std::vector<std::string> scripts() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(data_folder(), ec))
      if (e.path().extension() == ".wjb") out.push_back(e.path().filename().string());
    return out;
  }

  test_support::TempDir dir{"vp-purgo-e2e"};
  test_support::ScopedEnv env;

 private:
  int runs_ = 0;
};

inline void write_file(const std::filesystem::path& p, const std::string& data) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << data;
}

}  // namespace vp::purgo::test
