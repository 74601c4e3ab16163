// SPDX-License-Identifier: GPL-3.0-or-later
// silent as a real process: the shipped example job end to end, and a job
// cut off by kill -9 that runs again from its registration.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "../support/scoped_env.h"
#include "../support/silent_sandbox.h"
#include "../support/temp_dir.h"
#include "exec/exit_codes.h"
#include "exec/run_registration.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "wipe/temp_names.h"
#include "wipe/temp_records.h"

namespace vp {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Path of the built silent, fixed at compile time from VP_BINARY_DIR.
const std::string kSilent = std::string(VP_BINARY_DIR) + "/bin/silent";

// A missing file reads as an empty string, which the polling loops below treat as "not yet".
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SilentEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kSilent)) GTEST_SKIP() << kSilent << " is not built (build the silent target first)";
    test_support::enter_silent_sandbox(dir_, vars_);
  }

  test_support::TempDir temp_{"vp-e2e"};
  const fs::path dir_ = temp_.path;
  test_support::ScopedEnv vars_;
};

// The example script gets the build folder as its argument; its output, with the log and a listing
// of what is left, goes to out.txt.
TEST_F(SilentEndToEnd, ExampleJobErasesTheSandboxAndPrintsItsLog) {
  ChildProcess script;
  script.set_output_file((dir_ / "out.txt").string());
  ASSERT_TRUE(script.start("/bin/bash", {"bash", std::string(VP_SOURCE_DIR) + "/scripts/run-example.sh",
                                         std::string(VP_BINARY_DIR)}));
  const std::optional<int> code = script.wait_for(milliseconds(300000));
  const std::string out = slurp(dir_ / "out.txt");
  ASSERT_TRUE(code.has_value()) << out;
  EXPECT_EQ(*code, 0) << out;
  // The log names every erased file with its outcome, and the totals.
  for (const char* part : {"letter1.txt", "letter3.txt", "holiday.jpg", "notes.txt", "one.tmp", "two.tmp",
                           "Erased OK", "Security level: US DoD", "Erasing 7 ", "Erase finished on",
                           "Wiping process completed."})
    EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
  // What the job did not name, or excluded, is still there; the rest is gone.
  const size_t left = out.find("== left in the sandbox");
  ASSERT_NE(left, std::string::npos) << out;
  const std::string listing = out.substr(left);
  EXPECT_NE(listing.find("keep-me.txt"), std::string::npos) << listing;
  EXPECT_NE(listing.find("index.dat"), std::string::npos) << listing;
  // "letter" covers both letter1.txt and letter3.txt.
  for (const char* gone : {"letter", "holiday", "notes.txt", "one.tmp", "two.tmp"})
    EXPECT_EQ(listing.find(gone), std::string::npos) << gone << "\n" << listing;
}

