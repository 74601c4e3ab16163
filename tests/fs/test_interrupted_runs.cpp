// SPDX-License-Identifier: GPL-3.0-or-later
// silent killed (SIGKILL, as a crash or kill -9) at exact points of its
// work, then started again with the same registry and folders: once the
// resumed run ends, nothing of ours is left on the volume (no zero-byte
// file or empty folder under a random name, no fill folder, no fill file)
// and it exits 0; or it names what it left and exits non-zero. The kills
// come from the VP_KILL_AT hook of the program itself, so every point is
// hit exactly, not by guessing with timers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "exec/exit_codes.h"
#include "free_image.h"
#include "silent_runner.h"

namespace vp {
namespace {

namespace fsys = std::filesystem;
using freetest::FsType;
using freetest::Image;
using silenttest::describe;
using silenttest::job_text;
using silenttest::kSilent;
using silenttest::listing;
using silenttest::slurp;

// One registry and one set of user folders per scenario, like one user's
// log-ons: the killed run and every start after it share them.
class Interrupted : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fsys::exists(kSilent)) GTEST_SKIP() << kSilent << " is not built";
  }
  void fresh_user() { user_.fresh(); }
  int run_silent(const std::vector<std::string>& args, const std::string& kill_at, std::string* out) {
    return user_.run(args, kill_at, out);
  }
  fsys::path job_file(const std::string& text) { return user_.job_file(text); }

  silenttest::SilentUser user_;
};

// A folder of small files and a subfolder, and beside the job's targets a
// user's files that look like ours (a zero-byte file and an empty folder
// with names of capital letters): they must stay.
struct ScrambleScene {
  fsys::path data, keep;
  std::set<std::string> original;  // every entry of the volume before the run
  std::set<std::string> after;     // what is to be left once the job is done
};

ScrambleScene plant_scramble_scene(const Image& img) {
  ScrambleScene s;
  s.data = fsys::path(img / "data");
  s.keep = fsys::path(img / "keep.txt");
  std::error_code ec;
  fsys::remove_all(s.data, ec);
  fsys::remove_all(fsys::path(img / "other"), ec);
  fsys::remove(s.keep, ec);
  // The user's own files beside the job's targets, two of them named like
  // ours (capital letters, zero bytes, an empty folder): they must stay.
  fsys::create_directories(fsys::path(img / "other") / "QWERTY");
  std::ofstream(fsys::path(img / "other") / "ABCDEF.TXT").close();
  std::ofstream(s.keep) << "VPKEEP";
  s.after = listing(img.mount_point());
  fsys::create_directories(s.data / "sub");
  const std::vector<std::string> files = {"letter.txt", "bank.doc", "c", "sub/notes.md"};
  for (size_t i = 0; i < files.size(); ++i)
    std::ofstream(s.data / files[i]) << "VPSECRET-" << i << std::string(100 + 50 * i, 'x');
  s.original = listing(img.mount_point());
  return s;
}

// Entries of the volume that were not there before the run: ours.
std::set<std::string> strangers(const Image& img, const ScrambleScene& s) {
  std::set<std::string> out;
  for (const std::string& n : listing(img.mount_point()))
    if (!s.original.count(n)) out.insert(n);
  return out;
}

const std::string kFinished = "An interrupted run had cut this item to nothing and renamed it; it is now removed: ";

