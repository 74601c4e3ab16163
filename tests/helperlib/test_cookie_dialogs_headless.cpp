// SPDX-License-Identifier: GPL-3.0-or-later
// The cookie dialogs in a program without windows (no display, no window
// toolkit): nobody can confirm a change, so the protected list comes back as
// given and no file is touched. (The messenger dialog reads the library's
// registry store, which the library opens once per process: the tests that
// read it through the library need it where they point it first.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "helperlib/purgodll_handle.h"
#include "support/temp_dir.h"

namespace vp {
namespace {

using namespace std::string_literals;
using testing::PurgoDll;
namespace sfs = std::filesystem;

std::string slurp(const sfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DialogsWithoutWindows, CookieListsComeBackAsGiven) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-dll-cookie-headless");
  const std::string ie = "id\n1\nexample.com/\n0\n0\n0\n0\n0\n*\n";
  const std::string jar = "# Netscape HTTP Cookie File\nads.net\tFALSE\t/\tFALSE\t0\tid\tv\n";
  std::ofstream(tmp.path / "anna@example[1].txt", std::ios::binary) << ie;
  std::ofstream(tmp.path / "cookies.txt", std::ios::binary) << jar;
  const std::string d = tmp.path.string();
  auto& dll = PurgoDll::get();
  for (const std::string& given : {""s, "\0\0"s, d + "/anna@example[1].txt\xFF" "\0" "x.org\xFF" "\0"s})
    EXPECT_EQ(dll.call("PROTECT_COOKIES_SHOW", {d, given}), given);
  for (const std::string& given : {""s, "ads.net\x01id\xFF" "\0\0"s}) {
    EXPECT_EQ(dll.call("NETSCAPE_PROTECT_COOKIES_SHOW", {d + "/cookies.txt", given}), given);
    EXPECT_EQ(dll.call("CUSTOM_NETSCAPE_PROTECT_COOKIES_SHOW", {d + "/cookies.txt", given, "Pale Moon"}), given);
  }
  EXPECT_EQ(slurp(tmp.path / "anna@example[1].txt"), ie);
  EXPECT_EQ(slurp(tmp.path / "cookies.txt"), jar);
  EXPECT_EQ(std::distance(sfs::directory_iterator(tmp.path), sfs::directory_iterator()), 2);
  // Too few parameters: an empty result, as for every export.
  EXPECT_EQ(dll.call("CUSTOM_NETSCAPE_PROTECT_COOKIES_SHOW", {d + "/cookies.txt", "\0\0"s}), "");
}

}  // namespace
}  // namespace vp
