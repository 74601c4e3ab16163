// SPDX-License-Identifier: GPL-3.0-or-later
// Free-space wiping on a small tmpfs of its own: passes, verification, stop,
// crash clean-up, bad input; and the pure rules (fill watch, ordering).
#include "wipe/free_space.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/fill_file.h"
#include "platform/registry.h"
#include "platform/volume.h"
#include "test_free_space_util.h"
#include "wipe/entry_fill.h"
#include "wipe/free_space_holder.h"
#include "wipe/leftovers.h"
#include "wipe/temp_names.h"
#include "wipe/temp_records.h"

namespace vp {
namespace {

using namespace testing_support;
namespace sfs = std::filesystem;

using Job = RecordedRun;

// Entries of a folder other than the ones named.
int count_entries(const std::string& dir) {
  int n = 0;
  // directory_iterator never yields "." and "..", so this counts real entries only.
  for (auto& e : sfs::directory_iterator(dir)) {
    (void)e;
    ++n;
  }
  return n;
}

bool has_fill_leftovers(const std::string& dir) {
  // Looks at every level for a fill folder name or an own temp file with the "wip" mask.
  for (auto& e : sfs::recursive_directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (is_fill_folder_name(name) || is_own_temp_file(name, "wip")) return true;
  }
  return false;
}

uint64_t free_bytes(const std::string& dir) {
  struct statvfs sv {};
  ::statvfs(dir.c_str(), &sv);
  // f_bfree includes the blocks reserved for the administrator; multiplied by the fragment size to
  // get bytes; the statvfs result is not checked.
  return static_cast<uint64_t>(sv.f_bfree) * sv.f_frsize;
}

// A macro because GTEST_SKIP returns from the test body itself; a helper function could only
// return from itself.
#define NEED_VOLUME(v) \
  if (!(v).ok()) GTEST_SKIP() << (v).why()

TEST(FillWatch, StopsOnlyWhenAWholeWindowLeftTheFreeCountWhereItWas) {
  struct Step {
    uint64_t written, free_now;
    bool go;
  };
  // With a window of 100: case 2 has free still 1000 after 100 bytes written, so it stops; case 3
  // continues at 99 and stops at 100 since free grew to 1001; in case 4 free drops to 999 at 100,
  // restarting the window, so only at 200 does it stop.
  const std::vector<std::vector<Step>> cases = {
      {{0, 1000, true}, {50, 1000, true}, {100, 900, true}, {200, 800, true}},  // dropping
      {{0, 1000, true}, {100, 1000, false}},                                    // flat over a window
      {{0, 1000, true}, {99, 1000, true}, {100, 1001, false}},                  // grew: lagging counter
      {{0, 1000, true}, {100, 999, true}, {150, 999, true}, {200, 999, false}},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    FillWatch w(100);
    for (const Step& s : cases[c]) EXPECT_EQ(w.keep_going(s.written, s.free_now), s.go) << "case " << c;
  }
}

// What a fill leaves unwritten: an ordinary user the administrator's reserve
// (ext4's held-back clusters lie inside it), the administrator only what the
// file system still holds back (0 while it is released).
TEST(ReserveOutOfReach, OrdinaryUsersMissTheReserveTheAdministratorWhatIsHeldBack) {
  struct Case {
    uint64_t free, available, held_back;
    bool use_reserve;
    uint64_t fillable, unwritten;
  };
  // {1000,950,10,false}: fillable is available, 950, and 50 is left; with the reserve, 1000 - 10 =
  // 990 and 10 left; {5,0,10,true} caps what is left at free, 5.
  const Case cases[] = {
      {1000, 950, 10, false, 950, 50}, {1000, 950, 10, true, 990, 10}, {1000, 950, 0, true, 1000, 0},
      {10, 0, 10, true, 0, 10},        {5, 0, 10, true, 0, 5},          {0, 0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    fs::VolumeSpace s;
    s.free = c.free;
    s.available = c.available;
    s.held_back = c.held_back;
    EXPECT_EQ(fs::fillable_bytes(s, c.use_reserve), c.fillable) << c.free << "/" << c.held_back << "/" << c.use_reserve;
    EXPECT_EQ(fs::reserve_out_of_reach(s, c.use_reserve), c.unwritten) << c.free << "/" << c.held_back << "/" << c.use_reserve;
  }
}

TEST(RegisteredOrder, InnerFoldersFirstThenByteOrderAndDuplicatesMerged) {
  // "/v/a/" merges with "/v/a", and the two "/v/a/x" entries merge, keeping the removal.
  std::vector<RegisteredFolder> in = {{"/v/a", false}, {"/v/b", false}, {"/v/a/x", true}, {"/v/a/", false},
                                      {"/v/a/x/y", true}, {"/v/a/x", false}};
  std::vector<RegisteredFolder> out = order_registered(in);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].path, "/v/a/x/y");
  EXPECT_EQ(out[1].path, "/v/a/x");
  EXPECT_TRUE(out[1].remove);  // a removal registration is never lost by a later plain one
  EXPECT_EQ(out[2].path, "/v/a");
  EXPECT_FALSE(out[2].remove);
  // Children come before parents, then plain byte order puts "/v/b" after "/v/a".
  EXPECT_EQ(out[3].path, "/v/b");
}

TEST(FreeSpace, EveryPassFillsTheVolumeAndDeletesItsFillFiles) {
  SmallVolume v("8m");
  NEED_VOLUME(v);
  write_file(v / "keep.txt", "the user's own file");
  Job j;
  j.m = parse_method("HEXA=$00\nHEXA=$FF\nRAND=$00$FF\n");
  ASSERT_EQ(j.m.count, 3);
  // Measured before the wipe; the weight must equal it exactly.
  const uint64_t before = free_bytes(v.path());
  EXPECT_EQ(free_space_weight(v / "keep.txt"), before);  // any path on the volume names it
  FreeSpaceResult r = wipe_free_space(j.run, v.path(), j.m);
  EXPECT_EQ(r.status, FreeSpaceStatus::kErased);
  EXPECT_EQ(j.run.done_weight, before);
  EXPECT_EQ(r.passes, 3);
  EXPECT_EQ(r.volume, v.path());
  // Each pass wrote (nearly) the whole free space; tmpfs blocks are pages.
  EXPECT_GE(r.bytes_written, 3 * (before - 64 * 1024));
  // At least one fill file per pass.
  EXPECT_GE(r.fill_files, 3u);
  EXPECT_FALSE(has_fill_leftovers(v.path()));
  // Only keep.txt is left: fill files and the fill folder were all deleted.
  EXPECT_EQ(count_entries(v.path()), 1);
  EXPECT_EQ(read_file(v / "keep.txt"), "the user's own file");
  EXPECT_TRUE(j.log.contains("-> Erasing the free space on drive " + v.path()));
  EXPECT_TRUE(j.log.contains("Erased OK"));
  EXPECT_TRUE(j.sink.reports.empty());
}

TEST(FreeSpace, AVerifiedPassIsWrittenOnceAndReadBackWithoutError) {
  SmallVolume v("4m");
  NEED_VOLUME(v);
  Job j;
  // A pattern that does not divide the block: read-back must cut as the fill did.
  j.m = parse_method("HEXA=$01$02$03\nCHECK\n");
  ASSERT_EQ(j.m.count, 2);
  const uint64_t before = free_bytes(v.path());
  FreeSpaceResult r = wipe_free_space(j.run, v.path(), j.m);
  EXPECT_EQ(r.status, FreeSpaceStatus::kErased);
  // The CHECK entry verifies the last pass and is not counted as a pass of its own.
  EXPECT_EQ(r.passes, 1);
  EXPECT_LE(r.bytes_written, before);  // not written a second time for the CHECK entry
  // reports[0] is only evaluated when the expectation fails, that is when there is a report.
  EXPECT_TRUE(j.sink.reports.empty()) << j.sink.reports[0].text;
}

TEST(FreeSpace, AStopMidFillLeavesNoFillFileAndNoFolder) {
  // 16m so the fill outlasts six polls and the stop lands mid-fill.
  SmallVolume v("16m");
  NEED_VOLUME(v);
  Job j;
  int polls = 0;
  j.run.poll_stop = [&] { return ++polls > 6; };
  FreeSpaceResult r = wipe_free_space(j.run, v.path(), j.m);
  EXPECT_EQ(r.status, FreeSpaceStatus::kStopped);
  EXPECT_FALSE(has_fill_leftovers(v.path()));
  // Even the fill folder is gone: the volume is empty again.
  EXPECT_EQ(count_entries(v.path()), 0);
  EXPECT_TRUE(j.log.contains("Erase not completed"));
}

TEST(FreeSpace, BadInputIsReportedAndLeavesNothingBehind) {
  SmallVolume v("4m");
  NEED_VOLUME(v);
  {
    Job j;
    FreeSpaceResult r = wipe_free_space(j.run, v / "no/such/folder", j.m);
    EXPECT_EQ(r.status, FreeSpaceStatus::kCannotOpen);
    // A report of kind 13 is sent for a folder that cannot be opened.
    EXPECT_TRUE(j.sink.has_kind(13));
    EXPECT_TRUE(j.log.contains("Erase not completed"));
  }
  {
    // Full before the start: nothing to write, and nothing failed.
    Job j;
    fs::Fd f;
    ASSERT_EQ(::mkdir((v / "d").c_str(), 0755), 0);
    ASSERT_EQ(fs::create_fill_file(::open((v / "d").c_str(), O_RDONLY | O_DIRECTORY), "big", f), 0);
    const uint64_t room = free_bytes(v.path());
    // Allocating every free byte leaves nothing for the wipe to fill.
    ASSERT_EQ(fs::allocate(f.get(), 0, room), 0);
    ASSERT_EQ(free_bytes(v.path()), 0u);
    FreeSpaceResult r = wipe_free_space(j.run, v / "d", j.m);
    EXPECT_EQ(r.status, FreeSpaceStatus::kErased);
    EXPECT_EQ(r.bytes_written, 0u);
    EXPECT_FALSE(has_fill_leftovers(v.path()));
    // Closes the big file before removing it, so the next block starts with room.
    f.reset();
    sfs::remove(v / "d/big");
  }
  {
    // So full that not even the fill folder can be made: nothing to wipe.
    SmallVolume tight("1m", ",nr_inodes=3");
    NEED_VOLUME(tight);
    Job j;
    ASSERT_EQ(::mkdir((tight / "d").c_str(), 0755), 0);
    fs::Fd dir, f;
    ASSERT_EQ(fs::open_folder(tight / "d", dir), 0);
    ASSERT_EQ(fs::create_fill_file(dir.get(), "big", f), 0);
    ASSERT_EQ(fs::allocate(f.get(), 0, free_bytes(tight.path())), 0);
    FreeSpaceResult r = wipe_free_space(j.run, tight / "d", j.m);
    EXPECT_EQ(r.status, FreeSpaceStatus::kErased);
    EXPECT_TRUE(j.sink.reports.empty());
    // Only big is left in d.
    EXPECT_EQ(count_entries(tight / "d"), 1);
    EXPECT_TRUE(r.fill_folder.empty());  // no room for even the fill folder
  }
  {
    // Another writer takes the room while the fill runs.
    SmallVolume v("24m");
    NEED_VOLUME(v);
    Job j;
    // On the first progress report, and only once, writes 64 KiB blocks until a write fails,
    // taking the free space while the fill runs.
    struct Writer : ScriptedSink {
      std::string path;
      bool done = false;
      void ReportProgress() override {
        if (done) return;
        done = true;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        std::vector<char> block(1 << 16, 'W');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
      }
    } writer;
    writer.path = v / "other-writer.log";
    j.run.sink = &writer;
    FreeSpaceResult r = wipe_free_space(j.run, v.path(), j.m);
    EXPECT_TRUE(writer.done);
    // The fill may end in any way but a failed open; what counts is that it cleans up and leaves
    // the other file.
    EXPECT_NE(r.status, FreeSpaceStatus::kCannotOpen);
    EXPECT_FALSE(has_fill_leftovers(v.path()));
    EXPECT_GT(sfs::file_size(writer.path), 0u);  // the other writer's data stays
    sfs::remove(writer.path);
  }
  {
    Job j;
    // The outer 4m volume; once read-only, no fill file can be written.
    ASSERT_TRUE(v.remount_read_only());
    FreeSpaceResult r = wipe_free_space(j.run, v.path(), j.m);
    EXPECT_EQ(r.status, FreeSpaceStatus::kNotCompleted);
    // A report of kind 3 is sent when the fill cannot be written.
    EXPECT_TRUE(j.sink.has_kind(3));
    EXPECT_TRUE(j.log.contains("Erase not completed"));
  }
}

TEST(FreeSpace, FillFilesNeverReplaceOrFollowAPlantedName) {
  ScratchDir d;
  write_file(d / "victim", "precious");
  // A link with a fill-like name pointing at another file, and a real file with such a name.
  ASSERT_EQ(::symlink((d / "victim").c_str(), (d / "planted.wip").c_str()), 0);
  write_file(d / "taken.wip", "someone's");
  fs::Fd dir;
  ASSERT_EQ(fs::open_folder(d.path(), dir), 0);
  fs::Fd f;
  // Both names already exist, so creation fails with EEXIST instead of following the link or
  // truncating the file.
  EXPECT_EQ(fs::create_fill_file(dir.get(), "planted.wip", f), EEXIST);
  EXPECT_EQ(fs::create_fill_file(dir.get(), "taken.wip", f), EEXIST);
  EXPECT_EQ(read_file(d / "victim"), "precious");
  EXPECT_EQ(read_file(d / "taken.wip"), "someone's");
  EXPECT_EQ(fs::create_fill_folder(dir.get(), "taken.wip"), EEXIST);
}

TEST(FreeSpace, ACrashedFillIsRemovedAtTheNextStart) {
  SmallVolume v("64m");
  NEED_VOLUME(v);
  ScratchDir reg;
  // Both processes use the same keys, so the parent reads what the child recorded.
  const TempRecordKeys keys = TempRecordKeys::for_mode(false, false);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Registry registry(RegistryLocation{reg.path(), reg.path()});
    TempRecords records(registry, keys);
    Job j;
    // Slow enough to be caught in the middle.
    j.run.poll_stop = [] {
      ::usleep(2000);
      return false;
    };
    FreeSpaceOptions opt;
    opt.records = &records;
    wipe_free_space(j.run, v.path(), j.m, opt);
    ::_exit(0);
  }
  bool seen = false;
  // Up to 5000 × 2 ms, about 10 s, waiting for a fill file to appear.
  for (int i = 0; i < 5000 && !seen; ++i) {
    ::usleep(2000);
    // The child creates and deletes entries during the walk; the error_code form avoids an
    // exception then.
    std::error_code ec;
    for (auto& e : sfs::recursive_directory_iterator(v.path(), ec))
      if (is_own_temp_file(e.path().filename().string(), "wip")) seen = true;
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(seen) << "the fill never started";
  ASSERT_TRUE(has_fill_leftovers(v.path()));
  Registry registry(RegistryLocation{reg.path(), reg.path()});
  {
    // The fill folder is an own "Erase<3 hex>.tmp" below the named path,
    // recorded as the "wipe free path".
    TempRecords records(registry, keys);
    bool recorded = false;
    for (const auto& p : records.places()) {
      if (p.kind != TempPlace::wipe_free) continue;
      recorded = true;
      EXPECT_EQ(p.mask, "wip");
      // rfind with position 0 tests that the path starts with the volume's "/Erase".
      EXPECT_EQ(p.path.rfind(v.path() + "/Erase", 0), 0u) << p.path;
      EXPECT_TRUE(is_fill_folder_name(sfs::path(p.path).parent_path().filename().string())) << p.path;
    }
    EXPECT_TRUE(recorded);
  }
  // Clean-up is driven only by what the registry recorded.
  LeftoverStats s = remove_leftovers_at_silent_start(registry, keys);
  EXPECT_GE(s.files_deleted, 1);
  EXPECT_FALSE(has_fill_leftovers(v.path()));
  EXPECT_EQ(count_entries(v.path()), 0);
  EXPECT_TRUE(sfs::is_directory(v.path()));  // the named folder itself is never removed
}

TEST(SpaceHolder, TakesTheRestWithoutWritingAndGivesItBack) {
  SmallVolume v("8m");
  NEED_VOLUME(v);
  Job j;
  const uint64_t before = free_bytes(v.path());
  {
    // No records are kept for this holder.
    SpaceHolder h(j.run, nullptr);
    ASSERT_TRUE(h.use_new_folder_in(v.path()));
    EXPECT_TRUE(h.take_up());
    EXPECT_EQ(free_bytes(v.path()), 0u);
    EXPECT_GE(h.held_bytes(), before - 64 * 1024);
    // A second call on a full volume returns at once and still reports success.
    EXPECT_TRUE(h.take_up());  // already full: nothing more, no endless loop
  }
  // Leaving the scope gives back every held byte and removes the holder's folder.
  EXPECT_EQ(free_bytes(v.path()), before);
  EXPECT_EQ(count_entries(v.path()), 0);
}

TEST(RestorePoints, NothingIsHeldOpenWhileAVolumeIsFull) {
  SmallVolume v("4m");
  NEED_VOLUME(v);
  // Twenty small files in the restore-point folder, on a volume the wipe fills.
  for (int i = 0; i < 20; ++i) write_file(v / ("System Volume Information/rp" + std::to_string(i)), "x");
  auto open_fds = [] {
    int n = 0;
    // Lists /proc/self/fd; the iterator's own descriptor is counted both times, so the counts stay
    // comparable.
    for (auto& e : sfs::directory_iterator("/proc/self/fd")) {
      (void)e;
      ++n;
    }
    return n;
  };
  const int before = open_fds();
  Job j;
  EXPECT_EQ(wipe_free_space(j.run, v.path(), j.m).status, FreeSpaceStatus::kErased);
  EXPECT_EQ(open_fds(), before);
}

TEST(EntryFill, FillsUpToTheBoundThenLeavesTheFolderAsItWas) {
  ScratchDir d;
  write_file(d / "a.txt", "a");
  write_file(d / "b.1A3", "not ours");
  Job j;
  fs::Fd dir;
  ASSERT_EQ(fs::open_folder(d.path(), dir), 0);
  EntryFiller filler(j.run, nullptr, nullptr);
  // Creates 300 entries up to the bound, then removes them.
  EntryFillResult r = filler.fill(dir.get(), d.path(), 300);
  EXPECT_EQ(r.entries, 300u);
  EXPECT_EQ(r.left, 0u);
  EXPECT_EQ(count_entries(d.path()), 2);
  // An entry the filler did not create is left as it was.
  EXPECT_EQ(read_file(d / "b.1A3"), "not ours");

  int polls = 0;
  // Stops after 50 polls, well before the 100000 bound.
  j.run.poll_stop = [&] { return ++polls > 50; };
  r = filler.fill(dir.get(), d.path(), 100000);
  EXPECT_TRUE(r.stopped);
  EXPECT_GT(r.entries, 0u);
  EXPECT_EQ(count_entries(d.path()), 2);
}

TEST(EntryFill, EntriesLeftByAKilledRunAreRemovedAtTheNextStart) {
  ScratchDir d;
  ScratchDir reg;
  write_file(d / "user.txt", "mine");
  // Other keys than the free-space test's, so each test reads only its own records.
  const TempRecordKeys keys = TempRecordKeys::for_mode(true, false);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Registry registry(RegistryLocation{reg.path(), reg.path()});
    TempRecords records(registry, keys);
    Job j;
    j.run.poll_stop = [] {
      ::usleep(1000);
      return false;
    };
    fs::Fd dir;
    if (fs::open_folder(d.path(), dir) != 0) ::_exit(1);
    EntryFiller filler(j.run, &records, nullptr);
    filler.fill(dir.get(), d.path(), 100000);
    ::_exit(0);
  }
  // Waits until user.txt plus at least 19 fill entries exist, or about 10 s.
  for (int i = 0; i < 5000 && count_entries(d.path()) < 20; ++i) ::usleep(2000);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_GE(count_entries(d.path()), 20) << "the fill never started";
  Registry registry(RegistryLocation{reg.path(), reg.path()});
  LeftoverStats s = remove_leftovers_at_silent_start(registry, keys);
  // At least the 19 entries seen before the kill.
  EXPECT_GE(s.files_deleted, 19);
  EXPECT_EQ(count_entries(d.path()), 1);
  EXPECT_EQ(read_file(d / "user.txt"), "mine");
}

