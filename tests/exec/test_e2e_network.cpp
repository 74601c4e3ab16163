// SPDX-License-Identifier: GPL-3.0-or-later
// silent in network mode, driven end to end by the test agent: questions
// and progress relayed, the agent's answers used, its failures ending the
// run with the fall-backs, the agent started from silent's own folder, and
// a stop asked by the agent.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../support/scoped_env.h"
#include "../support/silent_sandbox.h"
#include "../support/temp_dir.h"
#include "exec/exit_codes.h"
#include "exec/run_registration.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace vp {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The agent binary is built next to silent; the last test copies both to a folder of their own.
const std::string kBin = std::string(VP_BINARY_DIR) + "/bin";
const std::string kSilent = kBin + "/silent";
const std::string kAgent = kBin + "/vp_test_agent";

// A file that does not exist or cannot be opened reads as an empty string, so polling loops simply
// see no text yet.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class NetworkRun : public ::testing::Test {
 protected:
  // The two variables are inherited by any agent silent starts itself, so such an agent still
  // answers from script_ and writes to record_.
  void SetUp() override {
    if (!fs::exists(kSilent) || !fs::exists(kAgent)) GTEST_SKIP() << "silent or the test agent is not built";
    test_support::enter_silent_sandbox(dir_, vars_);
    vars_.set("VP_TEST_AGENT_SCRIPT", script_.string());
    vars_.set("VP_TEST_AGENT_RECORD", record_.string());
  }

  // The agent, answering from `script`; returns once it serves.
  void start_agent(const std::string& script) {
    // The record is removed by the callers before this, so an earlier agent's "serving" cannot end
    // the wait below.
    std::ofstream(script_) << script;
    ASSERT_TRUE(agent_.start(kAgent, {"vp_test_agent", script_.string(), record_.string()}));
    // Up to 3000 polls 10 ms apart: about 30 seconds for the agent to report "serving".
    for (int i = 0; i < 3000 && slurp(record_).find("serving") == std::string::npos; ++i)
      std::this_thread::sleep_for(milliseconds(10));
    ASSERT_NE(slurp(record_).find("serving"), std::string::npos) << slurp(record_);
  }

  // The victim is built from a 19-char chunk until at least `size` bytes are written, so it is
  // `size` rounded up to whole chunks: 65536 gives 3450 chunks, 65550 bytes.
  fs::path make_job(const std::string& options, size_t size = 64 * 1024) {
    fs::create_directories(victim_.parent_path());
    {
      // The inner block closes the stream so the victim is complete on disk before silent opens
      // it.
      std::ofstream out(victim_, std::ios::binary);
      const std::string chunk = "MARKER-NETWORK-RUN-";
      for (size_t written = 0; written < size; written += chunk.size()) out << chunk;
    }
    const fs::path job = dir_ / "job.wjb";
    // NETTASKID TASK7 is the id the agent's record lines carry; `options` are appended last so
    // each test sets its own confirmations and method.
    std::ofstream(job) << "AREA   job\n   CHECKED\n   USERTARGET  SINGLEFILE  \"" << victim_.string()
                       << "\"\nENDAREA\nDESCRIPTOR   job\n   STANDARD\nDESCRIPTORMAIN\n   EXECEXPORTED\n"
                          "ENDDESCRIPTOR\nNETTASKID TASK7\n"
                       << options;
    return job;
  }

  // Returns -1 when silent cannot be started and -2 when it has not ended after 120 seconds, both
  // apart from the exit codes compared against.
  int run_silent(const fs::path& job, const std::string& program = kSilent) {
    ChildProcess silent;
    silent.set_output_file((dir_ / "silent.txt").string());
    if (!silent.start(program, {"silent", job.string(), "/N"})) return -1;
    return silent.wait_for(milliseconds(120000)).value_or(-2);
  }

  // Reads the same registry silent writes to, located through the sandbox's environment, and lists
  // the jobs registered under its SafeKey as name and path pairs.
  std::vector<std::pair<std::string, std::string>> registered_jobs() {
    Registry registry(RegistryLocation::from_environment());
    RunRegistration reg(registry, RunModes{false, true, false}, "", nullptr);
    return reg.safe_jobs();
  }

  test_support::TempDir temp_{"vp-e2e-network"};
  // dir_ and the paths below are initialised after temp_ because members are set in declaration
  // order.
  const fs::path dir_ = temp_.path;
  const fs::path victim_ = dir_ / "data" / "victim.bin";
  const fs::path script_ = dir_ / "agent-script.txt";
  const fs::path record_ = dir_ / "agent-record.txt";
  test_support::ScopedEnv vars_;
  ChildProcess agent_;
};

