// SPDX-License-Identifier: GPL-3.0-or-later
// silent's start-up order: what runs, in which order, and what each way out
// returns.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/scoped_env.h"
#include "../support/temp_dir.h"
#include "exec/exit_codes.h"
#include "exec/startup.h"

namespace vp {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Implements the hooks and the status poster at once, with status() returning itself, so status
// lines and hook calls end up in one trace in the order they happened.
class RecordingHooks : public StartupHooks, public StatusPoster {
 public:
  std::vector<std::string> trace;  // statuses and hook calls, in order
  bool channel_ok = true;
  int jobs_exit = 0;
  bool yield_during_job = false;
  ProcessSettings seen;
  std::vector<std::string> relaunched;
  bool instance_free_at_relaunch = false;

  void post_status(std::string_view s) override { trace.push_back("status " + std::string(s)); }
  StatusPoster& status() override { return *this; }
  bool open_status_channel(const ProcessSettings&) override {
    trace.push_back("open channel");
    return channel_ok;
  }
  void load_texts(const ProcessSettings&) override { trace.push_back("texts"); }
  void set_up_network(ProcessSettings&) override { trace.push_back("network"); }
  void remove_leftovers(const ProcessSettings&) override { trace.push_back("leftovers"); }
  void create_windows(const ProcessSettings&) override { trace.push_back("windows"); }
  // Records whether the instance mutex is held during the jobs; with yield_during_job it marks a
  // relaunch as pending, and it copies the settings so the test can check what startup passed in.
  int run_jobs(ProcessSettings& settings, SingleInstance& instance) override {
    trace.push_back(instance.held() ? "jobs (mutex held)" : "jobs (no mutex)");
    if (yield_during_job) settings.yield.relaunch_pending = settings.yield.yielded = true;
    seen = settings;
    return jobs_exit;
  }
  bool relaunch(const std::vector<std::string>& argv, std::string*) override {
    relaunched = argv;
    // Checks that the instance mutex with the [V] suffix no longer exists at the moment of
    // relaunch, i.e. the instance was released first.
    instance_free_at_relaunch = !NamedMutex::exists("Velmar Purgo 2006 execution module[V]");
    trace.push_back("relaunch");
    return true;
  }
};

class StartupTest : public ::testing::Test {
 protected:
  test_support::TempDir temp{"vp-startup"};
  const fs::path dir = temp.path;
  test_support::ScopedEnv vars;
  StartupEnvironment env;
  std::unique_ptr<Registry> registry;
  RecordingHooks hooks;

  void SetUp() override {
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "run");
    vars.set("XDG_RUNTIME_DIR", (dir / "run").string());
    vars.set("VP_REGISTRY_DIR", (dir / "registry").string());
    // Built after the variables are set, so the store lands in the temp folder.
    registry = std::make_unique<Registry>(RegistryLocation::from_environment());
    env.program_folder = (dir / "bin").string();
    // Relative job paths are resolved against this folder: "job.wjb" becomes "/srv/u/job.wjb".
    env.current_folder = "/srv/u";
    env.registry = registry.get();
    // Short waits keep instance tests that have to wait from taking long.
    env.timing = InstanceTiming{milliseconds(10), milliseconds(10), milliseconds(10), 4};
  }
};

TEST_F(StartupTest, NormalRunGoesThroughTheStepsInOrder) {
  // A nonzero code from the jobs is used so that passing it back unchanged can be seen.
  hooks.jobs_exit = exit_code::items_not_erased;
  int code = run_silent({"/opt/vp/bin/silent", "job.wjb"}, env, hooks);
  EXPECT_EQ(code, exit_code::items_not_erased);  // the run's own code comes back
  EXPECT_EQ(hooks.trace, (std::vector<std::string>{"open channel", "status START", "texts", "leftovers", "windows",
                                                   "jobs (mutex held)"}));
  EXPECT_EQ(hooks.seen.command_line.job_path, "/srv/u/job.wjb");
  EXPECT_EQ(hooks.seen.program_path, "/opt/vp/bin/silent");
  // Job options are at their defaults outside stealth mode.
  EXPECT_TRUE(hooks.seen.job_options.show_errors);
  EXPECT_TRUE(hooks.seen.job_options.file_conf);
  // silent.ini was read and written back beside the program.
  EXPECT_TRUE(fs::exists(dir / "bin" / "silent.ini"));
  EXPECT_FALSE(hooks.seen.wipe_system_files_slack);
  EXPECT_FALSE(hooks.seen.fill_file_system_reserve);
}

