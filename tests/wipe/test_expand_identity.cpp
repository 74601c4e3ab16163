// SPDX-License-Identifier: GPL-3.0-or-later
// A named target keeps its identity from identification to removal. A folder
// on the named path (the named folder itself, or the folder that holds the
// named item) swapped for a symbolic link, or for another folder, while the
// job runs never leads the erase elsewhere: the target is refused, reported
// and not counted as erased. A decoy full of marker files, reachable through
// every swap, must never change.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "platform/fs_handle.h"
#include "test_expand_util.h"
#include "wipe/target_expand.h"
#include "wipe/wipe_texts.h"

namespace vp {
namespace {

using namespace testing_support;
namespace stdfs = std::filesystem;

eitem entry(int32_t type, std::vector<std::string> args) {
  eitem e;
  e.type = type;
  e.args = std::move(args);
  return e;
}

// Every file below `root` with its bytes (links by their target).
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = stdfs::recursive_directory_iterator(root, ec); it != stdfs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel = stdfs::relative(it->path(), root).string();
    if (it->is_symlink()) {
      out[rel] = "-> " + stdfs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      out[rel] = read_file(it->path());
    } else {
      out[rel] = "<folder>";
    }
  }
  return out;
}

// The decoy: a folder "T" like the target's, holding files of the same
// names, and files "f1".."f3" beside it; all full of markers.
void make_decoy(const std::string& decoy) {
  for (const char* name : {"f1", "f2", "f3", "T/f1", "T/f2", "T/sub/f3"})
    write_file(decoy + "/" + name, std::string("DECOY-MARKER-") + name + std::string(3000, 'X'));
}

void make_target(const std::string& t) {
  for (const char* name : {"f1", "f2", "sub/f3"}) write_file(t + "/" + name, std::string("TARGET-") + name);
}

// The targets a job can name in the folder P (which holds T).
std::vector<eitem> targets_in(const std::string& p) {
  return {entry(kTargetFolder, {p + "/T"}), entry(kTargetSingleFile, {p + "/T/f1"}),
          entry(kTargetFiles, {"*", p + "/T"}), entry(kTargetSubFiles, {"*", p + "/T"}),
          entry(kTargetFilesAndFolders, {p + "/T"})};
}

const char* type_name(int32_t t) {
  switch (t) {
    case kTargetFolder: return "FOLDER";
    case kTargetSingleFile: return "SINGLEFILE";
    case kTargetFiles: return "FILES";
    case kTargetSubFiles: return "SUBFILES";
    case kTargetFilesAndFolders: return "FILES&FOLDERS";
  }
  return "?";
}

// Swaps made between identification and the erase, each undone afterwards.
struct Swap {
  const char* name;
  void (*make)(const std::string& p, const std::string& decoy);
};

const Swap kSwaps[] = {
    {"parent swapped for a link to the decoy",
     [](const std::string& p, const std::string& decoy) {
       stdfs::rename(p, p + ".real");
       stdfs::create_directory_symlink(decoy, p);
     }},
    {"named folder swapped for a link to the decoy",
     [](const std::string& p, const std::string& decoy) {
       stdfs::rename(p + "/T", p + "/T.real");
       stdfs::create_directory_symlink(decoy + "/T", p + "/T");
     }},
    {"parent replaced by the decoy moved in",
     [](const std::string& p, const std::string& decoy) {
       stdfs::rename(p, p + ".real");
       stdfs::rename(decoy, p);
     }},
    {"named folder replaced by the decoy's",
     [](const std::string& p, const std::string& decoy) {
       stdfs::rename(p + "/T", p + "/T.real");
       stdfs::rename(decoy + "/T", p + "/T");
     }},
};

TEST(ExpandIdentity, ASwapBetweenIdentificationAndEraseLeadsNowhere) {
  const size_t kinds = targets_in("").size();
  for (const Swap& swap : kSwaps) {
    for (size_t i = 0; i < kinds; ++i) {
      RecordedRun r;
      ScratchDir d;
      const std::string p = d / "G/P", decoy = d / "decoy";
      const eitem e = targets_in(p)[i];
      SCOPED_TRACE(std::string(swap.name) + ", " + type_name(e.type));
      make_target(p + "/T");
      make_decoy(decoy);
      TargetExpander ex(r.run, [&](const std::string&) -> method& { return r.m; });
      ex.count({e});
      swap.make(p, decoy);
      // Neither the decoy, wherever the swap put it, nor the real target
      // under its new name may change.
      const auto before = snapshot(d.path());
      ex.erase({e});
      EXPECT_EQ(snapshot(d.path()), before);
      EXPECT_EQ(r.run.erased_files, 0u);
      EXPECT_FALSE(r.run.not_erased.empty());
      EXPECT_TRUE(r.log.contains(wipe_text("WIPE_TARGETCHANGED"))) << r.log.lines.size();
    }
  }
}

// Without a swap the same jobs erase as before, through links of root's on
// the path too.
TEST(ExpandIdentity, WithoutASwapTheTargetsAreErasedAlsoThroughOwnLinks) {
  for (bool through_link : {false, true}) {
    for (size_t i = 0; i < targets_in("").size(); ++i) {
      RecordedRun r;
      ScratchDir d;
      make_target(d / "G/P/T");
      std::string p = d / "G/P";
      if (through_link) {
        stdfs::create_directory_symlink(d / "G", d / "L");
        p = d / "L/P";
      }
      const eitem e = targets_in(p)[i];
      SCOPED_TRACE(std::string(type_name(e.type)) + (through_link ? " through a link" : ""));
      TargetExpander ex(r.run, [&](const std::string&) -> method& { return r.m; });
      ex.count({e});
      ex.erase({e});
      EXPECT_TRUE(r.run.not_erased.empty()) << (r.run.not_erased.empty() ? "" : r.run.not_erased[0].path);
      EXPECT_FALSE(stdfs::exists(d / "G/P/T/f1"));
      EXPECT_GT(r.run.erased_files, 0u);
    }
  }
}