TEST_F(NetworkRun, TheAgentAnswersTheConfirmationAndSeesTheProgressAndTheEnd) {
  struct Case {
    const char* name;
    const char* script;
    int code;
    bool erased;
  };
  // The "busy twice" case checks that busy replies before the answer still end in the same result
  // as "yes".
  const std::vector<Case> cases = {
      {"yes", "C 6\n", exit_code::ok, true},
      {"no", "C 7\n", exit_code::items_not_erased, false},
      {"busy twice, then yes", "busy 2\nC 6\n", exit_code::ok, true},
  };
  for (const Case& c : cases) {
    // Each case starts a new agent, and make_job writes a new victim and job.
    fs::remove(record_);
    start_agent(c.script);
    const fs::path job = make_job("SHOWCONFIRMATIONS 1\nFILECONF 1\nFOLDERCONF 1\n");
    EXPECT_EQ(run_silent(job), c.code) << c.name << "\n" << slurp(dir_ / "silent.txt");
    EXPECT_EQ(!fs::exists(victim_), c.erased) << c.name;
    // Waiting for the agent to end lets it finish writing its record before the checks below read
    // it.
    agent_.wait_for(milliseconds(10000));
    const std::string record = slurp(record_);
    for (const std::string& part : std::vector<std::string>{"C TASK7 | ", "| " + victim_.string(), "I TASK7 | ",
                                                            "X TASK7", "end of task"})
      EXPECT_NE(record.find(part), std::string::npos) << c.name << ": " << part << "\n" << record;
    // Whatever the answer, a run that ends normally leaves no job registered.
    EXPECT_TRUE(registered_jobs().empty()) << c.name;
  }
}

TEST_F(NetworkRun, AnAgentThatFailsStopsTheRunWithTheFallBacks) {
  struct Case {
    const char* name;
    const char* script;
    bool kept_registered;  // "TimeOut" keeps the job for the next log-on, "UnAvailable" does not
  };
  const std::vector<Case> cases = {
      {"unavailable", "unavailable\nlimit 20\n", false},
      {"a reply that does not fit", "bad-reply\nlimit 20\n", true},
  };
  for (const Case& c : cases) {
    fs::remove(record_);
    // The registry folder is emptied per case so one case's registration cannot decide the next
    // case's check.
    fs::remove_all(dir_ / "registry");
    fs::create_directories(dir_ / "registry");
    start_agent(c.script);
    const fs::path job = make_job("SHOWCONFIRMATIONS 1\nFILECONF 1\n");
    // With no usable answer to the confirmation, both cases end aborted and the victim stays.
    EXPECT_EQ(run_silent(job), exit_code::aborted) << c.name << "\n" << slurp(dir_ / "silent.txt");
    EXPECT_TRUE(fs::exists(victim_)) << c.name << ": erased although the question had no answer";
    EXPECT_EQ(!registered_jobs().empty(), c.kept_registered) << c.name;
    // The agent is killed and reaped so the next case starts its own agent with a fresh record.
    agent_.kill_now();
    agent_.wait();
  }
}

TEST_F(NetworkRun, AStopFromTheAgentEndsTheRun) {
  start_agent("stop ALL\n");
  // A 16 MiB victim under Gutmann keeps the erase running long enough for the agent's stop to
  // arrive mid-run.
  const fs::path job = make_job("SHOWCONFIRMATIONS 0\nMETHOD Gutmann.met\n", 16u << 20);
  EXPECT_EQ(run_silent(job), exit_code::aborted) << slurp(dir_ / "silent.txt");
  EXPECT_TRUE(fs::exists(victim_));
  // The record must show the stop was sent and got 0 back.
  EXPECT_NE(slurp(record_).find("stop sent: 0"), std::string::npos) << slurp(record_);
}

TEST_F(NetworkRun, TheAgentIsStartedFromSilentsFolderWhenItIsNotThere) {
  // A program folder of its own: silent and the agent side by side, the
  // shipped data reached through a link.
  const fs::path bin = dir_ / "prefix" / "bin";
  fs::create_directories(bin);
  // The agent copy is named pgoagent, and the test does not start it: silent must find and start
  // it from its own folder, reading the script and record through SetUp's variables.
  fs::copy_file(kSilent, bin / "silent");
  fs::copy_file(kAgent, bin / "pgoagent");
  // The linked share folder sits beside bin, where the copied silent looks for its shipped data.
  fs::create_directory_symlink(fs::path(VP_BINARY_DIR) / "share", dir_ / "prefix" / "share");
  std::ofstream(script_) << "C 6\nlimit 60\n";
  const fs::path job = make_job("SHOWCONFIRMATIONS 1\nFILECONF 1\n");
  EXPECT_EQ(run_silent(job, (bin / "silent").string()), exit_code::ok) << slurp(dir_ / "silent.txt");
  EXPECT_FALSE(fs::exists(victim_));
  // Up to 500 polls 10 ms apart, about five seconds, for the agent silent started to finish its
  // record.
  for (int i = 0; i < 500 && slurp(record_).find("end of task") == std::string::npos; ++i)
    std::this_thread::sleep_for(milliseconds(10));
  EXPECT_NE(slurp(record_).find("C TASK7"), std::string::npos) << slurp(record_);

  // Without an agent to start, the question falls back and the run stops;
  // the job stays registered for the next log-on.
  fs::remove(bin / "pgoagent");
  const fs::path again = make_job("SHOWCONFIRMATIONS 1\nFILECONF 1\n");
  EXPECT_EQ(run_silent(again, (bin / "silent").string()), exit_code::aborted) << slurp(dir_ / "silent.txt");
  EXPECT_TRUE(fs::exists(victim_));
  // Unlike a question the agent answered, this fall-back leaves the job registered.
  EXPECT_FALSE(registered_jobs().empty());
}

}  // namespace
}  // namespace vp
