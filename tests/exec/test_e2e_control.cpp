// SPDX-License-Identifier: GPL-3.0-or-later
// A real silent in external-control mode, watched and steered by silentctl:
// the status record and file as a controller sees them, pause, resume and
// abort, a controller of another user that cannot steer it, and the fatal
// status-record name clash.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../support/scoped_env.h"
#include "../support/silent_sandbox.h"
#include "../support/temp_dir.h"
#include "exec/control_window.h"
#include "exec/exit_codes.h"
#include "exec/status_record.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "../support/reachable_tree.h"

namespace vp {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Both paths lie in the build tree. SetUp skips every test in this file when either binary is
// missing.
const std::string kSilent = std::string(VP_BINARY_DIR) + "/bin/silent";
const std::string kControl = std::string(VP_BINARY_DIR) + "/bin/silentctl";

// Reads a whole file as bytes. A file that cannot be opened gives an empty string, which the
// failure messages then show as-is.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The texts of the status lines, without their time stamps.
std::vector<std::string> status_texts(const std::string& file) {
  // Splits on CRLF and drops the first 11 characters of each line. A line of exactly 11 characters
  // gives "", and a shorter one comes back in angle brackets so it stands out in a failed
  // comparison. A final CRLF leaves pos equal to the size, so no empty entry follows it.
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < file.size()) {
    size_t end = file.find("\r\n", pos);
    if (end == std::string::npos) end = file.size();
    const std::string line = file.substr(pos, end - pos);
    out.push_back(line.size() >= 11 ? line.substr(11) : "<" + line + ">");
    pos = end + 2;
  }
  return out;
}

// Large enough that 35 passes over it, past the page cache, outlast the
// controller's requests on a busy machine.
constexpr size_t kBigBytes = 64u << 20;

