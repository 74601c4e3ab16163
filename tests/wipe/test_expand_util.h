// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared pieces of the erase tests: a scratch folder, a scripted sink that
// records every report, and a log that keeps its lines.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../support/temp_dir.h"
#include "job/purgo_msg.h"
#include "wipe/erase_run.h"
#include "wipe/method.h"

namespace vp::testing_support {

// One error report as the sink received it, copied from the message's fields while ReportError
// runs, so a test can inspect every report after the erase returns.
struct Report {
  int32_t kind;
  std::string text;
  std::string object;
  uint32_t allowed;
  uint32_t error;
  std::string detail;
};

class ScriptedSink : public PurgoMsg {
 public:
  // Decision written back on every error report; a test changes it (or overrides ReportError) to
  // steer what the erase does next.
  uint32_t answer = kDecisionIgnore;
  // Returned for every erase confirmation; subclasses that override ConfirmErase still end by
  // returning this value through the base call.
  int32_t confirm_answer = 6;
  std::vector<Report> reports;
  std::vector<std::string> confirmed;
  int progress_calls = 0;
  // Records the report before setting the decision, so reports keeps the errors in the order they
  // came.
  void ReportError() override {
    reports.push_back({error_code, operation_text, current_object, allowed, win_error, error_detail});
    decision = answer;
  }
  void ReportProgress() override { ++progress_calls; }
  int32_t ConfirmErase(const std::string& path, bool, bool) override {
    confirmed.push_back(path);
    return confirm_answer;
  }
  // Linear scan over the recorded reports; false when there are none.
  bool has_kind(int32_t k) const {
    for (const auto& r : reports)
      if (r.kind == k) return true;
    return false;
  }
};

class MemoryLog : public EraseLogLines {
 public:
  std::vector<std::string> lines;
  void item(const std::string& l) override { lines.push_back(l); }
  // Error lines share the list with item lines but carry an "E:" prefix, so contains matches both
  // while a test can still tell them apart.
  void error(const std::string& l) override { lines.push_back("E:" + l); }
  bool contains(const std::string& s) const {
    for (const auto& l : lines)
      if (l.find(s) != std::string::npos) return true;
    return false;
  }
};

// dir_ is declared before path_, so the folder exists before path_ copies its path.
class ScratchDir {
 public:
  const std::string& path() const { return path_; }
  // Plain string join with no normalising: dir / "T/v" gives the scratch path followed by "/T/v".
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  vp::test_support::TempDir dir_{"vp-erase"};
  std::string path_ = dir_.path.string();
};

// An erase run with the default method whose reports go to a scripted sink
// and whose log lines are kept.
struct RecordedRun {
  ScriptedSink sink;
  MemoryLog log;
  EraseRun run;
  method m = method::make_default();
  RecordedRun() {
    run.sink = &sink;
    run.log = &log;
  }
  // Copying is deleted because run keeps pointers to this object's own sink and log; a copy would
  // still report into the original.
  RecordedRun(const RecordedRun&) = delete;
  RecordedRun& operator=(const RecordedRun&) = delete;
};

// Creates the parent folders first, so a nested path such as "T/v" works in one call; an existing
// file is overwritten.
inline void write_file(const std::string& path, const std::string& data) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

// A missing file reads the same as an empty one: an empty string.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// lstat does not follow a final symlink, so a link counts as existing even when it points nowhere.
inline bool exists_nofollow(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Builds a method from method text, one directive per line such as HEXA=$AB, parsed under the name
// mem.met.
inline method parse_method(const std::string& text) {
  method m;
  parse_method_text(text, "mem.met", m);
  return m;
}

}  // namespace vp::testing_support
