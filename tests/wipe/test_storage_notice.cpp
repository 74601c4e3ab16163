// SPDX-License-Identifier: GPL-3.0-or-later
// The notice for storage that does not overwrite in place: given once per
// volume and run however many files are erased there, with what was found,
// and never for storage that overwrites in place.
#include <gtest/gtest.h>

#include "test_expand_util.h"
#include "wipe/method.h"
#include "wipe/storage_notice.h"
#include "wipe/target_expand.h"

namespace vp {
namespace {

using namespace testing_support;

TEST(StorageNotice, OncePerVolumeAndRunWithWhatWasFound) {
  struct Case {
    const char* what;
    fs::StorageFinding finding;
    std::vector<std::string> parts;  // the notice holds these; none: no notice
  };
  const std::vector<Case> cases = {
      {"rotational disk", {fs::NotInPlace::kNone, "", ""}, {}},
      {"flash", {fs::NotInPlace::kNonRotational, "nvme0n1", ""}, {"STORAGE_WHY_FLASH", "nvme0n1"}},
      {"discard", {fs::NotInPlace::kDiscard, "sdb", ""}, {"STORAGE_WHY_DISCARD", "sdb"}},
      {"thin", {fs::NotInPlace::kThinVolume, "vg-thin", ""}, {"STORAGE_WHY_THIN", "vg-thin"}},
      {"image on flash", {fs::NotInPlace::kNonRotational, "sda", "/x/disk.img"},
       {"STORAGE_WHY_FLASH", "STORAGE_VIA_IMAGE", "/x/disk.img"}},
      {"image on btrfs", {fs::NotInPlace::kImageOnCow, "btrfs", "/x/disk.img"}, {"STORAGE_WHY_COWIMAGE", "/x/disk.img"}},
  };
  for (const Case& c : cases) {
    RecordedRun r;
    ScratchDir dir;
    for (const char* n : {"a", "b", "c"}) write_file(dir / (std::string("T/") + n), "secret");
    int probes = 0;
    r.run.storage_probe = [&](uint64_t) {
      ++probes;
      return c.finding;
    };
    eitem e;
    e.type = kTargetFiles;
    e.args = {"*", dir / "T"};
    TargetExpander ex(r.run, [&](const std::string&) -> method& { return r.m; });
    ex.count({e});
    ex.erase({e});
    EXPECT_EQ(r.run.erased_files, 3u) << c.what;
    EXPECT_EQ(probes, 1) << c.what << ": the storage is looked at once per volume";
    int notices = 0;
    std::string notice;
    for (const auto& l : r.log.lines)
      if (l.find(storage_text("STORAGE_NOTINPLACE")) != std::string::npos) {
        ++notices;
        notice = l;
      }
    EXPECT_EQ(notices, c.parts.empty() ? 0 : 1) << c.what;
    for (const std::string& p : c.parts) {
      const std::string want = p.rfind("STORAGE_", 0) == 0 ? storage_text(p) : p;
      EXPECT_NE(notice.find(want), std::string::npos) << c.what << ": " << notice;
    }
    if (!c.parts.empty()) {
      EXPECT_EQ(notice.rfind("E:", 0), 0u) << "a line the user sees at once (MemoryLog marks it E:)";
    }
  }
}

}  // namespace
}  // namespace vp