// The user "nobody"; false unless this test runs as root and the user exists.
bool nobody(uid_t& uid, gid_t& gid) {
  if (::geteuid() != 0) return false;
  struct passwd* pw = ::getpwnam("nobody");
  if (pw == nullptr) return false;
  uid = pw->pw_uid;
  gid = pw->pw_gid;
  return true;
}

// As root, a symbolic link of another user on the named path is where a swap
// can come from: it is not followed, and the target is refused with a
// warning that names the link.
TEST(ExpandIdentity, ALinkOfAnotherUserOnThePathIsNotFollowed) {
  uid_t uid;
  gid_t gid;
  if (!nobody(uid, gid)) GTEST_SKIP() << "needs root to make a link of another user";
  for (size_t i = 0; i < targets_in("").size(); ++i) {
    RecordedRun r;
    ScratchDir d;
    make_decoy(d / "decoy");
    const auto before = snapshot(d / "decoy");
    stdfs::create_directories(d / "G");
    stdfs::create_directory_symlink(d / "decoy", d / "G/P");
    ASSERT_EQ(::lchown((d / "G/P").c_str(), uid, gid), 0);
    const eitem e = targets_in(d / "G/P")[i];
    SCOPED_TRACE(type_name(e.type));
    TargetExpander ex(r.run, [&](const std::string&) -> method& { return r.m; });
    ex.count({e});
    ex.erase({e});
    EXPECT_EQ(snapshot(d / "decoy"), before);
    EXPECT_FALSE(r.run.not_erased.empty());
    EXPECT_TRUE(r.log.contains(wipe_text("WIPE_FOREIGNLINK") + d.path() + "/G/P"));
    EXPECT_EQ(r.run.identified_files, 0u);
  }
}

// Another user keeps swapping the folder that holds the target, and the
// target folder itself, for links to a decoy (and back) while root runs the
// jobs again and again. The decoy, which that user cannot write but can
// link to, never changes. The swapper is a separate process with its own
// user, ended after each job.
class Swapper {
 public:
  Swapper(const std::string& p, const std::string& decoy, uid_t uid, gid_t gid, unsigned seed) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
      ::_exit(3);
    const std::string t = p + "/T";
    // Bounded: the parent ends it long before.
    for (unsigned i = 0; i < 2000000; ++i) {
      seed = seed * 1103515245u + 12345u;
      if (seed & 0x10000) {
        if (::rename(p.c_str(), (p + ".real").c_str()) == 0) {
          ::symlink(decoy.c_str(), p.c_str());
          for (unsigned k = 0; k < (seed >> 20) % 200; ++k) ::sched_yield();
          ::unlink(p.c_str());
          ::rename((p + ".real").c_str(), p.c_str());
        }
      } else if (::rename(t.c_str(), (t + ".real").c_str()) == 0) {
        ::symlink((decoy + "/T").c_str(), t.c_str());
        for (unsigned k = 0; k < (seed >> 20) % 200; ++k) ::sched_yield();
        ::unlink(t.c_str());
        ::rename((t + ".real").c_str(), t.c_str());
      }
    }
    ::_exit(0);
  }
  ~Swapper() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Puts the tree back as it was, should the swapper have been ended halfway.
void undo_swaps(const std::string& p) {
  for (const std::string& name : {p, p + "/T"}) {
    struct stat st {};
    if (::lstat((name + ".real").c_str(), &st) != 0) continue;
    ::unlink(name.c_str());
    ::rename((name + ".real").c_str(), name.c_str());
  }
}

TEST(ExpandIdentity, ARaceOfSwapsByAnotherUserNeverReachesTheDecoy) {
  uid_t uid;
  gid_t gid;
  if (!nobody(uid, gid)) GTEST_SKIP() << "needs root to run the swapper as another user";
  ScratchDir d;
  ::chmod(d.path().c_str(), 0755);
  const std::string g = d / "G", p = d / "G/P", decoy = d / "decoy";
  make_decoy(decoy);
  const auto decoy_before = snapshot(decoy);
  stdfs::create_directories(p);
  int erased_jobs = 0, refused_jobs = 0;
  const std::vector<eitem> targets = targets_in(p);
  for (int round = 0; round < 60; ++round) {
    undo_swaps(p);
    stdfs::remove_all(p + "/T");
    make_target(p + "/T");
    for (const std::string& path : {g, p})
      if (::chown(path.c_str(), uid, gid) != 0) FAIL() << "chown";
    for (const auto& e : stdfs::recursive_directory_iterator(p)) ::lchown(e.path().c_str(), uid, gid);

    RecordedRun r;
    const eitem& e = targets[static_cast<size_t>(round) % targets.size()];
    {
      Swapper swapper(p, decoy, uid, gid, static_cast<unsigned>(round) * 7919u + 1u);
      ASSERT_TRUE(swapper.started());
      TargetExpander ex(r.run, [&](const std::string&) -> method& { return r.m; });
      ex.count({e});
      ex.erase({e});
    }
    if (r.run.not_erased.empty()) ++erased_jobs;
    else ++refused_jobs;
    ASSERT_EQ(snapshot(decoy), decoy_before) << "round " << round << ", " << type_name(e.type);
  }
  undo_swaps(p);
  std::cout << "[ NOTE ] jobs erased: " << erased_jobs << ", refused or partly refused: " << refused_jobs << "\n";
}

}  // namespace
}  // namespace vp
