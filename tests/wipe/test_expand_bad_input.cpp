// SPDX-License-Identifier: GPL-3.0-or-later
// Bad input: each case is reported through the sink with its kind and
// leaves everything else untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <functional>

#include "test_expand_util.h"
#include "wipe/target_expand.h"

extern char** environ;

namespace vp {
namespace {

using namespace testing_support;

// Takes capabilities out of this thread's effective set for a while, so
// that root meets the same refusals an ordinary user does.
class DropCaps {
 public:
  // Reads this thread's capability sets with capget and clears the effective bit of each listed
  // capability in a copy. It then writes the copy back with capset. The permitted set is left
  // alone, so the saved effective bits can be set again later. ok_ stays true only if both calls
  // succeed, so the destructor restores only a drop that took effect.
  explicit DropCaps(const std::vector<int>& caps) {
    hdr_.version = _LINUX_CAPABILITY_VERSION_3;
    ok_ = ::syscall(SYS_capget, &hdr_, saved_) == 0;
    if (!ok_) return;
    __user_cap_data_struct now[2] = {saved_[0], saved_[1]};
    // Version 3 keeps two 32-bit words per set, so capability c sits in word c/32 at bit c%32; for
    // example, capability 40 is word 1, bit 8.
    for (int c : caps) now[c / 32].effective &= ~(1u << (c % 32));
    ok_ = ::syscall(SYS_capset, &hdr_, now) == 0;
  }
  ~DropCaps() {
    if (ok_) ::syscall(SYS_capset, &hdr_, saved_);
  }

 private:
  __user_cap_header_struct hdr_{};
  // The sets as read at construction, written back unchanged by the destructor.
  __user_cap_data_struct saved_[2]{};
  bool ok_ = false;
};

// One bad input: how to build it, and the report it must produce.
struct Case {
  const char* name;
  // Prepares the scratch folder and returns the entry to erase.
  std::function<eitem(ScratchDir&, std::vector<std::function<void()>>& undo)> setup;
  // With -2 the loop expects no report, nothing in not_erased and the named path gone.
  int32_t kind;              // expected report kind, -2: none
  int error;                 // expected errno in the report (0: any)
  bool schedulable;          // of the not-erased item (when reported)
  // Removed from the effective set only while count and erase run; the setup keeps them.
  std::vector<int> drop_caps;
};

eitem entry(int32_t type, std::vector<std::string> args) {
  eitem e;
  e.type = type;
  e.args = std::move(args);
  return e;
}

std::string long_name(char c) { return std::string(200, c); }

// Built once on first call and shared by every later call.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"missing single file", [](ScratchDir& d, auto&) { return entry(kTargetSingleFile, {d / "none"}); }, 0, ENOENT,
       false, {}},
      {"missing folder", [](ScratchDir& d, auto&) { return entry(kTargetFolder, {d / "none"}); }, 4, ENOENT, false, {}},
      {"missing mask folder", [](ScratchDir& d, auto&) { return entry(kTargetSubFiles, {"*", d / "none"}); }, 4,
       ENOENT, false, {}},
      {"missing contents folder", [](ScratchDir& d, auto&) { return entry(kTargetFilesAndFolders, {d / "none"}); }, 4,
       ENOENT, false, {}},
      {"relative path", [](ScratchDir&, auto&) { return entry(kTargetFolder, {"relative/dir"}); }, 4, 0, false, {}},
      {"unreadable folder",
       [](ScratchDir& d, auto& undo) {
         // A folder the erase cannot enter, with a readable file beside it that must still be
         // erased.
         write_file(d / "T/closed/x", "X");
         write_file(d / "T/open", "o");
         ::chmod((d / "T/closed").c_str(), 0);
         // Gives the folder back its permissions, so the later read of T/closed/x and the scratch
         // cleanup can reach it.
         undo.push_back([p = d / "T/closed"] { ::chmod(p.c_str(), 0700); });
         return entry(kTargetFilesAndFolders, {d / "T"});
       },
       1, EACCES, false, {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}},
      {"immutable file",
       [](ScratchDir& d, auto& undo) {
         write_file(d / "T/imm", "IMMUTABLE");
         // Sets the immutable flag before CAP_LINUX_IMMUTABLE is dropped; the undo step clears it
         // again so the content check and cleanup can proceed.
         int fd = ::open((d / "T/imm").c_str(), O_RDONLY);
         unsigned f = 0;
         ::ioctl(fd, FS_IOC_GETFLAGS, &f);
         f |= FS_IMMUTABLE_FL;
         ::ioctl(fd, FS_IOC_SETFLAGS, &f);
         ::close(fd);
         undo.push_back([p = d / "T/imm"] {
           int fd2 = ::open(p.c_str(), O_RDONLY);
           unsigned g = 0;
           ::ioctl(fd2, FS_IOC_GETFLAGS, &g);
           g &= ~FS_IMMUTABLE_FL;
           ::ioctl(fd2, FS_IOC_SETFLAGS, &g);
           ::close(fd2);
         });
         return entry(kTargetSingleFile, {d / "T/imm"});
       },
       0, EPERM, false, {CAP_LINUX_IMMUTABLE}},
      {"busy executable",
       [](ScratchDir& d, auto& undo) {
         std::filesystem::create_directories(d / "T");
         // A running copy of sleep whose file is busy. The pause gives the child time to exec it
         // before setup returns. The undo step kills and reaps it.
         std::filesystem::copy_file("/bin/sleep", d / "T/prog");
         ::chmod((d / "T/prog").c_str(), 0755);
         pid_t pid = 0;
         std::string prog = d / "T/prog";
         char* argv[] = {prog.data(), const_cast<char*>("30"), nullptr};
         ::posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv, environ);
         ::usleep(200000);
         undo.push_back([pid] {
           ::kill(pid, SIGKILL);
           ::waitpid(pid, nullptr, 0);
         });
         return entry(kTargetSingleFile, {d / "T/prog"});
       },
       0, ETXTBSY, true, {}},
      {"file open for writing elsewhere",
       [](ScratchDir& d, auto& undo) {
         // Another holder writing the file: overwriting would race with it.
         write_file(d / "T/writing", "WRITING");
         // The descriptor stays open through count and erase and is closed only by the undo step.
         int fd = ::open((d / "T/writing").c_str(), O_WRONLY | O_APPEND);
         undo.push_back([fd] { ::close(fd); });
         return entry(kTargetSingleFile, {d / "T/writing"});
       },
       0, EBUSY, true, {}},
      {"name that is not UTF-8",
       [](ScratchDir& d, auto&) {
         // A name whose bytes are not valid UTF-8; the folder holding it must be erased with no
         // report.
         write_file(d / "T/\xff\xfe\x80.bin", "odd");
         return entry(kTargetFolder, {d / "T"});
       },
       -2, 0, false, {}},
      {"path past the length limit",
       [](ScratchDir& d, auto&) {
         std::string p = d.path();
         // 21 components of 201 bytes each add 4221 bytes to the scratch path, past Linux's
         // 4096-byte path limit.
         for (int i = 0; i < 21; ++i) p += "/" + long_name(static_cast<char>('a' + i));
         return entry(kTargetSingleFile, {p + "/f"});
       },
       0, ENAMETOOLONG, false, {}},
      {"tree deeper than the path limit",
       [](ScratchDir& d, auto&) {
         // Made by descriptor, as nothing can name the inner files by path.
         std::filesystem::create_directories(d / "T");
         int fd = ::open((d / "T").c_str(), O_RDONLY | O_DIRECTORY);
         // Each level is opened relative to its parent's descriptor and the parent is then closed,
         // so only one directory descriptor is open at a time; 22 levels add 4422 bytes.
         for (int i = 0; i < 22; ++i) {
           std::string n = long_name(static_cast<char>('a' + i));
           ::mkdirat(fd, n.c_str(), 0700);
           int next = ::openat(fd, n.c_str(), O_RDONLY | O_DIRECTORY);
           ::close(fd);
           fd = next;
         }
         int f = ::openat(fd, "deep", O_WRONLY | O_CREAT, 0600);
         // ADD_FAILURE, not ASSERT, because this lambda returns an eitem.
         if (::write(f, "DEEP", 4) != 4) ADD_FAILURE();
         ::close(f);
         ::close(fd);
         return entry(kTargetFolder, {d / "T"});
       },
       -2, 0, false, {}},
  };
  return all;
}