// A folder registered as it is now, identity included.
RegisteredFolder registered(const std::string& path, bool remove) {
  // lstat, so a link is recorded as the link itself; device and inode let the wiper notice a
  // different folder under the same path.
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return RegisteredFolder{path, remove, st.st_dev, st.st_ino};
}

TEST(EntryFill, RegisteredFoldersAreFilledAndRemovedWhenAsked) {
  SmallVolume v("4m");
  NEED_VOLUME(v);
  sfs::create_directories(v / "a/gone/deeper");
  write_file(v / "a/kept.txt", "kept");
  Job j;
  RegisteredFolderWiper w(j.run, nullptr);
  // gone/deeper comes before gone, and both are removed once filled; a is filled but kept.
  w.wipe_entries({registered(v / "a", false), registered(v / "a/gone/deeper", true), registered(v / "a/gone", true)});
  EXPECT_EQ(w.folders_done(), 3u);
  EXPECT_GT(w.entries(), 0u);
  EXPECT_FALSE(exists_nofollow(v / "a/gone"));
  EXPECT_EQ(read_file(v / "a/kept.txt"), "kept");
  // Only kept.txt is left in a.
  EXPECT_EQ(count_entries(v / "a"), 1);
  EXPECT_FALSE(has_fill_leftovers(v.path()));
  // More than 3 MiB of the 4m volume is free again.
  EXPECT_GT(free_bytes(v.path()), 3u << 20);  // the space taken is given back
}

