// SPDX-License-Identifier: GPL-3.0-or-later
// Scheduled runs as systemd user units: the unit files byte for byte for
// each kind of job, arguments quoted so that systemd hands them over
// unchanged (or refused), a list copied as it was when scheduled, nothing
// left written when no user manager answers or enabling fails, and remove
// taking only purgo's own units. systemctl is a recorder: no test reaches
// the real user's manager.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/schedule.h"
#include "platform/process.h"
#include "purgo_run.h"

namespace vp::purgo {
namespace {

namespace sfs = std::filesystem;
using test::PurgoSandbox;
using test::write_file;

std::string slurp(const sfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each argument comes back inside double quotes, with `%` and `$` doubled and backslash and double
// quote escaped by a backslash. Single quotes, `;` and multi-byte UTF-8 pass through as they are.
// A newline, a tab, DEL, the lone byte `\xe4` and the empty string give nullopt instead of a
// quoted form. For example, `/srv/100%/x` becomes `"/srv/100%%/x"`.
TEST(Schedule, ExecArgumentsAreQuotedOrRefused) {
  struct Case {
    std::string arg;
    std::optional<std::string> exec;
  } cases[] = {
      {"/usr/bin/purgo", "\"/usr/bin/purgo\""},
      {"/B", "\"/B\""},
      {"/GFS=/media/Backup Disk", "\"/GFS=/media/Backup Disk\""},
      {"/srv/100%/x", "\"/srv/100%%/x\""},
      {"/srv/$HOME", "\"/srv/$$HOME\""},
      {"/srv/a\\b", "\"/srv/a\\\\b\""},
      {"/srv/say \"hi\"", "\"/srv/say \\\"hi\\\"\""},
      {"/srv/it's", "\"/srv/it's\""},
      {"/srv/Größe;rm", "\"/srv/Größe;rm\""},
      {"/srv/line\nbreak", std::nullopt},
      {"/srv/tab\there", std::nullopt},
      {"/srv/del\x7f", std::nullopt},
      {"/srv/latin1-\xe4", std::nullopt},
      {"", std::nullopt},
  };
  // The argument is streamed into the failure message, so a failing case names its own input.
  for (const Case& c : cases) EXPECT_EQ(systemd_exec_arg(c.arg), c.exec) << c.arg;
}

// The expected unit texts are compared whole, so any change in wording, order or blank lines fails
// here. A timer names its service in `Unit=`. A log-on job has no timer: its service carries the
// `[Install]` section with `WantedBy=default.target`.
TEST(Schedule, UnitFilesForEachJob) {
  const std::string head3 =
      "# Velmar Purgo schedule, written by \"purgo --schedule add\"; \"purgo --schedule remove 3\" removes it.\n"
      "[Unit]\n";
  // Where the store keeps a scheduled list: under the account's data folder,
  // here a scratch one.
  const test_support::TempDir data("vp-schedule-units");
  // The erase-list job passes this path as `/A` followed by the path, joined into one quoted
  // argument.
  const std::string list = (data.path / "velmar-purgo" / "schedules" / "velmar-purgo-3.list").string();
  struct Case {
    ScheduleJob job;
    std::string service, timer;
  } cases[] = {
      {{ScheduleKind::privacy_guard, ScheduleWhen::daily, ""},
       head3 + "Description=Velmar Purgo: Privacy Guard, daily\n\n[Service]\nType=oneshot\n"
               "ExecStart=\"/opt/Velmar Purgo/purgo\" \"/B\" \"/P\"\n",
       head3 + "Description=Velmar Purgo: Privacy Guard, daily\n\n[Timer]\nOnCalendar=daily\nPersistent=true\n"
               "Unit=velmar-purgo-3.service\n\n[Install]\nWantedBy=timers.target\n"},
      {{ScheduleKind::erase_for_good, ScheduleWhen::weekly, "/media/100% Disk"},
       head3 + "Description=Velmar Purgo: Erase for Good, weekly\n\n[Service]\nType=oneshot\n"
               "ExecStart=\"/opt/Velmar Purgo/purgo\" \"/B\" \"/GFS=/media/100%% Disk\"\n",
       head3 + "Description=Velmar Purgo: Erase for Good, weekly\n\n[Timer]\nOnCalendar=weekly\nPersistent=true\n"
               "Unit=velmar-purgo-3.service\n\n[Install]\nWantedBy=timers.target\n"},
      {{ScheduleKind::erase_list, ScheduleWhen::logon, list},
       head3 + "Description=Velmar Purgo: the erase list, at log-on\n\n[Service]\nType=oneshot\n"
               "ExecStart=\"/opt/Velmar Purgo/purgo\" \"/B\" \"/A" + list + "\"\n\n"
               "[Install]\nWantedBy=default.target\n",
       ""},
  };
  for (const Case& c : cases) {
    // The number 3 shows up in the header line, in the timer's `Unit=` line and in the expected
    // texts. The program path containing a space ends up in a single quoted word.
    const auto u = schedule_units(3, "/opt/Velmar Purgo/purgo", c.job);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->service, c.service);
    EXPECT_EQ(u->timer, c.timer);
  }
  std::string why;
  // A volume path with a newline yields no units, and the reason is written to `why`.
  EXPECT_FALSE(schedule_units(3, "/opt/purgo", {ScheduleKind::erase_for_good, ScheduleWhen::daily, "/media/a\nb"}, &why));
  EXPECT_NE(why.find("cannot be written into a systemd unit unchanged"), std::string::npos) << why;
  // The crontab line quotes each word for the shell: `'` becomes `'\''` and `%` becomes `\%`,
  // since cron treats a bare `%` specially. So `/media/it's 50%` turns into `'/GFS=/media/it'\''s
  // 50\%'`.
  EXPECT_EQ(schedule_crontab_line("/opt/purgo", {ScheduleKind::erase_for_good, ScheduleWhen::weekly, "/media/it's 50%"}),
            "@weekly '/opt/purgo' '/B' '/GFS=/media/it'\\''s 50\\%'");
  // A log-on job has no crontab form, so no line comes back.
  EXPECT_FALSE(schedule_crontab_line("/opt/purgo", {ScheduleKind::privacy_guard, ScheduleWhen::logon, ""}));
}

// The units as systemd reads them: systemd-analyze verify finds nothing to
// say about them (where the machine has it).
TEST(Schedule, SystemdAcceptsTheUnits) {
  // The test is skipped rather than failed where the tool is absent.
  if (::access("/usr/bin/systemd-analyze", X_OK) != 0) GTEST_SKIP() << "systemd-analyze is not installed";
  test_support::TempDir dir{"vp-schedule-verify"};
  const std::string purgo = std::string(VP_BINARY_DIR) + "/bin/purgo";
  for (ScheduleWhen when : {ScheduleWhen::daily, ScheduleWhen::logon}) {
    // The `%` and `$` in the path put the escaping of `systemd_exec_arg` through systemd's own
    // parser.
    const auto u = schedule_units(5, purgo, {ScheduleKind::erase_for_good, when, "/media/100% $x"});
    ASSERT_TRUE(u);
    write_file(dir.path / "velmar-purgo-5.service", u->service);
    std::vector<std::string> argv = {"systemd-analyze", "verify", "--man=no", (dir.path / "velmar-purgo-5.service").string()};
    // Log-on units have no timer, so only the service is verified in that case.
    if (!u->timer.empty()) {
      write_file(dir.path / "velmar-purgo-5.timer", u->timer);
      argv.push_back((dir.path / "velmar-purgo-5.timer").string());
    }
    ChildProcess child;
    child.set_output_file((dir.path / "verify.out").string());
    ASSERT_TRUE(child.start("/usr/bin/systemd-analyze", argv));
    // Both a zero exit code and an empty output are required: a warning printed alongside a zero
    // exit still fails the check on the next line.
    EXPECT_EQ(child.wait(), 0) << slurp(dir.path / "verify.out");
    EXPECT_EQ(slurp(dir.path / "verify.out"), "");
  }
  // The timers' calendar values are ones systemd knows.
  for (ScheduleWhen when : {ScheduleWhen::daily, ScheduleWhen::weekly}) {
    const auto u = schedule_units(5, purgo, {ScheduleKind::privacy_guard, when, ""});
    // 11 is the length of `OnCalendar=`. For a timer line `OnCalendar=daily\n`, `at` points at the
    // `d` and the substring is `daily`.
    const std::size_t at = u->timer.find("OnCalendar=") + 11;
    const std::string calendar = u->timer.substr(at, u->timer.find('\n', at) - at);
    ChildProcess child;
    child.set_output_file((dir.path / "calendar.out").string());
    // `systemd-analyze calendar` is expected to exit 0 only for a value it parses.
    ASSERT_TRUE(child.start("/usr/bin/systemd-analyze", {"systemd-analyze", "calendar", calendar}));
    EXPECT_EQ(child.wait(), 0) << slurp(dir.path / "calendar.out");
  }
}

// The fixture builds stores whose units and lists live in a scratch directory. In place of
// systemctl it passes a recorder that joins each call's words with spaces into `calls`. The
// recorder's words carry no `--user`: the end-to-end log shows that flag only at the real command
// line.
class ScheduleStoreTest : public ::testing::Test {
 protected:
  ScheduleStore store() {
    // The lambda captures `this` and reads `manager` and `enable_code` when each call is made, not
    // when the store is built. Changing them between two `store()` calls therefore takes effect,
    // and a store must not outlive its fixture.
    return ScheduleStore(units().string(), lists().string(), "/usr/bin/purgo", [this](const std::vector<std::string>& a) {
      std::string line;
      for (const std::string& w : a) line += (line.empty() ? "" : " ") + w;
      calls.push_back(line);
      // `show-environment` is the probe for a user manager. It answers 1 when `manager` is false.
      if (a[0] == "show-environment") return manager ? 0 : 1;
      if (a[0] == "enable") return enable_code;
      return 0;
    });
  }
  sfs::path units() const { return dir.path / "config" / "systemd" / "user"; }
  sfs::path lists() const { return dir.path / "data" / "schedules"; }

