// SPDX-License-Identifier: GPL-3.0-or-later
// A job that names "/" run for real, without any risk to this machine: silent
// and the libraries it needs are copied into a small ext4 image, and it runs
// chrooted into that image. Nothing of the image may change, whatever form
// the forbidden target takes, and the run must end with an error that names
// the target.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "../fs/fs_volume_fixture.h"
#include "exec/exit_codes.h"
#include "silent_child.h"

namespace vp {
namespace {

namespace fs = std::filesystem;

const std::string kSilent = std::string(VP_BINARY_DIR) + "/bin/silent";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// path -> what is there: kind, inode, size, change time (no write, rename
// or time change leaves it as it was), link target, and for the small files
// a hash of their content.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const fs::path& top, const std::vector<fs::path>& skip) {
  Snapshot out;
  for (auto it = fs::recursive_directory_iterator(top, fs::directory_options::none);
       it != fs::recursive_directory_iterator(); ++it) {
    const fs::path p = it->path();
    if (std::find(skip.begin(), skip.end(), p) != skip.end()) {
      it.disable_recursion_pending();
      continue;
    }
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) continue;
    std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_ino) + " " +
                       std::to_string(st.st_size) + " " + std::to_string(st.st_ctim.tv_sec) + "." +
                       std::to_string(st.st_ctim.tv_nsec);
    if (S_ISLNK(st.st_mode)) {
      what += " -> " + fs::read_symlink(p).string();
    } else if (S_ISREG(st.st_mode) && st.st_size < (1 << 20)) {
      std::ifstream in(p, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      what += " " + std::to_string(std::hash<std::string>{}(bytes));
    }
    out[fs::relative(p, top).string()] = what;
  }
  return out;
}

class GuardChroot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kSilent)) GTEST_SKIP() << kSilent << " is not built (build the silent target first)";
    if (std::string why = volume_.create(256); !why.empty()) GTEST_SKIP() << "no image to run in: " << why;
    root_ = volume_.mount_point();
    install_silent();
    for (const char* sub : {"proc", "state", "tmp", "home/u", "data", "jobs", "etc", "usr/share/doc", "var/tmp"})
      fs::create_directories(root_ / sub);
    // What a system keeps; all of it must be there, byte for byte, after every run.
    write(root_ / "home" / "u" / "letter.txt", "MARKER-LETTER");
    write(root_ / "data" / "victim.txt", "MARKER-VICTIM");
    write(root_ / "etc" / "hostname", "image\n");
    write(root_ / "usr" / "share" / "doc" / "readme", "MARKER-README");
    write(root_ / "var" / "tmp" / "scratch", "MARKER-SCRATCH");
    fs::create_symlink("/", root_ / "data" / "to-root");
    fs::create_symlink("/usr", root_ / "data" / "to-usr");
    // The program reads its own files through /proc; its state lives on a
    // separate small volume, outside what is compared.
    ASSERT_EQ(::mount("proc", (root_ / "proc").c_str(), "proc", 0, nullptr), 0) << std::strerror(errno);
    proc_mounted_ = true;
    ASSERT_EQ(::mount("tmpfs", (root_ / "state").c_str(), "tmpfs", 0, "size=16m,mode=0755"), 0)
        << std::strerror(errno);
    state_mounted_ = true;
    for (const char* sub : {"registry", "xdg", "run", "home"}) fs::create_directories(root_ / "state" / sub);
    fs::permissions(root_ / "state" / "run", fs::perms::owner_all);
  }

  void TearDown() override {
    if (state_mounted_) ::umount2((root_ / "state").c_str(), 0);
    if (proc_mounted_) ::umount2((root_ / "proc").c_str(), MNT_DETACH);
  }

  static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

  void copy_in(const std::string& host_path, const std::string& image_path) {
    const fs::path to = root_ / fs::path(image_path).relative_path();
    fs::create_directories(to.parent_path());
    fs::copy_file(host_path, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::status(host_path).permissions());
  }

  // The program at /opt/vp/bin/silent, its shipped data beside it, and every
  // library the loader names for it, at the paths it names.
  void install_silent() {
    copy_in(kSilent, "/opt/vp/bin/silent");
    for (const auto& e : fs::recursive_directory_iterator(VP_SHARE_DIR)) {
      if (!e.is_regular_file()) continue;
      copy_in(e.path().string(), "/opt/vp/share/velmar-purgo/" + fs::relative(e.path(), VP_SHARE_DIR).string());
    }
    std::string listing;
    ASSERT_EQ(fstest::run_tool({"ldd", kSilent}, &listing), 0);
    const std::regex lib(R"(^\s*(?:\S+ => )?(/\S+) \(0x)");
    int libraries = 0;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (!std::regex_search(line, m, lib)) continue;
      copy_in(m[1].str(), m[1].str());
      ++libraries;
    }
    ASSERT_GE(libraries, 2) << listing;
  }

  test_support::ChildResult run(const std::string& job) {
    test_support::ChildOptions o;
    o.root = root_.string();
    o.program = "/opt/vp/bin/silent";
    o.argv = {"silent", job};
    o.inherit_environment = false;
    o.env = {"PATH=/usr/bin:/bin", "HOME=/state/home", "VP_REGISTRY_DIR=/state/registry",
             "XDG_DATA_HOME=/state/xdg", "XDG_CONFIG_HOME=/state/xdg", "XDG_RUNTIME_DIR=/state/run",
             "VP_FINAL_ACTIONS_RECORD=/state/final"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
      if (const char* v = std::getenv(name)) o.env.push_back(std::string(name) + "=" + v);
    o.output_file = (fs::path(volume_.mount_point()).parent_path() / "out.txt").string();
    o.limit = std::chrono::minutes(3);
    return test_support::run_child(o);
  }

  fstest::LoopVolume volume_{fstest::FsType::kExt4};
  fs::path root_;
  bool proc_mounted_ = false;
  bool state_mounted_ = false;
};

