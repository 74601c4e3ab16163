// SPDX-License-Identifier: GPL-3.0-or-later
// A rewrite keeps every line it was not asked to drop, whatever ends the
// lines, and says so when it cannot write: a protected file, a protected
// folder, a file far larger than a history usually is. A rewrite that did
// not happen is an item not erased, for the run as for the caller.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "exec/silent_child.h"
#include "fs/fs_volume_fixture.h"
#include "fs/silent_run.h"
#include "helperlib/purgodll_handle.h"
#include "helperlib/traces/backup_rewrite.h"
#include "job/purgo_msg.h"
#include "support/temp_dir.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;
using testing::PurgoDll;
using namespace std::string_literals;

std::string get(const sfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void put(const sfs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
std::vector<std::string> names_in(const sfs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : sfs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

struct Recorder : PurgoMsg {
  std::vector<int32_t> kinds;
  std::vector<std::string> objects;
  void ReportError() override {
    kinds.push_back(error_code);
    objects.push_back(current_object);
    decision = kDecisionIgnore;
  }
};

// A line end of one piece of the read and the next: the CR of a CR LF at
// the last byte of the first 1 MiB piece, a lone CR at the last byte of the
// second.
std::string across_pieces(bool want) {
  const size_t piece = size_t{1} << 20;
  const std::string x(piece - 1, 'x');
  const std::string y(2 * piece - 1 - (x.size() + 2 + 10), 'y');
  return want ? x + "\r\n" + y + "\rz\r" : x + "\r\nsecret=1\r\n" + y + "\rsecret=2\rz\r";
}

TEST(RewriteHonest, EveryLineEndConventionKeepsItsLines) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-rewrite-ends");
  const std::string d = tmp.path.string();
  struct Case {
    const char* what;
    std::string in;
    std::string want;
  } cases[] = {
      {"LF", "a=1\nsecret=2\nb=3\n", "a=1\nb=3\n"},
      {"CR LF", "a=1\r\nsecret=2\r\nb=3\r\n", "a=1\r\nb=3\r\n"},
      {"CR only", "a=1\rsecret=2\rb=3\r", "a=1\rb=3\r"},
      {"CR only, nothing to drop", "a=1\rb=3\rc=4", "a=1\rb=3\rc=4"},
      {"mixed", "a=1\r\nsecret=2\rb=3\nc=4\rsecret\r\n", "a=1\r\nb=3\nc=4\r"},
      {"no final line end", "a=1\nsecret=2\nb=3", "a=1\nb=3"},
      {"CR only, no final line end", "a\rsecret\rb", "a\rb"},
      {"the last line dropped, no end", "a\r\nsecret", "a\r\n"},
      {"empty lines of every kind", "\n\r\n\rsecret\n\r", "\n\r\n\r\r"},
      {"CR, then CR LF", "a\r\r\nsecret\r\r\nb", "a\r\r\n\r\nb"},
      {"one line end per piece boundary", across_pieces(false), across_pieces(true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put(tmp.path / "settings", c.in);
    Recorder sink;
    const std::string backup = PurgoDll::get().call("CLEAR_TEXT_LINES", {d, "settings", "secret"}, nullptr, &sink);
    ASSERT_FALSE(backup.empty());
    EXPECT_EQ(get(tmp.path / "settings"), c.want);
    EXPECT_EQ(get(backup), c.in) << "the backup holds the whole old file";
    EXPECT_TRUE(sink.kinds.empty());
    sfs::remove(backup);
  }
  // The block rule over CR-only lines.
  put(tmp.path / "f.ini", "[a]\r[Recent]\rr1\rr2\r[End]\rb=1\r");
  const std::string b =
      PurgoDll::get().call("CLEAR_TEXT_LINES_BETWEEN", {d + "/f.ini", "[recent]", "[end]", "1", "1"});
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(get(tmp.path / "f.ini"), "[a]\rb=1\r");
}

// The splitter by itself: pieces of every size give the same lines.
TEST(RewriteHonest, SplitterIgnoresWherePiecesEnd) {
  const std::string text = "a\r\nb\rc\n\r\r\nd\r";
  const std::vector<helper::TextLine> whole = helper::split_lines(text);
  ASSERT_EQ(whole.size(), 6u);
  EXPECT_EQ(whole[1].text, "b");
  EXPECT_EQ(whole[1].end, "\r");
  EXPECT_EQ(whole[3].end, "\r");
  EXPECT_EQ(whole[4].end, "\r\n");
  for (size_t step = 1; step <= text.size(); ++step) {
    std::vector<helper::TextLine> got;
    helper::LineSplitter split([&](const helper::TextLine& l) { got.push_back(l); });
    for (size_t at = 0; at < text.size(); at += step) split.feed(std::string_view(text).substr(at, step));
    split.finish();
    ASSERT_EQ(got.size(), whole.size()) << step;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].text, whole[i].text) << step << " " << i;
      EXPECT_EQ(got[i].end, whole[i].end) << step << " " << i;
    }
  }
}

// A file far past any limit a whole-file read would set is rewritten like
// any other; nothing is held whole in memory.
TEST(RewriteHonest, LargeFileIsRewrittenWhole) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-rewrite-large");
  std::string block, kept_block;
  for (int i = 0; block.size() < (size_t{1} << 20); ++i) {
    const std::string keep = "keep=" + std::to_string(i) + std::string(100, '.') + "\n";
    block += keep + "secret=" + std::to_string(i) + std::string(60, '-') + "\r\n";
    kept_block += keep;
  }
  const int blocks = 300;
  {
    std::ofstream out(tmp.path / "big", std::ios::binary);
    for (int i = 0; i < blocks; ++i) out << block;
  }
  const uint64_t size = sfs::file_size(tmp.path / "big");
  ASSERT_GT(size, uint64_t{300} << 20);
  Recorder sink;
  const std::string backup = PurgoDll::get().call("CLEAR_TEXT_LINES", {tmp.path.string(), "big", "secret"}, nullptr, &sink);
  ASSERT_FALSE(backup.empty());
  EXPECT_TRUE(sink.kinds.empty());
  EXPECT_EQ(sfs::file_size(backup), size);
  ASSERT_EQ(sfs::file_size(tmp.path / "big"), kept_block.size() * blocks);
  std::ifstream in(tmp.path / "big", std::ios::binary);
  std::string got(kept_block.size(), '\0');
  for (int i = 0; i < blocks; ++i) {
    in.read(got.data(), static_cast<std::streamsize>(got.size()));
    ASSERT_EQ(got, kept_block) << "block " << i;
  }
}

