// SPDX-License-Identifier: GPL-3.0-or-later
// Forensic tests: markers planted in file contents and streams on real file
// systems, erased through every file target type, searched for in the raw
// image after unmounting. Files the job did not name must keep every byte.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <algorithm>
#include <map>
#include <random>

#include "fs_volume_fixture.h"
#include "lang/model.h"
#include "lang/target_list.h"
#include "wipe/method.h"
#include "wipe/streams.h"
#include "wipe/target_expand.h"
#include "wipe/trash.h"

namespace vp {
namespace {

using fstest::FsType;
using fstest::LoopVolume;

class CountingSink : public PurgoMsg {
 public:
  std::vector<std::string> errors;
  void ReportError() override {
    errors.push_back(operation_text + " (" + std::to_string(win_error) + ")");
    decision = kDecisionIgnore;
  }
};

struct Plant {
  Plant(LoopVolume& v, std::string t) : vol(v), tag(std::move(t)) {}
  LoopVolume& vol;
  std::string tag;
  std::mt19937_64 rng{std::random_device{}() ^ static_cast<uint64_t>(::time(nullptr)) ^
                     (static_cast<uint64_t>(::getpid()) << 32)};
  std::vector<std::string> erase_markers;  // must be gone
  std::vector<std::string> keep_markers;   // must stay
  // Named streams no file-level writer can reach everywhere: ntfs-3g gives a
  // rewritten value kept outside the file record new clusters (the old ones
  // are left to the free-space wipe), and an ext4 journal keeps copies of
  // the metadata blocks that hold extended attributes. Reported, not asserted.
  std::vector<std::string> moved_markers;
  std::vector<std::pair<std::string, std::string>> kept_files;  // path, content

  std::string marker(const std::string& kind, const std::string& what) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(rng()));
    return "VP" + kind + "-" + tag + "-" + what + "-" + hex + "|";
  }
  static std::string fill(const std::string& m, size_t size) {
    std::string s;
    while (s.size() < size) s += m;
    s.resize(std::max(size, m.size()));
    return s;
  }
  void write(const std::string& rel, const std::string& data) {
    std::filesystem::create_directories(std::filesystem::path(vol / rel).parent_path());
    std::ofstream(vol / rel, std::ios::binary) << data;
  }
  void doomed(const std::string& rel, const std::string& what, size_t size) {
    std::string m = marker("C", what);
    erase_markers.push_back(m);
    write(rel, fill(m, size));
  }
  void kept(const std::string& rel, const std::string& what, size_t size) {
    std::string m = marker("K", what);
    keep_markers.push_back(m);
    std::string data = fill(m, size);
    write(rel, data);
    kept_files.push_back({vol / rel, data});
  }
  // A named stream; false where the file system has none.
  bool stream(const std::string& rel, const std::string& what, size_t size) {
    std::string m = marker("S", what);
    std::string v = fill(m, size);
    if (::setxattr((vol / rel).c_str(), ("user." + what).c_str(), v.data(), v.size(), 0) != 0) return false;
    bool out_of_reach = (vol.type() == fstest::FsType::kNtfs && size > 700) ||
                        vol.type() == fstest::FsType::kExt4Journal;
    (out_of_reach ? moved_markers : erase_markers).push_back(m);
    return true;
  }
};

eitem entry(int32_t type, std::vector<std::string> args) {
  eitem e;
  e.type = type;
  e.args = std::move(args);
  return e;
}

