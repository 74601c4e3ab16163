// SPDX-License-Identifier: GPL-3.0-or-later
// silent's command line: every row of the argument table, whole-argument
// matching, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/command_line.h"

namespace vp {
namespace {

struct Expect {
  std::vector<std::string> args;
  std::string job;
  std::string flags;  // V stealth, E external, N network, R restart, X page-file call
  std::string status_file, restarters, shm;
};

Expect row(std::vector<std::string> args, std::string job, std::string flags = "", std::string status_file = "",
           std::string restarters = "", std::string shm = "") {
  return Expect{std::move(args), std::move(job), std::move(flags), std::move(status_file), std::move(restarters),
                std::move(shm)};
}

TEST(CommandLineTest, ArgumentTable) {
  const std::string cwd = "/srv/u";
  const Expect cases[] = {
      row({}, ""),
      row({"job.wjb"}, "/srv/u/job.wjb"),
      row({"/data/Main1234.wjb", "/V"}, "/data/Main1234.wjb", "V"),
      row({"/data/j.wjb", "/v", "/e", "/N"}, "/data/j.wjb", "VEN"),
      // A switch or prefixed argument in first place is not a job path.
      row({"/V"}, "", "V"),
      row({"/V", "/e", "STATUSFILE:/s"}, "", "VE", "/s"),
      row({"statusfile:C:\\S.txt"}, "", "", "C:\\S.txt"),
      // First-only switches later on are ignored, not taken for a job.
      row({"/V", "/R", "-xp"}, "", "V"),
      // Paths that merely contain a switch's letters are paths.
      row({"/var/lib/j.wjb"}, "/var/lib/j.wjb"),
      row({"/velmar-purgo/v/j.wjb", "/VV", "/Velmar"}, "/velmar-purgo/v/j.wjb"),
      // -XP only first and only in these two spellings.
      row({"-xp"}, "", "X"),
      row({"-XP", "/V"}, "", "VX"),
      row({"-Xp"}, "/srv/u/-Xp"),
      row({"/data/j.wjb", "-XP"}, "/data/j.wjb"),
      // Restart mode: first argument, exactly /r or /R.
      row({"/R"}, "", "R"),
      row({"/r", "/V"}, "", "VR"),
      row({"/data/j.wjb", "/R"}, "/data/j.wjb"),
      row({"/Rx"}, "/Rx"),
      // A later prefixed argument overrides an earlier one; values keep case.
      row({"/data/j.wjb", "STATUSFILE:/a", "StatusFile:/B", "RESTARTERS:/r/Rst.wjb", "statussharedmem:Mem1"},
          "/data/j.wjb", "", "/B", "/r/Rst.wjb", "Mem1"),
      row({"/data/j.wjb", "STATUSFILE:"}, "/data/j.wjb"),
      // Anything else is ignored.
      row({"/data/j.wjb", "--what", "x y", "/X"}, "/data/j.wjb"),
      // Relative paths with dots stay as given below the current folder.
      row({"../jobs/j.wjb"}, "/srv/u/../jobs/j.wjb"),
      // Help only alone; elsewhere the grammar stands and a first argument
      // that is no switch names the job.
      row({"--help"}, "", "H"),
      row({"-h"}, "", "H"),
      row({"--help", "/V"}, "/srv/u/--help", "V"),
      row({"/data/j.wjb", "--help"}, "/data/j.wjb"),
      row({"-H"}, "/srv/u/-H"),
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    CommandLineResult r = parse_command_line(c.args, cwd);
    ASSERT_EQ(r.error, CommandLineError::none) << shown;
    EXPECT_EQ(r.line.job_path, c.job) << shown;
    std::string flags;
    if (r.line.stealth) flags += 'V';
    if (r.line.external_control) flags += 'E';
    if (r.line.network) flags += 'N';
    if (r.line.restart_mode) flags += 'R';
    if (r.line.page_file_call) flags += 'X';
    if (r.line.help_query) flags += 'H';
    EXPECT_EQ(flags, c.flags) << shown;
    EXPECT_EQ(r.line.status_file, c.status_file) << shown;
    EXPECT_EQ(r.line.restart_script_path, c.restarters) << shown;
    EXPECT_EQ(r.line.status_record_name, c.shm) << shown;
    EXPECT_EQ(r.line.args, c.args) << shown;
  }
}

// What the command line ignores is listed, each argument once, so that the
// start can name it; switches and prefixed values in any place are not.
TEST(CommandLineTest, IgnoredArgumentsAreListedOnce) {
  struct Case {
    std::vector<std::string> args, ignored;
  } cases[] = {
      {{}, {}},
      {{"/data/j.wjb"}, {}},
      {{"/data/j.wjb", "/V", "STATUSFILE:/s", "/e"}, {}},
      {{"/data/j.wjb", "--what", "x y", "/X", "--what"}, {"--what", "x y", "/X"}},
      {{"/data/j.wjb", "/data/second.wjb"}, {"/data/second.wjb"}},
      {{"/V", "/R", "-xp"}, {"/R", "-xp"}},
      {{"/R", "/data/j.wjb"}, {"/data/j.wjb"}},
      {{"-XP", "/V", "extra"}, {"extra"}},
      {{"/data/j.wjb", "--help"}, {"--help"}},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    const CommandLineResult r = parse_command_line(c.args, "/srv/u");
    ASSERT_EQ(r.error, CommandLineError::none) << shown;
    EXPECT_EQ(r.line.ignored, c.ignored) << shown;
  }
}

TEST(CommandLineTest, ReLaunchedArgumentsMeanTheSame) {
  // A re-launch passes the same list again; nothing is quoted into one
  // string, so "/V" and a path with quotes and blanks come back unchanged.
  std::vector<std::string> args = {"/data/a \"b\" c.wjb", "/V", "STATUSFILE:/s t/\"x\""};
  CommandLineResult first = parse_command_line(args, "/");
  CommandLineResult again = parse_command_line(first.line.args, "/");
  EXPECT_EQ(again.line.job_path, "/data/a \"b\" c.wjb");
  EXPECT_TRUE(again.line.stealth);
  EXPECT_EQ(again.line.status_file, "/s t/\"x\"");
}

TEST(CommandLineTest, RefusalsAreClear) {
  const std::string long_path = "/" + std::string(max_argument_length, 'a');
  struct Bad {
    std::vector<std::string> args;
    std::string cwd;
    CommandLineError error;
  } cases[] = {
      {{""}, "/srv/u", CommandLineError::empty_job_path},
      {{long_path}, "/srv/u", CommandLineError::argument_too_long},
      {{std::string(max_argument_length, 'r')}, "/srv/u", CommandLineError::argument_too_long},
      {{"/j.wjb", "STATUSFILE:" + long_path}, "/srv/u", CommandLineError::argument_too_long},
      {{"job.wjb"}, "", CommandLineError::relative_without_folder},
      // The job path comes first or not at all: a switch before it would
      // leave the job unrun and the run reported as fine.
      {{"/V", "/data/j.wjb"}, "/srv/u", CommandLineError::job_not_first},
      {{"/v", "/E", "job.wjb"}, "/srv/u", CommandLineError::job_not_first},
      {{"STATUSFILE:/s", "/data/j.wjb", "/V"}, "/srv/u", CommandLineError::job_not_first},
      {{"/N", ""}, "/srv/u", CommandLineError::job_not_first},
  };
  for (const auto& c : cases) {
    CommandLineResult r = parse_command_line(c.args, c.cwd);
    EXPECT_EQ(r.error, c.error) << c.args.front().substr(0, 20);
    EXPECT_LE(r.bad_argument.size(), 80u);
    EXPECT_STRNE(command_line_error_key(r.error), "");
  }
  // Exactly at the limit is accepted.
  CommandLineResult ok = parse_command_line({"/" + std::string(max_argument_length - 1, 'a')}, "/");
  EXPECT_EQ(ok.error, CommandLineError::none);
}

}  // namespace
}  // namespace vp

