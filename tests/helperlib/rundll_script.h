// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A definition script run by the interpreter against the built
// libpurgodll.so, as silent runs one: one checked area whose main block is
// `body` after the variables of `defvars` ("DEFVAR ..." lines).
#include <gtest/gtest.h>

#include <string>

#include "lang/dll_call.h"
#include "lang/interp.h"
#include "lang/test_interp_fixture.h"

namespace vp::testing {

// The result register at the end; `reports` gets the number of reports the
// run sent to its sink.
inline std::string run_rundll_script(const std::string& defvars, const std::string& body, size_t* reports) {
  const std::string script = "AREA A\nCHECKED\n" + defvars + "AREAMAIN\n" + body + "ENDMAIN\nENDAREA\n";
  auto in = load_script(script);
  EXPECT_EQ(in->error_code(), kErrNone) << in->error_text() << "\n" << script;
  DllLoader loader({VP_PURGODLL_DIR});
  in->set_library_loader(&loader);
  RecordingSink sink;
  EXPECT_EQ(in->run(&sink), kErrTerminatedNormally) << script;
  *reports = sink.reports.size();
  return in->result();
}

}  // namespace vp::testing