  test_support::TempDir dir{"vp-schedule"};
  std::vector<std::string> calls;
  bool manager = true;
  int enable_code = 0;
};

TEST_F(ScheduleStoreTest, AddListAndRemove) {
  const sfs::path list = dir.path / "my list.txt";
  // This is the list's content as it was at scheduling time; it must survive later changes to the
  // file.
  const std::string secret = (dir.path / "secret.txt").string() + "\n";
  write_file(list, secret);
  ScheduleStore s = store();
  int id = 0;
  ASSERT_EQ(s.add({ScheduleKind::privacy_guard, ScheduleWhen::daily, ""}, &id), "");
  EXPECT_EQ(id, 1);
  ASSERT_EQ(s.add({ScheduleKind::erase_list, ScheduleWhen::weekly, list.string()}, &id), "");
  EXPECT_EQ(id, 2);
  ASSERT_EQ(s.add({ScheduleKind::erase_for_good, ScheduleWhen::logon, "/media/usb"}, &id), "");
  EXPECT_EQ(id, 3);
  // Each add probes the manager, reloads, then enables. Timers are enabled with `--now`, while the
  // log-on service is enabled without it.
  EXPECT_EQ(calls, (std::vector<std::string>{"show-environment", "daemon-reload", "enable --now velmar-purgo-1.timer",
                                             "show-environment", "daemon-reload", "enable --now velmar-purgo-2.timer",
                                             "show-environment", "daemon-reload", "enable velmar-purgo-3.service"}));
  // The list as it was: a later change of the file changes nothing.
  write_file(list, (dir.path / "other.txt").string() + "\n");
  // The store keeps its own copy of the list, readable by the owner only.
  EXPECT_EQ(slurp(lists() / "velmar-purgo-2.list"), secret);
  struct stat st {};
  ASSERT_EQ(::stat((lists() / "velmar-purgo-2.list").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(sfs::exists(units() / "velmar-purgo-3.timer"));

  // Units that are not purgo's: one under a name like ours, one of another
  // program.
  write_file(units() / "velmar-purgo-7.service", "[Service]\nExecStart=/bin/true\n");
  write_file(units() / "backup.timer", "[Timer]\nOnCalendar=daily\n");
  // The foreign `velmar-purgo-7.service` and `backup.timer` are not listed. The three entries that
  // remain come in number order.
  const std::vector<ScheduleEntry> all = s.list();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].when, "daily");
  EXPECT_EQ(all[1].when, "weekly");
  // `exec` names the store's copy of the list, not the user's file.
  EXPECT_EQ(all[1].exec, "\"/usr/bin/purgo\" \"/B\" \"/A" + (lists() / "velmar-purgo-2.list").string() + "\"");
  EXPECT_EQ(all[2].when, "logon");
  EXPECT_EQ(all[2].description, "Velmar Purgo: Erase for Good, at log-on");

  calls.clear();
  // Removing number 7 (not purgo's) or 9 (absent) returns a message, calls nothing and leaves 7's
  // unit in place.
  EXPECT_NE(s.remove(7), "");
  EXPECT_NE(s.remove(9), "");
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(sfs::exists(units() / "velmar-purgo-7.service"));
  ASSERT_EQ(s.remove(2), "");
  // Removal disables and stops the timer before the reload, then deletes the timer, the service
  // and the list copy.
  EXPECT_EQ(calls, (std::vector<std::string>{"disable --now velmar-purgo-2.timer", "daemon-reload"}));
  EXPECT_FALSE(sfs::exists(units() / "velmar-purgo-2.timer"));
  EXPECT_FALSE(sfs::exists(units() / "velmar-purgo-2.service"));
  EXPECT_FALSE(sfs::exists(lists() / "velmar-purgo-2.list"));
  for (const char* kept : {"velmar-purgo-1.timer", "velmar-purgo-1.service", "velmar-purgo-3.service",
                           "velmar-purgo-7.service", "backup.timer"})
    EXPECT_TRUE(sfs::exists(units() / kept)) << kept;
  // The freed number is taken again.
  ASSERT_EQ(s.add({ScheduleKind::privacy_guard, ScheduleWhen::weekly, ""}, &id), "");
  // The lowest free number is drawn, so 2 is taken again ahead of 4.
  EXPECT_EQ(id, 2);
}

// No user manager: said with a crontab line to copy, nothing written.
// Enabling refused: what was written goes again.
TEST_F(ScheduleStoreTest, NothingIsLeftHalfWritten) {
  // With no manager, add reports it through `no_manager` and a message holding a crontab line to
  // copy. The units folder is not even created.
  manager = false;
  int id = 0;
  bool no_manager = false;
  const std::string said = store().add({ScheduleKind::privacy_guard, ScheduleWhen::daily, ""}, &id, &no_manager);
  EXPECT_TRUE(no_manager);
  EXPECT_NE(said.find("No systemd user manager answers here"), std::string::npos) << said;
  EXPECT_NE(said.find("\n@daily '/usr/bin/purgo' '/B' '/P'"), std::string::npos) << said;
  EXPECT_FALSE(sfs::exists(units()));

  manager = true;
  // A failing enable leaves both folders existing but empty, and the last call is a reload after
  // the removal.
  enable_code = 1;
  const sfs::path list = dir.path / "l.txt";
  write_file(list, "/x\n");
  // An erase-list job is used so that a list copy is written and has to go again too.
  const std::string failed = store().add({ScheduleKind::erase_list, ScheduleWhen::daily, list.string()}, &id);
  EXPECT_NE(failed.find("could not enable velmar-purgo-1.timer"), std::string::npos) << failed;
  EXPECT_TRUE(sfs::is_empty(units()));
  EXPECT_TRUE(sfs::is_empty(lists()));
  EXPECT_EQ(calls.back(), "daemon-reload");
}

// purgo --schedule from the command line, with a recording systemctl first
// on PATH and the sandbox's own XDG_CONFIG_HOME.
TEST(ScheduleEndToEnd, PurgoScheduleAddsListsAndRemoves) {
  PurgoSandbox box;
  const sfs::path bin = box.dir.path / "bin";
  const sfs::path log = box.dir.path / "systemctl.log";
  // The fake systemctl appends its arguments to the log and always exits 0, so the manager probe
  // succeeds.
  write_file(bin / "systemctl", "#!/bin/sh\necho \"$@\" >> '" + log.string() + "'\nexit 0\n");
  // `owner_all` makes the script executable for the test's account.
  sfs::permissions(bin / "systemctl", sfs::perms::owner_all);
  box.env.set("PATH", bin.string() + ":/usr/bin:/bin");
  const sfs::path volume = box.dir.path / "volume";
  sfs::create_directories(volume);
  auto r = box.run({"--schedule", "add", "good", volume.string(), "weekly"});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("Scheduled as number 1"), std::string::npos) << r.output;
  // The units land under the sandbox's own XDG config folder, not the real user's.
  const sfs::path units = box.dir.path / "xdg" / "systemd" / "user";
  EXPECT_NE(slurp(units / "velmar-purgo-1.service").find("\"/B\" \"/GFS=" + volume.string() + "\""), std::string::npos);
  EXPECT_EQ(slurp(log), "--user show-environment\n--user daemon-reload\n--user enable --now velmar-purgo-1.timer\n");
  r = box.run({"--schedule", "list"});
  EXPECT_EQ(r.code, 0) << r.output;
  // The list output gives number, when and description, separated by tabs.
  EXPECT_NE(r.output.find("1\tweekly\tVelmar Purgo: Erase for Good, weekly"), std::string::npos) << r.output;
  // Bad words change nothing.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--schedule", "add", "guard", "hourly"},
           {"--schedule", "add", "good", "relative/dir", "daily"},
           {"--schedule", "remove", "../x"},
           {"/B", "--schedule", "list"}}) {
    r = box.run(bad);
    // Exit code 20 is expected for an unknown time word, a relative volume, a number that is not
    // one, and `--schedule` not given first.
    EXPECT_EQ(r.code, 20) << bad[1] << ": " << r.output;
  }
  r = box.run({"--schedule", "remove", "1"});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(sfs::exists(units / "velmar-purgo-1.timer"));
  EXPECT_FALSE(sfs::exists(units / "velmar-purgo-1.service"));
}

}  // namespace
}  // namespace vp::purgo
