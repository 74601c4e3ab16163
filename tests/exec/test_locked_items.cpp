// SPDX-License-Identifier: GPL-3.0-or-later
// Locked items: the list worth a restart, the decision, the restart job
// script and its registration, and the run at the next log-on that erases
// them. A file another holder keeps open for writing stands in for a locked
// item (a descriptor held by this test).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/desktop_exec.h"
#include "exec/autostart_entry.h"
#include "exec/exit_codes.h"
#include "exec/locked_items.h"
#include "exec/locked_texts.h"
#include "lang/normalize.h"
#include "test_run_fixture.h"

namespace vp {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

// Builds a file candidate that can be scheduled, with the default reason 4; the table below shows
// that reason 2 is dropped as no restart reason.
LockedCandidate file(const std::string& p, bool schedulable = true, int32_t reason = 4) {
  return {kLockedFile, p, schedulable, reason};
}
// Folders are always schedulable and carry reason 6.
LockedCandidate folder(const std::string& p) { return {kLockedFolder, p, true, 6}; }

// Reduces the candidates to their paths in order, so the expected lists compare as plain strings.
std::vector<std::string> paths(const std::vector<LockedCandidate>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.path);
  return out;
}

TEST(NormaliseLocked, KeepsEachItemOnceLeavingInnerItemsToTheirFolder) {
  struct Case {
    const char* name;
    std::vector<LockedCandidate> in;
    std::vector<std::string> out;
  };
  // Each case lists its input and the paths that survive, in order. A file is dropped when a kept
  // folder contains it, which is tested by whole path parts ("/d/fx" stays beside "/d/f"). Names
  // are compared byte for byte, so case matters. A path is cut at an embedded zero byte: the
  // 6-byte "/d/a\0b" becomes "/d/a".
  const std::vector<Case> cases = {
      {"two locked files in a locked folder", {file("/d/f/a"), file("/d/f/b"), folder("/d/f")}, {"/d/f"}},
      {"folder first, files after", {folder("/d/f"), file("/d/f/a"), file("/d/f/sub/b")}, {"/d/f"}},
      {"same file twice", {file("/d/a"), file("/d/a")}, {"/d/a"}},
      {"names differing by case are two files", {file("/d/Report"), file("/d/report")}, {"/d/Report", "/d/report"}},
      {"kept byte for byte, not upper-cased", {file("/d/mixed Case.txt")}, {"/d/mixed Case.txt"}},
      {"a prefix that is not a folder of it", {folder("/d/f"), file("/d/fx")}, {"/d/f", "/d/fx"}},
      {"cut at a zero byte", {file(std::string("/d/a\0b", 6))}, {"/d/a"}},
      {"not schedulable (missing, refused, protected)", {file("/d/gone", false), file("/d/ok")}, {"/d/ok"}},
      {"a reason that is no restart reason", {file("/d/x", true, 2)}, {}},
      {"inner folder dropped for its parent", {folder("/d/f/g"), folder("/d/f")}, {"/d/f"}},
  };
  // SCOPED_TRACE puts the case name into any failure from the comparison below.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(paths(normalise_locked(c.in)), c.out);
  }
}

TEST(RestartScriptLines, WritesEachPathAsOneQuotedConstant) {
  // The path holds quotes and a semicolon. In the expected text each '"' is doubled inside the
  // quoted constant, and the semicolon stays as plain text.
  const auto lines = restart_script_lines({file("/d/say \"hi\"; x"), folder("/d/dir")});
  // The job has one area and one descriptor, both named restart00000000, and ends with
  // SELFDESTROY; a file becomes SINGLEFILE and a folder becomes FOLDER.
  const std::vector<std::string> expected = {"AREA   restart00000000",
                                             "   CHECKED",
                                             "   FULLNAME \"After restart windows\"",
                                             "   USERTARGET  SINGLEFILE  \"/d/say \"\"hi\"\"; x\"",
                                             "   USERTARGET  FOLDER  \"/d/dir\"",
                                             "ENDAREA",
                                             "DESCRIPTOR   restart00000000",
                                             "   STANDARD",
                                             "DESCRIPTORMAIN",
                                             "   EXECEXPORTED",
                                             "ENDDESCRIPTOR",
                                             "SELFDESTROY"};
  EXPECT_EQ(lines, expected);
  // A line break would add statements of its own to the restart job.
  EXPECT_THROW(restart_script_lines({file("/d/a\nERASE FOLDER(\"/\")")}), ScriptTextError);
  // A lone CR is refused just as LF is.
  EXPECT_THROW(restart_script_lines({file("/d/a\rb")}), ScriptTextError);
}

