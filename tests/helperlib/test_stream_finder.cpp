// SPDX-License-Identifier: GPL-3.0-or-later
// The stream finder's settings string, its erase iteration and keeping a
// file's main data.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "helperlib/ads_finder.h"
#include "helperlib/ads_settings.h"
#include "helperlib/purgodll_handle.h"
#include "helperlib/stream_startup.h"
#include "helperlib/helper_texts.h"
#include "wipe/streams.h"
#include "support/temp_dir.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;
using namespace std::string_literals;
using helper::AdsEntry;
using helper::AdsSettings;
using testing::PurgoDll;

// Reads the whole file as bytes.
std::string slurp(const sfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The expected bytes follow the fields in order: keep 1; a four-byte little-endian count of 1;
// checked 1; path length 6 and "/srv/a"; the number 2 in four bytes; then text length 4 and "x,
// y".
TEST(AdsSettings, ByteLayoutAndRoundTrip) {
  AdsSettings s;
  s.keep = true;
  s.entries.push_back(AdsEntry{true, "/srv/a", 2, "x, y"});
  const std::string bytes = helper::write_ads_settings(s);
  EXPECT_EQ(bytes, "\x01\x01\0\0\0\x01\x06\0\0\0/srv/a\x02\0\0\0\x04\0\0\0x, y"s);

  AdsSettings many;
  // Long paths of over 300 bytes, every third entry checked, and keep left false. Writing back
  // what was read gives the same bytes.
  for (int i = 0; i < 300; ++i)
    many.entries.push_back(AdsEntry{i % 3 == 0, "/srv/" + std::string(300, 'p') + std::to_string(i), i, "s" + std::to_string(i)});
  AdsSettings back;
  helper::read_ads_settings(helper::write_ads_settings(many), back);
  ASSERT_EQ(back.entries.size(), 300u);
  EXPECT_FALSE(back.keep);
  EXPECT_EQ(back.entries[299].path, many.entries[299].path);
  EXPECT_EQ(helper::write_ads_settings(back), helper::write_ads_settings(many));
}

TEST(AdsSettings, CraftedStringsGiveWhatFits) {
  AdsSettings s;
  s.keep = true;
  s.entries.push_back(AdsEntry{true, "/srv/one", 1, "a"});
  s.entries.push_back(AdsEntry{false, "/srv/two", 1, "b"});
  const std::string good = helper::write_ads_settings(s);
  AdsSettings got;
  // Filled beforehand, so the checks show that reading replaces the list rather than adding to it.
  got.entries.push_back(AdsEntry{});
  // Cut in the second entry: the first is kept.
  helper::read_ads_settings(good.substr(0, good.size() - 3), got);
  ASSERT_EQ(got.entries.size(), 1u);
  EXPECT_EQ(got.entries[0].path, "/srv/one");
  // A negative or huge path length is an entry that does not fit.
  std::string negative = good;
  // Bytes 6 to 9 are the first entry's path length, after keep at 0, the count at 1 to 4 and
  // checked at 5. All four set to 0xff gives a length no entry can fit, so even the first entry is
  // dropped.
  negative[6] = '\xff';
  negative[7] = '\xff';
  negative[8] = '\xff';
  negative[9] = '\xff';
  helper::read_ads_settings(negative, got);
  EXPECT_TRUE(got.entries.empty());
  // keep 0, then a count of 0x7fffffff with no entry bytes behind it: the list ends empty.
  std::string huge = "\x00\xff\xff\xff\x7f"s;
  helper::read_ads_settings(huge, got);
  EXPECT_TRUE(got.entries.empty());
  // An empty string empties the list and keeps the flag.
  got.keep = true;
  got.entries.push_back(AdsEntry{});
  helper::read_ads_settings("", got);
  EXPECT_TRUE(got.entries.empty());
  EXPECT_TRUE(got.keep);
}

// Setup takes four entries: a checked file, an unchecked one, a checked one that does not exist
// and another checked file. Only the existing checked files come back, in list order, and then
// empty text.
TEST(AdsFinder, IterationSkipsUncheckedAndVanishedFiles) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-dll-ads");
  std::ofstream(tmp.path / "a") << "a";
  std::ofstream(tmp.path / "c") << "c";
  AdsSettings s;
  s.entries = {AdsEntry{true, (tmp.path / "a").string(), 1, "x"}, AdsEntry{false, (tmp.path / "b").string(), 1, "x"},
               AdsEntry{true, (tmp.path / "vanished").string(), 1, "x"}, AdsEntry{true, (tmp.path / "c").string(), 1, "x"}};
  const std::string settings = helper::write_ads_settings(s);
  auto& dll = PurgoDll::get();
  EXPECT_EQ(dll.call("ADS_FINDER_SETUP", {settings}), "");
  // SAVE gives back exactly the settings bytes setup received.
  EXPECT_EQ(dll.call("ADS_FINDER_SAVE", {}), settings);
  EXPECT_EQ(dll.call("ADS_FINDER_GET_FILE_TO_ERASE", {}), (tmp.path / "a").string());
  EXPECT_EQ(dll.call("ADS_FINDER_GET_FILE_TO_ERASE", {}), (tmp.path / "c").string());
  EXPECT_EQ(dll.call("ADS_FINDER_GET_FILE_TO_ERASE", {}), "");
  // Setup rewinds.
  dll.call("ADS_FINDER_SETUP", {settings});
  EXPECT_EQ(dll.call("ADS_FINDER_GET_FILE_TO_ERASE", {}), (tmp.path / "a").string());
  // No window yet: the user confirmed nothing.
  EXPECT_EQ(dll.call("ADS_FINDER_SHOW", {settings}), "CANCEL");
}

