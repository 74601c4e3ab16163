// SPDX-License-Identifier: GPL-3.0-or-later
// Free-space wiping on real file systems (loop images): what deleted files
// left in free clusters and directory entries is gone from the raw image
// afterwards, and what the job did not name keeps every byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <tuple>

#include "exec/exit_codes.h"
#include "free_image.h"
#include "silent_runner.h"
#include "wipe/entry_fill.h"
#include "wipe/erase_run.h"
#include "wipe/target_expand.h"
#include "wipe/free_space.h"
#include "wipe/method.h"
#include "platform/fs_handle.h"
#include "platform/volume_reach.h"

namespace vp {
namespace {

using freetest::FsType;
using freetest::Image;

class NullSink : public PurgoMsg {
 public:
  std::vector<int32_t> kinds;
  std::string texts;
  void ReportError() override {
    kinds.push_back(error_code);
    texts += operation_text + " [" + std::to_string(win_error) + "]; ";
    decision = kDecisionIgnore;
  }
};

class Lines : public EraseLogLines {
 public:
  std::vector<std::string> lines;
  void item(const std::string& l) override { lines.push_back(l); }
  void error(const std::string& l) override { lines.push_back(l); }
  bool contains(const std::string& s) const {
    for (const auto& l : lines)
      if (l.find(s) != std::string::npos) return true;
    return false;
  }
};

// A run whose messages go to `sink` and whose log lines go to `log`.
EraseRun run_reporting_to(PurgoMsg& sink, Lines& log) {
  EraseRun run;
  run.sink = &sink;
  run.log = &log;
  return run;
}

struct Planted {
  std::vector<std::string> data_markers;  // in files deleted by plain rm
  std::vector<std::string> names;         // their names, as the directory stores them
};

// `n` bytes that no compression shrinks, `marker` at the start of every
// 4 KiB: on a compressing volume they are stored as they are, so that the
// marker can be found in the image.
std::string incompressible(const std::string& marker, size_t n, unsigned seed) {
  std::mt19937_64 g(seed);
  std::string s(n, '\0');
  for (size_t at = 0; at < n; at += 8) {
    const uint64_t w = g();
    std::memcpy(s.data() + at, &w, std::min<size_t>(8, n - at));
  }
  for (size_t at = 0; at + marker.size() <= n; at += 4096) s.replace(at, marker.size(), marker);
  return s;
}

// Files with markers in data and names, in the top folder and a subfolder,
// then deleted the plain way; a kept file beside them. `compressing`: the
// volume compresses what it can, so the big files are made incompressible.
Planted plant_and_delete(Image& img, const std::string& keep, bool compressing = false) {
  Planted p;
  for (int i = 0; i < 4; ++i) {
    const std::string marker = "VPDELETEDDATA" + std::to_string(i) + "-";
    const std::string name = std::string(i % 2 ? "sub/" : "") + "confidential-report-" + std::to_string(i) + ".txt";
    const size_t size = 300000 + 1000 * i;
    freetest::write_bytes(img / name, compressing ? incompressible(marker, size, 100 + i) : freetest::repeated(marker, size));
    p.data_markers.push_back(marker);
  }
  // Small enough to live inside its file record on NTFS.
  freetest::write_bytes(img / "sub/small-note.txt", freetest::repeated("VPSMALLRECORD-", 300));
  p.data_markers.push_back("VPSMALLRECORD-");
  freetest::write_bytes(img / "kept.bin", keep);
  ::sync();
  for (int i = 0; i < 4; ++i)
    std::filesystem::remove(img / (std::string(i % 2 ? "sub/" : "") + "confidential-report-" + std::to_string(i) + ".txt"));
  std::filesystem::remove(img / "sub/small-note.txt");
  ::sync();
  // Long FAT names lie in pieces of five, six and two UTF-16 characters; a
  // deleted entry keeps them all (only the sequence byte is overwritten).
  p.names = {freetest::utf16("confi"), freetest::utf16("dentia"), freetest::utf16("repor")};
  return p;
}

// Offsets of every copy of `needle` in `raw`.
std::vector<uint64_t> every_copy(const std::string& raw, const std::string& needle) {
  std::vector<uint64_t> out;
  const char* p = raw.data();
  const char* end = raw.data() + raw.size();
  while (p < end) {
    const void* hit = ::memmem(p, static_cast<size_t>(end - p), needle.data(), needle.size());
    if (hit == nullptr) break;
    out.push_back(static_cast<uint64_t>(static_cast<const char*>(hit) - raw.data()));
    p = static_cast<const char*>(hit) + 1;
  }
  return out;
}

bool inside(const std::vector<fs::DeviceRange>& ranges, uint64_t offset, uint64_t length) {
  for (const fs::DeviceRange& r : ranges)
    if (offset >= r.offset && offset + length <= r.offset + r.length) return true;
  return false;
}

// One file system of the table: what of the free space no file can reach
// there, and so what the run has to own up to.
struct FsCase {
  FsType type;
  // The file system keeps free blocks that no file may take (xfs: a share of
  // every allocation group; btrfs: the free room of metadata chunks): the
  // run must name them, and deleted data may survive only there.
  bool keeps_room_from_files;
  // The free extents can be listed (GETFSMAP), so every surviving copy must
  // lie inside what the run named.
  bool lists_free_extents;
  // Mount options; a compressing volume would store the fill's zeros in
  // next to no room, so the fill must ask for none.
  const char* mount_options = "";
  bool compressing = false;
};

const FsCase kFsCases[] = {
    {FsType::kExt4, false, true},  {FsType::kExt4Journal, false, true}, {FsType::kVfat, false, false},
    {FsType::kNtfs, false, false}, {FsType::kXfs, true, true},          {FsType::kBtrfs, true, false},
    {FsType::kExfat, false, false},  {FsType::kBtrfs, true, false, "compress=zstd", true},
};

class FreeSpaceForensic : public ::testing::TestWithParam<std::tuple<FsCase, bool>> {};

TEST_P(FreeSpaceForensic, DeletedDataAndNamesAreGoneAndTheKeptFileStays) {
  const auto [fc, full] = GetParam();
  const char* name = fstest::fs_name(fc.type);
  Image img(fc.type);
  img.set_mount_options(fc.mount_options);
  const std::string why = img.create(32);
  if (!why.empty()) GTEST_SKIP() << name << ": " << why;
  const std::string keep =
      fc.compressing ? incompressible("VPKEPTFILE-", 200000, 7) : freetest::repeated("VPKEPTFILE-", 200000);
  Planted p = plant_and_delete(img, keep, fc.compressing);

  // The markers really are on the disk before the wipe: else this test
  // could not fail.
  img.unmount();
  {
    const std::string raw = img.raw();
    for (const auto& m : p.data_markers) ASSERT_TRUE(freetest::raw_contains(raw, m)) << m;
    if (fc.type == FsType::kExfat) p.names.pop_back();  // exFAT's pieces are of 15 characters: "repor" is split
    if (fc.type == FsType::kVfat || fc.type == FsType::kExfat) {
      for (const auto& n : p.names) ASSERT_TRUE(freetest::raw_contains(raw, n)) << "deleted name not on the disk";
    }
  }
  ASSERT_EQ(img.mount(), "");

  NullSink sink;
  Lines log;
  EraseRun run = run_reporting_to(sink, log);
  method m = method::make_default();
  FreeSpaceOptions opt;
  opt.full = full;
  opt.fill_reserve = true;  // every free cluster, those the file system holds back included
  FreeSpaceResult r = wipe_free_space(run, img / "sub", m, opt);
  EXPECT_EQ(r.status, FreeSpaceStatus::kErased) << "reports: " << sink.texts;
  EXPECT_EQ(r.volume, img.mount_point());
  EXPECT_GT(r.bytes_written, 20u << 20);
  EXPECT_TRUE(log.contains("-> Erasing the free space on drive " + img.mount_point()));
  EXPECT_EQ(freetest::read_bytes(img / "kept.bin"), keep);
  // What no file could reach is named, and the run does not end as a clean
  // success; where everything was reached, nothing of the kind is said.
  const std::string note = "cannot be written by any file; deleted data there may remain, bytes: ";
  if (fc.keeps_room_from_files) {
    EXPECT_GT(r.out_of_reach, 0u);
    EXPECT_TRUE(log.contains(note + std::to_string(r.out_of_reach))) << "the bytes out of reach are not named";
    EXPECT_GT(run.copies_may_remain, 0u);
  } else {
    EXPECT_EQ(r.out_of_reach, 0u);
    EXPECT_FALSE(log.contains(note));
    EXPECT_EQ(run.copies_may_remain, 0u);
  }
  // Named room is the file system's own share, not a way out of the fill.
  EXPECT_LT(r.out_of_reach, (img.megabytes() << 20) / 2);
  if (fc.lists_free_extents && fc.keeps_room_from_files) {
    uint64_t listed = 0;
    for (const fs::DeviceRange& range : r.unreached) listed += range.length;
    EXPECT_EQ(listed, r.out_of_reach);
  }
  // Nothing of ours is left on the volume.
  for (auto& e : std::filesystem::recursive_directory_iterator(img.mount_point())) {
    const std::string n = e.path().filename().string();
    EXPECT_EQ(n.find("Erase"), std::string::npos) << e.path();
    EXPECT_EQ(n.find(".wip"), std::string::npos) << e.path();
  }
  img.unmount();
  const std::string raw = img.raw();
  for (const auto& marker : p.data_markers) {
    // A small file kept inside the file system's own record (NTFS) or in
    // its metadata (btrfs, which names that room) is reached by the record
    // and entry wipes of the extended form only.
    const bool in_records = marker == "VPSMALLRECORD-";
    if (in_records && !full && (fc.type == FsType::kNtfs || fc.type == FsType::kBtrfs)) continue;
    for (uint64_t at : every_copy(raw, marker)) {
      if (fc.keeps_room_from_files && fc.lists_free_extents) {
        EXPECT_TRUE(inside(r.unreached, at, marker.size()))
            << name << ": " << marker << " survives at " << at << " outside the free extents the run named";
      } else {
        ADD_FAILURE() << name << ": " << marker << " survives at " << at;
      }
    }
  }
  EXPECT_TRUE(freetest::raw_contains(raw, "VPKEPTFILE-"));
  if ((fc.type == FsType::kVfat || fc.type == FsType::kExfat) && full) {
    // The directory-entry wipe of every folder overwrote the deleted names.
    for (const auto& n : p.names) EXPECT_FALSE(freetest::raw_contains(raw, n)) << name << ": deleted name left";
  }
}

// Each file system plain and extended, but btrfs plain only: its directories
// take the full 65536 entries per folder before the entry wipe moves on
// (about two minutes here) while its metadata room lies out of reach of
// the fill either way, which the plain case shows.
std::vector<std::tuple<FsCase, bool>> forensic_cases() {
  std::vector<std::tuple<FsCase, bool>> out;
  for (const FsCase& c : kFsCases) {
    out.emplace_back(c, false);
    if (c.type != FsType::kBtrfs) out.emplace_back(c, true);
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(FileSystems, FreeSpaceForensic, ::testing::ValuesIn(forensic_cases()),
                         [](const auto& info) {
                           return std::string(fstest::fs_name(std::get<0>(info.param).type)) +
                                  (std::get<0>(info.param).compressing ? "_zstd" : "") +
                                  (std::get<1>(info.param) ? "_full" : "_plain");
                         });

TEST(FreeSpaceReserve, AnOrdinaryUserIsToldTheReserveStaysAndRootFillsIt) {
  Image img(FsType::kExt4);
  const std::string why = img.create(32);
  if (!why.empty()) GTEST_SKIP() << why;
  std::filesystem::create_directories(img / "pub");
  ASSERT_EQ(::chmod((img / "pub").c_str(), 0777), 0);
  ASSERT_EQ(::chmod(std::filesystem::path(img.mount_point()).parent_path().c_str(), 0755), 0);
  // exit 0: not completed, the reserve named in the log and progress text.
  int rc = freetest::as_ordinary_user([&] {
    NullSink sink;
    Lines log;
    EraseRun run = run_reporting_to(sink, log);
    method m = method::make_default();
    FreeSpaceResult r = wipe_free_space(run, img / "pub", m);
    if (r.status != FreeSpaceStatus::kNotCompleted) return 1;
    if (r.reserve_unwritten < (1u << 20)) return 2;  // ext4 keeps 5 %: over a megabyte here
    if (!log.contains("reserved for the administrator")) return 3;
    if (sink.stage_text.find("reserved for the administrator") == std::string::npos) return 4;
    if (!log.contains("Erase not completed")) return 5;
    if (std::filesystem::exists(r.fill_folder)) return 6;
    return 0;
  });
  EXPECT_EQ(rc, 0);

  NullSink sink;
  Lines log;
  EraseRun run = run_reporting_to(sink, log);
  method m = method::make_default();
  struct statvfs sv {};
  ::statvfs(img.mount_point().c_str(), &sv);
  const uint64_t free_all = static_cast<uint64_t>(sv.f_bfree) * sv.f_frsize;
  const uint64_t free_user = static_cast<uint64_t>(sv.f_bavail) * sv.f_frsize;
  ASSERT_GT(free_all, free_user);
  FreeSpaceOptions opt;
  opt.fill_reserve = true;
  FreeSpaceResult r = wipe_free_space(run, img / "pub", m, opt);
  EXPECT_EQ(r.status, FreeSpaceStatus::kErased);
  EXPECT_EQ(r.reserve_unwritten, 0u);
  EXPECT_GT(r.bytes_written, free_user);  // the reserve was written too
}

// The clusters ext4 holds back for its own use (reserved_clusters) and the
// reserve pool of xfs, live settings other writers rely on, are left alone
// unless the user allowed the fill to take them: the setting keeps its
// value while the fill runs, and the bytes held back are named and the
// target is not completed. Allowed, the setting is 0 during the fill and its
// old value comes back after.
class HeldBack : public ::testing::TestWithParam<FsType> {};

TEST_P(HeldBack, TheFileSystemsHeldBackClustersAreTakenOnlyWhenAllowed) {
  Image img(GetParam());
  const std::string why = img.create(32);
  if (!why.empty()) GTEST_SKIP() << why;
  // The live setting, in blocks of 4096 bytes: ext4's reserved clusters, the
  // size of the xfs reserve pool (which statfs does not count as free).
  std::function<std::string()> read_knob;
  std::string knob;
  if (GetParam() == FsType::kXfs) {
    knob = "the xfs reserve pool";
    read_knob = [&] {
      fs::Fd dir;
      fs::XfsReservePool pool;
      if (fs::open_folder(img.mount_point(), dir) != 0 || !fs::xfs_reserve_pool(dir.get(), pool) || pool.estimated)
        return std::string();
      return std::to_string(pool.size / freetest::kCluster);
    };
  } else {
    knob = "/sys/fs/ext4/" + std::filesystem::path(img.device()).filename().string() + "/reserved_clusters";
    read_knob = [&] {
      std::ifstream in(knob);
      std::string v;
      in >> v;
      return v;
    };
  }
  const std::string original = read_knob();
  if (original.empty()) GTEST_SKIP() << "no " << knob << " on this kernel";
  ASSERT_NE(original, "0") << "the file system holds back nothing on this volume: the test could not fail";
  const uint64_t held = std::stoull(original) * freetest::kCluster;

  // Reads the setting whenever the fill reports progress.
  class KnobSink : public NullSink {
   public:
    std::function<std::string()> read;
    std::vector<std::string> seen;
    void ReportProgress() override {
      if (operation_code == kOpFreeSpace && stage_text.find("free space") != std::string::npos) seen.push_back(read());
    }
  };
  struct Case {
    bool fill_reserve;
    std::string during;  // the setting seen by every progress report of the fill
    FreeSpaceStatus status;
  };
  for (const Case& c : {Case{false, original, FreeSpaceStatus::kNotCompleted}, Case{true, "0", FreeSpaceStatus::kErased}}) {
    SCOPED_TRACE(c.fill_reserve);
    KnobSink sink;
    sink.read = read_knob;
    Lines log;
    EraseRun run = run_reporting_to(sink, log);
    method m = method::make_default();
    FreeSpaceOptions opt;
    opt.fill_reserve = c.fill_reserve;
    FreeSpaceResult r = wipe_free_space(run, img.mount_point(), m, opt);
    EXPECT_EQ(r.status, c.status) << sink.texts;
    ASSERT_GE(sink.seen.size(), 2u);  // 8 MiB steps of a fill of over 20 MiB
    for (const std::string& v : sink.seen) EXPECT_EQ(v, c.during);
    EXPECT_EQ(read_knob(), original);
    EXPECT_FALSE(std::filesystem::exists(r.fill_folder));
    if (c.fill_reserve) {
      EXPECT_EQ(r.reserve_unwritten, 0u);
      EXPECT_TRUE(log.contains("Erased OK"));
      EXPECT_FALSE(log.contains("held back by the file system"));
    } else {
      EXPECT_EQ(r.reserve_unwritten, held);
      const std::string note = "held back by the file system was not overwritten";
      EXPECT_TRUE(log.contains(note)) << "no line names the bytes held back";
      EXPECT_TRUE(log.contains("\"Fill file system reserve=1\" in silent.ini, to wipe it), bytes: " + std::to_string(held)));
      EXPECT_NE(sink.stage_text.find(note), std::string::npos) << sink.stage_text;
      EXPECT_TRUE(log.contains("Erase not completed"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, HeldBack, ::testing::Values(FsType::kExt4, FsType::kXfs),
                         [](const auto& info) { return std::string(fstest::fs_name(info.param)); });

// The FAT removal rule end to end: files and folders erased on a FAT volume
// are deleted plainly, their folders registered, and the registered-folder
// wipe fills those directories, so no name of them is left on the disk.
TEST(FatRemoval, ErasedNamesAreGoneAfterTheRegisteredFolderWipe) {
  Image img(FsType::kVfat);
  const std::string why = img.create(32);
  if (!why.empty()) GTEST_SKIP() << why;
  freetest::write_bytes(img / "top/private-letters/personal-diary-entry.txt", freetest::repeated("VPDIARY-", 9000));
  freetest::write_bytes(img / "top/private-letters/inner-folder/bank-statement.txt", "VPBANK");
  freetest::write_bytes(img / "top/other.txt", "VPOTHER");
  const std::vector<std::string> names = {freetest::utf16("priva"), freetest::utf16("perso"), freetest::utf16("bank-"),
                                          freetest::utf16("inner")};
  img.unmount();
  {
    const std::string raw = img.raw();
    for (const auto& n : names) ASSERT_TRUE(freetest::raw_contains(raw, n));
  }
  ASSERT_EQ(img.mount(), "");

  NullSink sink;
  Lines log;
  EraseRun run = run_reporting_to(sink, log);
  RegisteredFolderWiper wiper(run, nullptr);
  run.entry_wiper = &wiper;
  method m = method::make_default();
  TargetExpander ex(run, [&](const std::string&) -> method& { return m; });
  eitem e;
  e.type = kTargetFolder;
  e.args = {img / "top/private-letters"};
  ex.erase({e});
  EXPECT_TRUE(run.not_erased.empty()) << sink.texts;
  EXPECT_GT(wiper.entries(), 0u);
  EXPECT_FALSE(std::filesystem::exists(img / "top/private-letters"));
  EXPECT_EQ(freetest::read_bytes(img / "top/other.txt"), "VPOTHER");
  EXPECT_TRUE(log.contains("Erased OK"));
  img.unmount();
  const std::string raw = img.raw();
  for (const auto& n : names) EXPECT_FALSE(freetest::raw_contains(raw, n)) << "a name of an erased item is left";
  EXPECT_FALSE(freetest::raw_contains(raw, "VPDIARY-"));
  EXPECT_TRUE(freetest::raw_contains(raw, "VPOTHER"));
}

// What silent itself ends with: clean only where the fill reached every
// free block; free room no file can take, named on standard error and exit
// code 7; the xfs reserve pool, which the default settings leave alone,
// named and "not completed".
TEST(FreeSpaceSilent, TheExitCodeSaysWhatTheFillCouldNotReach) {
  if (!std::filesystem::exists(silenttest::kSilent)) GTEST_SKIP() << silenttest::kSilent << " is not built";
  struct Case {
    FsType type;
    int exit_code;
    const char* said;  // on standard error, "" for nothing
  };
  const Case cases[] = {
      {FsType::kVfat, exit_code::ok, ""},
      {FsType::kBtrfs, exit_code::data_may_remain, "cannot be written by any file; deleted data there may remain"},
      {FsType::kXfs, exit_code::items_not_erased, "\"Fill file system reserve=1\" in silent.ini, to wipe it), bytes: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fstest::fs_name(c.type));
    Image img(c.type);
    const std::string why = img.create(32);
    if (!why.empty()) GTEST_SKIP() << fstest::fs_name(c.type) << ": " << why;
    silenttest::SilentUser user;
    user.fresh();
    const auto job = user.job_file(silenttest::job_text({"FREESPACE  \"" + img.mount_point() + "\""}));
    std::string out;
    EXPECT_EQ(user.run({job.string()}, "", &out), c.exit_code) << out;
    if (*c.said) EXPECT_NE(out.find(c.said), std::string::npos) << out;
    else EXPECT_EQ(out.find("may remain"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace vp
