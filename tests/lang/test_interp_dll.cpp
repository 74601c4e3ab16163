// SPDX-License-Identifier: GPL-3.0-or-later
// RUNDLL inside a run, and handler runs that keep what they did to the
// area's variables.
#include <gtest/gtest.h>

#include "lang/dll_call.h"
#include "lang/reader_errors.h"
#include "test_interp_fixture.h"

namespace vp {
namespace {

using testing::entry_strings;
using testing::load_script;
using testing::RecordingSink;
using V = std::vector<std::string>;

// Trace: ECHO gets "/data", "" and "x" and joins them to "/data||x", which GETRES copies into R.
// NOSUCH reports and leaves an empty result, and the run goes on to "/after". COUNT with two
// arguments under a sink gives "2S", and the backslash-enclosed R in the SINGLEFILE text is
// replaced by that value, giving "/n/2S".
TEST(InterpDll, ResultRegisterFeedsTheTargetList) {
  const std::string script =
      "AREA A\nCHECKED\nDEFVAR DIR=\"/data\"\nDEFVAR R\nAREAMAIN\n"
      "RUNDLL VPTESTLIB.ECHO(DIR,\"\",\"x\")\nGETRES R\nERASE FOLDER(R)\n"
      "RUNDLL VPTESTLIB.NOSUCH\nGETRES R\nERASE FOLDER(\"/after\")\n"
      "RUNDLL VPTESTLIB.COUNT(\"a\",\"b\")\nGETRES R\nERASE SINGLEFILE(\"/n/\\\\R\\\\\")\n"
      "ENDMAIN\nENDAREA\n";
  auto in = load_script(script);
  ASSERT_EQ(in->error_code(), kErrNone) << in->error_text() << " line " << in->error_line();
  DllLoader loader({VP_TESTLIB_DIR});
  // The loader must be set before run; with nullptr every RUNDLL fails to load, as the next test
  // shows.
  in->set_library_loader(&loader);
  RecordingSink sink;
  ASSERT_EQ(in->run(&sink), kErrTerminatedNormally);
  // ECHO joins with "|"; the missing function reports kind 11, leaves an
  // empty result and the run goes on; COUNT saw the run's sink.
  EXPECT_EQ(entry_strings(*in), (V{"2:/data||x", "2:/after", "6:/n/2S"}));
  ASSERT_EQ(sink.reports.size(), 1u);
  EXPECT_EQ(sink.reports[0].first, kDllErrorFunction);
  EXPECT_EQ(sink.reports[0].second, "NOSUCH");
  // result() keeps the last result register after the run ends, here COUNT's.
  EXPECT_EQ(in->result(), "2S");
}

TEST(InterpDll, LibraryCallsOffReportKindNine) {
  auto in = load_script(
      "AREA A\nCHECKED\nAREAMAIN\nRUNDLL CONCATSTR(\"a\")\nENDMAIN\nENDAREA\n");
  // A name without a dot goes to the helper library, so with calls switched off the report names
  // libpurgodll.so.
  in->set_library_loader(nullptr);
  RecordingSink sink;
  ASSERT_EQ(in->run(&sink), kErrTerminatedNormally);
  ASSERT_EQ(sink.reports.size(), 1u);
  EXPECT_EQ(sink.reports[0], (std::pair<int32_t, std::string>{kDllErrorLoad, "libpurgodll.so"}));
}

// Two targets are named H; only the last runs, so the first H's RUNDLL never executes and the
// result register stays empty.
TEST(InterpHandlers, HandlerKeepsAreaVariableValuesAndRunsWithoutSink) {
  auto in = load_script(
      "AREA A(P=\"p\")\nDEFVAR V=\"start\"\nDEFVAR W\n"
      "TARGET H\nMOVE V,P\nRUNDLL VPTESTLIB.COUNT\nGETRES W\nENDTARGET\n"
      "TARGET H\nMOVE V,\"last-h\"\nENDTARGET\n"
      "ENDAREA\n");
  ASSERT_EQ(in->error_code(), kErrNone) << in->error_text() << " line " << in->error_line();
  DllLoader loader({VP_TESTLIB_DIR});
  in->set_library_loader(&loader);
  // The last target of that name is the handler.
  in->run_handler(0, "H");
  EXPECT_EQ(in->program().areas[0].vars[0].value, "last-h");
  in->run_handler(0, "NOSUCH");  // nothing happens
  EXPECT_EQ(in->program().areas[0].vars[0].value, "last-h");
  EXPECT_EQ(in->result(), "");
}

// ONDONE H is declared on A's descriptor; area B has no handler and adds nothing. COUNT(V) gets
// one argument and no sink, hence "1N", while the "S" suffix in the earlier test came from a run
// that had a sink.
TEST(InterpHandlers, RunOndoneRunsEveryAreasHandler) {
  auto in = load_script(
      "AREA A(P=\"from-param\")\nDEFVAR V=\"start\"\nDEFVAR W\n"
      "TARGET H\nMOVE V,P\nRUNDLL VPTESTLIB.COUNT(V)\nGETRES W\nENDTARGET\n"
      "ENDAREA\n"
      "DESCRIPTOR A\nONDONE H\nDESCRIPTORMAIN\nENDDESCRIPTOR\n"
      "AREA B\nENDAREA\n");
  ASSERT_EQ(in->error_code(), kErrNone) << in->error_text() << " line " << in->error_line();
  DllLoader loader({VP_TESTLIB_DIR});
  in->set_library_loader(&loader);
  RecordingSink sink;
  ASSERT_EQ(in->run(&sink), kErrTerminatedNormally);
  // run_ondone runs after the main run and works on the variables that run left.
  in->run_ondone();
  const auto& vars = in->program().areas[0].vars;
  EXPECT_EQ(vars[0].value, "from-param");
  EXPECT_EQ(vars[1].value, "1N");  // handler calls get no sink
}

TEST(InterpHandlers, CreateAndCheckEventsRunTheirHandlers) {
  auto in = load_script(
      "AREA A\nDEFVAR V=\"start\"\n"
      "TARGET MADE\nMOVE V,\"created\"\nENDTARGET\n"
      "TARGET TICKED\nMOVE V,\"checked\"\nENDTARGET\n"
      "ENDAREA\n"
      "DESCRIPTOR A\nONCREATE MADE\nONCHECK TICKED\nDESCRIPTORMAIN\nENDDESCRIPTOR\n");
  ASSERT_EQ(in->error_code(), kErrNone) << in->error_text() << " line " << in->error_line();
  const auto& v = in->program().areas[0].vars[0];
  // create_all runs each area's ONCREATE handler.
  in->create_all();
  EXPECT_EQ(v.value, "created");
  // A has no CHECKED line, so the area starts unchecked and count_checked is 0 before it is
  // ticked.
  in->set_checked(0, false);  // deselecting runs nothing
  EXPECT_EQ(v.value, "created");
  EXPECT_EQ(in->count_checked(), 0);
  in->set_checked(0, true);
  EXPECT_EQ(v.value, "checked");
  EXPECT_EQ(in->count_checked(), 1);

  // Globals edited by a dialog come back on Cancel.
  in->program().globals.push_back(t_variable{"G", "kept", "", 0});
  // save_globals takes a snapshot; restore_globals puts those values back over any edits made
  // since.
  in->save_globals();
  in->program().globals[0].value = "edited";
  in->restore_globals();
  EXPECT_EQ(in->program().globals[0].value, "kept");
}

}  // namespace
}  // namespace vp