// The path of a registered folder leading to another folder by the time of
// the wipe: through a link in the middle of the path, or a new folder under
// the old name. That folder is neither filled nor removed.
TEST(EntryFill, AFolderSwappedAfterRegistrationIsLeftAlone) {
  for (bool middle_link : {false, true}) {
    SCOPED_TRACE(middle_link ? "link in the path" : "folder replaced");
    SmallVolume v("4m");
    NEED_VOLUME(v);
    sfs::create_directories(v / "p/gone");
    sfs::create_directories(v / "victim/gone");
    Job j;
    const RegisteredFolder r = registered(v / "p/gone", true);
    // Either a link replaces a folder in the middle of the path, or a new folder takes the old
    // name.
    if (middle_link) {
      sfs::rename(v / "p", v / "p.moved");
      sfs::create_directory_symlink(v / "victim", v / "p");
    } else {
      sfs::rename(v / "p/gone", v / "p/gone.moved");
      sfs::create_directory(v / "p/gone");
    }
    RegisteredFolderWiper w(j.run, nullptr);
    w.wipe_entries({r});
    // The device and inode no longer match, so nothing is done.
    EXPECT_EQ(w.folders_done(), 0u);
    EXPECT_EQ(w.entries(), 0u);
    EXPECT_TRUE(sfs::is_directory(v / "victim/gone"));
    EXPECT_TRUE(sfs::is_directory(v / "p/gone"));
    EXPECT_FALSE(has_fill_leftovers(v.path()));
  }
}