TEST(ExpandBadInput, EachCaseIsReportedAndNothingElseIsTouched) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh folder; the bystander file shows whether anything outside the target
    // was touched.
    ScratchDir d;
    write_file(d / "bystander", "BYSTANDER");
    std::vector<std::function<void()>> undo;
    eitem e = c.setup(d, undo);
    ScriptedSink sink;
    MemoryLog log;
    EraseRun run;
    run.sink = &sink;
    run.log = &log;
    method m = method::make_default();
    {
      // The scope ends before the undo steps run, so the capabilities are restored and the
      // expander is gone first.
      DropCaps caps(c.drop_caps);
      // Every lookup of a method name returns the same default method m.
      TargetExpander ex(run, [&](const std::string&) -> method& { return m; });
      ex.count({e});
      ex.erase({e});
    }
    // Undo steps run in reverse order of registration.
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) (*it)();
    EXPECT_EQ(read_file(d / "bystander"), "BYSTANDER");
    if (c.kind == -2) {
      EXPECT_TRUE(sink.reports.empty()) << (sink.reports.empty() ? "" : sink.reports[0].text);
      EXPECT_TRUE(run.not_erased.empty());
      EXPECT_FALSE(exists_nofollow(e.args[0]));
      continue;
    }
    // ASSERT, so reports[0] is never read from an empty list.
    ASSERT_FALSE(sink.reports.empty());
    EXPECT_EQ(sink.reports[0].kind, c.kind) << sink.reports[0].text;
    if (c.error) {
      EXPECT_EQ(sink.reports[0].error, static_cast<uint32_t>(c.error)) << sink.reports[0].text;
    }
    EXPECT_EQ(sink.reports[0].allowed, 12u);
    ASSERT_FALSE(run.not_erased.empty());
    EXPECT_EQ(run.not_erased[0].schedulable, c.schedulable);
    // Per-case checks that the part left behind kept its content.
    if (std::string(c.name) == "unreadable folder") {
      EXPECT_FALSE(exists_nofollow(d / "T/open"));  // the rest of the folder is erased
      EXPECT_EQ(read_file(d / "T/closed/x"), "X");
    }
    if (std::string(c.name) == "immutable file") {
      EXPECT_EQ(read_file(d / "T/imm"), "IMMUTABLE");
    }
    if (std::string(c.name) == "file open for writing elsewhere") {
      EXPECT_EQ(read_file(d / "T/writing"), "WRITING");
    }
  }
}

}  // namespace
}  // namespace vp
