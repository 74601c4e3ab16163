// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON result's text: every warning word, and paths that are not plain
// (quotes, control characters, bytes that are not UTF-8) still give JSON.
#include <gtest/gtest.h>

#include <string>

#include "exec/result_json.h"

namespace vp {
namespace {

TEST(RunResultJson, EachFlagGivesItsWarningWord) {
  struct Case {
    // A pointer to a bool member, so one loop can set each flag alone on a fresh outcome.
    bool RunOutcome::*flag;
    const char* word;
  };
  const Case cases[] = {
      {&RunOutcome::data_may_remain, "copies_may_remain"},
      {&RunOutcome::storage_keeps_copies, "storage_keeps_copies"},
      {&RunOutcome::method_missing, "method_missing"},
      {&RunOutcome::log_not_written, "log_not_written"},
      {&RunOutcome::records_not_written, "records_not_written"},
      {&RunOutcome::script_error, "script_error"},
      {&RunOutcome::method_error, "method_file_error"},
  };
  for (const Case& c : cases) {
    RunOutcome o;
    o.*c.flag = true;
    const std::string json = run_result_json({&o, 7, false});
    EXPECT_NE(json.find(std::string("\"warnings\": [\"") + c.word + "\"]"), std::string::npos) << json;
  }
  RunOutcome o;
  EXPECT_NE(run_result_json({&o, 3, true}).find("\"warnings\": [\"leftovers_left\"]"), std::string::npos);
  o.data_may_remain = o.log_not_written = true;
  // Two flags give both words in one array, separated by ", ", in the same order as the table
  // above.
  EXPECT_NE(run_result_json({&o, 7, false}).find("[\"copies_may_remain\", \"log_not_written\"]"), std::string::npos);
}

TEST(RunResultJson, TotalsAndTheExitCode) {
  RunOutcome o;
  o.items_erased = 12;
  o.items_failed = 2;
  // 2^40 must come out as the exact integer 1099511627776.
  o.bytes_erased = 1ULL << 40;
  o.aborted = true;
  o.methods = {"US DoD", "Gutmann"};
  const std::string json = run_result_json({&o, 4, false});
  for (const char* part : {"\"exit_code\": 4", "\"completed\": false", "\"stopped\": true", "\"items_erased\": 12",
                           "\"items_not_erased_count\": 2", "\"bytes_written\": 1099511627776",
                           "\"methods\": [\"US DoD\", \"Gutmann\"]", "\"not_erased\": []"})
    EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
  // The same aborted outcome with exit code 0 counts as completed, so "completed" follows the exit
  // code and not the aborted flag.
  EXPECT_NE(run_result_json({&o, 0, false}).find("\"completed\": true"), std::string::npos);
  // Without an outcome (the run ended before any job) the totals are zero.
  EXPECT_NE(run_result_json({nullptr, 5, false}).find("\"items_erased\": 0"), std::string::npos);
}

TEST(RunResultJson, PathsAreEscapedAndAlwaysValidUtf8) {
  struct Case {
    std::string path, expected;
  };
  const Case cases[] = {
      {"/d/a \"b\" c\\d", "\"/d/a \\\"b\\\" c\\\\d\""},
      {"/d/line\nbreak\ttab\x01\x7f", "\"/d/line\\u000abreak\\u0009tab\\u0001\\u007f\""},
      {"/d/gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80", "\"/d/gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80\""},
      // Latin-1 bytes, a cut sequence, an overlong '/', a surrogate: each byte becomes U+FFFD.
      {"/d/\xfc", "\"/d/\xef\xbf\xbd\""},
      {"/d/\xe2\x82", "\"/d/\xef\xbf\xbd\xef\xbf\xbd\""},
      {"/d/\xc0\xaf", "\"/d/\xef\xbf\xbd\xef\xbf\xbd\""},
      {"/d/\xed\xa0\x80", "\"/d/\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
  };
  for (const Case& c : cases) {
    RunOutcome o;
    // Each path is written with its reason as one object in the not_erased list.
    o.not_erased.push_back({c.path, "in use"});
    const std::string json = run_result_json({&o, 3, false});
    EXPECT_NE(json.find("{\"path\": " + c.expected + ", \"reason\": \"in use\"}"), std::string::npos) << json;
  }
}

}  // namespace
}  // namespace vp