TEST_F(SilentEndToEnd, JobKilledMidEraseRunsAgainFromItsRegistration) {
  // A file large enough that 35 passes take far longer than noticing the
  // registration and killing the process.
  const fs::path big = dir_ / "data" / "big.bin";
  // 16u << 20 is 16777216 bytes, and the 19-char chunks round it up to 883012 chunks, 16777228
  // bytes.
  fs::create_directories(big.parent_path());
  {
    std::ofstream out(big, std::ios::binary);
    const std::string chunk = "MARKER-KILL-RESUME-";
    for (size_t written = 0; written < (16u << 20); written += chunk.size()) out << chunk;
  }
  const fs::path job = dir_ / "job.wjb";
  // Both runs write the same log file, so after the second run it holds that run's outcome.
  std::ofstream(job) << "AREA   job\n   CHECKED\n   USERTARGET  SINGLEFILE  \"" << big.string()
                     << "\"\nENDAREA\nDESCRIPTOR   job\n   STANDARD\nDESCRIPTORMAIN\n   EXECEXPORTED\n"
                        "ENDDESCRIPTOR\nSHOWCONFIRMATIONS 0\nSHOW_ERRORS 0\nMETHOD Gutmann.met\nUSE_LOG 1\n"
                        "APPEND_LOG 1\nLOG_ERRORS_ONLY 0\nLOGFILE \""
                     << (dir_ / "erase.log").string() << "\"\n";

  Registry registry(RegistryLocation::from_environment());
  // RunModes{} reads the keys a normal run registers under, the same registry silent writes to
  // through the sandbox's environment.
  RunRegistration reg(registry, RunModes{}, "", nullptr);

  ChildProcess first;
  first.set_output_file((dir_ / "first.txt").string());
  ASSERT_TRUE(first.start(kSilent, {"silent", job.string()}));
  bool registered = false;
  // Up to 6000 polls, each waiting up to 5 ms for silent to end, so about 30 seconds; an early end
  // stops the loop and the ASSERT below shows silent's output.
  for (int i = 0; i < 6000 && !registered; ++i) {
    registered = !reg.safe_jobs().empty();
    if (!registered) {
      if (first.wait_for(milliseconds(5)).has_value()) break;
    }
  }
  ASSERT_TRUE(registered) << slurp(dir_ / "first.txt");
  first.kill_now();
  // A process killed by signal 9 reports 128 + 9, 137.
  EXPECT_EQ(first.wait(), 128 + 9);
  ASSERT_TRUE(fs::exists(big)) << "the kill came after the erase had finished; the test proves nothing";

  // What the next log-on finds: the job under SafeKey, the restart command
  // under RunOnce.
  const auto jobs = reg.safe_jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].second, job.string());
  RegKey run_once;
  ASSERT_EQ(registry.open_key(RegRoot::current_user, reg.keys().run_once, run_once), RegStatus::ok);
  std::string command;
  ASSERT_EQ(run_once.get_string(reg.keys().run_once_value, command), RegStatus::ok);
  // The command must be the quoted program path, then the arguments; the closing quote is searched
  // from index 1, past the opening one.
  ASSERT_EQ(command.front(), '"');
  const size_t close = command.find('"', 1);
  ASSERT_NE(close, std::string::npos);
  const std::string program = command.substr(1, close - 1);
  // canonical resolves links and relative parts, so only the program actually named has to match.
  EXPECT_EQ(fs::canonical(program), fs::canonical(kSilent));
  EXPECT_EQ(command.substr(close + 1), "  /R");

  // The next log-on deletes the RunOnce value and runs its command, which
  // runs the job again, to its end.
  ASSERT_EQ(run_once.delete_value(reg.keys().run_once_value), RegStatus::ok);
  ChildProcess again;
  again.set_output_file((dir_ / "again.txt").string());
  // Only /R is given: the job to run is found through the registration.
  ASSERT_TRUE(again.start(program, {"silent", "/R"}));
  // Up to 600000 ms (ten minutes) for all Gutmann passes over 16 MiB.
  const std::optional<int> code = again.wait_for(milliseconds(600000));
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, exit_code::ok) << slurp(dir_ / "again.txt");
  EXPECT_FALSE(fs::exists(big));
  // A finished run leaves neither the job nor a new RunOnce value behind.
  EXPECT_TRUE(reg.safe_jobs().empty());
  ASSERT_EQ(registry.open_key(RegRoot::current_user, reg.keys().run_once, run_once), RegStatus::ok);
  EXPECT_FALSE(run_once.value_exists(reg.keys().run_once_value));
  const std::string log = slurp(dir_ / "erase.log");
  EXPECT_NE(log.find("Erased OK"), std::string::npos) << log;
  EXPECT_NE(log.find("Security level: Peter Gutmann"), std::string::npos) << log;
}

