// SPDX-License-Identifier: GPL-3.0-or-later
// Recycle Bins: the INFO2 index byte for byte, the Trash and $Recycle.Bin
// entries older than a number of days, and the bin lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "helperlib/info2.h"
#include "helperlib/purgodll_handle.h"
#include "helperlib/recycle_bins.h"
#include "platform/sys_calls.h"
#include "platform/wall_clock.h"
#include "support/temp_dir.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;
using namespace std::string_literals;
using testing::PurgoDll;

// kTicks counts per second in the stored times; kEpoch is added to every converted time.
constexpr uint64_t kTicks = 10000000ull;
constexpr uint64_t kEpoch = 116444736000000000ull;

// Little-endian: put32(s, 0, 0x0102) writes the bytes 02 01 00 00. The string must already be long
// enough, since bytes are overwritten in place.
void put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put64(std::string& s, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Seconds times kTicks plus kEpoch: 1 second gives kEpoch + 10000000.
uint64_t filetime_of(int64_t seconds) { return static_cast<uint64_t>(seconds) * kTicks + kEpoch; }

// A 20-byte index header: version at 0, record size at 12, and two marker words at 4 and 16 whose
// exact bytes the round trip must keep. Bytes 8 to 11 stay zero.
std::string header(uint32_t version, uint32_t record_size) {
  std::string h(20, '\0');
  put32(h, 0, version);
  put32(h, 4, 0x11223344);  // copied unchanged
  put32(h, 12, record_size);
  put32(h, 16, 0x55667788);
  return h;
}

// The path fills the first 260 bytes, cut and nul-padded, followed by number at 260, the constant
// 2 at 264, the 64-bit deletion time at 268 and 4096 at 276. An 800-byte record gets one 'U' at
// 280, so its extra part is not all zero and any loss of it would show.
std::string record(uint32_t size, const std::string& path, int32_t number, uint64_t deleted) {
  std::string r(size, '\0');
  r.replace(0, std::min<size_t>(path.size(), 260), path.substr(0, 260));
  put32(r, 260, static_cast<uint32_t>(number));
  put32(r, 264, 2);
  put64(r, 268, deleted);
  put32(r, 276, 4096);
  if (size == 800) r[280] = 'U';
  return r;
}

// The file is read in binary, so embedded nul bytes and exact bytes come back.
std::string slurp(const sfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write(const sfs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// Both record sizes must round-trip. The four trailing bytes of "tail" are shorter than a record,
// so they are dropped.
TEST(Info2, ReadWriteRoundTripKeepsEveryByte) {
  for (uint32_t size : {280u, 800u}) {
    std::string data = header(5, size) + record(size, "C:\\a\\x.txt", 1, 42) + record(size, "C:\\b", 2, 43) + "tail";
    helper::Info2File f;
    ASSERT_TRUE(helper::read_info2(data, f));
    ASSERT_EQ(f.records.size(), 2u);
    EXPECT_EQ(f.records[0].original_path, "C:\\a\\x.txt");
    EXPECT_EQ(f.records[1].number, 2);
    EXPECT_EQ(f.records[1].deleted, 43u);
    // A partial record at the end is not a record.
    EXPECT_EQ(helper::write_info2(f), data.substr(0, data.size() - 4));
  }
  helper::Info2File f;
  // Rejected: version 3, a record size of 281, a record size of 0, and a header one byte short of
  // 20.
  for (auto bad : {header(3, 280), header(4, 281), header(5, 0), header(4, 800).substr(0, 19)})
    EXPECT_FALSE(helper::read_info2(bad, f));
}

TEST(Info2, RecycledNamesStayInsideTheBin) {
  struct {
    std::string path;
    std::string name;
  } cases[] = {
      {"C:\\docs\\letter.doc", "De7.doc"},
      {"C:\\docs\\noext", "De7"},
      {"C:\\dir.d\\noext", "De7"},
      {"C:\\x\\..\\..\\..\\etc\\passwd", "De7"},
      {"C:\\a/../../b.x/../../y", "De7"},
      {"C:\\a\\b..", "De7."},
      {"..", "De7."},
  };
  // The name is "De", the number, then the extension of the last component of the path. Both '\\'
  // and '/' split components, so a dot in a folder name or a ".." never reaches the name, and
  // "b.." or ".." leaves just a trailing ".".
  for (const auto& c : cases) {
    helper::Info2Record r;
    r.original_path = c.path;
    r.number = 7;
    auto got = helper::recycled_name(r);
    ASSERT_TRUE(got) << c.path;
    EXPECT_EQ(*got, c.name) << c.path;
    EXPECT_EQ(got->find('/'), std::string::npos);
  }
  helper::Info2Record r;
  // An extension of 300 characters gives no name at all.
  r.original_path = "C:\\a." + std::string(300, 'x');
  EXPECT_FALSE(helper::recycled_name(r));
}

TEST(Info2, OlderEntriesAreListedAndTheIndexKeepsTheRest) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-dll-info2");
  const sfs::path bin = tmp.path / "RECYCLER";
  sfs::create_directory(bin);
  const int64_t now = local_wall_seconds_now();
  // With days "5", entries 10 and 30 days old go, while those 2 days old and 60 seconds old stay.
  const std::string old_rec = record(800, "C:\\docs\\old.txt", 1, filetime_of(now - 10 * 86400));
  const std::string new_rec = record(800, "C:\\docs\\new.txt", 2, filetime_of(now - 2 * 86400));
  const std::string gone_rec = record(800, "C:\\docs\\gone", 3, filetime_of(now - 30 * 86400));
  const std::string today_rec = record(800, "C:\\today.txt", 4, filetime_of(now - 60));
  const std::string original = header(5, 800) + old_rec + new_rec + gone_rec + today_rec;
  write(bin / "info2", original);
  write(bin / "De1.txt", "old");
  write(bin / "De2.txt", "new");

  // The result lists pairs of a kind digit and a path, each closed by \0. First comes the saved
  // old index info2.000, then the files to erase. "gone" has no De file in the bin, so only
  // De1.txt is named.
  std::string got = PurgoDll::get().call("RECYCLE_REMOVE_OLDER_THEN", {bin.string(), "5"});
  const std::string b = bin.string();
  EXPECT_EQ(got, "1\0"s + b + "/info2.000\0"s + "1\0"s + b + "/De1.txt\0"s + "\0"s);
  // The backup is the original byte for byte, and the new index keeps the remaining records in
  // their old order, with the same header.
  EXPECT_EQ(slurp(bin / "info2.000"), original);
  EXPECT_EQ(slurp(bin / "info2"), header(5, 800) + new_rec + today_rec);
  EXPECT_FALSE(sfs::exists(bin / "info2.tmp"));

  // Days 0: everything older than one whole day; today's entry stays.
  got = PurgoDll::get().call("RECYCLE_REMOVE_OLDER_THEN", {bin.string(), "0"});
  // Days "0" still leaves the record 60 seconds old, and info2.000 is listed again for the index
  // as it stood before this call.
  EXPECT_EQ(got, "1\0"s + b + "/info2.000\0"s + "1\0"s + b + "/De2.txt\0"s);
  EXPECT_EQ(slurp(bin / "info2"), header(5, 800) + today_rec);
}

TEST(Info2, BadIndexOrDaysFailAsAWholeAndChangeNothing) {
  test_support::TempDir tmp("vp-dll-info2-bad");
  const sfs::path bin = tmp.path / "RECYCLED";
  sfs::create_directory(bin);
  // Version 6 is refused, so the call throws before any file is written.
  const std::string bad = header(6, 280) + record(280, "C:\\x.txt", 1, 1);
  write(bin / "info2", bad);
  // The third argument is the time that ages are measured from; the later tests pass the current
  // time.
  EXPECT_THROW(helper::remove_older_than(bin.string(), "5", 0), helper::RecycleError);
  EXPECT_EQ(slurp(bin / "info2"), bad);
  EXPECT_FALSE(sfs::exists(bin / "info2.tmp"));
  EXPECT_FALSE(sfs::exists(bin / "info2.000"));

  // The top bit of the deletion time is set; this also throws and leaves the index as it was.
  const std::string beyond = header(4, 280) + record(280, "C:\\x.txt", 1, 0x8000000000000000ull);
  write(bin / "info2", beyond);
  EXPECT_THROW(helper::remove_older_than(bin.string(), "5", 0), helper::RecycleError);
  EXPECT_EQ(slurp(bin / "info2"), beyond);
  EXPECT_FALSE(sfs::exists(bin / "info2.tmp"));
  // Days that are not a number and a bin folder that does not exist throw too.
  EXPECT_THROW(helper::remove_older_than(bin.string(), "five", 0), helper::RecycleError);
  EXPECT_THROW(helper::remove_older_than((tmp.path / "nobin").string(), "5", 0), helper::RecycleError);

  // Through the library the failure reaches the caller, whose RUNDLL reports
  // it; the result is empty.
  VP_REQUIRE_PURGODLL();
  bool threw = false;
  try {
    PurgoDll::get().call("RECYCLE_REMOVE_OLDER_THEN", {bin.string(), "5"});
  } catch (const std::exception&) {
    threw = true;
  }
  EXPECT_TRUE(threw);
  // After the failed call, a CONCATSTR call returns an empty string.
  EXPECT_EQ(PurgoDll::get().call("CONCATSTR", {}), "");
}

std::string trashinfo(const std::string& path, const std::string& date) {
  return "[Trash Info]\nPath=" + path + "\nDeletionDate=" + date + "\n";
}

// Formats seconds as a UTC date and time with no zone, as in "2020-01-02T03:04:05". The 19
// characters and the nul fit the 32-byte buffer.
std::string wall_date(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm parts {};
  gmtime_r(&t, &parts);
  char buf[32];
  strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &parts);
  return buf;
}

// Fails every rename whose source is `from_name` (EIO), through the fault
// seam every rename of the platform goes through.
class FailRenameOf {
 public:
  // The name lives in a function-local static because the replacement is a lambda without
  // captures; only one instance should be alive at a time.
  explicit FailRenameOf(const char* from_name) : saved_(sys::calls()) {
    source() = from_name;
    // Any other rename is passed on to the real system call with its arguments unchanged.
    sys::calls().renameat2 = [](int fd, const char* from, int td, const char* to, unsigned flags) -> int {
      // The whole source string is compared to the name, and the failure is reported through errno
      // like a real one.
      if (std::string(from) == source()) {
        errno = EIO;
        return -1;
      }
      return sys::system_calls().renameat2(fd, from, td, to, flags);
    };
  }
  // Restoring the saved table ends the fault, so the checks after the scope run against the real
  // file system.
  ~FailRenameOf() { sys::calls() = saved_; }
  // Copying is deleted, since each copy would restore the table again when destroyed.
  FailRenameOf(const FailRenameOf&) = delete;
  FailRenameOf& operator=(const FailRenameOf&) = delete;

 private:
  static std::string& source() {
    static std::string name;
    return name;
  }
  sys::CallTable saved_;
};

TEST(Info2, AFailedRenameLeavesTheOldIndexInPlaceByteForByte) {
  const int64_t now = local_wall_seconds_now();
  const std::string original = header(5, 800) + record(800, "C:\\docs\\old.txt", 1, filetime_of(now - 10 * 86400)) +
                               record(800, "C:\\docs\\new.txt", 2, filetime_of(now - 86400));
  // The new index cannot be moved into place (the old one is already aside
  // as info2.000), or the old one cannot be moved aside.
  for (const char* failing : {"info2.tmp", "info2"}) {
    SCOPED_TRACE(failing);
    test_support::TempDir tmp("vp-dll-info2-putback");
    const sfs::path bin = tmp.path / "RECYCLER";
    sfs::create_directory(bin);
    write(bin / "info2", original);
    write(bin / "De1.txt", "old");
    {
      FailRenameOf fail(failing);
      EXPECT_THROW(helper::remove_older_than(bin.string(), "5", now), helper::RecycleError);
    }
    // In both cases the index is back byte for byte, and neither a temporary file nor a backup is
    // left.
    EXPECT_EQ(slurp(bin / "info2"), original);
    EXPECT_FALSE(sfs::exists(bin / "info2.tmp"));
    EXPECT_FALSE(sfs::exists(bin / "info2.000"));
    EXPECT_EQ(slurp(bin / "De1.txt"), "old");  // nothing listed, nothing touched
  }
}

TEST(Trash, OlderEntriesAndTheirRecords) {
  test_support::TempDir tmp("vp-dll-trash");
  const sfs::path bin = tmp.path / "Trash";
  sfs::create_directories(bin / "files" / "olddir");
  sfs::create_directories(bin / "info");
  const int64_t now = local_wall_seconds_now();
  write(bin / "files" / "old.txt", "x");
  write(bin / "info" / "old.txt.trashinfo", trashinfo("/srv/old.txt", wall_date(now - 9 * 86400)));
  write(bin / "info" / "olddir.trashinfo", trashinfo("/srv/olddir", wall_date(now - 9 * 86400)));
  write(bin / "files" / "new.txt", "x");
  write(bin / "info" / "new.txt.trashinfo", trashinfo("/srv/new.txt", wall_date(now - 86400)));
  write(bin / "info" / "nodate.trashinfo", "[Trash Info]\nPath=/srv/nodate\n");
  write(bin / "info" / "baddate.trashinfo", trashinfo("/srv/b", "2020-13-45T99:00:00"));
  // Only entries older than 3 days are listed. An info file without a date, or with an impossible
  // date, is skipped rather than failing the whole call.
  std::string got = helper::remove_older_than(bin.string(), "3", now);
  const std::string b = bin.string();
  // Each entry is listed as its item followed by its info file. The kind digit is 1 for a file and
  // 2 for a folder, as olddir shows.
  EXPECT_NE(got.find("1\0"s + b + "/files/old.txt\0"s + "1\0"s + b + "/info/old.txt.trashinfo\0"s), std::string::npos)
      << got;
  EXPECT_NE(got.find("2\0"s + b + "/files/olddir\0"s + "1\0"s + b + "/info/olddir.trashinfo\0"s), std::string::npos);
  EXPECT_EQ(got.find("new.txt"), std::string::npos);
  EXPECT_EQ(got.find("nodate"), std::string::npos);
  EXPECT_EQ(got.find("baddate"), std::string::npos);
  // Nothing is removed by the finder itself.
  EXPECT_TRUE(sfs::exists(bin / "files" / "old.txt"));

  helper::BinSources src;
  // The second trash holds only an empty "files" folder and is left out of both lists below.
  src.trash_folders = {b, (tmp.path / "empty-trash").string()};
  sfs::create_directories(tmp.path / "empty-trash" / "files");
  // recycle_dirs closes each folder with \0, while recycle_folders_for_wiping gives a single
  // folder with no trailing \0.
  EXPECT_EQ(helper::recycle_dirs(src), b + "\0"s);
  EXPECT_EQ(helper::recycle_folders_for_wiping(src), b);
  // With no age, every item is listed, including the info file whose item does not exist.
  std::string items = helper::empty_recycle_items(src, "");
  EXPECT_NE(items.find("1\0"s + b + "/files/new.txt\0"s), std::string::npos);
  EXPECT_NE(items.find("2\0"s + b + "/files/olddir\0"s), std::string::npos);
  EXPECT_NE(items.find("1\0"s + b + "/info/nodate.trashinfo\0"s), std::string::npos);
}

// A 24-byte head holds version, a 64-bit value at 8 and the deletion time at 16. Version 1 pads
// the path to 520 bytes; version 2 stores a 32-bit count of UTF-16 units and then the path.
// "C\0:\0\0\0" is 6 bytes, so the count is 3.
std::string dollar_i(uint64_t version, uint64_t deleted, const std::string& path_utf16) {
  std::string d(24, '\0');
  put64(d, 0, version);
  put64(d, 8, 1234);
  put64(d, 16, deleted);
  if (version == 1) return d + path_utf16 + std::string(520 - path_utf16.size(), '\0');
  std::string len(4, '\0');
  put32(len, 0, static_cast<uint32_t>(path_utf16.size() / 2));
  return d + len + path_utf16;
}

TEST(RecycleBinFolder, DollarIFilesAndPerUserFolders) {
  EXPECT_EQ(helper::dollar_i_deletion(dollar_i(2, 77, "C\0:\0\0\0"s)), 77u);
  EXPECT_EQ(helper::dollar_i_deletion(dollar_i(1, 78, "C\0\0\0"s)), 78u);
  // A version-2 file needs 24 + 4 + 6 = 34 bytes, so 30 bytes fail. So does version 3, and a
  // version-1 file cut to 100 of its 544 bytes.
  EXPECT_FALSE(helper::dollar_i_deletion(dollar_i(2, 77, "C\0:\0\0\0"s).substr(0, 30)));
  EXPECT_FALSE(helper::dollar_i_deletion(dollar_i(3, 77, "")));
  EXPECT_FALSE(helper::dollar_i_deletion(dollar_i(1, 77, "").substr(0, 100)));

  test_support::TempDir tmp("vp-dll-dollar");
  const sfs::path user = tmp.path / "$Recycle.Bin" / "S-1-5-21-1";
  sfs::create_directories(user);
  const int64_t now = local_wall_seconds_now();
  write(user / "$IAB12.txt", dollar_i(2, filetime_of(now - 20 * 86400), "C\0:\0\0\0"s));
  write(user / "$RAB12.txt", "data");
  write(user / "$ICD34", dollar_i(2, filetime_of(now - 86400), "C\0:\0\0\0"s));
  write(user / "$RCD34", "data");
  const std::string u = user.string();
  // The 20-day entry goes with "7" and the 1-day entry stays. Its data file $R is listed before
  // its index file $I.
  EXPECT_EQ(helper::remove_older_than(u, "7", now), "1\0"s + u + "/$RAB12.txt\0"s + "1\0"s + u + "/$IAB12.txt\0"s);

  helper::BinSources src;
  // With the flag true, the folders for wiping are the per-user folders inside $Recycle.Bin; with
  // it false, it is the $Recycle.Bin folder itself.
  src.windows_roots = {{tmp.path.string(), true}};
  const std::string bin = (tmp.path / "$Recycle.Bin").string();
  EXPECT_EQ(helper::recycle_dirs(src), bin + "\0"s);
  EXPECT_EQ(helper::recycle_folders_for_wiping(src), u);
  src.windows_roots = {{tmp.path.string(), false}};
  EXPECT_EQ(helper::recycle_folders_for_wiping(src), bin);
}

TEST(RecycleBinFolder, FoldersWithBlanksAreQuoted) {
  test_support::TempDir tmp("vp-dll-quote");
  const sfs::path a = tmp.path / "my \"bin\"";
  sfs::create_directories(a / "files");
  write(a / "files" / "x", "x");
  const sfs::path b = tmp.path / "plain";
  sfs::create_directories(b / "info");
  write(b / "info" / "x.trashinfo", "x");
  helper::BinSources src;
  src.trash_folders = {a.string(), b.string()};
  // A path with a blank is wrapped in quotes, and quotes inside it are doubled: my "bin" becomes
  // "…/my ""bin""". Paths without blanks stay bare and are joined by \0, with none at the end.
  std::string quoted = "\"" + tmp.path.string() + "/my \"\"bin\"\"\"";
  EXPECT_EQ(helper::recycle_folders_for_wiping(src), quoted + "\0"s + b.string());
}

}  // namespace
}  // namespace vp