TEST(StealthRestartCommand, ComparesWholeArguments) {
  const std::string silent = "/var/opt/velmar/silent";
  // Arguments are compared whole after the quoted program: "/V" and "/v" both count, and an extra
  // "/N" after them does not spoil the match.
  EXPECT_TRUE(is_stealth_restart_command("\"" + silent + "\"  /R /V", silent));
  EXPECT_TRUE(is_stealth_restart_command("\"" + silent + "\"  /R /v /N", silent));
  // "/var" holds "/v": a plain restart command of a program below /var.
  EXPECT_FALSE(is_stealth_restart_command("\"" + silent + "\"  /R", silent));
  // The same switches after a different program path do not count.
  EXPECT_FALSE(is_stealth_restart_command("\"/other/silent\"  /R /V", silent));
}

TEST(RunOnceCommand, SplitsLikeTheCommandsItStores) {
  // A quoted first word may hold blanks, and runs of blanks separate the words that follow.
  EXPECT_EQ(split_run_once_command("\"/opt/a b/silent\"  /R /v"),
            (std::vector<std::string>{"/opt/a b/silent", "/R", "/v"}));
  // A doubled quote inside quotes decodes to one quote, so "/x/say ""q""" becomes /x/say "q".
  EXPECT_EQ(split_run_once_command("\"/x/say \"\"q\"\"\" -XP"), (std::vector<std::string>{"/x/say \"q\"", "-XP"}));
  // A command that is only blanks gives no words at all.
  EXPECT_TRUE(split_run_once_command("   ").empty());
}

TEST(AutostartEntry, ExecNamesTheProgramWhateverItsPathHolds) {
  // Each path holds characters that are special to a shell or to a desktop entry: blanks, quotes,
  // $, backquotes, a backslash, % and command separators.
  for (const std::string path : {"/opt/velmar/bin/silent", "/opt/my tools/silent", "/o/\"q\"/silent",
                                 "/o/$HOME/`id`/silent", "/o/back\\slash/silent", "/o/100%/silent", "/o/a;b&c|d/silent"}) {
    SCOPED_TRACE(path);
    const std::string text = autostart_entry_text(path);
    // The entry is searched for a line starting with "Exec=", and its value is decoded the way a
    // desktop launcher would split it.
    const size_t at = text.find("\nExec=");
    ASSERT_NE(at, std::string::npos);
    const size_t end = text.find('\n', at + 1);
    // The decoded command must be exactly the path as given, followed by "--run-once".
    EXPECT_EQ(test_support::desktop_exec_arguments(text.substr(at + 6, end - at - 6)), (std::vector<std::string>{path, "--run-once"}));
  }
  EXPECT_FALSE(desktop_exec_argument("/o/line\nbreak").has_value());
  // A line break in the path cannot be quoted, so no entry text is produced at all.
  EXPECT_TRUE(autostart_entry_text("/o/line\nbreak").empty());
}

class LockedRun : public test::RunSandbox {
 protected:
  // App data and the autostart entry both live under the sandbox root, so the restart scripts and
  // the desktop entry can be read and removed by the tests.
  RunEnvironment locked_env(bool stealth = false) {
    RunEnvironment env = environment(stealth);
    env.app_data = (root_ / "appdata").string();
    env.autostart_entry = (root_ / "autostart" / "entry.desktop").string();
    return env;
  }
  // A fresh controller is built for each run, so no state carries over from one run to the next.
  RunOutcome run_locked(const fs::path& job_path, bool stealth = false) {
    RunEnvironment env = locked_env(stealth);
    env.job_path = job_path.string();
    RunController controller(std::move(env));
    return controller.run();
  }
  RunOutcome run_restart_mode(bool stealth = false) {
    RunEnvironment env = locked_env(stealth);
    // Restart mode gets no job path; it works from what the earlier run scheduled.
    env.restart_mode = true;
    RunController controller(std::move(env));
    return controller.run();
  }
  std::vector<RegValue> values(const std::string& key) {
    std::vector<RegValue> out;
    RegKey k;
    // A key that cannot be opened gives an empty list, so a size of 0 covers both "key absent" and
    // "key empty".
    if (registry_->open_key(RegRoot::current_user, key, k) == RegStatus::ok) k.enum_values(out);
    return out;
  }
  std::vector<fs::path> scripts() {
    std::vector<fs::path> out;
    std::error_code ec;
    // The error_code form makes a missing Temp folder give an empty list instead of throwing.
    for (const auto& e : fs::directory_iterator(root_ / "appdata" / "Velmar Technologies" / "Temp", ec))
      out.push_back(e.path());
    return out;
  }
  std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    // Without an error_code this throws if the folder is missing, which would end the test.
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    return out;
  }
  const std::string cfg = "Software\\Velmar Technologies\\Velmar Purgo 2006\\Configurations";
};

