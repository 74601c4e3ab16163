// SPDX-License-Identifier: GPL-3.0-or-later
// Definition scripts calling the trace exports of the real libpurgodll.so
// through RUNDLL, one or more cases per family: the interpreter's own road
// (blocks, result register, zero bytes carried in variables).
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "helperlib/rundll_script.h"
#include "helperlib/trace_fixtures.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;
using namespace std::string_literals;

class TraceRundll : public ::testing::Test {
 protected:
  void SetUp() override {
    d_ = tmp_.path.string();
    put("jar.txt", "# Netscape HTTP Cookie File\n.example.com\tTRUE\t/\tFALSE\t0\tsid\tabc\nkeep.org\tFALSE\t/\tFALSE\t0\tp\tv\n");
    sfs::create_directories(tmp_.path / "ie");
    put("ie/anna@example[1].txt", "id\n1\nexample.com/\n0\n0\n0\n0\n0\n*\n");
    sfs::create_directories(tmp_.path / "names");
    put("names/anna", "");
    sfs::create_directories(tmp_.path / "moz/Profiles/x.default");
    put("moz/profiles.ini", "[Profile0]\nPath=Profiles/x.default\nIsRelative=1\n");
    put("hist", "ls\nssh secret.example\n");
    testing::AddvBuilder b;
    const uint32_t k = b.record("Common", true);
    const uint32_t v = b.record("Version", false, "6.2");
    b.root(k);
    b.first_value(k, v);
    put("registry.dat", b.bytes());
    const std::string ver = testing::version_node(
        "VS_VERSION_INFO", testing::fixed_file_info(0x10000, 0, 0x10000, 0, 0x40004, 2), 0, 52, {});
    put("lib.dll", testing::pe_with_version(ver, true));
    sfs::create_directories(tmp_.path / "ff");
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open((tmp_.path / "ff/cookies.sqlite").c_str(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h,
                           "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, name TEXT, value TEXT, host TEXT);"
                           "INSERT INTO moz_cookies (name, value, host) VALUES ('sid', 'v', '.example.com');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(h);
  }
  void put(const std::string& rel, const std::string& bytes) { std::ofstream(tmp_.path / rel, std::ios::binary) << bytes; }

  std::string run(const std::string& body, size_t* reports) {
    return testing::run_rundll_script("DEFVAR DIR=\"" + d_ + "\"\nDEFVAR R\nDEFVAR L\nDEFVAR S\n", body, reports);
  }

  test_support::TempDir tmp_{"vp-trace-e2e"};
  std::string d_;
};

TEST_F(TraceRundll, EveryTraceFamilyThroughTheInterpreter) {
  test_support::ScopedEnv env("VP_REGISTRY_DIR", (tmp_.path / "registry").string());
  struct Case {
    const char* what;
    std::string body;
    std::string expected;
  } cases[] = {
      {"cookies.txt listing", "RUNDLL NETSCAPE_PROTECT_COOKIES_SHOW_NET(\"" + d_ + "/jar.txt\",\"\")\n",
       "-.example.com\x01sid\xFF-keep.org\x01p\xFF\0\0"s},
      {"cookies.txt deletion: the backup holds the cookie, the file no more",
       "RUNDLL NETSCAPE_PROTECT_COOKIES_DELETE(\"" + d_ + "/jar.txt\",\"\")\nGETRES R\n"
       "RUNDLL READ_TEXT_LINE(\"" + d_ + "/jar.txt\",\"sid\")\nGETRES S\n"
       "RUNDLL READ_TEXT_LINE(R,\"sid\")\nGETRES L\nRUNDLL CONCATSTR(S,\"|\",L)\n",
       "|.example.com\tTRUE\t/\tFALSE\t0\tsid\tabc"},
      {"Internet Explorer cookie files to erase",
       "RUNDLL PROTECT_COOKIES_INIT_LIST(\"" + d_ + "/ie\",\"\")\nRUNDLL PROTECT_COOKIES_GET_NEXT_FILE\n",
       d_ + "/ie/anna@example[1].txt"},
      {"profiles.ini", "RUNDLL FIND_FIREFOX_HISTORY(\"" + d_ + "/moz\")\n", d_ + "/moz/Profiles/x.default/history.dat"},
      {"ADdv registry", "RUNDLL GET_MOZILLA_REGVALUE(\"" + d_ + "/registry.dat\",\"COMMON/version\")\n", "6.2"},
      {"AOL targets from a settings string built of a list item",
       "RUNDLL GET_DIR_FILES(\"" + d_ + "/names\")\nGETRES L\nRUNDLL CONCATSTR(L,\"10100000\")\nGETRES S\n"
       "RUNDLL AOL55_INIT_LIST(S)\nRUNDLL AOL55_GET_NEXT_TARGET_TYPE\nGETRES R\n"
       "RUNDLL AOL55_GET_TARGET_1\nGETRES L\nRUNDLL EXTRACT_FILE_NAME(L)\nGETRES L\nRUNDLL CONCATSTR(R,\" \",L)\n",
       "FILES&FOLDERS urlcache"},
      {"text lines: the backup holds the dropped line",
       "RUNDLL CLEAR_TEXT_LINES(DIR,\"hist\",\"secret\")\nGETRES R\nRUNDLL READ_TEXT_LINE(R,\"secret\")\n",
       "ssh secret.example"},
      {"version resource, third item", "RUNDLL READ_VERSION_INFO(\"" + d_ + "/lib.dll\")\nGETRES L\nRUNDLL STRS_INDEX(L,\"4\")\n",
       "FileType Dynamic-Link Library"},
      {"user name", "RUNDLL GET_USER_NAME\n", ::geteuid() == 0 ? "root" : "?"},
      {"Firefox cookie store listing", "RUNDLL FIREFOX_COOKIES_SHOW_NET(\"" + d_ + "/ff\",\"\")\n",
       "-.example.com\x01sid\xFF\0\0"s},
      {"a missing profile says so", "RUNDLL FIREFOX_COOKIES_DELETE(\"" + d_ + "/none\",\"\")\n", "NOT FOUND"},
  };
  for (const auto& c : cases) {
    if (c.expected == "?") continue;
    size_t reports = 0;
    EXPECT_EQ(run(c.body, &reports), c.expected) << c.what;
    EXPECT_EQ(reports, 0u) << c.what;
  }
}

}  // namespace
}  // namespace vp