namespace vp {
namespace {

TEST(CommandLineTest, ResultFileIsAPrefixedArgument) {
  struct Case {
    std::vector<std::string> args;
    std::string job, result_file;
  };
  const Case cases[] = {
      {{"/data/j.wjb", "JSONFILE:/out/r.json"}, "/data/j.wjb", "/out/r.json"},
      // Any case, the value keeps its own; the later one counts.
      {{"/data/j.wjb", "jsonfile:/a", "JsonFile:/Out/B.json"}, "/data/j.wjb", "/Out/B.json"},
      // In first place it is no job path.
      {{"JSONFILE:/r.json", "/V"}, "", "/r.json"},
      {{"/data/j.wjb", "JSONFILE:"}, "/data/j.wjb", ""},
      {{"/data/j.wjb", "JSONFILE/r.json"}, "/data/j.wjb", ""},
  };
  for (const Case& c : cases) {
    const CommandLineResult r = parse_command_line(c.args, "/srv/u");
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(r.error, CommandLineError::none);
    EXPECT_EQ(r.line.job_path, c.job);
    EXPECT_EQ(r.line.result_file, c.result_file);
    for (const std::string& ignored : r.line.ignored) EXPECT_NE(ignored.rfind("JSONFILE:", 0), 0u) << ignored;
  }
  const CommandLineResult late = parse_command_line({"JSONFILE:/r.json", "/data/j.wjb"}, "/srv/u");
  EXPECT_EQ(late.error, CommandLineError::job_not_first);
  const CommandLineResult too_long =
      parse_command_line({"/j.wjb", "JSONFILE:/" + std::string(max_argument_length, 'a')}, "/srv/u");
  EXPECT_EQ(too_long.error, CommandLineError::argument_too_long);
}

}  // namespace
}  // namespace vp