TEST_F(LockedRun, DecisionDecidesWhatIsScheduled) {
  struct Case {
    const char* name;
    const char* options;
    bool can_ask;
    bool answer;
    bool scheduled;
    bool restart_now;
    const char* final_action;  // what the run asks of the machine at its end ("": nothing)
    std::optional<RestartAnswer> restart = std::nullopt;  // the front end's restart question
  };
  // Each row gives the options, whether the front end can ask, its yes/no answer, the expected
  // scheduling, RestartNow versus RestartLater, the end action and an optional three-way answer.
  // For example, SLFILES schedules without asking and files the job under RestartLater, while
  // NSLFILES schedules nothing even when the answer is yes.
  const std::vector<Case> cases = {
      {"AUTORESTART", "AUTORESTART 1\n", true, false, true, true, "restart"},
      {"AUTORESTART, shut down instead", "AUTORESTART 1\nSHUTDOWNINSTEADRESTART 1\n", true, false, true, true,
       "shutdown"},
      {"SLFILES", "SLFILES 1\n", true, false, true, false, ""},
      {"NSLFILES", "NSLFILES 1\n", true, true, false, false, ""},
      {"asked, Yes", "", true, true, true, false, ""},
      {"asked, No every time", "", true, false, false, false, ""},
      {"nobody to ask", "", false, true, false, false, ""},
      // A person's "now": the next log-on erases the items, so the session
      // ends; the machine is neither restarted nor shut down.
      {"restart question: now", "", true, false, true, true, "logoff", RestartAnswer::now},
      {"restart question: now, shut down instead", "SHUTDOWNINSTEADRESTART 1\n", true, false, true, true, "logoff",
       RestartAnswer::now},
      {"restart question: later", "", true, false, true, false, "", RestartAnswer::later},
      {"restart question: ignore", "", true, true, false, false, "", RestartAnswer::ignore},
      {"restart question, but SLFILES", "SLFILES 1\n", true, false, true, false, "", RestartAnswer::ignore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from an empty target folder, no app data and none of the three registry
    // keys, so leftovers from the previous case cannot satisfy its checks.
    fs::remove_all(root_ / "T");
    fs::remove_all(root_ / "appdata");
    registry_->delete_tree(RegRoot::current_user, cfg + "\\RestartNow");
    registry_->delete_tree(RegRoot::current_user, cfg + "\\RestartLater");
    registry_->delete_tree(RegRoot::current_user, std::string(kRunOnceKey));
    write_file(root_ / "T" / "busy.txt", "BUSY DATA");
    // The write descriptor keeps the file busy for the whole run; it is closed only after the run
    // returns.
    const int holder = ::open((root_ / "T" / "busy.txt").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(holder, 0);
    front_.can_ask = c.can_ask;
    // The scripted front answers every question alike: "No" to the
    // question and "No" to "are you sure", a few times over, ends in
    // nothing scheduled.
    front_.yes_no = c.answer;
    front_.restart_answer = c.restart;
    front_.restart_asked.clear();
    front_.questions.clear();
    final_ = RecordingFinalActions();
    stderr_lines_.clear();
    const RunOutcome out =
        run_locked(job("   USERTARGET  SINGLEFILE  \"" + (root_ / "T" / "busy.txt").string() + "\"\n", c.options));
    ::close(holder);
    // Every case ends with items_not_erased, scheduled or not, because the busy file survives the
    // run either way.
    EXPECT_EQ(exit_code_for(out), exit_code::items_not_erased);
    const auto left = names_in(root_ / "T");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(read_file(root_ / "T" / left[0]), "BUSY DATA");
    // A scheduled item is renamed in place and keeps its data, so a changed name is the sign that
    // it was scheduled.
    EXPECT_EQ(left[0] != "busy.txt", c.scheduled) << left[0];
    EXPECT_EQ(scripts().size(), c.scheduled ? 1u : 0u);
    // The job goes under RestartNow when a restart is due at once, and under RestartLater
    // otherwise; it never goes under both.
    EXPECT_EQ(values(cfg + "\\RestartNow").size(), c.scheduled && c.restart_now ? 1u : 0u);
    EXPECT_EQ(values(cfg + "\\RestartLater").size(), c.scheduled && !c.restart_now ? 1u : 0u);
    EXPECT_EQ(values(std::string(kRunOnceKey)).size(), c.scheduled ? 1u : 0u);
    EXPECT_EQ(fs::exists(root_ / "autostart" / "entry.desktop"), c.scheduled);
    // An empty final_action means the run must ask for no end action at all.
    EXPECT_EQ(final_.actions(), *c.final_action != '\0' ? std::vector<std::string>{c.final_action}
                                                         : std::vector<std::string>{});
    EXPECT_EQ(stderr_has(locked_text("LOCKED_SCHEDULED")), c.scheduled);
    // This check runs when the three-way question was set up and either no options were given or
    // the answer is "now". The "SLFILES" row with "ignore" is skipped, while "now, shut down
    // instead" is still checked.
    if (c.restart && (c.options[0] == '\0' || c.restart == RestartAnswer::now)) {
      // The three-way question replaces the yes/no pair and names the item.
      EXPECT_TRUE(front_.questions.empty());
      ASSERT_EQ(front_.restart_asked.size(), 1u);
      EXPECT_EQ(front_.restart_asked[0], (root_ / "T" / "busy.txt").string());
    }
    if (c.scheduled) {
      // The script names the renamed file, ends the line with CR LF, and turns off auto-restart
      // and file confirmation for the later run.
      const std::string script = read_file(scripts()[0]);
      EXPECT_NE(script.find("   USERTARGET  SINGLEFILE  \"" + (root_ / "T" / left[0]).string() + "\"\r\n"),
                std::string::npos)
          << script;
      EXPECT_NE(script.find("AUTORESTART  0"), std::string::npos);
      EXPECT_NE(script.find("FILECONF 0"), std::string::npos);
    }
  }
}

TEST_F(LockedRun, RestartModeErasesTheScheduledItemAndTheScriptDestroysItself) {
  write_file(root_ / "T" / "busy.txt", "BUSY DATA");
  const int holder = ::open((root_ / "T" / "busy.txt").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(holder, 0);
  // SLFILES schedules the busy file without any question being asked.
  run_locked(job("   USERTARGET  SINGLEFILE  \"" + (root_ / "T" / "busy.txt").string() + "\"\n", "SLFILES 1\n"));
  ::close(holder);
  ASSERT_EQ(scripts().size(), 1u);
  ASSERT_EQ(names_in(root_ / "T").size(), 1u);
  // The next log-on: RunOnce was taken out by whoever started silent /R.
  registry_->delete_tree(RegRoot::current_user, std::string(kRunOnceKey));
  // The holder was closed before this run, so restart mode can now erase the renamed file.
  const RunOutcome out = run_restart_mode();
  EXPECT_EQ(exit_code_for(out), exit_code::ok);
  // After the run, the item, the script, the RestartLater entry and the autostart entry are all
  // gone.
  EXPECT_TRUE(names_in(root_ / "T").empty());
  EXPECT_TRUE(scripts().empty());
  EXPECT_TRUE(values(cfg + "\\RestartLater").empty());
  EXPECT_FALSE(fs::exists(root_ / "autostart" / "entry.desktop"));
}

TEST_F(LockedRun, StealthRestartJobDoesNotScheduleAgainWhatStaysLocked) {
  write_file(root_ / "T" / "busy.txt", "BUSY DATA");
  const int holder = ::open((root_ / "T" / "busy.txt").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(holder, 0);
  // Stealth mode schedules locked items (it forces SLFILES on) ...
  run_locked(job("   USERTARGET  SINGLEFILE  \"" + (root_ / "T" / "busy.txt").string() + "\"\n", ""), true);
  // Stealth runs file their job under the "RestartLater[V]" key rather than the plain RestartLater
  // key.
  ASSERT_EQ(values(cfg + "\\RestartLater[V]").size(), 1u);
  const auto renamed = names_in(root_ / "T");
  ASSERT_EQ(renamed.size(), 1u);
  ASSERT_NE(renamed[0], "busy.txt");
  // ... and its restart job, still finding the file in use, leaves it: it
  // says NSLFILES, and a stealth override must not turn that into a new
  // schedule at every log-on.
  run_restart_mode(true);
  ::close(holder);
  // The entry is taken out and no new script appears, and the renamed file stays with its data.
  EXPECT_TRUE(values(cfg + "\\RestartLater[V]").empty());
  EXPECT_EQ(names_in(root_ / "T"), renamed);
  EXPECT_EQ(read_file(root_ / "T" / renamed[0]), "BUSY DATA");
  EXPECT_TRUE(scripts().empty());
}

TEST_F(LockedRun, ExternalControlWritesTheScriptToTheRestartersPathOnly) {
  // The loop runs once with a restart script path and once with an empty one.
  for (const bool given : {true, false}) {
    SCOPED_TRACE(given ? "RESTARTERS: given" : "no RESTARTERS:");
    fs::remove_all(root_ / "T");
    write_file(root_ / "T" / "busy.txt", "BUSY DATA");
    const int holder = ::open((root_ / "T" / "busy.txt").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(holder, 0);
    RunEnvironment env = locked_env();
    env.modes.external = true;
    // An empty string stands for "no path given".
    env.restart_script_path = given ? (root_ / "restarters.wjb").string() : std::string();
    env.job_path = job("   USERTARGET  SINGLEFILE  \"" + (root_ / "T" / "busy.txt").string() + "\"\n", "SLFILES 1\n");
    stderr_lines_.clear();
    RunOutcome out;
    {
      // The controller lives only within this block, so it is destroyed before the descriptor is
      // closed and before the results are read.
      RunController controller(std::move(env));
      out = controller.run();
    }
    ::close(holder);
    EXPECT_EQ(exit_code_for(out), exit_code::items_not_erased);
    const auto left = names_in(root_ / "T");
    ASSERT_EQ(left.size(), 1u);
    // The item is renamed only when a script path exists to receive it.
    EXPECT_EQ(left[0] != "busy.txt", given);
    EXPECT_EQ(fs::exists(root_ / "restarters.wjb"), given);
    if (given) {
      // The script at the given path must name the renamed file.
      EXPECT_NE(read_file(root_ / "restarters.wjb").find((root_ / "T" / left[0]).string()), std::string::npos);
      fs::remove(root_ / "restarters.wjb");
    } else {
      EXPECT_TRUE(stderr_has(locked_text("LOCKED_NORESTARTERS")));
    }
    // Under external control, none of the usual registration is done: no Temp script, no
    // RestartLater entry, no RunOnce value and no autostart entry.
    EXPECT_TRUE(scripts().empty());
    EXPECT_TRUE(values(cfg + "\\RestartLater").empty());
    EXPECT_TRUE(values(std::string(kRunOnceKey)).empty());
    EXPECT_FALSE(fs::exists(root_ / "autostart" / "entry.desktop"));
  }
}

TEST_F(LockedRun, ScriptThatCannotBeWrittenGivesTheOldNamesBack) {
  write_file(root_ / "T" / "busy.txt", "BUSY DATA");
  // A plain file at the app data path keeps the Temp folder beneath it from being created, so
  // writing the script fails.
  write_file(root_ / "appdata", "a file where the folder should be");
  const int holder = ::open((root_ / "T" / "busy.txt").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(holder, 0);
  const RunOutcome out =
      run_locked(job("   USERTARGET  SINGLEFILE  \"" + (root_ / "T" / "busy.txt").string() + "\"\n", "SLFILES 1\n"));
  ::close(holder);
  EXPECT_EQ(exit_code_for(out), exit_code::items_not_erased);
  // When the script cannot be written, the rename is undone, and the file is back under its old
  // name with its data.
  EXPECT_EQ(names_in(root_ / "T"), std::vector<std::string>{"busy.txt"});
  EXPECT_EQ(read_file(root_ / "T" / "busy.txt"), "BUSY DATA");
  const std::string text = log();
  // The log shows the rename to the new name first and then the rename back to the original path.
  EXPECT_NE(text.find(locked_text("LOCKED_RENAMED") + " " + (root_ / "T" / "busy.txt").string() + " -> "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(locked_text("LOCKED_RENAMEDBACK") + " " + (root_ / "T" / "busy.txt").string()),
            std::string::npos)
      << text;
  EXPECT_TRUE(stderr_has(locked_text("LOCKED_SCRIPTFAILED")));
  // No RestartLater entry is left behind when the script could not be written.
  EXPECT_TRUE(values(cfg + "\\RestartLater").empty());
}

}  // namespace
}  // namespace vp
