// SPDX-License-Identifier: GPL-3.0-or-later
// Definition scripts calling the real libpurgodll.so through RUNDLL: the
// interpreter's own path (name split, loader, blocks, result register), one
// table of cases per family, and one job run by the built silent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "exec/silent_child.h"
#include "lang/dll_call.h"
#include "lang/interp.h"
#include "lang/test_interp_fixture.h"
#include "platform/registry.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;
using namespace std::string_literals;

struct ScriptCase {
  const char* what;
  std::string body;      // statements of the area's main part; DIR is the scratch folder
  std::string expected;  // the result register at the end
};

class RundllEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = tmp_.path.string();
    sfs::create_directories(tmp_.path / "sub");
    std::ofstream(tmp_.path / "sub" / "only.txt") << "x";
    std::ofstream(tmp_.path / "file.dat") << "x";
  }

  // Runs the body and returns the result register; `reports` gets the
  // sink's reports.
  std::string run(const std::string& body, size_t* reports = nullptr) {
    const std::string script = "AREA A\nCHECKED\nDEFVAR DIR=\"" + dir_ +
                               "\"\nDEFVAR R\nDEFVAR L\nDEFVAR S\nAREAMAIN\n" + body + "ENDMAIN\nENDAREA\n";
    auto in = testing::load_script(script);
    EXPECT_EQ(in->error_code(), kErrNone) << in->error_text() << " line " << in->error_line() << "\n" << script;
    DllLoader loader({VP_PURGODLL_DIR});
    in->set_library_loader(&loader);
    testing::RecordingSink sink;
    EXPECT_EQ(in->run(&sink), kErrTerminatedNormally) << script;
    if (reports) *reports = sink.reports.size();
    return in->result();
  }

  test_support::TempDir tmp_{"vp-dll-e2e"};
  std::string dir_;
};

TEST_F(RundllEndToEnd, EveryFamilyThroughTheInterpreter) {
  const std::string sub = dir_ + "/sub";
  test_support::TempDir other("vp-dll-e2e-bins");
  const std::string bins = other.path.string();
  const ScriptCase cases[] = {
      // Strings and lists.
      {"concat", "RUNDLL PURGODLL.CONCATSTR(DIR,\"/x\")\n", dir_ + "/x"},
      {"two dots use the middle part as the library", "RUNDLL A.PURGODLL.TRIM(\"  t  \")\n", "t"},
      {"replace", "RUNDLL REPLACE_TEXT_ALL(\"/\",\"|\",\"/a/b\")\n", "|a|b"},
      {"zero bytes travel in a variable and come back",
       "RUNDLL GET_DIR_FILES(\"" + sub + "\")\nGETRES L\nRUNDLL CONCATSTR(L,L)\nGETRES L\n"
       "RUNDLL STRS_INDEX(L,\"2\")\n",
       "only.txt"},
      {"a list result keeps its zero bytes", "RUNDLL GET_DIR_FILES(\"" + sub + "\")\nGETRES L\nRUNDLL CONCATSTR(L,\"!\")\n",
       "only.txt\0!"s},
      {"wrong count: empty, nothing else", "RUNDLL CONCATSTR(\"keep\")\nGETRES R\nRUNDLL REPLACESTR(\"a\",\"b\")\n", ""},
      {"the earlier result stays in its variable",
       "RUNDLL CONCATSTR(\"keep\")\nGETRES R\nRUNDLL TRIM(\"a\",\"b\")\nRUNDLL CONCATSTR(R)\n", "keep"},
      // Queries.
      {"file exists", "RUNDLL FILE_EXISTS(\"" + dir_ + "/file.dat\")\n", "1"},
      {"folder exists with a trailing separator", "RUNDLL DIRECTORY_EXISTS(\"" + sub + "/\")\n", "1"},
      {"folder listing", "RUNDLL GET_DIR_CONTENTS(\"" + sub + "\",\"*.txt\")\n", "\x01" "only.txt0080\0"s},
      {"find", "RUNDLL FIND(\"ONLY.TXT\",DIR)\n", sub + "/only.txt"},
      {"registry value", "RUNDLL GETREGVALUE(\"HKEY_CURRENT_USER\\Software\\Example\",\"Path\")\n", "/srv/data"},
      {"check strings",
       "RUNDLL CONCATSTR(\"\x01SUB\")\nGETRES L\nRUNDLL CHKSTRS_UPDATE_WITH_DIRCONTENT(L,\"" + dir_ + "/*.*\",\"D\")\n",
       "\x01sub\0"s},
      // Recycle Bins: a bin with nothing old lists nothing.
      {"older entries of an empty Trash", "RUNDLL RECYCLE_REMOVE_OLDER_THEN(\"" + bins + "/Trash\",\"1\")\n", ""},
      // Stream finder: a settings string with zero bytes goes in and comes back.
      {"finder settings round trip",
       "RUNDLL ADS_FINDER_SAVE\nGETRES S\nRUNDLL ADS_FINDER_SETUP(S)\nRUNDLL ADS_FINDER_SAVE\n", "\0\0\0\0\0"s},
  };
  sfs::create_directories(other.path / "Trash" / "files");
  sfs::create_directories(other.path / "Trash" / "info");
  test_support::ScopedEnv env("VP_REGISTRY_DIR", (other.path / "registry").string());
  {
    Registry reg(RegistryLocation::from_environment());
    RegKey key;
    ASSERT_EQ(reg.create_key("HKEY_CURRENT_USER\\Software\\Example", key), RegStatus::ok);
    ASSERT_EQ(key.set_string("Path", "/srv/data"), RegStatus::ok);
  }
  for (const auto& c : cases) {
    size_t reports = 0;
    EXPECT_EQ(run(c.body, &reports), c.expected) << c.what;
    EXPECT_EQ(reports, 0u) << c.what;
  }
}