// Checks every 10 ms until the condition holds or the limit passes, then checks once more, so a
// condition that turns true during the last sleep still counts.
bool eventually(const std::function<bool()>& what, milliseconds limit = milliseconds(60000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (what()) return true;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return what();
}

class ControlledRun : public ::testing::Test {
 protected:
  // The record name carries this test process's pid, so two test processes running at once never
  // share one status record.
  void SetUp() override {
    if (!fs::exists(kSilent) || !fs::exists(kControl)) GTEST_SKIP() << "silent or silentctl is not built";
    test_support::enter_silent_sandbox(dir_, vars_);
    record_ = "vp-e2e-record-" + std::to_string(::getpid());
  }

  // A file that 35 passes take long to overwrite, and a job that erases it.
  fs::path make_job() {
    fs::create_directories(big_.parent_path());
    {
      std::ofstream out(big_, std::ios::binary);
      const std::string chunk = "MARKER-CONTROLLED-RUN-";
      // The chunk is 22 bytes and the loop stops only at or past kBigBytes, so the file size is
      // rounded up to a multiple of 22. The size check in the record-clash test relies on this.
      for (size_t written = 0; written < kBigBytes; written += chunk.size()) out << chunk;
    }
    const fs::path job = dir_ / "job.wjb";
    // The job checks one area whose single target is big_, erases it with the method file
    // Gutmann.met, shows neither confirmations nor errors, and logs all entries, not only errors,
    // to log_.
    std::ofstream(job) << "AREA   job\n   CHECKED\n   USERTARGET  SINGLEFILE  \"" << big_.string()
                       << "\"\nENDAREA\nDESCRIPTOR   job\n   STANDARD\nDESCRIPTORMAIN\n   EXECEXPORTED\n"
                          "ENDDESCRIPTOR\nSHOWCONFIRMATIONS 0\nSHOW_ERRORS 0\nMETHOD Gutmann.met\nUSE_LOG 1\n"
                          "LOG_ERRORS_ONLY 0\nLOGFILE \""
                       << log_.string() << "\"\n";
    return job;
  }

  // silentctl with these arguments; its exit code, and its output in *out.
  int control(const std::vector<std::string>& args, std::string* out = nullptr) {
    ChildProcess tool;
    // Each call writes to its own numbered file, so the outputs of successive calls never mix. A
    // result of -1 means the tool did not start, and -2 means it gave no exit code within 60 s.
    const fs::path file = dir_ / ("ctl-" + std::to_string(++calls_) + ".txt");
    tool.set_output_file(file.string());
    std::vector<std::string> argv = {"silentctl"};
    argv.insert(argv.end(), args.begin(), args.end());
    if (!tool.start(kControl, argv)) return -1;
    const std::optional<int> code = tool.wait_for(milliseconds(60000));
    if (out) *out = slurp(file);
    return code.value_or(-2);
  }

  StatusSnapshot snapshot() {
    SharedMemory record;
    // A record that cannot be opened reads as code 0xFF. The tests take that code to mean the
    // record is gone or was never made.
    if (record.open(record_, kStatusRecordSize, true) != SharedMemory::Result::ok) return StatusSnapshot{0xFF, {}};
    return read_status_record(record.data());
  }

  test_support::TempDir temp_{"vp-e2e-control"};
  const fs::path dir_ = temp_.path;
  const fs::path big_ = dir_ / "data" / "big.bin";
  const fs::path log_ = dir_ / "erase.log";
  const fs::path status_file_ = dir_ / "status.txt";
  std::string record_;
  test_support::ScopedEnv vars_;
  int calls_ = 0;
};

TEST_F(ControlledRun, PausedResumedAndAbortedBySilentctl) {
  const fs::path job = make_job();
  ChildProcess silent;
  silent.set_output_file((dir_ / "silent.txt").string());
  ASSERT_TRUE(silent.start(kSilent, {"silent", job.string(), "/E", "STATUSSHAREDMEM:" + record_,
                                     "STATUSFILE:" + status_file_.string()}));
  const std::string pid = std::to_string(silent.pid());
  uint32_t handle = 0;
  // The window mapping appearing under silent's pid is the sign that silent can now take requests.
  ASSERT_TRUE(eventually([&] { return read_window_handle(silent.pid(), handle); })) << slurp(dir_ / "silent.txt");

  // A follower for the whole run, as a person would leave it open.
  ChildProcess follower;
  follower.set_output_file((dir_ / "follow.txt").string());
  // Started before any request, so its output spans the whole run, from START to DONE.
  ASSERT_TRUE(follower.start(kControl, {"silentctl", "status", record_, "--file", status_file_.string(), "--follow"}));

  std::string out;
  ASSERT_EQ(control({"list"}, &out), 0) << out;
  // The list shows each running silent as its pid followed by two spaces.
  EXPECT_NE(out.find(pid + "  "), std::string::npos) << out;

  ASSERT_EQ(control({"pause", pid}, &out), 0) << out;
  ASSERT_TRUE(eventually([&] { return snapshot().code == kStatusWaiting; })) << slurp(status_file_);
  const StatusSnapshot paused = snapshot();
  // Two samples half a second apart with the same byte count show that the pause holds the writing
  // itself, not only the status.
  std::this_thread::sleep_for(milliseconds(500));
  const StatusSnapshot still = snapshot();
  EXPECT_EQ(still.code, kStatusWaiting);
  EXPECT_EQ(still.progress.byte_count, paused.progress.byte_count) << "bytes were written while paused";
  ASSERT_FALSE(silent.wait_for(milliseconds(0)).has_value()) << slurp(dir_ / "silent.txt");
  ASSERT_EQ(control({"status", record_}, &out), 0) << out;
  EXPECT_NE(out.find("State: WAITING"), std::string::npos) << out;

  ASSERT_EQ(control({"resume", pid}, &out), 0) << out;
  // A byte count past the paused value proves that writing started again after resume.
  ASSERT_TRUE(eventually([&] {
    const StatusSnapshot s = snapshot();
    return s.code == kStatusProgress && s.progress.byte_count > paused.progress.byte_count;
  })) << slurp(status_file_);
  // The follower samples the record: it has shown the item under way
  // before the run is stopped.
  ASSERT_TRUE(eventually([&] { return slurp(dir_ / "follow.txt").find(big_.string()) != std::string::npos; }))
      << slurp(dir_ / "follow.txt");
  // The file must still exist, so the abort below lands in the middle of the erase.
  ASSERT_TRUE(fs::exists(big_)) << "the erase ended before the abort; the test proves nothing";

  ASSERT_EQ(control({"abort", pid}, &out), 0) << out;
  const std::optional<int> code = silent.wait_for(milliseconds(60000));
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, exit_code::aborted) << slurp(dir_ / "silent.txt");
  EXPECT_EQ(status_texts(slurp(status_file_)),
            (std::vector<std::string>{"", "START", "WAITING PAUSE", "RESUME", "ABORT EXTERNAL", "DONE"}));
  EXPECT_NE(slurp(log_).find("The wiping process was aborted because the computer became active."),
            std::string::npos)
      << slurp(log_);
  // A file whose passes did not all finish is kept, not removed half-done.
  EXPECT_TRUE(fs::exists(big_));
  // Code 0xFF means the record can no longer be opened, so silent removed it on the way out.
  EXPECT_EQ(snapshot().code, 0xFF) << "the status record outlived silent";
  EXPECT_FALSE(read_window_handle(silent.pid(), handle)) << "the window mapping outlived silent";

  // The follower must end on its own with the run and exit 0, unlike the killed-silent case below.
  const std::optional<int> followed = follower.wait_for(milliseconds(30000));
  ASSERT_TRUE(followed.has_value()) << "the follower did not end with the run";
  EXPECT_EQ(*followed, 0);
  const std::string follow = slurp(dir_ / "follow.txt");
  for (const char* part : {"] START", "] WAITING PAUSE", "] ABORT EXTERNAL", "] DONE", "State: WAITING",
                           "State: progress", "Stage: ", big_.c_str()})
    EXPECT_NE(follow.find(part), std::string::npos) << part << "\n" << follow;
}

