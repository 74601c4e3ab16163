// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A sandbox for run-controller tests: a folder with its own registry store, a
// method list with the shipped methods, a front end that records what it is
// shown and answers from a script, and a recorder for status lines.
#include <optional>
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "exec/final_actions.h"
#include "exec/instance.h"
#include "exec/run_controller.h"
#include "exec/run_front_end.h"
#include "platform/registry.h"
#include "wipe/method_list.h"

namespace vp::test {

namespace fs = std::filesystem;

// ScriptedFront is a front end whose calls never wait on a person: each call appends its input to
// a public vector and returns an answer the test set beforehand, so a test fills the answers in
// before a run and reads the records after it.
class ScriptedFront : public RunFrontEnd {
 public:
  void ReportProgress() override { stages.push_back(stage_text); }
  // Queued answers are used one per error, front first; once the queue is empty every later error
  // gets kDecisionIgnore, so a test that queues one answer sees ignore on the second error.
  void ReportError() override {
    errors.push_back(current_object);
    decision = answers.empty() ? kDecisionIgnore : answers.front();
    if (!answers.empty()) answers.pop_front();
  }
  int Confirm(const ConfirmQuestion& q) override {
    confirmations.push_back(q.path);
    last_rows = q.rows;
    return confirm_answer;
  }
  bool AskYesNo(const std::string& text) override {
    questions.push_back(text);
    return yes_no;
  }
  RestartAnswer AskRestart(const std::vector<RestartItem>& items) override {
    // Paths go into restart_asked only when restart_answer is set, and then every item gets that
    // one stored answer; with it unset nothing is recorded here.
    if (!restart_answer) return RunFrontEnd::AskRestart(items);  // the yes/no questions
    for (const RestartItem& item : items) restart_asked.push_back(item.path);
    return *restart_answer;
  }
  bool CanAsk() const override { return can_ask; }
  void Message(const std::string& text, MessageKind) override { messages.push_back(text); }
  void Finished(const std::string& c) override { caption = c; }

  std::vector<std::string> stages, errors, confirmations, messages, questions, restart_asked;
  std::optional<RestartAnswer> restart_answer;  // nothing: no restart question, yes/no instead
  // Holds only the rows of the latest Confirm call; each call replaces them.
  std::vector<std::pair<std::string, std::string>> last_rows;
  // Read by ReportError in order and emptied as it goes; a test refills it for each run that
  // should get answers other than ignore.
  std::deque<uint32_t> answers;
  // Returned unchanged by every Confirm call, so one value answers all the questions of a run.
  int confirm_answer = kConfirmYes;
  bool yes_no = false;
  // Tests set this to false to model a run where nobody can answer a question.
  bool can_ask = true;
  std::string caption;
};

// Keeps every posted status line in order; has() compares whole lines exactly, so a line that only
// contains the text does not match.
class StatusRecorder : public StatusPoster {
 public:
  void post_status(std::string_view s) override { lines.emplace_back(s); }
  bool has(const std::string& s) const {
    for (const auto& l : lines)
      if (l == s) return true;
    return false;
  }
  std::vector<std::string> lines;
};

// If the file cannot be opened, nothing is read and the result is an empty string, so a test that
// checks for text in a missing log simply fails its check.
inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Parent folders are created first, so a test can name a file in a folder that does not exist yet;
// an existing file is overwritten.
inline void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class RunSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the process id and the test name, so tests run one after another or in
    // parallel processes do not share a folder; remove_all clears what an earlier run with the
    // same name left behind.
    root_ = fs::temp_directory_path() / ("vp-run-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "registry");
    registry_ = std::make_unique<Registry>(
        RegistryLocation{(root_ / "registry").string(), (root_ / "registry").string()});
    // Methods come from the source tree's data folder, so every run in the sandbox uses the
    // shipped method definitions.
    methods_.load_folder(fs::path(VP_SOURCE_DIR) / "data" / "methods");
  }
  void TearDown() override {
    // The registry object is destroyed before the folder that holds its store is deleted.
    registry_.reset();
    fs::remove_all(root_);
  }

  // A job with one checked area holding `targets` (USERTARGET lines or an
  // AREAMAIN block), followed by the option lines.
  fs::path job(const std::string& targets, const std::string& options, const std::string& name = "job.wjb") {
    // Confirmations are off and the log goes to erase.log in the sandbox; the test's options come
    // after these lines, so a test can add a LOGFILE line of its own after the default one.
    std::string text = "AREA   job\n   CHECKED\n   FULLNAME \"Test job\"\n" + targets +
                       "ENDAREA\nDESCRIPTOR   job\n   STANDARD\nDESCRIPTORMAIN\n   EXECEXPORTED\nENDDESCRIPTOR\n" +
                       "SHOWCONFIRMATIONS 0\nUSE_LOG 1\nLOGFILE \"" + (root_ / "erase.log").string() + "\"\n" + options;
    write_file(root_ / name, text);
    return root_ / name;
  }

  // Each call builds a new environment that points at the fixture's own members, so the front end,
  // status lines, final actions and error lines of every run in one test are collected in the same
  // places.
  RunEnvironment environment(bool stealth = false) {
    RunEnvironment env;
    env.registry = registry_.get();
    env.methods = &methods_;
    env.front = &front_;
    env.status = &status_;
    env.final_actions = &final_;
    env.error_line = [this](const std::string& l) { stderr_lines_.push_back(l); };
    env.silent_path = "/opt/velmar-purgo/bin/silent";
    env.modes.stealth = stealth;
    // The Recycle Bin target empties the sandbox's bin, never the machine's.
    env.trash_folders = [this] { return std::vector<std::string>{(root_ / "t" / "Trash").string()}; };
    return env;
  }

  // A new controller is built for each call, but the fixture's recorders keep their contents
  // between runs, so a test that runs twice must clear whatever it checks.
  RunOutcome run(const fs::path& job_path, bool stealth = false) {
    RunEnvironment env = environment(stealth);
    env.job_path = job_path.string();
    RunController controller(std::move(env));
    return controller.run();
  }

  std::string log() const { return read_file(root_ / "erase.log"); }
  // Matches part of a line, unlike StatusRecorder::has.
  bool stderr_has(const std::string& part) const {
    for (const auto& l : stderr_lines_)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  fs::path root_;
  std::unique_ptr<Registry> registry_;
  MethodList methods_;
  ScriptedFront front_;
  StatusRecorder status_;
  RecordingFinalActions final_;
  std::vector<std::string> stderr_lines_;
};

}  // namespace vp::test