// A 200000-byte file with mode 0640 and, where the file system allows it, an extended attribute.
// doc.txt.BAK already exists, so the old file's new name must avoid it.
TEST(AdsFinder, KeepingMovesTheStreamsAwayFromTheMainData) {
  test_support::TempDir tmp("vp-dll-keep");
  const sfs::path file = tmp.path / "doc.txt";
  const std::string content(200000, 'M');
  std::ofstream(file, std::ios::binary) << content;
  ::chmod(file.c_str(), 0640);
  const bool has_xattr = ::setxattr(file.c_str(), "user.secret", "hidden", 6, 0) == 0;
  std::ofstream(tmp.path / "doc.txt.BAK") << "taken";
  struct stat before {};
  ::stat(file.c_str(), &before);

  // The returned path is the old file, moved to a new name in the same folder; the original path
  // holds a copy of the main data. The copy keeps the mode and modification time, and the
  // attribute stays only on the old file.
  std::string old = helper::keep_main_data(file.string(), helper::KeepQuestions{});
  ASSERT_FALSE(old.empty());
  EXPECT_NE(old, file.string());
  EXPECT_EQ(sfs::path(old).parent_path(), tmp.path);
  EXPECT_EQ(slurp(file), content);
  EXPECT_EQ(slurp(old), content);
  EXPECT_EQ(slurp(tmp.path / "doc.txt.BAK"), "taken");  // never replaced
  struct stat after {};
  ::stat(file.c_str(), &after);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  if (has_xattr) {
    char buf[16];
    EXPECT_LT(::getxattr(file.c_str(), "user.secret", buf, sizeof buf), 0);
    EXPECT_EQ(::getxattr(old.c_str(), "user.secret", buf, sizeof buf), 6);
  }
}

TEST(AdsFinder, KeepingThatFailsAsksAndFollowsTheAnswer) {
  test_support::TempDir tmp("vp-dll-keep-fail");
  const std::string missing = (tmp.path / "missing").string();
  int asked = 0;
  helper::KeepQuestions ask;
  // Answers retry twice, then erase whole on the third question.
  ask.cannot_keep = [&](const std::string&) {
    ++asked;
    return asked < 3 ? helper::KeepQuestions::CannotKeep::kRetry : helper::KeepQuestions::CannotKeep::kEraseWhole;
  };
  // When keeping fails and the answer is erase whole, the file's own path comes back, so the whole
  // file is erased. With default questions the result is empty.
  EXPECT_EQ(helper::keep_main_data(missing, ask), missing);
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(helper::keep_main_data(missing, helper::KeepQuestions{}), "");
  // No copy is left behind.
  EXPECT_TRUE(sfs::is_empty(tmp.path));
}