TEST_F(RundllEndToEnd, FailuresReportedAndTheRunGoesOn) {
  size_t reports = 0;
  // A function the library does not have: kind 11, empty, next statement runs.
  EXPECT_EQ(run("RUNDLL NO_SUCH_EXPORT(\"a\")\nRUNDLL CONCATSTR(\"after\")\n", &reports), "after");
  EXPECT_EQ(reports, 1u);
  // A bin whose index is not one: the call fails as a whole (kind 12).
  std::ofstream(tmp_.path / "info2") << "short";
  EXPECT_EQ(run("RUNDLL RECYCLE_REMOVE_OLDER_THEN(DIR,\"5\")\n", &reports), "");
  EXPECT_EQ(reports, 1u);
}

TEST_F(RundllEndToEnd, SilentErasesWhatTheLibraryFound) {
  const std::string silent = std::string(VP_BINARY_DIR) + "/bin/silent";
  if (!sfs::exists(silent)) GTEST_SKIP() << silent << " is not built";
  std::ofstream(tmp_.path / "sub" / "trace.log") << "MARKER-FOUND-BY-THE-LIBRARY";
  const sfs::path job = tmp_.path / "job.wjb";
  std::ofstream(job) << "AREA traces\n CHECKED\n DEFVAR DIR=\"" << dir_
                     << "\"\n DEFVAR R\nAREAMAIN\n RUNDLL FIND(\"trace.*\",DIR)\n GETRES R\n"
                        " ERASE SINGLEFILE(R)\nENDMAIN\nENDAREA\n"
                        "SHOWCONFIRMATIONS 0\nSHOW_ERRORS 0\nUSE_LOG 0\n";
  test_support::ChildOptions o;
  o.program = silent;
  o.argv = {"silent", job.string()};
  o.env = {"VP_REGISTRY_DIR=" + (tmp_.path / "registry").string()};
  o.output_file = (tmp_.path / "out.txt").string();
  auto r = test_support::run_child(o);
  ASSERT_TRUE(r.code.has_value()) << r.output;
  EXPECT_EQ(*r.code, 0) << r.output;
  EXPECT_FALSE(sfs::exists(tmp_.path / "sub" / "trace.log")) << r.output;
  EXPECT_TRUE(sfs::exists(tmp_.path / "sub" / "only.txt"));
}

}  // namespace
}  // namespace vp