TEST_F(SilentEndToEnd, StopSignalEndsTheRunAsAborted) {
  // Each mode runs once, with /V for the stealth run.
  for (bool stealth : {false, true}) {
    SCOPED_TRACE(stealth);
    const fs::path big = dir_ / "data" / "big.bin";
    fs::create_directories(big.parent_path());
    {
      std::ofstream out(big, std::ios::binary);
      const std::string chunk = "MARKER-STOP-";
      for (size_t written = 0; written < (16u << 20); written += chunk.size()) out << chunk;
    }
    const fs::path log_path = dir_ / "stop.log";
    // The log is removed so the poll below sees only this iteration's "-> File".
    fs::remove(log_path);
    const fs::path job = dir_ / "stop.wjb";
    std::ofstream(job) << "AREA   job\n   CHECKED\n   USERTARGET  SINGLEFILE  \"" << big.string()
                       << "\"\nENDAREA\nDESCRIPTOR   job\n   STANDARD\nDESCRIPTORMAIN\n   EXECEXPORTED\n"
                          "ENDDESCRIPTOR\nSHOWCONFIRMATIONS 0\nERASE_INTERRUPT 0\nMETHOD Gutmann.met\nUSE_LOG 1\n"
                          "LOG_ERRORS_ONLY 0\nLOGFILE \""
                       << log_path.string() << "\"\n";
    Registry registry(RegistryLocation::from_environment());
    // The first RunModes flag follows the run's mode, so reg looks at the keys that run registers
    // under.
    RunRegistration reg(registry, RunModes{stealth, false, false}, "", nullptr);
    ChildProcess child;
    child.set_output_file((dir_ / "stop-out.txt").string());
    std::vector<std::string> args = {"silent", job.string()};
    if (stealth) args.push_back("/V");
    ASSERT_TRUE(child.start(kSilent, args));
    bool running = false;
    for (int i = 0; i < 6000 && !running; ++i) {
      // Erasing has begun once the log names the file.
      running = slurp(log_path).find("-> File") != std::string::npos;
      if (!running && child.wait_for(milliseconds(5)).has_value()) break;
    }
    ASSERT_TRUE(running) << slurp(dir_ / "stop-out.txt");
    // The process is asked to stop while its passes are still running.
    child.terminate();
    const std::optional<int> code = child.wait_for(milliseconds(120000));
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, exit_code::aborted) << slurp(dir_ / "stop-out.txt");
    EXPECT_TRUE(fs::exists(big)) << "a file whose passes did not all run is kept";
    const std::string log = slurp(log_path);
    EXPECT_EQ(log.find("Erase finished"), std::string::npos) << log;
    EXPECT_NE(log.find("Erasing terminated due to user abort."), std::string::npos) << log;
    // The session's end keeps a stealth job registered for the next log-on;
    // a stop in a normal run is the user's and final.
    EXPECT_EQ(reg.safe_jobs().size(), stealth ? 1u : 0u);
    // Removes the stealth registration so the next iteration and other tests start with none;
    // after the normal run the list is empty and nothing happens.
    for (const auto& [name, path] : reg.safe_jobs()) {
      RegKey key;
      if (registry.open_key(RegRoot::current_user, reg.keys().safe_key, key) == RegStatus::ok) key.delete_value(name);
    }
  }
}

TEST_F(SilentEndToEnd, StartRemovesLeftoversOfAnInterruptedFill) {
  // What a killed free-space wipe leaves: an own fill folder with fill files,
  // recorded in the registry; beside them a user's file of a similar name.
  const fs::path fill = dir_ / "volume" / "Erase5C1.tmp";
  fs::create_directories(fill);
  // The random source always returns 0x4242 % b, so the fill file's name is fixed and made the way
  // the wipe makes its own.
  const std::string own = make_temp_name("wip", [](uint32_t b) { return 0x4242u % b; });
  std::ofstream(fill / own) << "fill";
  // A user's file outside the fill folder, shaped like a fill name, that must survive.
  std::ofstream(dir_ / "volume" / "12345678.wip") << "a user's file";
  {
    Registry registry(RegistryLocation::from_environment());
    // The inner block drops this Registry before silent starts.
    TempRecords(registry, TempRecordKeys::for_mode(false, false)).record_place(TempPlace::wipe_free, fill.string(), "wip");
  }
  ChildProcess child;
  child.set_output_file((dir_ / "out.txt").string());
  // silent with no arguments runs no job; the recorded leftovers are removed at its start.
  ASSERT_TRUE(child.start(kSilent, {"silent"}));
  const std::optional<int> code = child.wait_for(milliseconds(60000));
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, exit_code::ok) << slurp(dir_ / "out.txt");
  EXPECT_FALSE(fs::exists(fill));
  // Only the recorded fill folder is removed, not a similar name beside it.
  EXPECT_TRUE(fs::exists(dir_ / "volume" / "12345678.wip"));
}

