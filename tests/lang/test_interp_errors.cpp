// SPDX-License-Identifier: GPL-3.0-or-later
// The run-time result codes of the interpreter, one row per cause: code,
// text, script line and the finer end reason.
#include <gtest/gtest.h>

#include <functional>

#include "common/texts.h"
#include "test_interp_fixture.h"
#include "lang/reader_errors.h"

namespace vp {
namespace {

using testing::load_script;

// One row per cause. setup is optional; it runs after loading and before the run, to lower limits,
// patch statement kinds or install a stop check.
struct ErrorCase {
  const char* name;
  const char* script;
  int32_t code;
  int32_t line;  // physical line of the failing statement; 0 = none
  RunEnd end;
  size_t entries_kept;  // entries collected before the failure stay
  // The test only calls setup when it is set; nullptr means the row runs as loaded.
  std::function<void(Interpreter&)> setup;
};

TEST(InterpErrors, RunTimeCodeTable) {
  const ErrorCase cases[] = {
      {"normal end", "AREA A\nCHECKED\nAREAMAIN\nERASE SINGLEFILE(\"/x\")\nENDMAIN\nENDAREA\n",
       kErrTerminatedNormally, 0, RunEnd::kNormal, 1, nullptr},
      {"no checked area", "AREA A\nAREAMAIN\nERASE SINGLEFILE(\"/x\")\nENDMAIN\nENDAREA\n",
       kErrTerminatedNormally, 0, RunEnd::kNormal, 0, nullptr},
      {"MOVE to a missing variable",
       "AREA A\nCHECKED\nAREAMAIN\nERASE SINGLEFILE(\"/x\")\nMOVE NOPE,\"v\"\nENDMAIN\nENDAREA\n",
       kErrVariableHandling, 5, RunEnd::kVariable, 1, nullptr},
      {"MOVE from a missing variable",
       "AREA A\nCHECKED\nDEFVAR V\nAREAMAIN\nMOVE V,NOPE\nENDMAIN\nENDAREA\n",
       kErrVariableHandling, 5, RunEnd::kVariable, 0, nullptr},
      {"GETRES into a declared variable that a GOTO jumped over",
       "AREA A\nCHECKED\nTARGET T\nGOTO L\nDEFVAR X\nDEFLABEL L\nGETRES X\nENDTARGET\n"
       "AREAMAIN\nEXECTARGET T\nENDMAIN\nENDAREA\n",
       kErrVariableHandling, 7, RunEnd::kVariable, 0, nullptr},
      {"CASE naming a missing variable fails when compared",
       "AREA A\nCHECKED\nDEFVAR V=\"a\"\nAREAMAIN\nSWITCH(V)\nCASE(NOPE)\nENDCASE\nENDSWITCH\n"
       "ENDMAIN\nENDAREA\n",
       kErrVariableHandling, 5, RunEnd::kVariable, 0, nullptr},
      {"statement kind above 23",
       "AREA A\nCHECKED\nAREAMAIN\nERASE SINGLEFILE(\"/x\")\nUNCHECK\nENDMAIN\nENDAREA\n",
       kErrWrongCode, 5, RunEnd::kWrongCode, 1,
       [](Interpreter& in) {
         for (auto& l : in.program().lines) {
           if (l.text == "UNCHECK") l.kind = 24;
         }
       }},
      {"self-calling target hits the frame limit",
       "AREA A\nCHECKED\nTARGET T\nEXECTARGET T\nENDTARGET\nAREAMAIN\nEXECTARGET T\nENDMAIN\n"
       "ENDAREA\n",
       kErrVariableHandling, 4, RunEnd::kFrameLimit, 0,
       [](Interpreter& in) { in.set_limits(RunLimits{64, 1 << 20, 1 << 20, 0}); }},
      {"DEFVAR in a GOTO loop hits the variable limit",
       "AREA A\nCHECKED\nTARGET T\nDEFLABEL L\nDEFVAR X\nGOTO L\nENDTARGET\nAREAMAIN\n"
       "EXECTARGET T\nENDMAIN\nENDAREA\n",
       kErrVariableHandling, 5, RunEnd::kVarLimit, 0,
       [](Interpreter& in) { in.set_limits(RunLimits{64, 100, 1 << 20, 0}); }},
      // The entry budget is the limit plus one per line: 10 + 8.
      {"ERASE in a GOTO loop hits the entry limit",
       "AREA A\nCHECKED\nAREAMAIN\nDEFLABEL L\nERASE SINGLEFILE(\"/x\")\nGOTO L\nENDMAIN\n"
       "ENDAREA\n",
       kErrWrongCode, 5, RunEnd::kEntryLimit, 18,
       [](Interpreter& in) { in.set_limits(RunLimits{64, 100, 10, 0}); }},
      {"GOTO loop ended by the stop check",
       "AREA A\nCHECKED\nAREAMAIN\nDEFLABEL L\nGOTO L\nENDMAIN\nENDAREA\n", kErrWrongCode, 4,
       RunEnd::kStopped, 0,
       [](Interpreter& in) {
         // std::function needs a copyable callable, so the counter is held in a shared_ptr; every
         // copy bumps the same count, and the stop check turns true on its 1001st call.
         auto calls = std::make_shared<int>(0);
         in.set_stop_check([calls] { return ++*calls > 1000; });
       }},
      {"GOTO loop ended by the step budget",
       "AREA A\nCHECKED\nAREAMAIN\nDEFLABEL L\nGOTO L\nENDMAIN\nENDAREA\n", kErrWrongCode, 4,
       RunEnd::kStepLimit, 0,
       [](Interpreter& in) { in.set_limits(RunLimits{64, 100, 100, 5000}); }},
      {"invalid EXCLUDE mask: script error, nothing runs",
       "AREA A\nCHECKED\nAREAMAIN\nERASE SINGLEFILE(\"/x\")\nENDMAIN\nENDAREA\n"
       "EXCLUDE \"*.doc;*[abc\"\n",
       kErrInvalidFormat, 0, RunEnd::kBadExclude, 0, nullptr},
  };
  // Each row loads its own interpreter, so no limit, stop check or entry carries over between
  // rows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto in = load_script(c.script);
    ASSERT_EQ(in->error_code(), kErrNone) << in->error_text() << " line " << in->error_line();
    if (c.setup) c.setup(*in);
    // The run gets no sink; the returned code must match error_code().
    EXPECT_EQ(in->run(nullptr), c.code);
    EXPECT_EQ(in->error_code(), c.code);
    // The text must be the table text for that code, not anything built from the failing
    // statement.
    EXPECT_EQ(in->error_text(), interp_error_text(c.code));
    // This is a physical script line counted from 1; rows with no failing statement, such as
    // normal end or a bad EXCLUDE, expect 0.
    EXPECT_EQ(in->error_line(), c.line);
    EXPECT_EQ(in->run_end(), c.end);
    // Entries added before the failure stay; for example, the missing-variable MOVE after one
    // ERASE keeps that 1 entry.
    EXPECT_EQ(in->targets().entries().size(), c.entries_kept);
    // A failed run stays failed: stepping on does not resume it.
    if (c.code != kErrTerminatedNormally) {
      // step() on a failed run returns false and leaves the error code unchanged.
      EXPECT_FALSE(in->step());
      EXPECT_EQ(in->error_code(), c.code);
    }
  }
}

// Runaway scripts end at the limits a run has without any setting: no Stop
// is needed and nothing waits for a person.
TEST(InterpErrors, RunawayScriptsEndAtTheDefaultLimits) {
  struct Case {
    const char* name;
    const char* script;
    RunEnd end;
  } cases[] = {
      {"GOTO loop", "AREA A\nCHECKED\nAREAMAIN\nDEFLABEL L\nGOTO L\nENDMAIN\nENDAREA\n", RunEnd::kStepLimit},
      {"GOTO loop through a SWITCH",
       "AREA A\nCHECKED\nDEFVAR V=\"a\"\nAREAMAIN\nDEFLABEL L\nSWITCH(V)\nCASE(\"a\")\nGOTO L\nENDCASE\n"
       "ENDSWITCH\nENDMAIN\nENDAREA\n",
       RunEnd::kStepLimit},
      {"self-calling EXECTARGET",
       "AREA A\nCHECKED\nTARGET T\nEXECTARGET T\nENDTARGET\nAREAMAIN\nEXECTARGET T\nENDMAIN\nENDAREA\n",
       RunEnd::kFrameLimit},
      {"two targets calling each other",
       "AREA A\nCHECKED\nTARGET T\nEXECTARGET U\nENDTARGET\nTARGET U\nEXECTARGET T\nENDTARGET\n"
       "AREAMAIN\nEXECTARGET T\nENDMAIN\nENDAREA\n",
       RunEnd::kFrameLimit},
      {"loop adding ERASE entries",
       "AREA A\nCHECKED\nAREAMAIN\nDEFLABEL L\nERASE SINGLEFILE(\"/x\")\nGOTO L\nENDMAIN\nENDAREA\n",
       RunEnd::kEntryLimit},
      {"loop declaring variables",
       "AREA A\nCHECKED\nTARGET T\nDEFLABEL L\nDEFVAR X\nGOTO L\nENDTARGET\nAREAMAIN\nEXECTARGET T\n"
       "ENDMAIN\nENDAREA\n",
       RunEnd::kVarLimit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto in = load_script(c.script);
    ASSERT_EQ(in->error_code(), kErrNone) << in->error_text() << " line " << in->error_line();
    // Any code other than normal end passes here; the end reason below tells which default limit
    // stopped the run.
    EXPECT_NE(in->run(nullptr), kErrTerminatedNormally);
    EXPECT_EQ(in->run_end(), c.end);
    // Entries never exceed the default max_entries plus one per program line, the same budget the
    // table row shows as 10 + 8.
    EXPECT_LE(in->targets().size(), RunLimits{}.max_entries + in->program().lines.size());
  }
}

// What a large sane script does stays far inside the default limits.
TEST(InterpErrors, DefaultLimitsLeaveRoomForLargeScripts) {
  // T declares X and adds one FOLDER entry from its parameter, so each call costs one frame, one
  // variable and one entry.
  std::string script = "AREA A\nCHECKED\nTARGET T(P=\"\")\nDEFVAR X=\"x\"\nERASE FOLDER(P)\nENDTARGET\nAREAMAIN\n";
  // Ten thousand calls that each declare a variable and add an entry.
  for (int i = 0; i < 10000; ++i) script += "EXECTARGET T(\"/srv/data/" + std::to_string(i) + "\")\n";
  // 10000 sequential calls must finish normally, so none of the default limits may be reached by
  // this many calls in a row.
  script += "ENDMAIN\nENDAREA\n";
  auto in = load_script(script);
  ASSERT_EQ(in->error_code(), kErrNone) << in->error_text() << " line " << in->error_line();
  EXPECT_EQ(in->run(nullptr), kErrTerminatedNormally);
  // One entry per call, none dropped by the entry budget.
  EXPECT_EQ(in->targets().entries().size(), 10000u);
}

TEST(InterpErrors, TextsAreTheStringTableOnes) {
  auto in = load_script("AREA A\nCHECKED\nAREAMAIN\nMOVE NOPE,\"v\"\nENDMAIN\nENDAREA\n");
  EXPECT_EQ(in->run(nullptr), kErrVariableHandling);
  EXPECT_EQ(in->error_text(), "*Error in variable handling");
  // An empty script loads without error and runs to normal end with nothing to do.
  auto ok = load_script("");
  EXPECT_EQ(ok->run(nullptr), kErrTerminatedNormally);
  EXPECT_EQ(ok->error_text(), "*Program is terminated normally.");
}

TEST(InterpErrors, ReadErrorIsNotRun) {
  // ERASE FILES with one argument fails while reading with too few parameters.
  auto in = load_script("AREA A\nCHECKED\nAREAMAIN\nERASE FILES(\"*\")\nENDMAIN\nENDAREA\n");
  ASSERT_EQ(in->error_code(), kErrTooFewParameters);
  // run returns the read error code without executing anything, so no entries appear and run_end
  // stays kNotRun.
  EXPECT_EQ(in->run(nullptr), kErrTooFewParameters);
  EXPECT_TRUE(in->targets().entries().empty());
  EXPECT_EQ(in->run_end(), RunEnd::kNotRun);
}

}  // namespace
}  // namespace vp