TEST(FreeSpaceFull, OtherFileSystemsGetTheWholeDriveEntryWipe) {
  SmallVolume v("4m");
  NEED_VOLUME(v);
  sfs::create_directories(v / "x/y");
  write_file(v / "x/y/f", "f");
  // Another volume mounted inside: its folders are not this drive's.
  sfs::create_directories(v / "x/inner");
  // The inner mount's own folder must get no entries from this wipe.
  ASSERT_EQ(::mount("tmpfs", (v / "x/inner").c_str(), "tmpfs", 0, "size=1m"), 0);
  struct stat inner_before {};
  ::stat((v / "x/inner").c_str(), &inner_before);
  Job j;
  FreeSpaceOptions opt;
  opt.full = true;
  FreeSpaceResult r = wipe_free_space(j.run, v / "x", j.m, opt);
  EXPECT_EQ(r.status, FreeSpaceStatus::kErased);
  EXPECT_EQ(r.folders_done, 3u);  // the volume's top, x and y; not the fill folder, not the inner mount
  EXPECT_GT(r.entries_filled, 0u);
  struct stat inner_after {};
  ::stat((v / "x/inner").c_str(), &inner_after);
  // An unchanged modification time shows that no entry was created and removed inside the inner
  // mount.
  EXPECT_EQ(inner_after.st_mtim.tv_nsec, inner_before.st_mtim.tv_nsec);
  EXPECT_EQ(inner_after.st_mtim.tv_sec, inner_before.st_mtim.tv_sec);
  ::umount2((v / "x/inner").c_str(), MNT_DETACH);
  EXPECT_FALSE(has_fill_leftovers(v.path()));
  EXPECT_EQ(read_file(v / "x/y/f"), "f");
  // x keeps y and inner only.
  EXPECT_EQ(count_entries(v / "x"), 2);
}

}  // namespace
}  // namespace vp