// A silent killed outright removes neither its record nor its mapping: the
// follower ends with a line and a non-zero code, the list and the status
// call say the record is stale.
TEST_F(ControlledRun, AFollowerEndsWhenItsSilentIsKilledAndTheRecordIsStale) {
  const fs::path job = make_job();
  ChildProcess silent;
  silent.set_output_file((dir_ / "silent.txt").string());
  ASSERT_TRUE(silent.start(kSilent, {"silent", job.string(), "/E", "STATUSSHAREDMEM:" + record_}));
  const std::string pid = std::to_string(silent.pid());
  uint32_t handle = 0;
  ASSERT_TRUE(eventually([&] { return read_window_handle(silent.pid(), handle); })) << slurp(dir_ / "silent.txt");
  ChildProcess follower;
  follower.set_output_file((dir_ / "follow.txt").string());
  ASSERT_TRUE(follower.start(kControl, {"silentctl", "status", record_, "--follow"}));
  ASSERT_TRUE(eventually([&] { return slurp(dir_ / "follow.txt").find("State:") != std::string::npos; }));
  std::string out;
  ASSERT_EQ(control({"list"}, &out), 0) << out;
  EXPECT_NE(out.find(pid + "  Window handle:"), std::string::npos) << out;

  // A kill leaves silent no chance to clean up, so the record and the mapping stay behind for the
  // checks that follow.
  silent.kill_now();
  silent.wait_for(milliseconds(60000));
  const std::optional<int> followed = follower.wait_for(milliseconds(30000));
  ASSERT_TRUE(followed.has_value()) << "the follower went on after its silent was killed";
  EXPECT_NE(*followed, 0);
  EXPECT_NE(slurp(dir_ / "follow.txt").find("The silent that wrote this status record is no longer running"),
            std::string::npos)
      << slurp(dir_ / "follow.txt");

  ASSERT_EQ(control({"list"}, &out), 0) << out;
  EXPECT_NE(out.find(pid + "  stale: left by a silent that is no longer running"), std::string::npos) << out;
  EXPECT_EQ(out.find(pid + "  Window handle:"), std::string::npos) << out;
  // Asking for the status of a stale record and pausing a dead pid must both exit 1.
  EXPECT_EQ(control({"status", record_}, &out), 1) << out;
  EXPECT_NE(out.find("no longer running"), std::string::npos) << out;
  EXPECT_EQ(control({"pause", pid}, &out), 1) << out;
  // Stale objects are removed by hand so that later tests, and later runs of this one, never meet
  // them.
  SharedMemory::remove_stale(record_);
  SharedMemory::remove_stale(window_mapping_name(silent.pid()));
}

