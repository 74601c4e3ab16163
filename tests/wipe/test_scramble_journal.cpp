// SPDX-License-Identifier: GPL-3.0-or-later
// The scramble journal: what the removal step records while it gives an
// item random names, and how a later start finishes such an item by its
// identity without ever touching anything else.
#include "wipe/scramble_journal.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "../support/temp_dir.h"
#include "platform/fs_handle.h"
#include "platform/item_birth.h"
#include "wipe/erase_run.h"
#include "wipe/random.h"
#include "wipe/leftovers.h"
#include "wipe/temp_records.h"

namespace vp {
namespace {

namespace fsys = std::filesystem;

RandomBelow counting() {
  static uint32_t n = 7;
  return [](uint32_t bound) { return n++ % bound; };
}

std::set<std::string> names(const fsys::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fsys::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// What the removal step records, taken from the item as it is on disk.
ScrambleRecord record_of(const fsys::path& item, bool folder) {
  struct stat self {}, holder {};
  ::lstat(item.c_str(), &self);
  ::stat(item.parent_path().c_str(), &holder);
  ScrambleRecord r;
  r.folder = folder;
  r.device = self.st_dev;
  r.inode = self.st_ino;
  r.parent_device = holder.st_dev;
  r.parent_inode = holder.st_ino;
  r.born = fs::birth_time_at(AT_FDCWD, item.string());
  r.name = item.filename().string();
  r.parent = item.parent_path().string();
  return r;
}

TEST(ScrambleRecord, RoundTripsAnyNameAndRefusesWhatCouldNameSomethingElse) {
  for (const char* name : {"report.doc", "a:b", "x", "..a", "with space", "12:34:56"}) {
    ScrambleRecord r;
    r.folder = std::string(name) == "x";
    r.device = 2049;
    r.inode = 1234567;
    r.parent_device = 2049;
    r.parent_inode = 2;
    r.born = 1765611111123456789u;
    r.name = name;
    r.parent = "/srv/shared/some:folder";
    const std::optional<ScrambleRecord> back = decode_scramble_record(encode_scramble_record(r));
    ASSERT_TRUE(back.has_value()) << name;
    EXPECT_EQ(back->folder, r.folder);
    EXPECT_EQ(back->device, r.device);
    EXPECT_EQ(back->inode, r.inode);
    EXPECT_EQ(back->parent_device, r.parent_device);
    EXPECT_EQ(back->parent_inode, r.parent_inode);
    EXPECT_EQ(back->born, r.born);
    EXPECT_EQ(back->name, r.name);
    EXPECT_EQ(back->parent, r.parent);
    EXPECT_EQ(back->path(), "/srv/shared/some:folder/" + std::string(name));
  }
  EXPECT_TRUE(decode_scramble_record("F:1:2:3:4:5:1:a/p").has_value());
  for (const char* bad : {"", "F:1:2:3:4:5:1:a", "F:1:2:3:4:5:1:arelative/path", "X:1:2:3:4:5:1:a/p",
                          "F:1:0:3:4:5:1:a/p", "F:1:2:3:4:5:9:a/p", "F:1:2:3:4:5:3:a/b/p", "F:1:2:3:4:5:2:../p",
                          "F:one:2:3:4:5:1:a/p", "F:1:2:3:0:5:1:a/p", "F:1:2:3:4:1:a/p", "F:1:2:3:4::1:a/p"}) {
    EXPECT_FALSE(decode_scramble_record(bad).has_value()) << bad;
  }
}

TEST(ScrambleShape, KeepsLengthAndDotsOnly) {
  EXPECT_EQ(name_shape("report.doc"), "??????.???");
  EXPECT_TRUE(fits_shape("QHWZKT.XBA", "??????.???"));
  EXPECT_TRUE(fits_shape("report.doc", "??????.???"));
  EXPECT_FALSE(fits_shape("QHWZKTX.BA", "??????.???"));
  EXPECT_FALSE(fits_shape("QHWZKT.XB", "??????.???"));
  EXPECT_FALSE(fits_shape("", ""));
}

class Finish : public ::testing::Test {
 protected:
  test_support::TempDir temp_{"vp-scramble"};
  const fsys::path dir_ = temp_.path;
};

// A recorded item is found by its identity alone and finished only while it
// is still what the removal step left: a zero-byte file with one name, or
// an empty folder, with a name of the recorded shape, in the recorded
// folder. Everything else stays as it is, the user's look-alikes above all.
TEST_F(Finish, OnlyTheRecordedEmptyItemGoesAndNothingElse) {
  struct Case {
    const char* what;
    bool folder;
    // Makes the item; returns the name it has when the start comes (the
    // record is taken of "report.doc" or "album" before that).
    std::function<std::string(const fsys::path& item)> after_kill;
    ScrambleFinish expected;
  };
  auto rename_to = [](const fsys::path& item, const std::string& name) {
    fsys::rename(item, item.parent_path() / name);
    return name;
  };
  const std::vector<Case> cases = {
      {"renamed, zero bytes", false, [&](const fsys::path& p) { return rename_to(p, "QHWZKT.XBA"); },
       ScrambleFinish::finished},
      {"killed before the first rename", false, [](const fsys::path& p) { return p.filename().string(); },
       ScrambleFinish::finished},
      {"written to since", false,
       [&](const fsys::path& p) {
         std::ofstream(p) << "new data of the user";
         return rename_to(p, "QHWZKT.XBA");
       },
       ScrambleFinish::changed},
      {"renamed to another shape", false, [&](const fsys::path& p) { return rename_to(p, "keep-me.txt"); },
       ScrambleFinish::changed},
      {"linked under a second name", false,
       [&](const fsys::path& p) {
         fsys::create_hard_link(p, p.parent_path() / "second");
         return rename_to(p, "QHWZKT.XBA");
       },
       ScrambleFinish::changed},
      {"deleted since", false,
       [](const fsys::path& p) {
         fsys::remove(p);
         return std::string();
       },
       ScrambleFinish::gone},
      {"empty folder renamed", true, [&](const fsys::path& p) { return rename_to(p, "QWERT"); },
       ScrambleFinish::finished},
      {"folder filled since", true,
       [&](const fsys::path& p) {
         std::ofstream(p / "new.txt") << "x";
         return rename_to(p, "QWERT");
       },
       ScrambleFinish::changed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fsys::path parent = dir_ / "p";
    fsys::remove_all(parent);
    fsys::create_directories(parent);
    const fsys::path item = parent / (c.folder ? "album" : "report.doc");
    if (c.folder) fsys::create_directory(item);
    else std::ofstream(item).close();
    const ScrambleRecord r = record_of(item, c.folder);
    // The user's own items of the same shape beside it: never touched.
    std::ofstream(parent / "ABCDEF.TXT").close();
    fsys::create_directory(parent / "ZXCVB");
    const std::string now = c.after_kill(item);
    std::set<std::string> before = names(parent);
    std::string where;
    EXPECT_EQ(finish_scrambled(r, counting(), where), c.expected);
    std::set<std::string> after = names(parent);
    if (c.expected == ScrambleFinish::finished) {
      EXPECT_EQ(where.rfind(parent.string() + "/", 0), 0u) << where;
      before.erase(now);
    }
    EXPECT_EQ(after, before);
    EXPECT_TRUE(fsys::exists(parent / "ABCDEF.TXT"));
    EXPECT_TRUE(fsys::exists(parent / "ZXCVB"));
  }
}

// A folder of that path that is not the recorded one (made anew, or another
// volume mounted there) is not searched; a folder that is gone with its
// volume still there means the item is gone too.
TEST_F(Finish, ARecordedFolderReplacedOrMissingIsNotSearched) {
  const fsys::path parent = dir_ / "p";
  fsys::create_directories(parent);
  const fsys::path item = parent / "report.doc";
  std::ofstream(item).close();
  const ScrambleRecord r = record_of(item, false);
  fsys::rename(parent, dir_ / "moved");
  fsys::create_directories(parent);
  // Same name, same inode number cannot be forced; the same shape and zero
  // bytes is enough to show that nothing in the new folder is touched.
  std::ofstream(parent / "QHWZKT.XBA").close();
  std::string where;
  EXPECT_EQ(finish_scrambled(r, counting(), where), ScrambleFinish::unreachable);
  EXPECT_TRUE(fsys::exists(parent / "QHWZKT.XBA"));
  EXPECT_TRUE(fsys::exists(dir_ / "moved" / "report.doc"));
  fsys::remove_all(parent);
  EXPECT_EQ(finish_scrambled(r, counting(), where), ScrambleFinish::gone);
  ScrambleRecord unmounted = r;
  unmounted.parent = (dir_ / "no-such-volume" / "p").string();
  EXPECT_EQ(finish_scrambled(unmounted, counting(), where), ScrambleFinish::unreachable);
}

// An inode number handed out again is another item: its birth time tells.
TEST_F(Finish, AReusedInodeNumberIsAnotherItem) {
  const fsys::path item = dir_ / "QWERTY.TXT";
  std::ofstream(item).close();
  ScrambleRecord r = record_of(item, false);
  if (r.born == 0) GTEST_SKIP() << "this file system keeps no birth times";
  r.born += 1;  // the item recorded was made at another moment
  std::string where;
  EXPECT_EQ(finish_scrambled(r, counting(), where), ScrambleFinish::gone);
  EXPECT_TRUE(fsys::exists(item));
  r.born -= 1;
  EXPECT_EQ(finish_scrambled(r, counting(), where), ScrambleFinish::finished);
  EXPECT_FALSE(fsys::exists(item));
}

class Journal : public ::testing::Test {
 protected:
  void SetUp() override {
    fsys::create_directories(dir_ / "registry");
    registry_ = std::make_unique<Registry>(RegistryLocation{(dir_ / "registry").string(), (dir_ / "registry").string()});
  }
  test_support::TempDir temp_{"vp-journal"};
  const fsys::path dir_ = temp_.path;
  std::unique_ptr<Registry> registry_;
  const TempRecordKeys keys_ = TempRecordKeys::for_mode(false, false);
};

// The mark keeps its record only while the item is still there under a
// random name; gone, or never renamed, the record goes.
TEST_F(Journal, MarkKeepsTheRecordOnlyForAnItemLeftUnderARandomName) {
  ScrambleJournal journal(*registry_, keys_.scrambling);
  EraseRun run;
  run.journal = &journal;
  fsys::create_directories(dir_ / "d");
  fs::Fd dir;
  ASSERT_EQ(fs::open_folder((dir_ / "d").string(), dir), 0);
  struct Case {
    const char* file;
    bool rename;
    bool remove;
    std::set<std::string> recorded_after;  // names the records say
  } cases[] = {
      // Gone: its record stays until the next item's overwrites it, and
      // leads to nothing.
      {"removed.txt", true, true, {"removed.txt"}},
      // The first rename failed: the run reports it under its own name.
      {"kept.txt", false, false, {}},
      // Left under a random name: the next start finishes it.
      {"left.txt", true, false, {"left.txt"}},
  };
  auto recorded = [&] {
    std::set<std::string> out;
    for (const auto& [value, r] : journal.entries()) out.insert(r.name);
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::ofstream(dir_ / "d" / c.file).close();
    {
      std::string current = c.file;
      ScrambleMark mark(run, dir.get(), (dir_ / "d" / c.file).string(), current, false);
      EXPECT_EQ(recorded(), std::set<std::string>{c.file});
      if (c.rename) {
        const std::string next = name_shape(c.file) == "????.???" ? "QWER.TYU" : "QWERTYU.IOP";
        ASSERT_EQ(fs::rename_no_replace(dir.get(), current, next), 0);
        current = next;
      }
      if (c.remove) {
        ASSERT_EQ(fs::remove_file_at(dir.get(), current), 0);
      }
    }
    EXPECT_EQ(recorded(), c.recorded_after);
  }
  // The next start finishes the one left under a random name, names it as
  // it was, and drops its record; the one never renamed is not ours to
  // remove.
  EXPECT_EQ(names(dir_ / "d"), (std::set<std::string>{"QWER.TYU", "kept.txt"}));
  const LeftoverStats stats = remove_leftovers_at_silent_start(*registry_, keys_);
  EXPECT_EQ(stats.finished, std::vector<std::string>{(dir_ / "d" / "left.txt").string()});
  EXPECT_TRUE(stats.left.empty());
  EXPECT_EQ(names(dir_ / "d"), std::set<std::string>{"kept.txt"});
  EXPECT_TRUE(journal.entries().empty());
}

// Items that go one after the other take one value in turn; when the
// journal ends, no value (and so no name) is left in the store.
TEST_F(Journal, ItemsShareOneValueAndNoneOutlivesTheRun) {
  auto values = [&] {
    RegKey key;
    std::vector<RegValue> out;
    if (registry_->open_key(RegRoot::current_user, keys_.scrambling, key) == RegStatus::ok) key.enum_values(out);
    return out;
  };
  fsys::create_directories(dir_ / "d");
  fs::Fd dir;
  ASSERT_EQ(fs::open_folder((dir_ / "d").string(), dir), 0);
  {
    ScrambleJournal journal(*registry_, keys_.scrambling);
    EraseRun run;
    run.journal = &journal;
    for (const char* file : {"a1.txt", "b2.txt", "c3.txt"}) {
      std::ofstream(dir_ / "d" / file).close();
      std::string current = file;
      {
        ScrambleMark mark(run, dir.get(), (dir_ / "d" / file).string(), current, false);
        ASSERT_EQ(values().size(), 1u);
        EXPECT_NE(values()[0].as_string().value_or(""), "");
        ASSERT_EQ(fs::rename_no_replace(dir.get(), current, "QW.ERT"), 0);
        current = "QW.ERT";
        ASSERT_EQ(fs::remove_file_at(dir.get(), current), 0);
      }
      // The same value, overwritten by the next item; nothing written
      // when an item is gone.
      ASSERT_EQ(values().size(), 1u);
    }
  }
  EXPECT_TRUE(values().empty());
}

// A group of items recorded at once: one value each, all in one write;
// the values are taken again by the next group (and by single items), an
// item left under a random name keeps its own, and none outlives the run.
// A record taken over by the removal of a file still under its own name is
// dropped; the start finishes only the one left renamed.
TEST_F(Journal, AGroupTakesOneValuePerItemAndTheNextGroupTakesThemAgain) {
  auto values = [&] {
    RegKey key;
    std::vector<RegValue> out;
    if (registry_->open_key(RegRoot::current_user, keys_.scrambling, key) == RegStatus::ok) key.enum_values(out);
    return out;
  };
  fsys::create_directories(dir_ / "g");
  fs::Fd dir;
  ASSERT_EQ(fs::open_folder((dir_ / "g").string(), dir), 0);
  StandardGenerator g;
  const RandomBelow draw = [&g](uint32_t b) { return g.below(b); };
  {
    ScrambleJournal journal(*registry_, keys_.scrambling);
    EraseRun run;
    run.journal = &journal;
    auto group = [&](const std::vector<std::string>& files) {
      std::vector<ScrambleRecord> records;
      for (const std::string& f : files) {
        std::ofstream(dir_ / "g" / f).close();
        const auto r = scramble_record_of(dir.get(), (dir_ / "g" / f).string(), f, false);
        EXPECT_TRUE(r.has_value()) << f;
        if (r) records.push_back(*r);
      }
      return journal.begin_batch(records, draw);
    };
    const std::vector<std::string> first = group({"a.txt", "b.txt", "c.txt"});
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), 3u);
    EXPECT_EQ(values().size(), 3u);
    std::set<std::string> named;
    for (const auto& [value, r] : journal.entries()) named.insert(r.name);
    EXPECT_EQ(named, (std::set<std::string>{"a.txt", "b.txt", "c.txt"}));
    // a: removed; b: never renamed (keeps its own name); c: left renamed.
    for (size_t i = 0; i < 3; ++i) {
      std::string current = std::string(1, static_cast<char>('a' + i)) + ".txt";
      ScrambleMark mark(run, dir.get(), current, first[i]);
      if (i == 1) continue;
      ASSERT_EQ(fs::rename_no_replace(dir.get(), current, "Q.TXT"), 0) << i;
      current = "Q.TXT";
      if (i == 0) ASSERT_EQ(fs::remove_file_at(dir.get(), current), 0);
      else ASSERT_EQ(fs::rename_no_replace(dir.get(), current, "W.ERT"), 0);
      if (i == 2) current = "W.ERT";
    }
    // a's value stays for reuse, b's was dropped, c's is kept for the start.
    EXPECT_EQ(values().size(), 2u);
    // The next group takes a's value again and draws one more; c's stays.
    const std::vector<std::string> second = group({"d.txt", "e.txt"});
    ASSERT_EQ(second.size(), 2u);
    EXPECT_TRUE(second[0] == first[0] || second[1] == first[0]);
    EXPECT_EQ(std::count(second.begin(), second.end(), first[2]), 0);
    EXPECT_EQ(values().size(), 3u);  // a's again, one new, c's
    for (const std::string& f : {"d.txt", "e.txt"}) ASSERT_EQ(fs::remove_file_at(dir.get(), f), 0);
  }
  // The run's own values go with the journal; c's record stays, and the
  // start finishes c (cut to nothing, renamed) and nothing else.
  ASSERT_EQ(values().size(), 1u);
  const LeftoverStats stats = remove_leftovers_at_silent_start(*registry_, keys_);
  EXPECT_EQ(stats.finished, std::vector<std::string>{(dir_ / "g" / "c.txt").string()});
  EXPECT_EQ(names(dir_ / "g"), std::set<std::string>{"b.txt"});
  EXPECT_TRUE(values().empty());
}

// A record whose folder cannot be reached now stays for the next start, and
// the start says so.
TEST_F(Journal, UnreachableItemsAreNamedAndKept) {
  ScrambleJournal journal(*registry_, keys_.scrambling);
  ScrambleRecord r;
  r.device = 1;
  r.inode = 2;
  r.parent_device = 1;
  r.parent_inode = 3;
  r.name = "letter.txt";
  r.parent = (dir_ / "unmounted" / "docs").string();
  ASSERT_NE(journal.begin(r, counting()), "");
  for (int start = 0; start < 2; ++start) {
    const LeftoverStats stats = remove_leftovers_at_silent_start(*registry_, keys_);
    EXPECT_EQ(stats.left, std::vector<std::string>{r.parent});
    EXPECT_TRUE(stats.finished.empty());
    EXPECT_EQ(journal.entries().size(), 1u);
  }
}

}  // namespace
}  // namespace vp
