// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include "common/texts.h"
#include "exec/exit_codes.h"
#include "exec/run_registration.h"
#include "test_run_fixture.h"

namespace vp::test {
namespace {

// Runs the job controller end to end inside the RunSandbox fixture and checks what each run leaves
// behind. Each case writes files and registry keys, builds a job script with job() or by hand, and
// runs it through RunController, either directly or via the fixture's run(). It then reads the
// results from several places: the exit code from exit_code_for, the controller's stats, the log
// text from log(), the lines captured from standard error and the status stream, and what the
// scripted front (messages, caption, questions) was shown. Fixture state such as front_, status_,
// stderr_lines_ and the log file carries over between loop iterations, so looping cases reset
// whatever they later assert on. The last two cases are plain unit checks of priority_from_option
// and of how exit_code_for ranks outcome flags.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// Counts occurrences that do not overlap: each search resumes just past the end of the previous
// match. For example, "aaaa" searched for "aa" gives 2, not 3.
int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// A stop source that asks for a user stop at its first poll and never again;
// copies share that one answer.
std::function<StopRequest()> user_stop_once() {
  auto asked = std::make_shared<bool>(false);
  return [asked] {
    if (*asked) return StopRequest::none;
    *asked = true;
    return StopRequest::user;
  };
}

// The folder holds two files and the single target is a third, which is why wiped_files must come
// to 3. Only the "Last" value is targeted, so "Keep" must survive in the same key.
TEST_F(RunSandbox, ErasesTheJobAndSaysSo) {
  write_file(root_ / "data" / "a.txt", "MARKER-A");
  write_file(root_ / "data" / "sub" / "b.txt", "MARKER-B");
  write_file(root_ / "single.txt", "MARKER-S");
  RegKey key;
  ASSERT_EQ(registry_->create_key("HKEY_CURRENT_USER\\Software\\Example", key), RegStatus::ok);
  ASSERT_EQ(key.set_string("Last", "x"), RegStatus::ok);
  ASSERT_EQ(key.set_string("Keep", "y"), RegStatus::ok);
  // The first argument carries the USERTARGET lines, padded with spaces and with quoted paths. The
  // second carries the option lines. METHOD names a method file, and the log must then report that
  // method's security level.
  const fs::path j = job("   USERTARGET  FOLDER  \"" + (root_ / "data").string() + "\"\n" +
                             "   USERTARGET  SINGLEFILE  \"" + (root_ / "single.txt").string() + "\"\n" +
                             "   USERTARGET  REGVALUE  \"HKEY_CURRENT_USER\\Software\\Example\"  \"Last\"\n",
                         "LOG_ERRORS_ONLY 0\nMETHOD Dod.met\n");
  RunEnvironment env = environment();
  env.job_path = j.string();
  // The environment is moved into the controller. The run reads the job from env.job_path, so it
  // has to be set before the move.
  RunController controller(std::move(env));
  const RunOutcome out = controller.run();
  EXPECT_EQ(exit_code_for(out), exit_code::ok);
  EXPECT_EQ(controller.stats().erased_registry, 1u);
  EXPECT_EQ(controller.stats().wiped_files, 3u);
  EXPECT_FALSE(fs::exists(root_ / "data"));
  EXPECT_FALSE(fs::exists(root_ / "single.txt"));
  ASSERT_EQ(registry_->open_key("HKEY_CURRENT_USER\\Software\\Example", key), RegStatus::ok);
  EXPECT_FALSE(key.value_exists("Last"));
  EXPECT_TRUE(key.value_exists("Keep"));
  EXPECT_TRUE(contains(front_.caption, "Wiping process completed."));
  EXPECT_TRUE(status_.has("DONE"));
  const std::string text = log();
  EXPECT_TRUE(contains(text, "Security level: US DoD")) << text;
  // Both counts must show up in the log: 3 for the files and 1 for the registry value.
  EXPECT_TRUE(contains(text, "Erasing 3 ")) << text;
  EXPECT_TRUE(contains(text, "Erasing 1 ")) << text;
  EXPECT_TRUE(contains(text, "-> File " + (root_ / "single.txt").string())) << text;
  EXPECT_TRUE(contains(text, "Erase finished on")) << text;
  // Nothing of the job is left registered once it is over.
  RunRegistration reg(*registry_, RunModes{}, "/x", nullptr);
  EXPECT_TRUE(reg.safe_jobs().empty());
  std::string start_now;
  EXPECT_FALSE(reg.take_start_now(start_now));
  // Either outcome passes: the run-once key is gone altogether, or it is still there but without
  // the job's value.
  RegKey run_once;
  EXPECT_TRUE(registry_->open_key(RegRoot::current_user, reg.keys().run_once, run_once) != RegStatus::ok ||
              !run_once.value_exists(reg.keys().run_once_value));
}

// FREESPACE is listed first and SINGLEFILE last. The callback can still only pass if the file and
// the registry key are already gone when it is called. The run is repeated for a free-space wipe
// that succeeds and for one that fails.
TEST_F(RunSandbox, FilesGoBeforeRegistryAndFreeSpaceWhateverTheListOrder) {
  for (bool free_space_ok : {true, false}) {
    SCOPED_TRACE(free_space_ok);
    // The file and the key are created again on each pass, because the previous pass erased them.
    write_file(root_ / "f.txt", "x");
    RegKey key;
    ASSERT_EQ(registry_->create_key("HKEY_CURRENT_USER\\Software\\Ordered", key), RegStatus::ok);
    const fs::path j = job("   USERTARGET  FREESPACE  \"" + root_.string() + "\"\n" +
                               "   USERTARGET  REGKEY  \"HKEY_CURRENT_USER\\Software\\Ordered\"\n" +
                               "   USERTARGET  SINGLEFILE  \"" + (root_ / "f.txt").string() + "\"\n",
                           "LOG_ERRORS_ONLY 0\n");
    std::vector<std::string> seen;
    RunEnvironment env = environment();
    env.job_path = j.string();
    // The real free-space wipe fills a whole volume; this one notes what was
    // already gone when it was called.
    env.free_space = [&](const std::string& path, bool full) {
      seen.push_back(path);
      // For a FREESPACE target the callback is always given full == false.
      EXPECT_FALSE(full);
      EXPECT_FALSE(fs::exists(root_ / "f.txt"));
      EXPECT_FALSE(registry_->key_exists(RegRoot::current_user, "Software\\Ordered"));
      return free_space_ok;
    };
    RunController controller(std::move(env));
    const RunOutcome out = controller.run();
    // The free-space step runs exactly once, with the target path as written in the job.
    EXPECT_EQ(seen, std::vector<std::string>{root_.string()});
    // Only a free-space wipe that reports success counts as done. The drive counts as identified
    // in both passes.
    EXPECT_EQ(controller.stats().free_drives_done, free_space_ok ? 1u : 0u);
    EXPECT_EQ(controller.stats().identified_drives, 1u);
    // A free-space wipe that did not finish is not reported as done.
    EXPECT_EQ(exit_code_for(out), free_space_ok ? exit_code::ok : exit_code::items_not_erased);
  }
}

// The job passes no options. The file's content must still read MARKER afterwards.
TEST_F(RunSandbox, FileSlackTargetsRunAndLeaveTheFiles) {
  write_file(root_ / "slack" / "a.txt", "MARKER");
  const fs::path j = job("   USERTARGET  FILESLACK  \"" + (root_ / "slack").string() + "\"\n", "");
  const RunOutcome out = run(j);
  EXPECT_EQ(exit_code_for(out), exit_code::ok) << log();
  EXPECT_EQ(read_file(root_ / "slack" / "a.txt"), "MARKER");
}

// Each row gives a broken or missing script, whether the run is stealth, the status line it must
// produce and a piece of the message it must show. Every case has to end with
// exit_code::script_error and a DONE status.
TEST_F(RunSandbox, ScriptErrorsAreNeverInvisible) {
  const struct {
    const char* name;
    bool stealth;
    const char* script;  // nullptr: the file does not exist
    const char* status;
    const char* message;
  } cases[] = {
      {"missing", false, nullptr, "ERROR ERS:-1", "Target file not found"},
      {"missing stealth", true, nullptr, "ERROR ERS:-1", "Target file not found"},
      {"syntax", false, "AREA A\nCHECKED\nBOGUS LINE\nENDAREA\n", "ERROR ERS:4", "Error in target file"},
      {"syntax stealth", true, "AREA A\nCHECKED\nBOGUS LINE\nENDAREA\n", "ERROR ERS:4", "Error in target file"},
      {"area not closed", false, "AREA A\nCHECKED\n", "ERROR ERS:14", "at line 2"},
      {"bad switch value", false, "USE_LOG 2\n", "ERROR ERS:33", "Invalid numeric format"},
      {"unterminated string", true, "AREA A\nFULLNAME \"x\nENDAREA\n", "ERROR ERS:10", "Unterminated string"},
      {"undeclared label", false, "AREA A\nCHECKED\nAREAMAIN\nGOTO NOWHERE\nENDMAIN\nENDAREA\n", "ERROR ERS:28",
       "Undeclared label"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is shared by every row, so the front, the status lines and stderr are cleared
    // before each one. Otherwise an earlier row's message could satisfy a later row's checks.
    front_ = ScriptedFront{};
    status_.lines.clear();
    stderr_lines_.clear();
    // The script file is named after the case, for example "syntax.wjb". When script is nullptr
    // nothing is written, so the path does not exist.
    const fs::path p = root_ / (std::string(c.name) + ".wjb");
    if (c.script) write_file(p, c.script);
    const RunOutcome out = run(p, c.stealth);
    EXPECT_EQ(exit_code_for(out), exit_code::script_error);
    EXPECT_TRUE(status_.has(c.status));
    EXPECT_TRUE(status_.has("DONE"));
    // A stealth run must raise no message box and put its message on standard error. A normal run
    // raises exactly one box, and the caption then says the erase was not completed.
    if (c.stealth) {
      EXPECT_TRUE(front_.messages.empty()) << "no box in stealth mode";
      EXPECT_TRUE(stderr_has(c.message));
    } else {
      ASSERT_EQ(front_.messages.size(), 1u);
      EXPECT_TRUE(contains(front_.messages[0], c.message)) << front_.messages[0];
      EXPECT_TRUE(contains(front_.caption, "not completed"));
    }
  }
}

TEST_F(RunSandbox, RunTimeErrorStillErasesWhatCameBeforeButIsNotSuccess) {
  write_file(root_ / "early.txt", "x");
  write_file(root_ / "late.txt", "x");
  const fs::path j = root_ / "job.wjb";
  // A plain area runs its main block.
  write_file(j, "AREA A\nCHECKED\nAREAMAIN\nERASE SINGLEFILE(\"" + (root_ / "early.txt").string() +
                    "\")\nMOVE NOPE,\"v\"\nERASE SINGLEFILE(\"" + (root_ / "late.txt").string() +
                    "\")\nENDMAIN\nENDAREA\nSHOWCONFIRMATIONS 0\nUSE_LOG 1\nLOGFILE \"" + (root_ / "erase.log").string() +
                    "\"\n");
  const RunOutcome out = run(j);
  EXPECT_FALSE(fs::exists(root_ / "early.txt"));
  EXPECT_TRUE(fs::exists(root_ / "late.txt"));
  EXPECT_EQ(exit_code_for(out), exit_code::script_error);
  // The status line must carry the run-time error code, and the log must state the error.
  EXPECT_TRUE(status_.has("ERROR ERS:42"));
  EXPECT_TRUE(contains(log(), "Error in target file")) << log();
}

TEST_F(RunSandbox, InvalidExcludeMaskErasesNothing) {
  write_file(root_ / "f.txt", "x");
  // The EXCLUDE pattern "[abc" leaves its bracket open. The run must refuse it instead of erasing.
  const fs::path j = job("   USERTARGET  SINGLEFILE  \"" + (root_ / "f.txt").string() + "\"\n", "EXCLUDE \"[abc\"\n");
  const RunOutcome out = run(j);
  // Nothing is erased: with a broken mask, the files it was meant to protect are unknown.
  EXPECT_TRUE(fs::exists(root_ / "f.txt")) << "the files the mask was to protect are not erased";
  EXPECT_EQ(exit_code_for(out), exit_code::script_error);
  EXPECT_TRUE(stderr_has("[abc"));
  EXPECT_TRUE(contains(log(), "[abc")) << log();
  // The status line for the mask error must appear once, not once per place that reports it.
  EXPECT_EQ(std::count(status_.lines.begin(), status_.lines.end(), "ERROR ERS:18"), 1);
}

// The job names a method file that does not exist. The file is erased anyway with the built-in
// method, and the missing name is reported on standard error and in the log.
TEST_F(RunSandbox, MissingMethodIsNamedAndTheDefaultDoesTheWork) {
  write_file(root_ / "f.txt", "x");
  const fs::path j = job("   USERTARGET  SINGLEFILE  \"" + (root_ / "f.txt").string() + "\"\n",
                         "METHOD NOSUCH.MET\n");
  const RunOutcome out = run(j);
  EXPECT_FALSE(fs::exists(root_ / "f.txt"));
  EXPECT_TRUE(stderr_has("NOSUCH.MET"));
  const std::string text = log();
  EXPECT_TRUE(contains(text, "NOSUCH.MET")) << text;
  EXPECT_TRUE(contains(text, "Security level: *Built-in method")) << text;
  // Erased, but not with what the job asked for: a caller sees it in the code.
  EXPECT_EQ(exit_code_for(out), exit_code::method_missing);
}

// Each row sets flags on a RunOutcome and gives the code expected. method_missing loses to
// data_may_remain, items_not_erased and aborted, but wins over log_not_written.
// records_not_written ranks below everything, including log_not_written.
TEST_F(RunSandbox, MissingMethodCodeYieldsToWorseOutcomesAndBeatsAMissingLog) {
  const struct {
    RunOutcome outcome;
    int code;
  } cases[] = {
      {[] { RunOutcome o; o.method_missing = true; return o; }(), exit_code::method_missing},
      {[] { RunOutcome o; o.method_missing = o.log_not_written = true; return o; }(), exit_code::method_missing},
      {[] { RunOutcome o; o.method_missing = o.data_may_remain = true; return o; }(), exit_code::data_may_remain},
      {[] { RunOutcome o; o.method_missing = o.items_not_erased = true; return o; }(), exit_code::items_not_erased},
      {[] { RunOutcome o; o.method_missing = o.aborted = true; return o; }(), exit_code::aborted},
      // Records of the run the store could not write come last: the erase itself is done.
      {[] { RunOutcome o; o.records_not_written = true; return o; }(), exit_code::records_not_written},
      {[] { RunOutcome o; o.records_not_written = o.log_not_written = true; return o; }(), exit_code::log_not_written},
      {[] { RunOutcome o; o.records_not_written = o.items_not_erased = true; return o; }(), exit_code::items_not_erased},
  };
  for (const auto& c : cases) EXPECT_EQ(exit_code_for(c.outcome), c.code);
  // The numeric value is pinned: callers that check the process exit status see 9.
  EXPECT_EQ(exit_code::method_missing, 9);
}

// gone.txt is never written, so every row fails to erase it. Whether standard error names it
// depends on SHOW_ERRORS and stealth, but the exit code is the same in each row.
TEST_F(RunSandbox, ItemsNotErasedAreNamedOnStandardErrorWhenNoQuestionNamedThem) {
  const struct {
    const char* options;
    bool stealth;
    int named;  // "Not erased:" lines for the item
  } cases[] = {
      {"SHOW_ERRORS 0\n", false, 1},
      {"SHOW_ERRORS 1\n", false, 0},  // the error question named it already
      {"SHOW_ERRORS 0\n", true, 0},   // a stealth run shows nothing of the kind
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.options) + (c.stealth ? " stealth" : ""));
    stderr_lines_.clear();
    const fs::path j = job("   USERTARGET  SINGLEFILE  \"" + (root_ / "gone.txt").string() + "\"\n", c.options);
    const RunOutcome out = run(j, c.stealth);
    int named = 0;
    // Only lines that carry both the "*Not erased:" mark and the item's name are counted, so
    // unrelated error output does not count.
    for (const auto& l : stderr_lines_)
      if (contains(l, "*Not erased:") && contains(l, "gone.txt")) ++named;
    EXPECT_EQ(named, c.named);
    EXPECT_EQ(exit_code_for(out), exit_code::items_not_erased);
  }
}

// Every "Not erased:" line carries the reason the engine gave, as the log
// says it; a file with another name outside the job says exactly that.
TEST_F(RunSandbox, NotErasedLinesSayTheReasonTheEngineGave) {
  // The hard link gives linked.txt a second name in a folder the job does not target. The engine
  // must refuse to wipe it.
  write_file(root_ / "linked.txt", "MARKER-LINKED");
  fs::create_directories(root_ / "elsewhere");
  fs::create_hard_link(root_ / "linked.txt", root_ / "elsewhere" / "other-name.txt");
  const struct {
    const char* name;
    const char* reason;  // part of the reason; nullptr: whatever the log says
  } cases[] = {
      {"gone.txt", nullptr},
      {"linked.txt", "*The file has other names (hard links) outside this job"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stderr_lines_.clear();
    // The log is removed before each row, so log() only holds the current run.
    fs::remove(root_ / "erase.log");
    const std::string path = (root_ / c.name).string();
    const RunOutcome out = run(job("   USERTARGET  SINGLEFILE  \"" + path + "\"\n", "SHOW_ERRORS 0\n"));
    EXPECT_EQ(exit_code_for(out), exit_code::items_not_erased);
    std::string line;
    // When several lines match, the last one is kept.
    for (const auto& l : stderr_lines_)
      if (contains(l, "*Not erased: " + path)) line = l;
    ASSERT_FALSE(line.empty()) << ::testing::PrintToString(stderr_lines_);
    // The reason is the text between the opening parenthesis after the path and the final ')'. For
    // example, "*Not erased: /r/gone.txt (X)" yields "X".
    const std::string prefix = "*Not erased: " + path + " (";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    ASSERT_EQ(line.back(), ')') << line;
    const std::string reason = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    EXPECT_FALSE(reason.empty());
    // The reason on standard error must occur word for word in the log, so the two outputs cannot
    // disagree.
    EXPECT_NE(log().find(reason), std::string::npos) << "the log says otherwise:\n" << log();
    if (c.reason != nullptr) {
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
    // The raw system error text must reach neither output; the engine's own wording replaces it.
    EXPECT_EQ(line.find("Too many links"), std::string::npos) << line;
    EXPECT_EQ(log().find("Too many links"), std::string::npos) << log();
  }
  // The refused file's content is still intact under its other name.
  EXPECT_EQ(read_file(root_ / "elsewhere" / "other-name.txt"), "MARKER-LINKED");
}

// "User decided to skip" is written only where a person answered; a "no"
// that nobody gave (no terminal, no window) says so instead.
TEST_F(RunSandbox, TheUserDecidedOnlyWhereAPersonWasAsked) {
  // In both rows the answer is "no". Only the log wording may differ: one row has a person
  // answering, the other has nobody able to answer.
  const struct {
    bool can_ask;
    const char* said;
    const char* never;
  } cases[] = {
      {true, "*User decided to skip erasing this file/folder.", "no one to ask"},
      {false, "*Not erased: it needs a confirmation, and there was no one to ask.", "User decided"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.can_ask ? "a person" : "nobody");
    fs::remove(root_ / "erase.log");
    write_file(root_ / "f.txt", "x");
    // front_ is not reset between rows, so can_ask and the answer are set again on each pass.
    front_.can_ask = c.can_ask;
    front_.confirm_answer = kConfirmNo;
    // FILECONF 1 together with SHOWCONFIRMATIONS 1 makes the run ask before erasing the file.
    // LOG_ERRORS_ONLY 0 keeps the item's lines in the log.
    const RunOutcome out = run(job("   USERTARGET  SINGLEFILE  \"" + (root_ / "f.txt").string() + "\"\n",
                                   "SHOWCONFIRMATIONS 1\nFILECONF 1\nLOG_ERRORS_ONLY 0\n"));
    EXPECT_EQ(exit_code_for(out), exit_code::items_not_erased);
    EXPECT_TRUE(fs::exists(root_ / "f.txt"));
    EXPECT_NE(log().find(c.said), std::string::npos) << log();
    EXPECT_EQ(log().find(c.never), std::string::npos) << log();
  }
}

TEST_F(RunSandbox, RefusedTargetsReachStandardErrorWithTheirReason) {
  // A relative path is refused before any attempt to erase it.
  const fs::path j = job("   USERTARGET  SINGLEFILE  \"relative/f.txt\"\n", "");
  const RunOutcome out = run(j);
  int lines = 0;
  for (const auto& l : stderr_lines_)
    if (contains(l, "relative/f.txt")) {
      ++lines;
      EXPECT_TRUE(contains(l, "*relative path")) << l;
    }
  // Exactly one standard-error line names the path, and it carries the "*relative path" reason.
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(exit_code_for(out), exit_code::items_not_erased);
}

TEST_F(RunSandbox, AJobThatSelectsNothingNamesTheAreasThatDidNotRun) {
  write_file(root_ / "f.txt", "x");
  // An area without a descriptor runs its main block only; its exported
  // targets never run.
  const std::string text = "AREA   quiet\n   CHECKED\n   USERTARGET  SINGLEFILE  \"" + (root_ / "f.txt").string() +
                           "\"\nENDAREA\nAREA   off\n   USERTARGET  SINGLEFILE  \"" + (root_ / "f.txt").string() +
                           "\"\nENDAREA\nSHOWCONFIRMATIONS 0\n";
  write_file(root_ / "quiet.wjb", text);
  run(root_ / "quiet.wjb");
  EXPECT_TRUE(fs::exists(root_ / "f.txt"));
  bool named = false;
  for (const auto& l : stderr_lines_)
    if (contains(l, "selected none") && contains(l, "QUIET") && contains(l, "OFF")) named = true;
  EXPECT_TRUE(named);
  // A job that selected something says nothing of the kind.
  stderr_lines_.clear();
  // The second run targets the same file through job(). It selects something and erases it, so the
  // notice must not appear.
  run(job("   USERTARGET  SINGLEFILE  \"" + (root_ / "f.txt").string() + "\"\n", ""));
  EXPECT_FALSE(fs::exists(root_ / "f.txt"));
  EXPECT_FALSE(stderr_has("selected none"));
}

TEST_F(RunSandbox, RegistryRefusalsAndRootKeys) {
  RegKey key;
  // This subkey would be lost if the root-key target deleted anything. Its survival shows the
  // refusal held.
  ASSERT_EQ(registry_->create_key("HKEY_CURRENT_USER\\Software\\Velmar Technologies\\Keep", key), RegStatus::ok);
  // The three targets are a root key, a key that does not exist, and a key under another account's
  // hive.
  const fs::path j = job("   USERTARGET  REGKEY  \"HKEY_CURRENT_USER\\\"\n"
                         "   USERTARGET  REGKEY  \"HKEY_CURRENT_USER\\Software\\Missing\"\n"
                         "   USERTARGET  REGKEY  \"HKEY_USERS\\S-1-5-18\\Software\"\n",
                         "LOG_ERRORS_ONLY 1\n");
  RunEnvironment env = environment();
  env.job_path = j.string();
  RunController controller(std::move(env));
  const RunOutcome out = controller.run();
  // Only entries that went away are counted as wiped.
  EXPECT_EQ(controller.stats().identified_registry, 3u);
  EXPECT_EQ(controller.stats().erased_registry, 0u);
  EXPECT_TRUE(registry_->key_exists(RegRoot::current_user, "Software\\Velmar Technologies\\Keep"));
  const std::string text = log();
  // Even with LOG_ERRORS_ONLY 1 the root-key refusal is logged. The missing key, by contrast, is
  // not named anywhere in the log.
  EXPECT_TRUE(contains(text, "A root key is never deleted")) << text;
  EXPECT_FALSE(contains(text, "Software\\Missing")) << "a missing key is passed over without a word";
  EXPECT_EQ(exit_code_for(out), exit_code::items_not_erased);
}

// All four combinations of stealth and LOG_ERRORS_ONLY must end as items_not_erased and ask no
// error question, because SHOW_ERRORS is 0.
TEST_F(RunSandbox, IgnoredErrorsStillMakeTheRunNotCompleted) {
  for (bool stealth : {false, true}) {
    for (const char* errors_only : {"1", "0"}) {
      SCOPED_TRACE(std::string(stealth ? "stealth" : "window") + ", LOG_ERRORS_ONLY " + errors_only);
      front_ = ScriptedFront{};
      fs::remove(root_ / "erase.log");
      const fs::path j = job("   USERTARGET  SINGLEFILE  \"" + (root_ / "gone.txt").string() + "\"\n",
                             std::string("SHOW_ERRORS 0\nLOG_ERRORS_ONLY ") + errors_only + "\n");
      const RunOutcome out = run(j, stealth);
      EXPECT_TRUE(front_.errors.empty()) << "SHOW_ERRORS 0 asks nothing";
      EXPECT_EQ(exit_code_for(out), exit_code::items_not_erased);
      if (!stealth) {
        EXPECT_TRUE(contains(front_.caption, "not completed")) << front_.caption;
      }
      // The reason is written once, with the decision taken on it; "Erase
      // not completed" follows without repeating it.
      std::string text = log();
      std::erase(text, '*');  // the compiled defaults' marks
      // The double space inside the expected reason is part of the logged text.
      const std::string reason = "Cannot open file  -  No such file or directory";
      EXPECT_EQ(count_of(text, reason), 1) << text;
      // The reason must be logged before the decision taken on it.
      EXPECT_LT(text.find(reason), text.find("Decision:Ignore")) << text;
      // A full log has the item's "Erase not completed" right after the decision.
      if (*errors_only == '0') {
        // Log lines end in "\r\n". In a full log the reason, the decision and the closing line
        // follow one another directly.
        EXPECT_TRUE(contains(text, reason + "\r\nDecision:Ignore\r\nErase not completed\r\n")) << text;
      }
    }
  }
}

TEST_F(RunSandbox, ErrorsOnlyLogKeepsOnlyTheItemsWithErrors) {
  write_file(root_ / "good.txt", "x");
  const fs::path j = job("   USERTARGET  SINGLEFILE  \"" + (root_ / "good.txt").string() + "\"\n" +
                             "   USERTARGET  SINGLEFILE  \"" + (root_ / "missing.txt").string() + "\"\n",
                         "LOG_ERRORS_ONLY 1\n");
  // One scripted answer is queued: ignore the first error question.
  front_.answers = {kDecisionIgnore};
  run(j);
  const std::string text = log();
  // A file erased without trouble leaves no trace in an errors-only log.
  EXPECT_FALSE(contains(text, "good.txt")) << text;
  const size_t item = text.find("-> File " + (root_ / "missing.txt").string());
  ASSERT_NE(item, std::string::npos) << text;
  // The search for the error starts at the item's own line, and the decision is searched for after
  // the error. This checks the order item, error, decision.
  const size_t error = text.find("Cannot open file", item);
  ASSERT_NE(error, std::string::npos) << text;
  EXPECT_NE(text.find("Decision:", error), std::string::npos) << text;
  EXPECT_EQ(count_of(text, "Cannot open file"), 1) << text;
  // Exactly one error question is raised, for the missing file.
  EXPECT_EQ(front_.errors.size(), 1u);
}

TEST_F(RunSandbox, AbortAnswerStopsTheRunWithoutClosingLine) {
  write_file(root_ / "later.txt", "x");
  const fs::path j = job("   USERTARGET  SINGLEFILE  \"" + (root_ / "missing.txt").string() + "\"\n" +
                             "   USERTARGET  SINGLEFILE  \"" + (root_ / "later.txt").string() + "\"\n",
                         "LOG_ERRORS_ONLY 0\n");
  // The first item is missing, and the answer to its error question is abort. The second item must
  // then stay untouched.
  front_.answers = {kDecisionAbort};
  const RunOutcome out = run(j);
  EXPECT_TRUE(fs::exists(root_ / "later.txt"));
  EXPECT_EQ(exit_code_for(out), exit_code::aborted);
  // An aborted run does not write the log's closing "Erase finished" line.
  EXPECT_FALSE(contains(log(), "Erase finished")) << log();
}

TEST_F(RunSandbox, DeclinedConfirmationsAreNotErasedAndNotSuccess) {
  write_file(root_ / "f.txt", "x");
  const fs::path j = job("   USERTARGET  SINGLEFILE  \"" + (root_ / "f.txt").string() + "\"\n",
                         "SHOWCONFIRMATIONS 1\nFILECONF 1\n");
  // The confirmation is answered "no", so the file must survive and the run cannot count as a
  // success.
  front_.confirm_answer = kConfirmNo;
  const RunOutcome out = run(j);
  EXPECT_EQ(front_.confirmations.size(), 1u);
  // The question shows what is about to go.
  std::map<std::string, std::string> rows(front_.last_rows.begin(), front_.last_rows.end());
  EXPECT_EQ(rows[silent_text("GENERIC_NAME")], "f.txt");
  // The file holds the single character "x", hence a size of 1 followed by the byte label.
  EXPECT_EQ(rows[silent_text("GENERIC_SIZE")], "1 " + silent_text("GENERIC_BYTE"));
  EXPECT_EQ(rows[silent_text("GENERIC_FULLPATH")], (root_ / "f.txt").string());
  // All nine rows of the dialog, in its order.
  ASSERT_EQ(front_.last_rows.size(), 9u);
  // The type row is the second of the nine rows, and its value shows the extension in parentheses.
  EXPECT_EQ(front_.last_rows[1].first, silent_text("GENERIC_TYPE"));
  EXPECT_NE(rows[silent_text("GENERIC_TYPE")].find("(.txt)"), std::string::npos);
  EXPECT_EQ(rows[silent_text("GENERIC_DOSNAME")], "f.txt");
  EXPECT_FALSE(rows[silent_text("GENERIC_MODIFIED")].empty());
  EXPECT_FALSE(rows[silent_text("GENERIC_ACCESSED")].empty());
  EXPECT_TRUE(fs::exists(root_ / "f.txt"));
  EXPECT_EQ(exit_code_for(out), exit_code::items_not_erased);
}

TEST_F(RunSandbox, SelfDestroyingJobRemovesItsScript) {
  write_file(root_ / "f.txt", "x");
  // SELFDESTROY makes a successful run delete its own job script.
  const fs::path j = job("   USERTARGET  SINGLEFILE  \"" + (root_ / "f.txt").string() + "\"\n", "SELFDESTROY\n");
  const RunOutcome out = run(j);
  EXPECT_EQ(exit_code_for(out), exit_code::ok);
  EXPECT_FALSE(fs::exists(j));
}

// A shutdown is recorded only when AUTOSHUTDOWN is 1 and the run is not under external control.
TEST_F(RunSandbox, FinalActionsFollowTheJob) {
  const struct {
    const char* options;
    bool external;
    std::vector<std::string> actions;
  } cases[] = {
      {"AUTOSHUTDOWN 1\n", false, {"shutdown"}},
      {"AUTOSHUTDOWN 1\n", true, {}},  // external control never switches off
      {"AUTOSHUTDOWN 0\n", false, {}},
  };
  for (const auto& c : cases) {
    write_file(root_ / "f.txt", "x");
    // The recorded actions are reset for each row, so each row's list only holds its own run.
    final_ = RecordingFinalActions{};
    const fs::path j = job("   USERTARGET  SINGLEFILE  \"" + (root_ / "f.txt").string() + "\"\n", c.options);
    RunEnvironment env = environment();
    env.job_path = j.string();
    env.modes.external = c.external;
    RunController controller(std::move(env));
    controller.run();
    EXPECT_EQ(final_.actions(), c.actions) << c.options;
  }
}

TEST_F(RunSandbox, StopBySessionEndKeepsTheRegistrationForTheNextLogOn) {
  write_file(root_ / "f.txt", "x");
  // The script must survive too, though it would destroy itself at the end.
  const fs::path j = job("   USERTARGET  SINGLEFILE  \"" + (root_ / "f.txt").string() + "\"\n", "SELFDESTROY\n");
  RunEnvironment env = environment(true);
  env.job_path = j.string();
  // Every poll reports the end of the session, so the run stops before it erases anything.
  env.external_stop = [] { return StopRequest::session_end; };
  RunController controller(std::move(env));
  const RunOutcome out = controller.run();
  EXPECT_EQ(exit_code_for(out), exit_code::aborted);
  EXPECT_TRUE(fs::exists(root_ / "f.txt"));
  // Because the run stopped, the script must survive even though SELFDESTROY is set.
  EXPECT_TRUE(fs::exists(j));
  RunRegistration reg(*registry_, RunModes{true, false, false}, "/x", nullptr);
  const auto jobs = reg.safe_jobs();
  // After the stop, exactly one job is registered. Its value is the script path, and its name
  // starts with "Safe".
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].second, j.string());
  EXPECT_EQ(jobs[0].first.rfind("Safe", 0), 0u);
}

// The rows cover these cases. With ALLOW_INTERRUPT 0 a stop is ignored and nothing is asked. With
// both options at 1 the run asks, and the answer decides. With ERASE_INTERRUPT 0 the run stops
// without asking. A second stop request that arrives while the question is open stops the run even
// though the answer was "no".
TEST_F(RunSandbox, UserStopFollowsTheInterruptOptions) {
  const struct {
    const char* options;
    bool answer_yes;
    bool stopped;
    bool asked;
    int stops = 1;  // stop requests in a row (a second Ctrl-C while the question waits)
  } cases[] = {
      {"ALLOW_INTERRUPT 0\nERASE_INTERRUPT 1\n", true, false, false},
      {"ALLOW_INTERRUPT 1\nERASE_INTERRUPT 1\n", false, false, true},
      {"ALLOW_INTERRUPT 1\nERASE_INTERRUPT 1\n", true, true, true},
      {"ALLOW_INTERRUPT 1\nERASE_INTERRUPT 0\n", false, true, false},
      {"ALLOW_INTERRUPT 1\nERASE_INTERRUPT 1\n", false, true, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    write_file(root_ / "f.txt", "x");
    int asks = 0;
    // This subclass counts the yes/no questions and leaves the answer to ScriptedFront's yes_no.
    struct AskCounter : ScriptedFront {
      int* n;
      bool AskYesNo(const std::string& t) override {
        ++*n;
        return ScriptedFront::AskYesNo(t);
      }
    } counting;
    counting.n = &asks;
    counting.yes_no = c.answer_yes;
    const fs::path j = job("   USERTARGET  SINGLEFILE  \"" + (root_ / "f.txt").string() + "\"\n", c.options);
    RunEnvironment env = environment();
    env.front = &counting;
    env.job_path = j.string();
    // The counter lives behind a shared pointer, so every copy of the callback draws on the same
    // number of stop requests.
    auto left = std::make_shared<int>(c.stops);
    env.external_stop = [left] {
      if (*left == 0) return StopRequest::none;
      --*left;
      return StopRequest::user;
    };
    RunController controller(std::move(env));
    const RunOutcome out = controller.run();
    EXPECT_EQ(asks, c.asked ? 1 : 0);
    // The file is still there exactly when the run was stopped before erasing it.
    EXPECT_EQ(fs::exists(root_ / "f.txt"), c.stopped);
    EXPECT_EQ(exit_code_for(out), c.stopped ? exit_code::aborted : exit_code::ok);
  }
}

TEST_F(RunSandbox, StopWhileTheScriptRunsErasesNothing) {
  write_file(root_ / "f.txt", "x");
  const fs::path j = job("   USERTARGET  SINGLEFILE  \"" + (root_ / "f.txt").string() + "\"\n",
                         "ERASE_INTERRUPT 0\n");
  RunEnvironment env = environment();
  env.job_path = j.string();
  // The first poll comes from the interpreter, before anything is erased.
  env.external_stop = user_stop_once();
  RunController controller(std::move(env));
  const RunOutcome out = controller.run();
  EXPECT_TRUE(fs::exists(root_ / "f.txt"));
  EXPECT_EQ(exit_code_for(out), exit_code::aborted);
}

TEST_F(RunSandbox, RestartModeRunsSafeKeyThenRestartNowThenRestartLater) {
  const char* names[] = {"safe", "now", "later"};
  std::vector<fs::path> jobs;
  for (const char* n : names) {
    write_file(root_ / (std::string(n) + ".txt"), "x");
    // The third argument names the script file. APPEND_LOG 1 makes all three jobs write into one
    // log, so the order of their entries there shows the order in which they ran.
    jobs.push_back(job("   USERTARGET  SINGLEFILE  \"" + (root_ / (std::string(n) + ".txt")).string() + "\"\n",
                       "LOG_ERRORS_ONLY 0\nAPPEND_LOG 1\n", std::string(n) + ".wjb"));
  }
  const std::string cfg = "Software\\Velmar Technologies\\Velmar Purgo 2006\\Configurations";
  RegKey key;
  ASSERT_EQ(registry_->create_key(RegRoot::current_user, cfg + "\\RestartLater", key), RegStatus::ok);
  key.set_string("0A1B2C3D", jobs[2].string());
  ASSERT_EQ(registry_->create_key(RegRoot::current_user, cfg + "\\RestartNow", key), RegStatus::ok);
  key.set_string("Restart", jobs[1].string());
  ASSERT_EQ(registry_->create_key(RegRoot::current_user, cfg + "\\SafeKey", key), RegStatus::ok);
  // The jobs are registered in the reverse of the order they must run in.
  key.set_string("Safe12345678", jobs[0].string());

  RunEnvironment env = environment();
  env.restart_mode = true;
  RunController controller(std::move(env));
  const RunOutcome out = controller.run();
  EXPECT_EQ(exit_code_for(out), exit_code::ok);
  const std::string text = log();
  const size_t a = text.find("safe.txt"), b = text.find("now.txt"), c = text.find("later.txt");
  ASSERT_NE(a, std::string::npos) << text;
  ASSERT_NE(b, std::string::npos) << text;
  ASSERT_NE(c, std::string::npos) << text;
  // safe.txt must appear before now.txt, and now.txt before later.txt.
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  RunRegistration reg(*registry_, RunModes{}, "/x", nullptr);
  // After the run no safe-key job is registered and the restart-later key has no values left.
  EXPECT_TRUE(reg.safe_jobs().empty());
  ASSERT_EQ(registry_->open_key(RegRoot::current_user, cfg + "\\RestartLater", key), RegStatus::ok);
  std::vector<RegValue> values;
  key.enum_values(values);
  EXPECT_TRUE(values.empty());
}

// A resumed job that fails (here: an exception out of the run's own step)
// is logged, said on standard error and fails the run, from each place a
// job is resumed from; the jobs after it still run.
TEST_F(RunSandbox, AResumedJobThatFailsIsSaidAndFailsTheRun) {
  const std::string cfg = "Software\\Velmar Technologies\\Velmar Purgo 2006\\Configurations";
  for (const char* place : {"SafeKey", "RestartNow", "RestartLater"}) {
    SCOPED_TRACE(place);
    stderr_lines_.clear();
    fs::remove(root_ / "erase.log");
    write_file(root_ / "failing.txt", "x");
    write_file(root_ / "next.txt", "x");
    // The failing job is the one that asks for high priority.
    const fs::path failing = job("   USERTARGET  SINGLEFILE  \"" + (root_ / "failing.txt").string() + "\"\n",
                                 "LOG_ERRORS_ONLY 0\nAPPEND_LOG 1\nPRIORITY HIGH\n", "failing.wjb");
    const fs::path next = job("   USERTARGET  SINGLEFILE  \"" + (root_ / "next.txt").string() + "\"\n",
                              "LOG_ERRORS_ONLY 0\nAPPEND_LOG 1\n", "next.wjb");
    RegKey key;
    ASSERT_EQ(registry_->create_key(RegRoot::current_user, cfg + "\\" + place, key), RegStatus::ok);
    // RestartNow holds a single "Restart" value, so it can register only the failing job. The
    // other two places also register the next job under a second name.
    if (std::string(place) == "RestartNow") {
      key.set_string("Restart", failing.string());
    } else {
      key.set_string(std::string(place) == "SafeKey" ? "Safe00000001" : "0A000001", failing.string());
      key.set_string(std::string(place) == "SafeKey" ? "Safe00000002" : "0A000002", next.string());
    }
    RunEnvironment env = environment();
    env.restart_mode = true;
    env.set_priority = [](PriorityClass p) {
      if (p == PriorityClass::high) throw std::runtime_error("MARKER-INJECTED-FAILURE");
    };
    RunController controller(std::move(env));
    const RunOutcome out = controller.run();
    EXPECT_NE(exit_code_for(out), exit_code::ok);
    // The window's message (on a console: standard error) names the job.
    ASSERT_FALSE(front_.messages.empty());
    // The message must give the exception text followed by the failing job's path in parentheses.
    EXPECT_NE(front_.messages.back().find("MARKER-INJECTED-FAILURE (" + failing.string() + ")"), std::string::npos)
        << front_.messages.back();
    EXPECT_NE(log().find("MARKER-INJECTED-FAILURE"), std::string::npos) << log();
    EXPECT_TRUE(fs::exists(root_ / "failing.txt"));
    // Only places that hold a second job can show that the jobs after a failure still run.
    if (std::string(place) != "RestartNow") {
      EXPECT_FALSE(fs::exists(root_ / "next.txt")) << "the next job did not run";
    }
    EXPECT_NE(front_.caption, "Wiping process completed.");
    registry_->delete_tree(RegRoot::current_user, cfg + "\\" + place);
    // The failed job stays registered for the next start, as after a crash;
    // the next case starts without it.
    registry_->delete_tree(RegRoot::current_user, cfg + "\\SafeKey");
    // The messages are cleared so that messages.back() in the next case belongs to that case's
    // run.
    front_.messages.clear();
  }
}

// Without a window the line goes to standard error.
TEST_F(RunSandbox, AResumedJobThatFailsWithoutAWindowSaysSoOnStandardError) {
  const std::string cfg = "Software\\Velmar Technologies\\Velmar Purgo 2006\\Configurations";
  write_file(root_ / "failing.txt", "x");
  const fs::path failing = job("   USERTARGET  SINGLEFILE  \"" + (root_ / "failing.txt").string() + "\"\n", "");
  RegKey key;
  ASSERT_EQ(registry_->create_key(RegRoot::current_user, cfg + "\\RestartNow", key), RegStatus::ok);
  key.set_string("Restart", failing.string());
  RunEnvironment env = environment();
  // With no front at all, the failure has to be reported on standard error.
  env.front = nullptr;
  env.restart_mode = true;
  // This callback throws for any priority class, so the job fails whatever its options are.
  env.set_priority = [](PriorityClass) { throw std::runtime_error("MARKER-INJECTED-FAILURE"); };
  RunController controller(std::move(env));
  EXPECT_NE(exit_code_for(controller.run()), exit_code::ok);
  // The line begins with the fatal-error text, followed by the exception message and the job path
  // in parentheses.
  EXPECT_TRUE(stderr_has("Fatal error! Cannot continue erasing... MARKER-INJECTED-FAILURE (" + failing.string() + ")"))
      << ::testing::PrintToString(stderr_lines_);
}

// An empty option or an unknown name such as "LOW" falls back to the normal class.
TEST(RunPriority, OptionMapsToClass) {
  EXPECT_EQ(priority_from_option("HIGH"), PriorityClass::high);
  EXPECT_EQ(priority_from_option("IDLE"), PriorityClass::idle);
  EXPECT_EQ(priority_from_option("REALTIME"), PriorityClass::realtime);
  EXPECT_EQ(priority_from_option(""), PriorityClass::normal);
  EXPECT_EQ(priority_from_option("LOW"), PriorityClass::normal);
}

// Each flag is added on top of the ones before it, and each must take over the code. aborted ranks
// above items_not_erased, script_error above aborted, and method_error above all three.
TEST(RunExitCode, EveryOutcomeHasItsCode) {
  EXPECT_EQ(exit_code_for({}), exit_code::ok);
  RunOutcome o;
  o.items_not_erased = true;
  EXPECT_EQ(exit_code_for(o), exit_code::items_not_erased);
  o.aborted = true;
  EXPECT_EQ(exit_code_for(o), exit_code::aborted);
  o.script_error = true;
  EXPECT_EQ(exit_code_for(o), exit_code::script_error);
  o.method_error = true;
  EXPECT_EQ(exit_code_for(o), exit_code::method_file_error);
}

}  // namespace
}  // namespace vp::test
