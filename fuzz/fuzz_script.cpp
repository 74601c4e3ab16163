// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a definition script: read, run with bounded steps and no
// library calls, run the ONDONE handlers. Every input must end with a result
// code, never with a crash, a hang or a read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "lang/interp.h"
#include "job/purgo_msg.h"
#include "lang/reader_errors.h"

namespace {

struct RecordingSink : vp::PurgoMsg {
  size_t reports = 0;
  void ReportError() override {
    ++reports;
    decision = vp::kDecisionIgnore;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  vp::Program program;
  std::istringstream in(text);
  program.load_from(in);
  const int32_t read_code = program.error_code;
  vp::Interpreter interp(std::move(program));
  interp.set_builtin_values({"/win", "/win/sys", "/prog", "2"});
  interp.set_library_loader(nullptr);
  interp.set_limits(vp::RunLimits{128, 4096, 4096, 20000});
  RecordingSink sink;
  int32_t code = interp.run(&sink);
  if (read_code != vp::kErrNone) {
    // A program with a read error is never run.
    if (code != read_code || !interp.targets().entries().empty()) std::abort();
  } else {
    // A program that read cleanly always ends with a run code.
    if (code != vp::kErrTerminatedNormally && code != vp::kErrWrongCode &&
        code != vp::kErrVariableHandling && code != vp::kErrInvalidFormat) {
      std::abort();
    }
    interp.run_ondone();
    // Every target as an event handler, as the dialogs run them.
    const auto& areas = interp.program().areas;
    for (size_t a = 0; a < areas.size() && a < 4; ++a) {
      for (size_t t = 0; t < areas[a].targets.size() && t < 4; ++t) {
        std::string name = interp.program().areas[a].targets[t].name;
        interp.run_handler(static_cast<int32_t>(a), name);
      }
    }
    for (const auto& e : interp.targets().entries()) {
      if (vp::check_entry(e) != vp::RefuseReason::kNone) std::abort();
    }
  }
  return 0;
}
