// SPDX-License-Identifier: GPL-3.0-or-later
// silent as an unattended caller starts it, with job scripts that would keep
// it busy for ever: a name that holds no regular file, and scripts that run
// without end. Each run must end by itself with an error, and erase nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../support/temp_dir.h"
#include "exec/exit_codes.h"
#include "silent_child.h"

namespace vp {
namespace {

namespace fs = std::filesystem;
using test_support::ChildOptions;
using test_support::ChildResult;

// Tests are skipped in SetUp if the built program is missing.
const std::string kSilent = std::string(VP_BINARY_DIR) + "/bin/silent";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SilentBounds : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kSilent)) GTEST_SKIP() << kSilent << " is not built (build the silent target first)";
    // run is set to mode 0700, as the XDG runtime folder is required to be.
    for (const char* sub : {"registry", "xdg", "run"}) fs::create_directories(dir_ / sub);
    ::chmod((dir_ / "run").c_str(), 0700);
  }

  ChildResult run(const std::string& job) {
    ChildOptions o;
    o.program = kSilent;
    o.argv = {"silent", job};
    // The registry store, data, config and runtime folders and the final-actions record all point
    // into the temp folder, so the child touches none of the user's own.
    o.env = {"VP_REGISTRY_DIR=" + (dir_ / "registry").string(), "XDG_DATA_HOME=" + (dir_ / "xdg").string(),
             "XDG_CONFIG_HOME=" + (dir_ / "xdg").string(),      "XDG_RUNTIME_DIR=" + (dir_ / "run").string(),
             "VP_FINAL_ACTIONS_RECORD=" + (dir_ / "final").string()};
    o.output_file = (dir_ / "out.txt").string();
    // Far beyond what any of these runs needs; a run still going then hangs.
    o.limit = std::chrono::minutes(3);
    return test_support::run_child(o);
  }

  // A missing log reads as an empty string.
  std::string log() const {
    std::ifstream in(dir_ / "erase.log", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // temp_ is declared before dir_ so that dir_ is initialised from an existing temp folder.
  test_support::TempDir temp_{"vp-bounds"};
  const fs::path dir_ = temp_.path;
};

TEST_F(SilentBounds, JobScriptThatIsNoRegularFileIsRefusedAtOnce) {
  // Opening a FIFO for reading blocks until a writer opens it, so a program that opened this one
  // without checking its type first would hang.
  ASSERT_EQ(::mkfifo((dir_ / "fifo.wjb").c_str(), 0600), 0);  // nobody ever writes to it
  fs::create_directory(dir_ / "folder.wjb");
  {
    std::ofstream(dir_ / "huge.wjb").close();
    // The file is 2^40 bytes long but sparse, so it costs no disk space, yet reading it whole
    // would take very long and a lot of memory.
    fs::resize_file(dir_ / "huge.wjb", std::uintmax_t{1} << 40);  // sparse: no space taken
  }
  struct Case {
    std::string path;
    std::string says;
  } cases[] = {
      {(dir_ / "fifo.wjb").string(), "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {(dir_ / "folder.wjb").string(), "not a regular file"},
      {(dir_ / "huge.wjb").string(), "larger than a script may be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ChildResult r = run(c.path);
    // The child must end within its time, memory and output limits before its exit code is
    // checked.
    ASSERT_FALSE(r.timed_out) << "still reading after minutes\n" << test_support::head(r.output);
    ASSERT_FALSE(r.memory_ran_away) << "memory ran away while reading\n" << test_support::head(r.output);
    ASSERT_FALSE(r.output_ran_away) << test_support::head(r.output);
    ASSERT_TRUE(r.code.has_value()) << test_support::head(r.output);
    EXPECT_EQ(*r.code, exit_code::script_error) << test_support::head(r.output);
    EXPECT_TRUE(contains(r.output, c.says)) << test_support::head(r.output);
    // The message must name the path it refused.
    EXPECT_TRUE(contains(r.output, c.path)) << test_support::head(r.output);
  }
}

TEST_F(SilentBounds, ScriptsWithoutEndStopAtTheirLimitsAndEraseNothing) {
  const fs::path victim = dir_ / "victim.txt";
  // Errors are not shown, so nobody is asked anything; the log goes to the temp folder for the
  // checks below.
  const std::string area_end = "ENDMAIN\nENDAREA\nSHOWCONFIRMATIONS 0\nSHOW_ERRORS 0\nUSE_LOG 1\nLOGFILE \"" +
                               (dir_ / "erase.log").string() + "\"\n";
  const std::string erase_victim = "ERASE SINGLEFILE(\"" + victim.string() + "\")\n";
  struct Case {
    const char* name;
    std::string script;
    std::string says;
  } cases[] = {
      {"GOTO loop", "AREA A\nCHECKED\nAREAMAIN\n" + erase_victim + "DEFLABEL L\nGOTO L\n" + area_end, "step limit"},
      {"self-calling EXECTARGET",
       "AREA A\nCHECKED\nTARGET T\nEXECTARGET T\nENDTARGET\nAREAMAIN\n" + erase_victim + "EXECTARGET T\n" + area_end,
       "nest deeper"},
      {"loop adding ERASE entries", "AREA A\nCHECKED\nAREAMAIN\nDEFLABEL L\n" + erase_victim + "GOTO L\n" + area_end,
       "more targets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The victim is rewritten and the log removed for each case, so the checks below see only this
    // case's run.
    std::ofstream(victim) << "MARKER-VICTIM";
    fs::remove(dir_ / "erase.log");
    const fs::path job = dir_ / "job.wjb";
    // trunc replaces the previous case's script completely.
    std::ofstream(job, std::ios::binary | std::ios::trunc) << c.script;
    const ChildResult r = run(job.string());
    ASSERT_FALSE(r.timed_out) << "still running after minutes\n" << test_support::head(r.output);
    ASSERT_FALSE(r.memory_ran_away) << "memory ran away\n" << test_support::head(r.output);
    ASSERT_FALSE(r.output_ran_away) << test_support::head(r.output);
    ASSERT_TRUE(r.code.has_value()) << test_support::head(r.output);
    EXPECT_EQ(*r.code, exit_code::script_error) << test_support::head(r.output);
    // What a runaway collected is not what anybody asked for.
    EXPECT_TRUE(fs::exists(victim)) << test_support::head(r.output);
    // The limit that stopped the script must be named both in the log and in the program's output.
    EXPECT_TRUE(contains(log(), c.says)) << log();
    EXPECT_TRUE(contains(r.output, c.says)) << test_support::head(r.output);
  }
}

}  // namespace
}  // namespace vp