TEST(AdsFinder, FullAccessOnlyForTheUsersOwnFiles) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-dll-access");
  std::ofstream(tmp.path / "mine.dat") << "x";
  std::ofstream(tmp.path / "other.txt") << "x";
  ::chmod((tmp.path / "mine.dat").c_str(), 0400);
  ::chmod((tmp.path / "other.txt").c_str(), 0400);
  sfs::create_symlink(tmp.path / "other.txt", tmp.path / "link.dat");
  EXPECT_EQ(PurgoDll::get().call("NTFS_SET_FULL_ACCESS", {tmp.path.string(), "*.dat"}), "");
  EXPECT_EQ(sfs::status(tmp.path / "mine.dat").permissions(), sfs::perms::owner_read | sfs::perms::owner_write);
  // Not matched, and not reached through the link either; nobody else gains.
  EXPECT_EQ(sfs::status(tmp.path / "other.txt").permissions(), sfs::perms::owner_read);
}

}  // namespace
}  // namespace vp

#include "helperlib/checklist_value.h"

namespace vp {
namespace {

// Items are separated by NUL bytes, and a last item without a NUL still counts. A first byte of 1
// to 3 is flags: 1 means checked, 2 selected, 3 both. Writing ends every item, the last one
// included, with a NUL.
TEST(ChecklistValue, FlagsReadAndWrittenBack) {
  using helper::ChecklistItem;
  const std::string value = "\x03" "both\0plain\0\x01" "checked\0\x02" "selected\0last"s;
  auto items = helper::read_checklist_value(value);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_TRUE(items[0].checked && items[0].selected);
  EXPECT_EQ(items[0].text, "both");
  EXPECT_FALSE(items[1].checked || items[1].selected);
  EXPECT_TRUE(items[2].checked && !items[2].selected);
  EXPECT_TRUE(!items[3].checked && items[3].selected);
  EXPECT_EQ(items[4].text, "last");
  EXPECT_EQ(helper::write_checklist_value(items), value + "\0"s);
  // A first byte above 3 is text; an empty item stays an item.
  items = helper::read_checklist_value("\x04x\0\0"s);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, "\x04x");
  EXPECT_EQ(items[1].text, "");
  EXPECT_TRUE(helper::read_checklist_value("").empty());
}

TEST(StreamStartup, AMissingStreamLibraryIsSaidWithItsName) {
  // The language is loaded first so that helper_text returns the message text the comparison
  // expects.
  helper::load_helper_language();
  // From a folder that does not exist, the stream library cannot load, and the message names
  // libbackup.so in quotes.
  const StreamLister missing = StreamLister::load("/nonexistent-vp-folder");
  ASSERT_FALSE(missing.stream_aware());
  EXPECT_EQ(helper::stream_startup_message(missing),
            helper::helper_text("DLL_STREAMUTILS_ERRORLOADING") + " \"libbackup.so\"");
  const StreamLister here = StreamLister::load(VP_PURGODLL_DIR);
  if (here.stream_aware()) {
    EXPECT_EQ(helper::stream_startup_message(here), "");
  }
}

// Without a display, create gives no control. get, set and destroy then take the null handle
// without failing.
TEST(Checklist, WithoutADisplayThereIsNoControlAndNothingBreaks) {
  VP_REQUIRE_PURGODLL();
  const PurgoDll& dll = PurgoDll::get();
  auto create = dll.function<XClassCreate>("XCLASS_CHECKLIST_CREATE");
  auto get = dll.function<XClassGetValue>("XCLASS_CHECKLIST_GETVALUE");
  auto set = dll.function<XClassSetValue>("XCLASS_CHECKLIST_SETVALUE");
  auto destroy = dll.function<XClassDestroy>("XCLASS_CHECKLIST_DESTROY");
  ASSERT_TRUE(create && get && set && destroy);
  XClassComponentData d{};
  d.width = 100;
  d.height = 100;
  EXPECT_EQ(create(&d, nullptr, nullptr), nullptr);
  static const char stale[] = "stale";
  // Stale length and data, so the checks show that get resets the result to length 0 and a null
  // pointer.
  DllResult r{5, stale};
  get(nullptr, &r);
  EXPECT_EQ(r.length, 0);
  EXPECT_EQ(r.data, nullptr);
  set(nullptr, 3, "a\0b");
  destroy(nullptr);
}

}  // namespace
}  // namespace vp