// Protected files and folders on a real ext4: the rewrite fails, says so
// to the caller and to the run, and leaves everything as it was.
TEST(RewriteHonest, ProtectedFileOrFolderIsReportedNotErased) {
  VP_REQUIRE_PURGODLL();
  if (!fstest::have_tool("chattr")) GTEST_SKIP() << "chattr not installed";
  fstest::LoopVolume vol(fstest::FsType::kExt4);
  const std::string why = vol.create();
  if (!why.empty()) GTEST_SKIP() << "ext4: " << why;
  const sfs::path dir = vol / "cfg";
  sfs::create_directories(dir);
  const std::string text = "a=1\nsecret=2\nb=3\n";
  struct Case {
    const char* what;
    std::vector<std::string> chattr;  // flag, item
    int32_t kind;
  } cases[] = {
      {"immutable file", {"+i", (dir / "settings").string()}, kErrorWriteFile},
      {"append-only file", {"+a", (dir / "settings").string()}, kErrorWriteFile},
      {"immutable folder", {"+i", dir.string()}, kErrorWriteFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put(dir / "settings", text);
    ASSERT_EQ(fstest::run_tool({"chattr", c.chattr[0], c.chattr[1]}), 0);
    Recorder sink;
    const std::string backup =
        PurgoDll::get().call("CLEAR_TEXT_LINES", {dir.string(), "settings", "secret"}, nullptr, &sink);
    EXPECT_EQ(backup, "");
    ASSERT_EQ(sink.kinds.size(), 1u);
    EXPECT_EQ(sink.kinds[0], c.kind);
    EXPECT_EQ(sink.objects[0], (dir / "settings").string());
    EXPECT_EQ(get(dir / "settings"), text);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"settings"});

    // The run counts it: silent ends with items not erased, not with done.
    if (sfs::exists(fstest::silent_program())) {
      const std::string job = vol.mount_point() + "/../job.wjb";
      fstest::put(job, "AREA lines\n CHECKED\n DEFVAR R\nAREAMAIN\n RUNDLL CLEAR_TEXT_LINES(\"" + dir.string() +
                           "\",\"settings\",\"secret\")\n GETRES R\nENDMAIN\nENDAREA\nSHOWCONFIRMATIONS 0\n"
                           "SHOW_ERRORS 0\nUSE_LOG 0\n");
      test_support::ChildOptions o;
      o.program = fstest::silent_program();
      o.argv = {"silent", job};
      o.env = {"VP_REGISTRY_DIR=" + vol.mount_point() + "/../registry"};
      o.output_file = vol.mount_point() + "/../out.txt";
      const auto r = test_support::run_child(o);
      ASSERT_TRUE(r.code.has_value()) << r.output;
      EXPECT_NE(*r.code, 0) << "a file left as it was is not a run done\n" << r.output;
      EXPECT_EQ(get(dir / "settings"), text);
    }
    ASSERT_EQ(fstest::run_tool({"chattr", c.chattr[0] == "+i" ? "-i" : "-a", c.chattr[1]}), 0);
  }
}

}  // namespace
}  // namespace vp