// A silent in a pid namespace of its own leaves a mapping under the id it
// saw there (1), an id that some unrelated process holds on the host: the
// list goes by the writer's lock, not by that id.
TEST_F(ControlledRun, AMappingLeftInAPidNamespaceIsStaleNotARunningSilent) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a pid namespace";
  if (!fs::exists("/usr/bin/unshare")) GTEST_SKIP() << "unshare (util-linux) not installed";
  const fs::path job = make_job();
  ChildProcess ns;
  ns.set_output_file((dir_ / "silent.txt").string());
  // Inside its own pid namespace the silent is process 1, so its mapping is named after 1. With
  // --kill-child, it dies together with unshare.
  ASSERT_TRUE(ns.start("/usr/bin/unshare", {"unshare", "--pid", "--fork", "--kill-child", kSilent, job.string(), "/E",
                                            "STATUSSHAREDMEM:" + record_}));
  uint32_t handle = 0;
  // No mapping under 1 within 30 s means this machine gave no namespace, so the test is skipped
  // rather than failed.
  if (!eventually([&] { return read_window_handle(1, handle); }, milliseconds(30000)))
    GTEST_SKIP() << "no pid namespace here: " << slurp(dir_ / "silent.txt");
  std::string out;
  ASSERT_EQ(control({"list"}, &out), 0) << out;
  EXPECT_NE(out.find("1  Window handle:"), std::string::npos) << out;

  ns.kill_now();  // --kill-child: the silent inside is killed with it
  ns.wait_for(milliseconds(60000));
  // The writer lock disappearing shows that the silent inside has died. Because it was killed, its
  // mapping is still there.
  ASSERT_TRUE(eventually([&] { return !NamedMutex::exists(writer_lock_name(window_mapping_name(1))); }));
  ASSERT_TRUE(read_window_handle(1, handle)) << "the killed silent removed its mapping; the test proves nothing";
  // With the host's process 1 alive, a list that went by pid alone would call the mapping live.
  // The stale line expected below shows that the list goes by the lock.
  ASSERT_EQ(::kill(1, 0), 0) << "the host's process 1 is there";
  ASSERT_EQ(control({"list"}, &out), 0) << out;
  EXPECT_NE(out.find("1  stale: left by a silent that is no longer running"), std::string::npos) << out;
  EXPECT_EQ(out.find("1  Window handle:"), std::string::npos) << out;
  EXPECT_NE(out.find("No silent of this user is running."), std::string::npos) << out;
  SharedMemory::remove_stale(record_);
  SharedMemory::remove_stale(window_mapping_name(1));
}

TEST_F(ControlledRun, AControllerOfAnotherUserCannotSteerTheRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a controller as another user";
  const fs::path job = make_job();
  ChildProcess silent;
  silent.set_output_file((dir_ / "silent.txt").string());
  ASSERT_TRUE(silent.start(kSilent, {"silent", job.string(), "/E", "STATUSSHAREDMEM:" + record_}));
  uint32_t handle = 0;
  ASSERT_TRUE(eventually([&] { return read_window_handle(silent.pid(), handle); }));
  for (const char* request : {"pause", "abort"}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Exit codes 10, 9 and 8 mark failures in the child's own setup: tree not reachable, user
      // switch failed, exec failed. Only a refusal by silentctl itself gives the expected 1.
      if (!test_support::make_tree_reachable()) ::_exit(10);
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(9);
      const std::string pid = std::to_string(silent.pid());
      ::execl(kControl.c_str(), "silentctl", request, pid.c_str(), static_cast<char*>(nullptr));
      ::_exit(8);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << request;
  }
  // Gives any wrongly accepted request time to take effect before the record is sampled.
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_NE(snapshot().code, kStatusWaiting);
  EXPECT_NE(snapshot().code, kStatusAbort);
  ASSERT_FALSE(silent.wait_for(milliseconds(0)).has_value()) << "the run ended: " << slurp(dir_ / "silent.txt");
  std::string out;
  // An abort from the same user must still work, and it also ends the run so nothing is left
  // running.
  ASSERT_EQ(control({"abort", std::to_string(silent.pid())}, &out), 0) << out;
  EXPECT_EQ(silent.wait_for(milliseconds(60000)).value_or(-1), exit_code::aborted);
}

TEST_F(ControlledRun, WithoutExternalControlOnlyTheWindowIsThere) {
  const fs::path job = make_job();
  ChildProcess silent;
  silent.set_output_file((dir_ / "silent.txt").string());
  // The record and file names are given, but without /E nothing is made.
  ASSERT_TRUE(silent.start(kSilent, {"silent", job.string(), "STATUSSHAREDMEM:" + record_,
                                     "STATUSFILE:" + status_file_.string()}));
  uint32_t handle = 0;
  // Even without /E the window exists and can be found through the mapping. The record, however,
  // was never made, so it reads as 0xFF.
  ASSERT_TRUE(eventually([&] { return read_window_handle(silent.pid(), handle); }));
  EXPECT_EQ(snapshot().code, 0xFF);
  std::string out;
  // An abort through the window works without /E and ends with the aborted code. No status file is
  // written.
  ASSERT_EQ(control({"abort", std::to_string(silent.pid())}, &out), 0) << out;
  EXPECT_EQ(silent.wait_for(milliseconds(60000)).value_or(-1), exit_code::aborted) << slurp(dir_ / "silent.txt");
  EXPECT_FALSE(fs::exists(status_file_));
  EXPECT_NE(slurp(log_).find("The wiping process was aborted"), std::string::npos) << slurp(log_);
}