TEST_F(Interrupted, KilledWhileScramblingNamesThenResumedLeavesNothingOfOurs) {
  Image img(FsType::kExt4);
  const std::string why = img.create(32);
  if (!why.empty()) GTEST_SKIP() << why;
  // 4 files of 25 renames each, then 2 folders of 25 each; "recorded" is
  // the moment after an item is written to the journal, before its first
  // rename.
  const std::vector<std::string> points = {
      "scramble-recorded:1", "scramble-rename:1",   "scramble-rename:13", "scramble-rename:25",
      "scramble-rename:26",  "scramble-rename:77",  "scramble-recorded:5", "scramble-rename:101",
      "scramble-rename:120", "scramble-rename:126", "scramble-rename:150"};
  for (const std::string& point : points) {
    for (const bool plain_start_first : {false, true}) {
      SCOPED_TRACE(point + (plain_start_first ? " plain start first" : ""));
      fresh_user();
      const ScrambleScene s = plant_scramble_scene(img);
      const fsys::path job = job_file(job_text({"FOLDER  \"" + s.data.string() + "\""}));
      std::string out;
      const int killed = run_silent({job.string()}, point, &out);
      ASSERT_EQ(killed, 128 + 9) << "the kill point was not reached: " << out;
      // Past the first rename the fault is there to be mended: an item of
      // ours under a random name.
      const bool renamed = point.rfind("scramble-rename", 0) == 0;
      if (renamed) {
        EXPECT_FALSE(strangers(img, s).empty()) << describe(listing(img.mount_point()));
      }
      std::string said;
      if (plain_start_first) {
        const int plain = run_silent({}, "", &out);
        said += out;
        EXPECT_EQ(plain, exit_code::ok) << out;
        EXPECT_TRUE(strangers(img, s).empty()) << describe(strangers(img, s));
      }
      const int resumed = run_silent({"/R"}, "", &out);
      said += out;
      // An item found under a random name is named as it was when it is
      // finished; when that was the job's own folder, the resumed job
      // finds its target gone and says so.
      const bool top_finished = said.find(kFinished + s.data.string() + "\n") != std::string::npos;
      EXPECT_EQ(resumed, top_finished ? exit_code::items_not_erased : exit_code::ok) << out;
      if (point == "scramble-rename:126" || point == "scramble-rename:150") {
        EXPECT_TRUE(top_finished) << said;
      }
      EXPECT_FALSE(fsys::exists(s.data)) << describe(listing(s.data));
      EXPECT_EQ(listing(img.mount_point()), s.after) << describe(listing(img.mount_point()));
      EXPECT_EQ(slurp(s.keep), "VPKEEP");
    }
  }
}

// Nothing of a free-space wipe stays: neither the fill folder nor a fill
// file nor a record-wipe tree, wherever the kill came. FAT and NTFS, where
// the volume holds nothing back that would make the run incomplete by
// itself; the extended form on NTFS for its record wipe.
TEST_F(Interrupted, KilledWhileFillingFreeSpaceThenResumedLeavesNoFillFolder) {
  struct Case {
    FsType type;
    const char* target;
    std::vector<std::string> points;
  };
  const Case cases[] = {
      {FsType::kVfat, "FREESPACE", {"fill-folder:1", "fill-file:1", "fill-block:1", "fill-block:3"}},
      {FsType::kNtfs, "FREESPACEFULL", {"record-folder:1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fstest::fs_name(c.type));
    Image img(c.type);
    const std::string why = img.create(32);
    if (!why.empty()) GTEST_SKIP() << fstest::fs_name(c.type) << ": " << why;
    std::ofstream(img / "keep.txt") << "VPKEEP";
    const std::set<std::string> before = listing(img.mount_point());
    for (const std::string& point : c.points) {
      for (const bool plain_start_first : {false, true}) {
        SCOPED_TRACE(point + std::string(plain_start_first ? " plain start first" : ""));
        fresh_user();
        const fsys::path job = job_file(job_text({std::string(c.target) + "  \"" + img.mount_point() + "\""}));
        std::string out;
        ASSERT_EQ(run_silent({job.string()}, point, &out), 128 + 9) << "the kill point was not reached: " << out;
        // The fault to mend is there: the fill folder, and maybe fill files.
        EXPECT_NE(listing(img.mount_point()), before);
        if (plain_start_first) {
          EXPECT_EQ(run_silent({}, "", &out), exit_code::ok) << out;
          EXPECT_EQ(listing(img.mount_point()), before) << describe(listing(img.mount_point()));
        }
        EXPECT_EQ(run_silent({"/R"}, "", &out), exit_code::ok) << out;
        EXPECT_EQ(listing(img.mount_point()), before) << describe(listing(img.mount_point()));
        EXPECT_EQ(slurp(img / "keep.txt"), "VPKEEP");
      }
    }
  }
}

}  // namespace
}  // namespace vp
