// SPDX-License-Identifier: GPL-3.0-or-later
// Statement semantics of a run: SWITCH/CASE, GOTO, calls and their
// parameters, exported targets, FORCE, METHOD, UNCHECK, FORM_*, RESTARTNT.
#include <gtest/gtest.h>

#include "lang/reader_errors.h"
#include "test_interp_fixture.h"

namespace vp {
namespace {

using testing::entry_strings;
using testing::load_script;
using V = std::vector<std::string>;

// Builds one checked area A with its variables first, then its targets, then the main block; each
// part must end in a newline because the pieces are concatenated as they are.
std::string area(const std::string& vars, const std::string& main_block,
                 const std::string& targets = "") {
  return "AREA A\nCHECKED\n" + vars + targets + "AREAMAIN\n" + main_block + "ENDMAIN\nENDAREA\n";
}

// EXPECT rather than ASSERT, so a read error still runs and both failures are reported; entries
// come back in the fixture's "type:args" form.
V run_entries(const std::string& script, int32_t expect = kErrTerminatedNormally) {
  auto in = load_script(script);
  EXPECT_EQ(in->error_code(), kErrNone) << in->error_text() << " line " << in->error_line();
  EXPECT_EQ(in->run(nullptr), expect) << in->error_text() << " line " << in->error_line();
  return entry_strings(*in);
}

TEST(InterpSwitch, SelectsTheFirstEqualCaseCaseSensitively) {
  const std::string cases =
      "CASE(\"x\",\"abc\")\nERASE SINGLEFILE(\"/first\")\nENDCASE\n"
      "CASE(V2)\nERASE SINGLEFILE(\"/second\")\nENDCASE\n"
      "CASE(\"abc\")\nERASE SINGLEFILE(\"/third\")\nENDCASE\n";
  struct Row {
    const char* what;
    std::string sw;
    bool with_else;
    V expect;
  } rows[] = {
      {"constant, first of two matching CASEs wins", "SWITCH(\"abc\")\n", false,
       {"6:/first", "6:/after"}},
      {"variable compared by its current value", "MOVE V,\"B\"\nSWITCH(V)\n", false,
       {"6:/second", "6:/after"}},
      {"case matters; no match, no ELSECASE: after ENDSWITCH", "SWITCH(\"ABC\")\n", false,
       {"6:/after"}},
      {"no match goes to ELSECASE", "SWITCH(\"zzz\")\n", true, {"6:/else", "6:/after"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // The trailing ERASE "/after" proves control continues past ENDSWITCH after whichever branch
    // ran.
    std::string body = r.sw + cases +
                       (r.with_else ? "ELSECASE\nERASE SINGLEFILE(\"/else\")\n" : "") +
                       "ENDSWITCH\nERASE SINGLEFILE(\"/after\")\n";
    // V2 is "B", so MOVE V,"B" makes V match CASE(V2). "abc" matches both the first and the third
    // CASE, and only the first runs.
    EXPECT_EQ(run_entries(area("DEFVAR V\nDEFVAR V2=\"B\"\n", body)), r.expect);
  }
}

TEST(InterpCalls, ExecTargetFillsMissingActualsFromDefaultsAndIgnoresExtras) {
  const std::string targets =
      "TARGET T(P1=\"m1\",P2=\"/d2\")\nERASE FILES(P1,P2)\nENDTARGET\n";
  // T's defaults are P1="m1" and P2="/d2". The call with one argument fills P2 from its default,
  // and the call with three binds V's "/v" to P2 and drops "extra". The bare call uses both
  // defaults.
  EXPECT_EQ(run_entries(area("DEFVAR V=\"/v\"\n",
                             "EXECTARGET T(\"*.a\")\nEXECTARGET T(\"*.b\",V,\"extra\")\n"
                             "EXECTARGET T\n",
                             targets)),
            (V{"1:*.a,/d2", "1:*.b,/v", "1:m1,/d2"}));
}

TEST(InterpCalls, TargetVariablesAreScopedToTheCall) {
  // A target's DEFVAR hides the area variable of the same name until the
  // target returns; GOTO in the target stays inside it.
  const std::string targets =
      "TARGET T\nDEFVAR V=\"/inner\"\nERASE FOLDER(V)\nGOTO L\nERASE FOLDER(\"/skipped\")\n"
      "DEFLABEL L\nENDTARGET\n";
  // GOTO L skips "/skipped" inside the target, and after it returns V again means the area's
  // "/outer".
  EXPECT_EQ(run_entries(area("DEFVAR V=\"/outer\"\n",
                             "EXECTARGET T\nERASE FOLDER(V)\n", targets)),
            (V{"2:/inner", "2:/outer"}));
}

TEST(InterpCalls, ExecExportedRunsExportedTargetsInSourceOrder) {
  const std::string script =
      "AREA A(ROOT=\"/r\")\nCHECKED\nDEFVAR SUB=\"s\"\n"
      "TARGET ONE\nEXPORT\nERASE FOLDER(\"\\\\ROOT\\\\/one\")\nENDTARGET\n"
      "USERTARGET FILES \"*.log\" \"\\\\ROOT\\\\/\\\\SUB\\\\\"\n"
      "TARGET HIDDEN\nERASE FOLDER(\"/never\")\nENDTARGET\n"
      "TARGET TWO(P=\"/p\")\nEXPORT\nERASE FOLDER(P)\nENDTARGET\n"
      "ENDAREA\n"
      "DESCRIPTOR A\nDESCRIPTORMAIN\nEXECEXPORTED\nENDDESCRIPTOR\n";
  auto in = load_script(script);
  ASSERT_EQ(in->error_code(), kErrNone) << in->error_text() << " line " << in->error_line();
  // EXECEXPORTED runs ONE, the USERTARGET, then TWO in source order; HIDDEN has no EXPORT and is
  // skipped. ROOT "/r" and SUB "s" expand inside the quoted arguments.
  EXPECT_EQ(in->run(nullptr), kErrTerminatedNormally);
  EXPECT_EQ(entry_strings(*in), (V{"2:/r/one", "1:*.log,/r/s", "2:/p"}));
  // The user target's stored arguments were replaced by their expansion.
  const t_target& user = in->program().areas[0].targets[1];
  ASSERT_TRUE(user.user);
  EXPECT_EQ(user.args[1], "/r/s");
}

TEST(InterpCalls, AreaWithDescriptorRunsDescriptorCodeNotMainBlock) {
  const std::string script =
      "AREA A\nCHECKED\nAREAMAIN\nERASE FOLDER(\"/main\")\nENDMAIN\nENDAREA\n"
      "DESCRIPTOR A\nDESCRIPTORMAIN\nERASE FOLDER(\"/descriptor\")\nENDDESCRIPTOR\n"
      "AREA B\nCHECKED\nENDAREA\n"
      "AREA C\nCHECKED\nAREAMAIN\nERASE FOLDER(\"/c\")\nENDMAIN\nENDAREA\n";
  // B has neither block: it adds nothing and C still runs.
  EXPECT_EQ(run_entries(script), (V{"2:/descriptor", "2:/c"}));
}

TEST(InterpForce, CountsExecutedLinesOfAnyKind) {
  const std::string body =
      "FORCE\nERASE SINGLEFILE(\"/f1\")\nERASE SINGLEFILE(\"/n1\")\n"
      "FORCE 3\nMOVE V,\"x\"\nERASE SINGLEFILE(\"/f2\")\nERASE SINGLEFILE(\"/f3\")\n"
      "ERASE SINGLEFILE(\"/n2\")\n";
  // A bare FORCE marks the next executed line. FORCE 3 marks three lines, and MOVE uses up one of
  // them, so /f2 and /f3 are forced while /n2 is not: "F-FF-".
  auto in = load_script(area("DEFVAR V\n", body));
  ASSERT_EQ(in->run(nullptr), kErrTerminatedNormally);
  std::string forced;
  for (const auto& e : in->targets().entries()) forced += e.forced ? 'F' : '-';
  EXPECT_EQ(forced, "F-FF-");
}

TEST(InterpMethod, LastMethodLineAppliesToEveryEntry) {
  const std::string script = "METHOD FIRST\n" +
                             area("", "ERASE SINGLEFILE(\"/a\")\n",
                                  "USERTARGET SINGLEFILE \"/u\"\n") +
                             "DESCRIPTOR A\nDESCRIPTORMAIN\nEXECEXPORTED\nERASE FOLDER(\"/b\")\n"
                             "ENDDESCRIPTOR\nMETHOD GUTMANN.MET\n";
  auto in = load_script(script);
  ASSERT_EQ(in->run(nullptr), kErrTerminatedNormally);
  ASSERT_EQ(in->targets().entries().size(), 2u);
  for (const auto& e : in->targets().entries()) EXPECT_EQ(e.method, "GUTMANN.MET");

  // With no METHOD line, entries carry an empty method.
  auto plain = load_script(area("", "ERASE SINGLEFILE(\"/a\")\n"));
  ASSERT_EQ(plain->run(nullptr), kErrTerminatedNormally);
  EXPECT_EQ(plain->targets().entries().at(0).method, "");
}

TEST(InterpStatements, UncheckFormResultAndRestartNt) {
  auto in = load_script(area("", "UNCHECK\nFORM_CANCEL\nRESTARTNT\nFORM_OK\n") +
                        "AREA B\nCHECKED\nENDAREA\n");
  std::vector<RunNotice> notices;
  in->set_notice([&](const RunNotice& n) { notices.push_back(n); });
  // Both areas are checked before the run; UNCHECK drops A only.
  EXPECT_EQ(in->count_checked(), 2);
  ASSERT_EQ(in->run(nullptr), kErrTerminatedNormally);
  EXPECT_EQ(in->program().areas[0].checked, 0);
  EXPECT_EQ(in->program().areas[1].checked, 1);
  EXPECT_EQ(in->count_checked(), 1);
  EXPECT_EQ(in->form_result(), FormResult::kOk);
  // RESTARTNT leaves only a notice for the log: no entry, no restart.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, RunNotice::kRestartNtIgnored);
  EXPECT_EQ(notices[0].line_no, 6);
  EXPECT_TRUE(in->targets().entries().empty());
}

TEST(InterpStatements, SetResGetResAndBuiltins) {
  const std::string body =
      "SETRES \"/from-result\"\nGETRES V\nERASE FOLDER(V)\nSETRES W\nGETRES V\n"
      "ERASE FOLDER(V)\nERASE FOLDER(\"\\\\EXEDIR\\\\/x\")\n";
  EXPECT_EQ(run_entries(area("DEFVAR V\nDEFVAR W=\"/w\"\n", body)),
            (V{"2:/from-result", "2:/w", "2:/prog/x"}));
}

TEST(InterpStatements, StepByStepShowsTheStatementBeingRun) {
  auto in = load_script(area("", "ERASE SINGLEFILE(\"/a\")\n"));
  // prepare_run sets the run up without executing; each step() then runs one statement and returns
  // true while one ran.
  in->prepare_run(nullptr);
  std::vector<std::string> texts;
  while (in->step()) texts.push_back(in->current_text());
  EXPECT_EQ(texts, (V{"AREAMAIN", "ERASE SINGLEFILE(\"/a\")", "ENDMAIN"}));
  // After the last step, the error code holds the normal end.
  EXPECT_EQ(in->error_code(), kErrTerminatedNormally);
}

}  // namespace
}  // namespace vp
