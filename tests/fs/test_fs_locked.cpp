// SPDX-License-Identifier: GPL-3.0-or-later
// Items silent cannot erase while they are in use, with the real program on
// a real volume: files their owner protected with chattr +i / +a are refused
// and stay exactly as they were, flag included; a running program is renamed,
// scheduled, and erased by the log-on entry's command once it has ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/desktop_exec.h"
#include "exec/exit_codes.h"
#include "exec/locked_texts.h"
#include "fs_volume_fixture.h"
#include "silent_run.h"
#include "wipe/wipe_texts.h"

extern char** environ;

namespace vp {
namespace {

namespace stdfs = std::filesystem;
using fstest::JobTarget;
using fstest::SilentJob;
using fstest::SilentResult;

void put(const std::string& path, const std::string& text) {
  stdfs::create_directories(stdfs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

unsigned get_flags(const std::string& path) {
  unsigned f = 0;
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::ioctl(fd, FS_IOC_GETFLAGS, &f);
    ::close(fd);
  }
  return f;
}

bool set_flags(const std::string& path, unsigned f) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool ok = ::ioctl(fd, FS_IOC_SETFLAGS, &f) == 0;
  ::close(fd);
  return ok;
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : stdfs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  return out;
}

std::vector<std::string> files_below(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = stdfs::recursive_directory_iterator(dir, ec); it != stdfs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file()) out.push_back(it->path().string());
  return out;
}

// Restart job scripts and log-on entries below the job's configuration and
// data folders.
std::vector<std::string> scheduled_files(const std::string& dir) {
  std::vector<std::string> out;
  for (const std::string& f : files_below(dir)) {
    const std::string ext = stdfs::path(f).extension().string();
    if (ext == ".wjb" || ext == ".desktop") out.push_back(f);
  }
  return out;
}

struct FlagCase {
  const char* name;
  unsigned flag;
  const char* text_key;
};

TEST(ProtectedFiles, AreNeverUnprotectedAndReportedNotErased) {
  fstest::LoopVolume vol(fstest::FsType::kExt4);
  if (std::string why = vol.create(); !why.empty()) GTEST_SKIP() << why;
  const std::vector<FlagCase> cases = {{"immutable", FS_IMMUTABLE_FL, "WIPE_IMMUTABLE"},
                                       {"append-only", FS_APPEND_FL, "WIPE_APPENDONLY"}};
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = vol / (std::string("kept-") + c.name + ".txt");
    const std::string marker = std::string("PROTECTED-MARKER-") + c.name;
    put(path, marker);
    ASSERT_TRUE(set_flags(path, get_flags(path) | c.flag)) << "cannot set the flag (needs CAP_LINUX_IMMUTABLE)";
    SilentJob job;
    job.add_option_line("SLFILES 1");  // were it scheduled, it would be now
    const SilentResult r = job.run({{"SINGLEFILE", {path}}});
    const unsigned after = get_flags(path);
    std::ifstream in(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    set_flags(path, after & ~(FS_IMMUTABLE_FL | FS_APPEND_FL));
    EXPECT_EQ(content, marker);
    EXPECT_TRUE(after & c.flag) << "the flag was cleared";
    EXPECT_EQ(r.exit_code, exit_code::items_not_erased) << r.err;
    EXPECT_NE(r.err.find(wipe_text(c.text_key) + path), std::string::npos) << r.err;
    EXPECT_NE(r.log.find(wipe_text(c.text_key) + path), std::string::npos) << r.log;
    // Not a locked item: nothing waits for the next log-on.
    EXPECT_TRUE(scheduled_files(job.work() + "/xdg").empty());
  }
}

// An Exec= value read as a session manager reads it: string escapes, then
// quoting with backslash escapes, then "%%"; no shell anywhere.
std::vector<std::string> exec_arguments(const std::string& entry_text) {
  std::string value;
  std::istringstream lines(entry_text);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Exec=", 0) == 0) value = line.substr(5);
  return test_support::desktop_exec_arguments(value);
}

TEST(RunningProgram, IsErasedAtTheNextLogOnAfterItEnded) {
  fstest::LoopVolume vol(fstest::FsType::kExt4);
  if (std::string why = vol.create(); !why.empty()) GTEST_SKIP() << why;
  const std::string folder = vol / "apps";
  stdfs::create_directories(folder);
  const std::string prog = folder + "/prog";
  stdfs::copy_file("/bin/sleep", prog);
  // Marker bytes after the program's image: it runs as before, and the raw
  // volume shows whether they were overwritten in the end.
  std::string marker;
  for (int i = 0; i < 64; ++i) marker += "LOCKED-PROGRAM-MARKER-" + std::to_string(i) + ";";
  std::ofstream(prog, std::ios::binary | std::ios::app) << marker;
  ::chmod(prog.c_str(), 0755);
  pid_t pid = 0;
  char* argv[] = {const_cast<char*>(prog.c_str()), const_cast<char*>("120"), nullptr};
  ASSERT_EQ(::posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv, environ), 0);
  // Running once its image is mapped: writing it is refused from then on.
  for (int i = 0; i < 200; ++i) {
    int fd = ::open(prog.c_str(), O_WRONLY);
    if (fd < 0 && errno == ETXTBSY) break;
    if (fd >= 0) ::close(fd);
    ::usleep(10000);
  }

