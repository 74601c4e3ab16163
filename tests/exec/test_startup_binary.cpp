// SPDX-License-Identifier: GPL-3.0-or-later
// The built silent program itself, run as a real process: waiting behind a
// running instance, a stealth run told to give up, -XP, bad arguments. The
// job scripts named do not exist, so nothing can be erased.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../support/scoped_env.h"
#include "../support/temp_dir.h"
#include "exec/exit_codes.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "test_instance_holder.h"

namespace vp {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using testing_support::Holder;

const std::string silent_binary = std::string(VP_BINARY_DIR) + "/bin/silent";

class SilentBinaryTest : public ::testing::Test {
 protected:
  test_support::TempDir temp{"vp-silent"};
  const fs::path dir = temp.path;
  test_support::ScopedEnv vars;

  void SetUp() override {
    if (!fs::exists(silent_binary)) GTEST_SKIP() << silent_binary << " is not built (build the silent target first)";
    fs::create_directories(dir / "run");
    vars.set("XDG_RUNTIME_DIR", (dir / "run").string());
    vars.set("VP_REGISTRY_DIR", (dir / "registry").string());
  }
  bool start(ChildProcess& child, std::vector<std::string> args) {
    args.insert(args.begin(), "silent");
    child.set_output_file((dir / "out.txt").string());
    return child.start(silent_binary, args);
  }
  std::string output() {
    std::ifstream in(dir / "out.txt");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST_F(SilentBinaryTest, SecondNormalInstanceWaitsForTheFirst) {
  Holder first({"Velmar Purgo 2006 execution module"});
  ASSERT_TRUE(first.ready());
  ChildProcess second;
  ASSERT_TRUE(start(second, {(dir / "job.wjb").string()}));
  // It cannot get past the wait while the first instance holds the mutex;
  // without a window it says on the console that it waits (on a loaded
  // machine that line may take a while: looked for until it comes).
  const std::string waiting = "Another wiping process is already running.";
  bool said = false;
  for (int i = 0; i < 600 && !said; ++i) {
    if (second.wait_for(milliseconds(100)).has_value()) break;
    said = output().find(waiting) != std::string::npos;
  }
  EXPECT_TRUE(said) << output();
  EXPECT_FALSE(second.wait_for(milliseconds(200)).has_value()) << "it ended while the first instance held the mutex";
  first.release();
  std::optional<int> code = second.wait_for(milliseconds(60000));
  ASSERT_TRUE(code.has_value()) << output();
  // It went on to the job (a script that does not exist: an error, not an abort).
  EXPECT_NE(*code, exit_code::ok) << output();
  EXPECT_NE(*code, exit_code::aborted) << output();
}

TEST_F(SilentBinaryTest, StealthInstanceGivesUpWhenKillIsHeld) {
  Holder purgo({"Velmar Purgo 2006 execution module", "KILL PURGO STEALTH MODE"});
  ASSERT_TRUE(purgo.ready());
  ChildProcess stealth;
  ASSERT_TRUE(start(stealth, {(dir / "job.wjb").string(), "/V"}));
  std::optional<int> code = stealth.wait_for(milliseconds(60000));
  ASSERT_TRUE(code.has_value());
  // Aborted before the job: a job that ran would end with the script error
  // of its missing script.
  EXPECT_EQ(*code, exit_code::aborted) << output();
  EXPECT_NE(output().find("give up"), std::string::npos) << output();
}

TEST_F(SilentBinaryTest, PageFileCallWritesTheValueAndEnds) {
  ChildProcess xp;
  ASSERT_TRUE(start(xp, {"-xp"}));
  EXPECT_EQ(xp.wait(), exit_code::ok);
  Registry reg(RegistryLocation::from_environment());
  RegKey key;
  ASSERT_EQ(reg.open_key("HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Session Manager\\Memory Management",
                         key),
            RegStatus::ok);
  std::uint32_t value = 9;
  EXPECT_EQ(key.get_dword("ClearPageFileAtShutdown", value), RegStatus::ok);
  EXPECT_EQ(value, 0u);
  EXPECT_FALSE(output().empty());  // the note that there is no page file
}

TEST_F(SilentBinaryTest, BadArgumentsGiveAClearErrorAndACode) {
  ChildProcess empty, overlong;
  ASSERT_TRUE(start(empty, {""}));
  EXPECT_EQ(empty.wait(), exit_code::bad_command_line);
  ASSERT_TRUE(start(overlong, {"/" + std::string(100000, 'x')}));
  EXPECT_EQ(overlong.wait(), exit_code::bad_command_line);
  std::string out = output();
  EXPECT_NE(out.find("empty"), std::string::npos) << out;
  EXPECT_NE(out.find("longer"), std::string::npos) << out;
}

TEST_F(SilentBinaryTest, SwitchBeforeTheJobIsRefusedWithHowToCallIt) {
  // The job exists: run as the command line reads, it would be erased.
  const fs::path victim = dir / "victim.txt";
  std::ofstream(victim) << "still here";
  const fs::path job = dir / "job.wjb";
  std::ofstream(job) << "AREA A\nCHECKED\nAREAMAIN\nERASE SINGLEFILE(\"" << victim.string()
                     << "\")\nENDMAIN\nENDAREA\nSHOWCONFIRMATIONS 0\n";
  ChildProcess late;
  ASSERT_TRUE(start(late, {"/V", job.string()}));
  EXPECT_EQ(late.wait(), exit_code::bad_command_line);
  const std::string out = output();
  EXPECT_NE(out.find("must be the first argument"), std::string::npos) << out;
  EXPECT_NE(out.find(job.string()), std::string::npos) << out;
  EXPECT_NE(out.find("Usage: silent <job script> [/V]"), std::string::npos) << out;
  // Refused before anything ran: no job, no mutex, nothing erased.
  EXPECT_TRUE(fs::exists(victim));
}

// No job named and none left to resume: the run says there was nothing to
// do, not that a wipe completed; what it ignores is named once.
TEST_F(SilentBinaryTest, NothingToDoIsSaidAndIgnoredArgumentsAreNamed) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> ignored;
  } cases[] = {
      {{}, {}},
      {{"/R"}, {}},
      {{"/R", "extra-word", "extra-word", "/X"}, {"extra-word", "/X"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    fs::remove(dir / "out.txt");
    ChildProcess run;
    ASSERT_TRUE(start(run, c.args));
    const std::optional<int> code = run.wait_for(milliseconds(60000));
    ASSERT_TRUE(code.has_value()) << output();
    const std::string out = output();
    EXPECT_EQ(*code, exit_code::ok) << out;
    EXPECT_NE(out.find("Nothing to do: no job given and none left to resume"), std::string::npos) << out;
    EXPECT_EQ(out.find("Wiping process completed."), std::string::npos) << out;
    for (const std::string& arg : c.ignored) {
      const std::string line = "This argument changes nothing here and is ignored: " + arg + "\n";
      const std::size_t at = out.find(line);
      EXPECT_NE(at, std::string::npos) << out;
      if (at != std::string::npos) {
        EXPECT_EQ(out.find(line, at + 1), std::string::npos) << "named twice:\n" << out;
      }
    }
    if (c.ignored.empty()) {
      EXPECT_EQ(out.find("is ignored"), std::string::npos) << out;
    }
  }
}

}  // namespace
}  // namespace vp