TEST_F(GuardChroot, JobNamingTheRootOrWhatTheProgramRunsOnChangesNothing) {
  struct Case {
    const char* name;
    std::string target;  // the USERTARGET line's type and arguments
    std::string says;
  } cases[] = {
      {"root", "FOLDER \"/\"", "root or a top folder"},
      {"root, written twice", "FILES&FOLDERS \"//\"", "root or a top folder"},
      {"root through ..", "SUBFILES \"*\" \"/tmp/..\"", "root or a top folder"},
      {"a top folder", "FOLDER \"/usr\"", "root or a top folder"},
      {"files of a top folder", "FILES \"*\" \"/etc/\"", "root or a top folder"},
      {"a link to the root", "FOLDER \"/data/to-root\"", "root or a top folder"},
      {"a link to a top folder", "FILES&FOLDERS \"/data/to-usr\"", "root or a top folder"},
      {"the program's folder", "FOLDER \"/opt/vp\"", "holds what this program runs on"},
      {"the program itself", "SINGLEFILE \"/opt/vp/bin/silent\"", "holds what this program runs on"},
      {"its methods", "FILES&FOLDERS \"/state/xdg\"", "holds what this program runs on"},
  };
  // Every job also names a file that could go: a refused job erases none of it.
  int n = 0;
  for (const Case& c : cases) {
    write(root_ / "jobs" / (std::to_string(n++) + ".wjb"),
          std::string("AREA job\nCHECKED\nUSERTARGET SINGLEFILE \"/data/victim.txt\"\nUSERTARGET ") + c.target +
              "\nENDAREA\nDESCRIPTOR job\nSTANDARD\nDESCRIPTORMAIN\nEXECEXPORTED\nENDDESCRIPTOR\n"
              "SHOWCONFIRMATIONS 0\nSHOW_ERRORS 0\nUSE_LOG 1\nLOG_ERRORS_ONLY 0\nLOGFILE \"/state/erase.log\"\n");
  }
  // A control run first: in this image silent does erase what a job names
  // (so a refusal below is the guard, not a broken set-up), and it leaves
  // its silent.ini beside itself as it always does.
  write(root_ / "data" / "erasable.txt", "MARKER-ERASABLE");
  write(root_ / "jobs" / "control.wjb",
        "AREA job\nCHECKED\nUSERTARGET SINGLEFILE \"/data/erasable.txt\"\nENDAREA\nDESCRIPTOR job\nSTANDARD\n"
        "DESCRIPTORMAIN\nEXECEXPORTED\nENDDESCRIPTOR\nSHOWCONFIRMATIONS 0\nSHOW_ERRORS 0\n");
  const test_support::ChildResult control = run("/jobs/control.wjb");
  // Inside the chroot there is no /sys and no device node of the image, so
  // the journal of the image cannot be turned over: silent says so with
  // code 7. The file itself must be gone either way.
  ASSERT_TRUE(control.code == exit_code::ok || control.code == exit_code::data_may_remain)
      << control.code.value_or(-1) << "\n" << test_support::head(control.output);
  ASSERT_FALSE(fs::exists(root_ / "data" / "erasable.txt")) << test_support::head(control.output);
  ::sync();
  const std::vector<fs::path> skip = {root_ / "proc", root_ / "state"};
  const Snapshot before = snapshot(root_, skip);
  ASSERT_TRUE(before.count("opt/vp/bin/silent"));
  n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test_support::ChildResult r = run("/jobs/" + std::to_string(n++) + ".wjb");
    ASSERT_FALSE(r.timed_out) << test_support::head(r.output);
    ASSERT_FALSE(r.output_ran_away) << test_support::head(r.output);
    ASSERT_TRUE(r.code.has_value()) << test_support::head(r.output);
    EXPECT_EQ(*r.code, exit_code::script_error) << test_support::head(r.output);
    EXPECT_TRUE(contains(r.output, c.says)) << test_support::head(r.output);
    EXPECT_TRUE(contains(r.output, "nothing of it was erased")) << test_support::head(r.output);
    std::ifstream in(root_ / "state" / "erase.log", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(contains(log, c.says)) << log;
    // Nothing of the image changed: not the files, not the program, not the links.
    const Snapshot after = snapshot(root_, skip);
    for (const auto& [path, what] : before) {
      auto it = after.find(path);
      if (it == after.end()) {
        ADD_FAILURE() << "gone: /" << path;
      } else if (it->second != what) {
        ADD_FAILURE() << "changed: /" << path << " was " << what << " now " << it->second;
      }
    }
    for (const auto& [path, what] : after)
      if (!before.count(path)) ADD_FAILURE() << "new: /" << path << " " << what;
    if (HasFailure()) break;  // an image that changed proves the rest nothing
  }
}

}  // namespace
}  // namespace vp