  SilentJob job;
  job.add_option_line("SLFILES 1");
  const SilentResult first = job.run({{"SINGLEFILE", {prog}}});
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);

  // Not erased yet, and said so; renamed in its own folder.
  EXPECT_EQ(first.exit_code, exit_code::items_not_erased) << first.err;
  EXPECT_NE(first.err.find(locked_text("LOCKED_SCHEDULED")), std::string::npos) << first.err;
  const std::vector<std::string> renamed = names_in(folder);
  ASSERT_EQ(renamed.size(), 1u);
  EXPECT_NE(renamed[0], "prog");
  EXPECT_EQ(renamed[0].size(), 4u);
  for (char ch : renamed[0]) EXPECT_TRUE(ch >= 'A' && ch <= 'X') << renamed[0];
  EXPECT_NE(first.log.find(locked_text("LOCKED_RENAMED") + " " + prog + " -> " + folder + "/" + renamed[0]),
            std::string::npos)
      << first.log;
  const std::string entry = job.work() + "/xdg/autostart/velmar-purgo-run-once.desktop";
  ASSERT_TRUE(stdfs::exists(entry));
  std::vector<std::string> scripts;
  for (const std::string& f : files_below(job.work() + "/xdg"))
    if (stdfs::path(f).extension() == ".wjb") scripts.push_back(f);
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_NE(fstest::slurp(scripts[0]).find("USERTARGET  SINGLEFILE  \"" + folder + "/" + renamed[0] + "\""),
            std::string::npos);

  // The next log-on: the entry's command, exactly as the session runs it.
  const std::vector<std::string> exec = exec_arguments(fstest::slurp(entry));
  ASSERT_EQ(exec.size(), 2u) << fstest::slurp(entry);
  EXPECT_EQ(exec[0], fstest::silent_program());
  const SilentResult logon = job.run_program(exec);
  EXPECT_EQ(logon.exit_code, 0) << logon.err;
  EXPECT_TRUE(names_in(folder).empty()) << "the program was not erased";
  EXPECT_FALSE(stdfs::exists(scripts[0])) << "the restart job did not destroy itself";
  EXPECT_FALSE(stdfs::exists(entry)) << "the log-on entry stays with nothing left to run";

  // A second log-on finds nothing to run.
  EXPECT_EQ(job.run_program(exec).exit_code, 0);

  vol.unmount();
  const std::string raw = vol.raw();
  EXPECT_FALSE(fstest::raw_contains(raw, "LOCKED-PROGRAM-MARKER-"))
      << "marker left at offset " << fstest::raw_find(raw, "LOCKED-PROGRAM-MARKER-");
}

TEST(FileOpenForWriting, LeftAsItIsWhenLockedItemsAreIgnored) {
  fstest::LoopVolume vol(fstest::FsType::kExt4);
  if (std::string why = vol.create(); !why.empty()) GTEST_SKIP() << why;
  const std::string path = vol / "growing.log";
  put(path, "WRITTEN-BY-ANOTHER-PROGRAM");
  // Another process holds it open for writing for as long as the run lasts.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    char c = fd >= 0 ? 'y' : 'n';
    if (::write(ready[1], &c, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  SilentJob job;
  job.add_option_line("NSLFILES 1");
  const SilentResult r = job.run({{"SINGLEFILE", {path}}});
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(r.exit_code, exit_code::items_not_erased) << r.err;
  EXPECT_EQ(fstest::slurp(path), "WRITTEN-BY-ANOTHER-PROGRAM");
  EXPECT_NE(r.log.find(locked_text("LOCKED_IGNORED") + " " + path), std::string::npos) << r.log;
  EXPECT_TRUE(scheduled_files(job.work() + "/xdg").empty());
}

}  // namespace
}  // namespace vp
