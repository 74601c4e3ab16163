// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// silent run as a real process by the file-system tests, the way one user's
// log-ons would start it: every run of a scene shares one registry store
// and one set of XDG folders, and job scripts are written for it.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../support/scoped_env.h"
#include "../support/temp_dir.h"
#include "platform/process.h"

namespace vp::silenttest {

namespace fsys = std::filesystem;

inline const std::string kSilent = std::string(VP_BINARY_DIR) + "/bin/silent";

inline std::string slurp(const fsys::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A job of one area with `target_lines` ("FOLDER  \"/x\"", ...), no
// questions asked.
inline std::string job_text(const std::vector<std::string>& target_lines) {
  std::string s = "AREA   job\n   CHECKED\n";
  for (const std::string& t : target_lines) s += "   USERTARGET  " + t + "\n";
  s += "ENDAREA\nDESCRIPTOR   job\n   STANDARD\nDESCRIPTORMAIN\n   EXECEXPORTED\nENDDESCRIPTOR\n"
       "SHOWCONFIRMATIONS 0\nSHOW_ERRORS 0\n";
  return s;
}

// Every entry below `top`, as paths relative to it.
inline std::set<std::string> listing(const fsys::path& top) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = fsys::recursive_directory_iterator(top, ec); it != fsys::recursive_directory_iterator(); ++it)
    out.insert(fsys::relative(it->path(), top).string());
  return out;
}

inline std::string describe(const std::set<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += n + "  ";
  return s;
}

class SilentUser {
 public:
  // A new user: own registry store and folders (the old ones go).
  void fresh() {
    home_ = std::make_unique<test_support::TempDir>("vp-silent-user");
    const fsys::path d = home_->path;
    fsys::create_directories(d / "registry");
    fsys::create_directories(d / "xdg");
    fsys::create_directory(d / "run");
    ::chmod((d / "run").c_str(), 0700);
    vars_.set("VP_REGISTRY_DIR", (d / "registry").string());
    vars_.set("XDG_DATA_HOME", (d / "xdg").string());
    vars_.set("XDG_CONFIG_HOME", (d / "xdg").string());
    vars_.set("XDG_RUNTIME_DIR", (d / "run").string());
    vars_.set("VP_FINAL_ACTIONS_RECORD", (d / "final-actions").string());
  }

  // Runs silent with `args` to its end (VP_KILL_AT set to `kill_at` when
  // given); its exit code (128 + signal when killed), its output in *out.
  int run(const std::vector<std::string>& args, const std::string& kill_at, std::string* out) {
    test_support::ScopedEnv kill;
    if (!kill_at.empty()) kill.set("VP_KILL_AT", kill_at);
    else ::unsetenv("VP_KILL_AT");
    const fsys::path log = home_->path / ("out-" + std::to_string(++runs_) + ".txt");
    ChildProcess child;
    child.set_output_file(log.string());
    std::vector<std::string> argv = {"silent"};
    argv.insert(argv.end(), args.begin(), args.end());
    if (!child.start(kSilent, argv)) return -1;
    const std::optional<int> code = child.wait_for(std::chrono::milliseconds(300000));
    if (out) *out = slurp(log);
    return code.value_or(-2);
  }

  fsys::path job_file(const std::string& text) {
    const fsys::path job = home_->path / "job.wjb";
    std::ofstream(job) << text;
    return job;
  }

 private:
  std::unique_ptr<test_support::TempDir> home_;
  test_support::ScopedEnv vars_;
  int runs_ = 0;
};

}  // namespace vp::silenttest