TEST_F(SilentEndToEnd, StealthRunGivesUpWhenTheMainProgramSaysSo) {
  const fs::path big = dir_ / "data" / "big.bin";
  fs::create_directories(big.parent_path());
  {
    std::ofstream out(big, std::ios::binary);
    const std::string chunk = "MARKER-GIVEUP-";
    for (size_t written = 0; written < (16u << 20); written += chunk.size()) out << chunk;
  }
  const fs::path log_path = dir_ / "giveup.log";
  const fs::path job = dir_ / "giveup.wjb";
  std::ofstream(job) << "AREA   job\n   CHECKED\n   USERTARGET  SINGLEFILE  \"" << big.string()
                     << "\"\nENDAREA\nDESCRIPTOR   job\n   STANDARD\nDESCRIPTORMAIN\n   EXECEXPORTED\n"
                        "ENDDESCRIPTOR\nMETHOD Gutmann.met\nUSE_LOG 1\nLOG_ERRORS_ONLY 0\nLOGFILE \""
                     << log_path.string() << "\"\n";
  ChildProcess child;
  child.set_output_file((dir_ / "giveup-out.txt").string());
  ASSERT_TRUE(child.start(kSilent, {"silent", job.string(), "/V"}));
  bool running = false;
  // About 30 seconds, as in the kill test, for the log to show erasing has begun.
  for (int i = 0; i < 6000 && !running; ++i) {
    running = slurp(log_path).find("-> File") != std::string::npos;
    if (!running && child.wait_for(milliseconds(5)).has_value()) break;
  }
  ASSERT_TRUE(running) << slurp(dir_ / "giveup-out.txt");
  NamedMutex kill;
  // Creating this named mutex is how the stealth run is told to give up; acquired means no other
  // holder existed.
  ASSERT_EQ(kill.create("KILL PURGO STEALTH MODE"), NamedMutex::Result::acquired);
  const std::optional<int> code = child.wait_for(milliseconds(120000));
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, exit_code::aborted) << slurp(dir_ / "giveup-out.txt");
  EXPECT_TRUE(fs::exists(big));
  // The run ended before its passes finished, so the log never reports the erase as finished.
  EXPECT_EQ(slurp(log_path).find("Erase finished"), std::string::npos);
}

TEST_F(SilentEndToEnd, BrokenMethodFileEndsTheRunBeforeAnyJob) {
  // The user's methods folder (created at the first start) holds a file that
  // does not parse: nothing is erased with some other method instead.
  const fs::path methods = dir_ / "xdg" / "velmar-purgo" / "methods";
  fs::create_directories(methods);
  // One line that does not parse must end the run before any job, with nothing erased by another
  // method.
  std::ofstream(methods / "Broken.met") << "NAME=Broken\nTHIS IS NOT A METHOD LINE\n";
  const fs::path victim = dir_ / "victim.txt";
  std::ofstream(victim) << "x";
  const fs::path job = dir_ / "job.wjb";
  std::ofstream(job) << "AREA   job\n   CHECKED\n   USERTARGET  SINGLEFILE  \"" << victim.string()
                     << "\"\nENDAREA\nDESCRIPTOR   job\n   STANDARD\nDESCRIPTORMAIN\n   EXECEXPORTED\n"
                        "ENDDESCRIPTOR\nSHOWCONFIRMATIONS 0\n";
  ChildProcess child;
  child.set_output_file((dir_ / "out.txt").string());
  ASSERT_TRUE(child.start(kSilent, {"silent", job.string()}));
  const std::optional<int> code = child.wait_for(milliseconds(60000));
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, exit_code::method_file_error) << slurp(dir_ / "out.txt");
  // The output names the broken file, so the user can find it.
  EXPECT_NE(slurp(dir_ / "out.txt").find("Broken.met"), std::string::npos) << slurp(dir_ / "out.txt");
  EXPECT_TRUE(fs::exists(victim));
}

}  // namespace
}  // namespace vp