TEST_F(ControlledRun, ARecordMadeBeforeTheStartEndsTheRunWithCode1) {
  const fs::path job = make_job();
  SharedMemory planted;
  // planted stays open until the test ends, so the name is already taken when silent starts.
  ASSERT_EQ(planted.create(record_, kStatusRecordSize), SharedMemory::Result::ok);
  ChildProcess silent;
  silent.set_output_file((dir_ / "silent.txt").string());
  ASSERT_TRUE(silent.start(kSilent, {"silent", job.string(), "/E", "STATUSSHAREDMEM:" + record_}));
  EXPECT_EQ(silent.wait_for(milliseconds(60000)).value_or(-1), exit_code::status_record_failed);
  EXPECT_NE(slurp(dir_ / "silent.txt").find("CreateSharedMem: ERROR_ALREADY_EXISTS"), std::string::npos)
      << slurp(dir_ / "silent.txt");
  EXPECT_TRUE(fs::exists(big_));
  // The file keeps its full written size. 64 MiB is 67108864 bytes, which is 20 past a multiple of
  // 22, so 2 more bytes were written, 67108866 in all, and none of them were erased.
  EXPECT_EQ(fs::file_size(big_), kBigBytes + (22 - kBigBytes % 22) % 22);
}

// SIGTERM or SIGHUP while a run waits for the single instance ends the wait
// like Cancel: the run ends as aborted and its status record goes with it,
// so that later runs under the same name are not refused.
TEST_F(ControlledRun, AStopSignalDuringTheInstanceWaitRemovesTheRecord) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const fs::path job = make_job();
    ChildProcess first;  // holds the single instance with its long erase
    first.set_output_file((dir_ / "first.txt").string());
    // Started without /E, so it makes no record, and the record under record_ belongs to the
    // second run alone.
    ASSERT_TRUE(first.start(kSilent, {"silent", job.string()}));
    uint32_t handle = 0;
    ASSERT_TRUE(eventually([&] { return read_window_handle(first.pid(), handle); })) << slurp(dir_ / "first.txt");
    ChildProcess second;
    second.set_output_file((dir_ / "second.txt").string());
    ASSERT_TRUE(second.start(kSilent, {"silent", job.string(), "/E", "STATUSSHAREDMEM:" + record_}));
    // Here kStatusWaiting means the second run is waiting for the single instance, not that it is
    // paused.
    ASSERT_TRUE(eventually([&] { return snapshot().code == kStatusWaiting; })) << slurp(dir_ / "second.txt");
    ASSERT_EQ(::kill(second.pid(), sig), 0);
    EXPECT_EQ(second.wait_for(milliseconds(60000)).value_or(-1), exit_code::aborted) << slurp(dir_ / "second.txt");
    SharedMemory left;
    // If the record can still be opened after the signal, a later run under the same name would be
    // refused.
    EXPECT_NE(left.open(record_, kStatusRecordSize, true), SharedMemory::Result::ok) << "the record stayed";
    // first is ended in every round, so the next round starts with no instance held. make_job
    // rewrites big_ in each round.
    first.terminate();
    first.wait_for(milliseconds(60000));
  }
}

TEST_F(ControlledRun, AScriptErrorIsInTheStatusFile) {
  const fs::path job = dir_ / "broken.wjb";
  // The target has no path, and NOSUCHSTATEMENT is a statement the script language does not have,
  // so the script fails. The checks below do not say which of the two gets reported.
  std::ofstream(job) << "AREA   job\n   CHECKED\n   USERTARGET  SINGLEFILE\nENDAREA\nNOSUCHSTATEMENT 1\n";
  ChildProcess silent;
  silent.set_output_file((dir_ / "silent.txt").string());
  ASSERT_TRUE(silent.start(kSilent, {"silent", job.string(), "/E", "STATUSSHAREDMEM:" + record_,
                                     "STATUSFILE:" + status_file_.string()}));
  EXPECT_EQ(silent.wait_for(milliseconds(60000)).value_or(-1), exit_code::script_error) << slurp(dir_ / "silent.txt");
  const std::vector<std::string> lines = status_texts(slurp(status_file_));
  ASSERT_GE(lines.size(), 4u) << slurp(status_file_);
  EXPECT_EQ(lines[1], "START");
  // rfind at position 0 is a prefix test. "ERROR ERS:" is 10 characters, so the size check
  // requires an error code after it.
  EXPECT_EQ(lines[2].rfind("ERROR ERS:", 0), 0u) << lines[2];
  EXPECT_GT(lines[2].size(), 10u) << "no error code after ERS:";
  // Even a failed script ends its status file with DONE.
  EXPECT_EQ(lines.back(), "DONE");
}

}  // namespace
}  // namespace vp
