// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the interpreter tests: a program read from text, run with fixed
// built-in folder values and a sink that records what it was asked.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lang/interp.h"
#include "job/purgo_msg.h"

namespace vp::testing {

struct RecordingSink : PurgoMsg {
  std::vector<std::pair<int32_t, std::string>> reports;  // kind, object
  void ReportError() override {
    reports.emplace_back(error_code, current_object);
    decision = kDecisionIgnore;
  }
};

inline std::unique_ptr<Interpreter> load_script(const std::string& text) {
  Program p;
  std::istringstream in(text);
  p.load_from(in);
  auto interp = std::make_unique<Interpreter>(std::move(p));
  interp->set_builtin_values({"/win", "/win/sys", "/prog", "2"});
  return interp;
}

// Arguments of every entry, joined: "6:/a" or "1:*.txt,/d".
inline std::vector<std::string> entry_strings(const Interpreter& in) {
  std::vector<std::string> out;
  for (const auto& e : in.targets().entries()) {
    std::string s = std::to_string(e.type) + ":";
    for (size_t i = 0; i < e.args.size(); ++i) s += (i ? "," : "") + e.args[i];
    out.push_back(s);
  }
  return out;
}

}  // namespace vp::testing
