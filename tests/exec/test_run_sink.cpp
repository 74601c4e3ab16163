// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/run_sink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "common/texts.h"

#include "exec/erase_log.h"
#include "exec/run_registration.h"
#include "test_run_fixture.h"

namespace vp::test {
namespace {

// The members are declared in this order so that flags, stats and front already exist when sink is
// built from them.
struct SinkHarness {
  RunFlags flags;
  RunStats stats;
  ScriptedFront front;
  RunSink sink{flags, stats, &front, nullptr};
};

// Each row gives the state before the question, the answers allowed, the front end's reply, the
// decision expected and whether the box was shown: a reply outside the allowed set, an abort where
// interrupting is off, or an unknown value such as 77 all become ignore; a run already stopped
// gets abort without a box; muted runs, hidden errors and busy items get ignore without a box.
TEST(RunSinkDecisions, RulesBeforeAndAroundTheQuestion) {
  const struct {
    const char* name;
    bool show_errors;
    bool allow_interrupt;
    bool stopped;
    bool muted;
    uint32_t win_error;
    uint32_t allowed;
    uint32_t front_answer;
    uint32_t decision;
    bool asked;
  } cases[] = {
      {"asked, retry offered", true, true, false, false, ENOENT, kAnswersRetryAbort, kDecisionRetry, kDecisionRetry, true},
      {"asked, retry not offered", true, true, false, false, ENOENT, kAnswersAbortOnly, kDecisionRetry, kDecisionIgnore, true},
      {"asked, abort not allowed", true, false, false, false, ENOENT, kAnswersRetryAbort, kDecisionAbort, kDecisionIgnore, true},
      {"asked, nonsense answer", true, true, false, false, ENOENT, kAnswersRetryAbort, 77, kDecisionIgnore, true},
      {"errors not shown", false, true, false, false, ENOENT, kAnswersRetryAbort, kDecisionAbort, kDecisionIgnore, false},
      {"already stopped", true, true, true, false, ENOENT, kAnswersRetryAbort, kDecisionIgnore, kDecisionAbort, false},
      {"muted", true, true, false, true, ENOENT, kAnswersRetryAbort, kDecisionAbort, kDecisionIgnore, false},
      {"busy item", true, true, false, false, EBUSY, kAnswersRetryAbort, kDecisionAbort, kDecisionIgnore, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SinkHarness h;
    // The first two options are show errors and allow interrupt; the others are set so that
    // confirmations do not affect this test.
    h.sink.begin_job(SinkOptions{c.show_errors, c.allow_interrupt, true, true, true, false});
    if (c.stopped) h.flags.raise_stop();
    h.flags.muted = c.muted;
    h.front.answers = {c.front_answer};
    const uint32_t d = report_error(&h.sink, 0, "Cannot open file : /x", c.allowed, "/x", c.win_error);
    EXPECT_EQ(d, c.decision);
    EXPECT_EQ(h.front.errors.size(), c.asked ? 1u : 0u);
  }
}

// An abort answer raises all three stop flags; the second half checks that once the box's
// do-not-show-again flag is set, later errors in the job are ignored without a box.
TEST(RunSinkDecisions, AbortRaisesEveryStopFlagAndDoNotShowAgainSticks) {
  SinkHarness h;
  h.sink.begin_job(SinkOptions{});
  h.front.answers = {kDecisionAbort};
  EXPECT_EQ(report_error(&h.sink, kErrorOpenFile, "t", kAnswersRetryAbort, "/a", ENOENT), kDecisionAbort);
  EXPECT_TRUE(h.flags.stop_a && h.flags.stop_b && h.flags.stop_c);

  SinkHarness g;
  g.sink.begin_job(SinkOptions{});
  struct Once : ScriptedFront {
    void ReportError() override {
      ScriptedFront::ReportError();
      dont_show_again = true;
    }
  };
  Once once;
  // This sink shares g's flags and stats but reports to the Once front end.
  RunSink sink(g.flags, g.stats, &once, nullptr);
  sink.begin_job(SinkOptions{});
  // Once has no queued answers, so its first box yields ignore; the second error must not reach it
  // at all.
  EXPECT_EQ(report_error(&sink, kErrorOpenFile, "t", kAnswersRetryAbort, "/a", ENOENT), kDecisionIgnore);
  EXPECT_EQ(report_error(&sink, kErrorOpenFile, "t", kAnswersRetryAbort, "/b", ENOENT), kDecisionIgnore);
  EXPECT_EQ(once.errors.size(), 1u) << "the box is not shown again in this run";
}

// The options are in order show errors, allow interrupt, the confirmation master switch, files,
// folders and special items only; a hidden file counts as special.
TEST(RunSinkDecisions, ConfirmationRules) {
  const struct {
    const char* name;
    SinkOptions options;
    bool folder;
    bool special;
    bool asked;
  } cases[] = {
      {"all confirmations", SinkOptions{true, true, true, true, true, false}, false, false, true},
      {"master switch off", SinkOptions{true, true, false, true, true, false}, false, false, false},
      {"special only, plain file", SinkOptions{true, true, true, true, true, true}, false, false, false},
      {"special only, hidden file", SinkOptions{true, true, true, true, true, true}, false, true, true},
      {"folders not confirmed", SinkOptions{true, true, true, true, false, false}, true, false, false},
      {"files not confirmed", SinkOptions{true, true, true, false, true, false}, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SinkHarness h;
    h.sink.begin_job(c.options);
    h.front.confirm_answer = kConfirmYes;
    // Skipping the question still returns Yes, so an item that is not confirmed is erased.
    EXPECT_EQ(h.sink.ConfirmErase("/p", c.folder, c.special), kConfirmYes);
    EXPECT_EQ(h.front.confirmations.size(), c.asked ? 1u : 0u);
  }
  // Yes to All and No to All stick for the rest of the job, folders included.
  SinkHarness h;
  h.sink.begin_job(SinkOptions{});
  // No to All answers this item and every later one, the folder as well, with a single question;
  // each refusal counts in stats.declined, so two items give 2.
  h.front.confirm_answer = kConfirmNoToAll;
  EXPECT_EQ(h.sink.ConfirmErase("/a", false, false), kConfirmNo);
  EXPECT_EQ(h.sink.ConfirmErase("/b", true, false), kConfirmNo);
  EXPECT_EQ(h.front.confirmations.size(), 1u);
  EXPECT_EQ(h.stats.declined, 2u);
  // Cancel, then "yes, stop": the run stops and nothing more is erased.
  SinkHarness s;
  s.sink.begin_job(SinkOptions{});
  // Cancel leads to a yes/no question; answering yes raises stop_c and the item itself is refused.
  s.front.confirm_answer = kConfirmCancel;
  s.front.yes_no = true;
  EXPECT_EQ(s.sink.ConfirmErase("/a", false, false), kConfirmNo);
  EXPECT_TRUE(s.flags.stop_c);
}

// How the overall fraction is worked out depends on the operation code; each row sets the inputs
// and reads back what the front end was given.
TEST(RunSinkProgress, OverallFractionByOperation) {
  SinkHarness h;
  h.stats.identified_registry = 4;
  h.stats.erased_registry = 2;
  // The callback halves the fraction for "/f" only, so files at 0.5 give 0.25; any other object
  // gets -1.
  h.sink.set_file_progress([](const std::string& object, double fraction) { return object == "/f" ? fraction / 2 : -1; });
  const struct {
    uint32_t op;
    double item;
    double overall_in;
    double expected;
  } cases[] = {
      {kOpFiles, 0.5, 0.0, 0.25},          // from the erase stage
      {kOpRegistry, 0.0, 0.0, 0.4995},     // entries erased / identified
      {kOpFreeSpace, 0.0, 0.3, 0.3},       // as the free-space wipe reports it
      {kOpScramble, 0.7, 0.0, 0.7},        // the item's own fraction
      {kOpIdle, 0.0, 0.0, 1.0},
  };
  for (const auto& c : cases) {
    h.sink.current_object = "/f";
    h.sink.operation_code = c.op;
    h.sink.item_fraction = c.item;
    h.sink.overall_fraction = c.overall_in;
    h.sink.ReportProgress();
    EXPECT_NEAR(h.front.overall_fraction, c.expected, 1e-9) << c.op;
  }
  // The muted state of a self-destroying script shows nothing.
  h.flags.muted = true;
  const size_t shown = h.front.stages.size();
  h.sink.ReportProgress();
  EXPECT_EQ(h.front.stages.size(), shown);
}

// Registration tests use the sandbox's own registry store.
class Registration : public RunSandbox {};

TEST_F(Registration, KeysAndCommandsOfEachMode) {
  // The path is quoted and followed by two spaces and /R; setting the first two mode flags adds /V
  // and /N.
  EXPECT_EQ(restart_command("/opt/vp/bin/silent", RunModes{}), "\"/opt/vp/bin/silent\"  /R");
  EXPECT_EQ(restart_command("/opt/vp/bin/silent", RunModes{true, true, false}),
            "\"/opt/vp/bin/silent\"  /R /V /N");
  // The first mode flag adds a [V] suffix to key and value names; the second flag alone switches
  // to another configurations path.
  const RegistrationKeys k = RegistrationKeys::for_mode(RunModes{true, false, false});
  EXPECT_EQ(k.safe_key, "Software\\Velmar Technologies\\Velmar Purgo 2006\\Configurations\\SafeKey[V]");
  EXPECT_EQ(k.run_once_value, "Velmar Purgo 2006[V]");
  EXPECT_EQ(RegistrationKeys::for_mode(RunModes{false, true, false}).start_now,
            "Software\\Velmar Technologies\\Purgo for Networks 2006\\Configurations\\StartNow");
}

TEST_F(Registration, AnotherRestartEntryInRunOnceSurvivesTheJob) {
  // The injected generator returns 7 for any bound above 7, which fixes the Safe value name
  // checked below.
  RunRegistration reg(*registry_, RunModes{}, "/opt/vp/bin/silent", [](uint32_t b) { return 7u % b; });
  RegKey run_once;
  ASSERT_EQ(registry_->create_key(RegRoot::current_user, reg.keys().run_once, run_once), RegStatus::ok);
  // A restart entry already in RunOnce that differs from this job's own text (/v lower case) must
  // be left as it is when the job is removed.
  ASSERT_EQ(run_once.set_string(reg.keys().run_once_value, "\"/opt/vp/bin/silent\"  /R /v"), RegStatus::ok);
  reg.register_job("/jobs/a.wjb");
  ASSERT_EQ(reg.safe_jobs().size(), 1u);
  EXPECT_EQ(reg.safe_jobs()[0].first, "Safe00070007");
  reg.unregister_job();
  EXPECT_TRUE(reg.safe_jobs().empty());
  std::string value;
  ASSERT_EQ(run_once.get_string(reg.keys().run_once_value, value), RegStatus::ok);
  EXPECT_EQ(value, "\"/opt/vp/bin/silent\"  /R /v");
  // A job of our own: registered and removed.
  ASSERT_EQ(run_once.delete_value(reg.keys().run_once_value), RegStatus::ok);
  reg.register_job("/jobs/b.wjb");
  EXPECT_TRUE(run_once.value_exists(reg.keys().run_once_value));
  reg.unregister_job();
  EXPECT_FALSE(run_once.value_exists(reg.keys().run_once_value));
  // StartNow is read once.
  reg.write_start_now("/jobs/c.wjb");
  std::string path;
  EXPECT_TRUE(reg.take_start_now(path));
  EXPECT_EQ(path, "/jobs/c.wjb");
  EXPECT_FALSE(reg.take_start_now(path));
}

TEST_F(Registration, ExternalControlRegistersNothing) {
  // The third mode flag, external control, writes nothing: no Safe jobs, and the RunOnce key is
  // not even created.
  RunRegistration reg(*registry_, RunModes{false, false, true}, "/opt/vp/bin/silent", [](uint32_t b) { return 1u % b; });
  reg.register_job("/jobs/a.wjb");
  EXPECT_FALSE(reg.registered());
  EXPECT_TRUE(reg.safe_jobs().empty());
  EXPECT_FALSE(registry_->key_exists(RegRoot::current_user, reg.keys().run_once));
}

}  // namespace
}  // namespace vp::test

namespace vp {
namespace {

// The confirmation's date-times: hour 0 is 12 AM, afternoon hours lose
// twelve and say PM, the others carry no suffix; minutes and seconds two digits.
TEST(ConfirmDateText, HoursAndSuffixes) {
  // TZ is saved and set to UTC so that local-time conversion gives the same hours on every
  // machine; since only EXPECT checks follow, the restore at the end always runs.
  const char* old_tz = std::getenv("TZ");
  const std::string saved = old_tz ? old_tz : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  struct Case {
    std::time_t when;
    std::string text;
  };
  // The AM and PM texts come from the text table, each preceded by one space.
  const std::string am = " " + silent_text("CONFIRMATION_AM");
  const std::string pm = " " + silent_text("CONFIRMATION_PM");
  const Case cases[] = {
      {1704067205, "2024/1/1 12:00:05" + am},   // 00:00:05
      {1704070800, "2024/1/1 1:00:00"},         // 01:00
      {1704110400, "2024/1/1 12:00:00"},        // noon: no suffix
      {1704114060, "2024/1/1 1:01:00" + pm},    // 13:01
      {1704153599, "2024/1/1 11:59:59" + pm},   // 23:59:59
  };
  for (const Case& c : cases) EXPECT_EQ(confirm_date_text(c.when), c.text) << c.when;
  // An unset TZ is unset again rather than set to an empty string.
  if (old_tz) ::setenv("TZ", saved.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace vp
