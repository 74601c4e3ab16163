// SPDX-License-Identifier: GPL-3.0-or-later
// The extent comparison that decides whether overwriting in place reached
// a file's old bytes, and the log lines it gives.
#include "wipe/extents.h"

#include <gtest/gtest.h>

#include <set>

#include "common/key_tables.h"
#include "common/texts.h"
#include "test_expand_util.h"
#include "wipe/erase_file.h"

namespace vp {
namespace {

// Extent for the table tests: logical offset in the file, physical place on the device, length in
// bytes; the unsafe flag and the in-record flag (inline_data) default to off.
fs::Extent ext(uint64_t logical, uint64_t physical, uint64_t length, bool unsafe = false, bool in_record = false) {
  fs::Extent e;
  e.logical = logical;
  e.physical = physical;
  e.length = length;
  e.unsafe = unsafe;
  e.inline_data = in_record;
  return e;
}

struct MoveCase {
  const char* what;
  std::vector<fs::Extent> before;
  std::vector<fs::Extent> after;
  bool moved;
};

// Moved is true only when some byte that had a physical place before is now at another place or in
// a hole. "second half elsewhere": bytes 4096 to 8191 sat at 40960+4096 = 45056 and are now at
// 81920, so moved. "split after": the second extent starts at 45056, the same place, so not moved.
// Order of the after list and extra mapped bytes do not count.
TEST(Extents, MovedOnlyWhenSomeOldByteIsMappedElsewhere) {
  const std::vector<MoveCase> cases = {
      {"same single extent", {ext(0, 40960, 8192)}, {ext(0, 40960, 8192)}, false},
      {"nothing mapped before", {}, {ext(0, 40960, 4096)}, false},
      {"split after (unwritten part written)", {ext(0, 40960, 8192)}, {ext(0, 40960, 4096), ext(4096, 45056, 4096)}, false},
      {"merged after", {ext(0, 40960, 4096), ext(4096, 45056, 4096)}, {ext(0, 40960, 8192)}, false},
      {"after listed out of order", {ext(0, 40960, 4096), ext(4096, 90112, 4096)}, {ext(4096, 90112, 4096), ext(0, 40960, 4096)}, false},
      {"hole before filled by the passes", {ext(0, 40960, 4096)}, {ext(0, 40960, 4096), ext(4096, 8192, 4096)}, false},
      {"longer after (slack block)", {ext(0, 40960, 4096)}, {ext(0, 40960, 8192)}, false},
      {"whole file elsewhere", {ext(0, 40960, 8192)}, {ext(0, 81920, 8192)}, true},
      {"second half elsewhere", {ext(0, 40960, 8192)}, {ext(0, 40960, 4096), ext(4096, 81920, 4096)}, true},
      {"first block elsewhere", {ext(0, 40960, 8192)}, {ext(0, 12288, 4096), ext(4096, 45056, 4096)}, true},
      {"mapped before, hole after", {ext(0, 40960, 8192)}, {ext(0, 40960, 4096)}, true},
      {"mapped before, nothing after", {ext(0, 40960, 4096)}, {}, true},
      {"hole in the middle after", {ext(0, 40960, 12288)}, {ext(0, 40960, 4096), ext(8192, 49152, 4096)}, true},
      {"kept in the record, then in clusters", {ext(0, 1000, 100, false, true)}, {ext(0, 1000, 4096)}, true},
      {"kept in the record both times", {ext(0, 1000, 100, false, true)}, {ext(0, 1000, 100, false, true)}, false},
  };
  // Streaming c.what names the failing case in the test output.
  for (const auto& c : cases) EXPECT_EQ(extents_moved(c.before, c.after), c.moved) << c.what;
}

// One extent with the unsafe flag makes the whole list unsafe; an empty list is not.
TEST(Extents, UnsafeWhenAnyExtentIsSharedEncodedOrUnplaced) {
  EXPECT_FALSE(extents_unsafe({}));
  EXPECT_FALSE(extents_unsafe({ext(0, 4096, 4096), ext(4096, 8192, 4096)}));
  EXPECT_TRUE(extents_unsafe({ext(0, 4096, 4096), ext(4096, 8192, 4096, true)}));
}

TEST(Extents, NotesNameEachFindingAndThePath) {
  struct Case {
    ExtentFindings f;
    std::vector<std::string> keys;
  };
  // known is set so the findings count as a real result; the three flags choose which notes
  // appear.
  auto make = [](bool moved, bool shared, bool cow) {
    ExtentFindings f;
    f.known = true;
    f.moved = moved;
    f.shared = shared;
    f.copy_on_write = cow;
    return f;
  };
  // With all three flags the expected notes come as COW, MOVED, SHARED, and notes are compared
  // index by index, so that order is required.
  const std::vector<Case> cases = {
      {make(false, false, false), {}},
      {make(true, false, false), {"ERASE_EXTENTSMOVED"}},
      {make(false, true, false), {"ERASE_EXTENTSSHARED"}},
      {make(false, false, true), {"ERASE_EXTENTSCOW"}},
      {make(true, true, true), {"ERASE_EXTENTSCOW", "ERASE_EXTENTSMOVED", "ERASE_EXTENTSSHARED"}},
  };
  for (const auto& c : cases) {
    auto notes = extent_notes(c.f, "/data/a.txt");
    ASSERT_EQ(notes.size(), c.keys.size());
    // any() must be true exactly when at least one note is made.
    EXPECT_EQ(c.f.any(), !c.keys.empty());
    // Each note is the key's text followed directly by the path, with nothing in between.
    for (size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(notes[i], silent_text(c.keys[i]) + "/data/a.txt");
  }
}

// Every added key must be absent from the named table, and its default must start with '*' and end
// with ": " so the path can follow.
TEST(Extents, AddedTextsAreMarkedDefaultsNotClashingWithTheNamedTable) {
  std::set<std::string_view> named;
  for (const KeyDefault& k : silent_keys()) named.insert(k.key);
  // The count is pinned at six, so adding or removing an added text means changing this test.
  ASSERT_EQ(extra_silent_keys().size(), 6u);
  for (const KeyDefault& k : extra_silent_keys()) {
    EXPECT_EQ(named.count(k.key), 0u) << k.key;
    ASSERT_GT(k.text.size(), 1u);
    EXPECT_EQ(k.text[0], '*') << k.key;
    // Looking up an added key returns its own default text.
    EXPECT_EQ(silent_default(k.key), k.text);
    EXPECT_EQ(k.text.substr(k.text.size() - 2), ": ") << "the path follows: " << k.key;
  }
}

// A file the descriptor cannot map (an empty file has no extents; a
// file system without FIEMAP refuses) gives no line; a copy-on-write
// volume is named whatever the query says.
TEST(Extents, WatchOnARealFileWithoutExtents) {
  // An empty file has no extents before or after, so nothing is found; recording with true marks
  // the volume copy-on-write, and that finding comes back even though the map did not change.
  testing_support::ScratchDir dir;
  testing_support::write_file(dir / "empty", "");
  fs::Fd folder, fd;
  ASSERT_EQ(fs::open_folder(dir.path(), folder), 0);
  ASSERT_EQ(fs::open_for_reading(folder.get(), "empty", fd), 0);
  ExtentWatch w;
  w.record_before(fd.get(), false);
  ExtentFindings f = w.check_after(fd.get());
  EXPECT_FALSE(f.any());
  ExtentWatch cow;
  cow.record_before(fd.get(), true);
  EXPECT_TRUE(cow.check_after(fd.get()).copy_on_write);
}

}  // namespace
}  // namespace vp