TEST_F(StartupTest, StealthAppliesOverridesAndSuffixes) {
  // The ini asks for both extra wipes; the checks below show that stealth keeps them and turns
  // every job question off.
  std::ofstream(dir / "bin" / "silent.ini") << "[File erasing settings]\nWipe system files slack=1\nFill file system reserve=1\n";
  run_silent({"silent", "/data/j.wjb", "/V", "/N"}, env, hooks);
  const ProcessSettings& s = hooks.seen;
  EXPECT_TRUE(s.wipe_system_files_slack);
  EXPECT_TRUE(s.fill_file_system_reserve);
  EXPECT_TRUE(s.job_options.sl_files);
  EXPECT_FALSE(s.job_options.nsl_files);
  EXPECT_FALSE(s.job_options.show_errors);
  EXPECT_FALSE(s.job_options.allow_interrupt);
  EXPECT_FALSE(s.job_options.erase_interrupt);
  EXPECT_FALSE(s.job_options.file_conf);
  EXPECT_FALSE(s.job_options.folder_conf);
  EXPECT_FALSE(s.job_options.spetial_file_conf);
  EXPECT_FALSE(s.job_options.show_confirmations);
  EXPECT_EQ(s.job_options.net_task_id, "ERROR");
  EXPECT_EQ(s.configuration_key("SafeKey"),
            "HKEY_CURRENT_USER\\Software\\Velmar Technologies\\Purgo for Networks 2006\\Configurations\\SafeKey[V]");
  EXPECT_EQ(s.run_once_value_name(), "Velmar Purgo for Networks 2006[V]");
  // With /N, network set-up follows the texts and takes index 3, where a normal run has leftovers.
  EXPECT_EQ(hooks.trace[3], "network");
  // A default ProcessSettings, with no mode set, gives names without a suffix.
  ProcessSettings plain;
  EXPECT_EQ(plain.configuration_key("TmpFiles"),
            "HKEY_CURRENT_USER\\Software\\Velmar Technologies\\Velmar Purgo 2006\\Configurations\\TmpFiles");
  EXPECT_EQ(plain.run_once_value_name(), "Velmar Purgo 2006");
}

TEST_F(StartupTest, PageFileCallResetsTheValueAndDoesNothingElse) {
  // The switch is matched regardless of case; the value is set to 1 before each run so that each
  // run must reset it to 0 itself.
  for (const char* arg : {"-XP", "-xp"}) {
    hooks.trace.clear();
    RegKey key;
    ASSERT_EQ(registry->create_key(
                  "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Session Manager\\Memory Management", key),
              RegStatus::ok);
    ASSERT_EQ(key.set_dword("ClearPageFileAtShutdown", 1), RegStatus::ok);
    EXPECT_EQ(run_silent({"silent", arg}, env, hooks), exit_code::ok);
    std::uint32_t value = 7;
    EXPECT_EQ(key.get_dword("ClearPageFileAtShutdown", value), RegStatus::ok);
    EXPECT_EQ(value, 0u);
    // The call stops after the texts: no ini file, no windows, no jobs and no instance mutex.
    EXPECT_EQ(hooks.trace, (std::vector<std::string>{"open channel", "status START", "texts"}));
    EXPECT_FALSE(fs::exists(dir / "bin" / "silent.ini"));
    EXPECT_FALSE(NamedMutex::exists("Velmar Purgo 2006 execution module"));
  }
}

TEST_F(StartupTest, PageFileCallIgnoresAStoreThatCannotBeOpened) {
  // A store under /proc cannot be created, yet the page-file call still reports success.
  Registry broken(RegistryLocation{"/proc/vp-none", "/proc/vp-none"});
  env.registry = &broken;
  EXPECT_EQ(run_silent({"silent", "-XP"}, env, hooks), exit_code::ok);
}

TEST_F(StartupTest, StatusChannelFailureEndsWithCodeOne) {
  // When the channel cannot be opened, startup stops right there with its own code and posts no
  // status.
  hooks.channel_ok = false;
  EXPECT_EQ(run_silent({"silent", "/data/j.wjb", "/E", "STATUSSHAREDMEM:x"}, env, hooks),
            exit_code::status_record_failed);
  EXPECT_EQ(hooks.trace, std::vector<std::string>{"open channel"});
}

TEST_F(StartupTest, BadCommandLineStopsBeforeAnything) {
  // An empty argument and one 5001 characters long are both refused before the status channel is
  // opened, so the trace stays empty.
  EXPECT_EQ(run_silent({"silent", ""}, env, hooks), exit_code::bad_command_line);
  EXPECT_EQ(run_silent({"silent", "/" + std::string(5000, 'p')}, env, hooks), exit_code::bad_command_line);
  EXPECT_TRUE(hooks.trace.empty());
}

TEST_F(StartupTest, GivingUpPostsAbortUserAndRunsNoJob) {
  // The test holds both the normal instance mutex and the kill mutex, so the stealth run gives up
  // after the texts, posts ABORT USER and never reaches the jobs.
  NamedMutex normal, kill;
  ASSERT_EQ(normal.create("Velmar Purgo 2006 execution module"), NamedMutex::Result::acquired);
  ASSERT_EQ(kill.create("KILL PURGO STEALTH MODE"), NamedMutex::Result::acquired);
  EXPECT_EQ(run_silent({"silent", "/data/j.wjb", "/v"}, env, hooks), exit_code::aborted);
  EXPECT_EQ(hooks.trace, (std::vector<std::string>{"open channel", "status START", "texts", "status ABORT USER"}));
}

TEST_F(StartupTest, YieldedStealthRunStartsItselfAgainWithTheSameArguments) {
  hooks.yield_during_job = true;
  // Spaces and quotes in an argument must come back exactly as given in the relaunch argv.
  std::vector<std::string> argv = {"/opt/vp/bin/silent", "/data/a b \"c\".wjb", "/V", "STATUSFILE:/s"};
  EXPECT_EQ(run_silent(argv, env, hooks), exit_code::ok);
  EXPECT_EQ(hooks.relaunched, argv);
  EXPECT_TRUE(hooks.instance_free_at_relaunch);
  EXPECT_EQ(hooks.trace.back(), "relaunch");
}

TEST_F(StartupTest, VersionQueryAnswersAlone) {
  // The version query returns before any hook runs.
  EXPECT_EQ(run_silent({"silent", "--version"}, env, hooks), exit_code::ok);
  EXPECT_TRUE(hooks.trace.empty());
}

}  // namespace
}  // namespace vp