std::string read_all(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Forensic : public ::testing::TestWithParam<FsType> {};

TEST_P(Forensic, NoMarkerOfAnErasedFileOrStreamRemainsOnTheDisk) {
  LoopVolume vol(GetParam());
  std::string why = vol.create();
  if (!why.empty()) GTEST_SKIP() << fstest::fs_name(GetParam()) << ": " << why;
  Plant p(vol, fstest::fs_name(GetParam()));

  // FILES *.tmp: one folder, mask only.
  p.doomed("files_t/a.tmp", "FILES1", 100);
  p.doomed("files_t/b.tmp", "FILES2", 70000);
  p.kept("files_t/keep.txt", "FILESKEEP", 3000);
  p.kept("files_t/sub/c.tmp", "FILESSUBKEEP", 3000);
  // SUBFILES *.tmp: the whole tree, folders stay.
  p.doomed("subfiles_t/a.tmp", "SUB1", 5000);
  p.doomed("subfiles_t/sub/b.tmp", "SUB2", 1500);
  p.doomed("subfiles_t/sub/deeper/c.tmp", "SUB3", 200000);
  p.kept("subfiles_t/sub/keep.txt", "SUBKEEP", 2000);
  // FOLDER: everything, streams of files and folders included.
  p.doomed("folder_t/x.bin", "FOLDER1", 300000);
  p.doomed("folder_t/s1/y.bin", "FOLDER2", 5000);
  p.doomed("folder_t/s1/s2/z.bin", "FOLDER3", 100);
  bool streams = p.stream("folder_t/x.bin", "FOLDERSTREAM1", 300);
  if (streams) {
    p.stream("folder_t/s1/s2/z.bin", "FOLDERSTREAM2", 2000);
    p.stream("folder_t/s1", "FOLDERDIRSTREAM", 200);
  }
  // FILES&FOLDERS: contents go, the folder stays.
  p.doomed("ff_t/a", "FF1", 9000);
  p.doomed("ff_t/d1/b", "FF2", 12000);
  if (streams) p.stream("ff_t/a", "FFSTREAM", 500);
  // SINGLEFILE, beside a file that must stay.
  p.doomed("single.dat", "SINGLE", 40000);
  if (streams) p.stream("single.dat", "SINGLESTREAM", 100);
  p.kept("single_keep.dat", "SINGLEKEEP", 40000);
  // EMPTYRECYCLEBIN: the volume's own Trash.
  const std::string bin = vol / (".Trash-" + std::to_string(::getuid()));
  p.doomed(".Trash-" + std::to_string(::getuid()) + "/files/old.doc", "TRASH1", 20000);
  p.doomed(".Trash-" + std::to_string(::getuid()) + "/files/olddir/inner.doc", "TRASH2", 3000);
  {
    std::string m = p.marker("C", "TRASHINFO");
    p.erase_markers.push_back(m);
    p.write(".Trash-" + std::to_string(::getuid()) + "/info/old.doc.trashinfo",
            "[Trash Info]\nPath=/" + m + "\nDeletionDate=2026-01-01T00:00:00\n");
  }
  p.kept("keep_root.txt", "ROOTKEEP", 10000);

  // Every marker must be on the disk before erasing, or the search proves nothing.
  vol.unmount();
  {
    std::string raw = vol.raw();
    for (const auto& m : p.erase_markers) ASSERT_TRUE(fstest::raw_contains(raw, m)) << "not planted: " << m;
  }
  ASSERT_EQ(vol.mount(), "");

  auto bins = recycle_bin_folders();
  EXPECT_NE(std::find(bins.begin(), bins.end(), bin), bins.end()) << "volume Trash not found";

  CountingSink sink;
  EraseRun run;
  run.sink = &sink;
  StreamLister lister = StreamLister::load(VP_BINARY_DIR "/bin");
  run.streams = &lister;
  method m;
  ASSERT_FALSE(parse_method_text("HEXA=$55\nCHECK\nRAND=$00$FF\n", "forensic.met", m));
  TargetExpander ex(run, [&](const std::string&) -> method& { return m; });
  ex.trash_folders = [&] { return std::vector<std::string>{bin}; };  // never this machine's own bins
  eitemlist list = {
      entry(kTargetFiles, {"*.tmp", vol / "files_t"}),   entry(kTargetSubFiles, {"*.tmp", vol / "subfiles_t"}),
      entry(kTargetFolder, {vol / "folder_t"}),          entry(kTargetFilesAndFolders, {vol / "ff_t"}),
      entry(kTargetSingleFile, {vol / "single.dat"}),    entry(kTargetEmptyRecycleBin, {}),
  };
  ex.count(list);
  ex.erase(list);

  std::string errs;
  for (const auto& e : sink.errors) errs += e + "\n";
  EXPECT_TRUE(sink.errors.empty()) << errs;
  EXPECT_TRUE(run.not_erased.empty()) << (run.not_erased.empty() ? "" : run.not_erased[0].path);
  EXPECT_EQ(run.erased_files, 14u);
  // What the listing shows.
  EXPECT_FALSE(std::filesystem::exists(vol / "folder_t"));
  EXPECT_TRUE(std::filesystem::is_directory(vol / "ff_t"));
  EXPECT_TRUE(std::filesystem::is_empty(vol / "ff_t"));
  EXPECT_TRUE(std::filesystem::is_directory(vol / "subfiles_t/sub/deeper"));
  EXPECT_TRUE(std::filesystem::is_empty(bin + "/files"));
  EXPECT_TRUE(std::filesystem::is_empty(bin + "/info"));
  for (const auto& [path, data] : p.kept_files) EXPECT_EQ(read_all(path), data) << path;
  std::vector<std::string> names;
  for (auto& e : std::filesystem::recursive_directory_iterator(vol.mount_point()))
    names.push_back(e.path().filename().string());
  for (const char* gone : {"a.tmp", "b.tmp", "x.bin", "y.bin", "single.dat", "old.doc"})
    EXPECT_EQ(std::count(names.begin(), names.end(), gone), 0) << gone;

  vol.unmount();
  std::string raw = vol.raw();
  for (const auto& mk : p.erase_markers)
    EXPECT_FALSE(fstest::raw_contains(raw, mk)) << "left on disk: " << mk << " at " << fstest::raw_find(raw, mk);
  for (const auto& mk : p.keep_markers) EXPECT_TRUE(fstest::raw_contains(raw, mk)) << "kept file lost: " << mk;
  for (const auto& mk : p.moved_markers) {
    bool left = fstest::raw_contains(raw, mk);
    RecordProperty("stream_copy_left", left ? "yes" : "no");
    if (left) std::printf("note: %s: stream copy out of reach of the file route: %s\n", p.tag.c_str(), mk.c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, Forensic, ::testing::Values(FsType::kExt4, FsType::kExt4Journal, FsType::kVfat, FsType::kNtfs),
                         [](const auto& info) { return std::string(fstest::fs_name(info.param)); });

}  // namespace
}  // namespace vp
