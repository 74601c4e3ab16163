// SPDX-License-Identifier: GPL-3.0-or-later
// The Privacy Guard chosen on the command line of the built purgo: the list
// of areas, stored check marks, exactly the areas named, the preview - and
// every bad id refused with nothing run or stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "purgo_run.h"

namespace vp::purgo::test {
namespace {

namespace sfs = std::filesystem;

// Every file below `top` with its bytes.
std::map<std::string, std::string> files_of(const sfs::path& top) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = sfs::recursive_directory_iterator(top, ec); it != sfs::recursive_directory_iterator(); ++it) {
    if (!it->is_regular_file() || it->is_symlink()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    out[sfs::relative(it->path(), top).string()].assign(std::istreambuf_iterator<char>(in), {});
  }
  return out;
}

std::string line_of(const std::string& text, const std::string& start) {
  const auto at = text.find("\n" + start + " ");
  if (at == std::string::npos) return {};
  return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

TEST(PurgoGuardChoice, ListCheckUncheckAndBadIds) {
  PurgoSandbox box;
  box.env.set("HOME", (box.dir.path / "home").string());
  auto r = box.run({"/P", "--list"});
  ASSERT_EQ(r.code, 0) << r.output;
  // Shipped defaults: the Firefox cache is checked, its cookies are not.
  EXPECT_NE(line_of(r.output, "FIREFOX_CACHE").find(" yes "), std::string::npos) << r.output;
  EXPECT_NE(line_of(r.output, "FIREFOX_COOKIES").find(" no "), std::string::npos) << r.output;
  EXPECT_NE(line_of(r.output, "FIREFOX_COOKIES").find("Firefox: cookies"), std::string::npos) << r.output;

  r = box.run({"/P", "--check", "firefox_cookies", "--uncheck", "FIREFOX_CACHE"});
  ASSERT_EQ(r.code, 0) << r.output;
  r = box.run({"/P", "--list"});
  EXPECT_NE(line_of(r.output, "FIREFOX_COOKIES").find(" yes "), std::string::npos) << r.output;
  EXPECT_NE(line_of(r.output, "FIREFOX_CACHE").find(" no "), std::string::npos) << r.output;

  // A bad id: named, exit 20, not one mark changed, no job.
  const auto before = files_of(box.data_folder());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/P", "--check", "FIREFOX_CACHE,NO_SUCH_AREA"},
        std::vector<std::string>{"/P", "--uncheck", "FIREFOX_COOKIE"},
        std::vector<std::string>{"/P", "--areas", "NO_SUCH_AREA"},
        std::vector<std::string>{"/P", "--preview", "--areas", "FIREFOX_CACHE,NOPE"}}) {
    r = box.run(args);
    EXPECT_EQ(r.code, 20) << r.output;
    EXPECT_NE(r.output.find(args.back().substr(args.back().rfind(',') + 1)), std::string::npos) << r.output;
    EXPECT_TRUE(box.scripts().empty());
  }
  EXPECT_EQ(files_of(box.data_folder()), before);
}

TEST(PurgoGuardChoice, AreasRunsExactlyThoseAndPreviewTouchesNothing) {
  PurgoSandbox box;
  const sfs::path home = box.dir.path / "home";
  box.env.set("HOME", home.string());
  write_file(home / ".bash_history", "ssh MARKER-HISTORY\n");
  write_file(home / ".lesshst", ".less-history-file:\n");
  // The preview of a first start: nothing written anywhere, not even the
  // settings store or the data folder.
  const auto before = files_of(box.dir.path);
  auto r = box.run({"/P", "--preview", "--areas", "SHELL_BASH_HISTORY"});
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find((home / ".bash_history").string()), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(".lesshst"), std::string::npos) << r.output;
  // One of a kind is said in the singular.
  EXPECT_NE(r.output.find("): 1 file, 0 folders, "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("In all: 1 area, 1 file, 0 folders, "), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(" 1 files"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("0 store rows"), std::string::npos) << r.output;
  auto after = files_of(box.dir.path);
  after.erase("out-1");
  EXPECT_EQ(after, before);
  EXPECT_FALSE(sfs::exists(box.data_folder()));
  // The run of exactly that area: the bash history goes, less's stays
  // (its area is checked too, but was not named).
  r = box.run({"/P", "--areas", "SHELL_BASH_HISTORY"});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(sfs::exists(home / ".bash_history"));
  EXPECT_TRUE(sfs::exists(home / ".lesshst"));
}

}  // namespace
}  // namespace vp::purgo::test
