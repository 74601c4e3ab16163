// SPDX-License-Identifier: GPL-3.0-or-later
// purgo-search as users run it: on a plain image file with markers planted
// where they straddle the program's read blocks, on a partial copy of a
// file, and on a loop device holding a real file system, its offsets checked
// against the search of the raw image the forensic tests use.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/search_texts.h"
#include "fs_volume_fixture.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;

struct ToolRun {
  int exit_code = -1;
  std::string out, err;
};

// Runs purgo-search by argument list with both outputs captured.
ToolRun search_tool(const std::vector<std::string>& args) {
  const std::string program = std::string(VP_BINARY_DIR) + "/bin/purgo-search";
  char out_name[] = "/tmp/vp-search-out-XXXXXX";
  char err_name[] = "/tmp/vp-search-err-XXXXXX";
  const int out_fd = ::mkstemp(out_name);
  const int err_fd = ::mkstemp(err_name);
  ToolRun r;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ::close(out_fd);
  ::close(err_fd);
  auto slurp = [](const char* p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  r.out = slurp(out_name);
  r.err = slurp(err_name);
  ::unlink(out_name);
  ::unlink(err_name);
  return r;
}

// The offsets of the "Found at offset" lines, in the order printed.
std::vector<uint64_t> found_offsets(const std::string& out) {
  std::vector<uint64_t> offsets;
  const std::string head = search_text("SEARCH_FOUNDAT");
  for (size_t at = out.find(head); at != std::string::npos; at = out.find(head, at + 1))
    offsets.push_back(std::stoull(out.substr(at + head.size())));
  return offsets;
}

std::string random_block(std::mt19937& rng, std::size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

class SearchScratch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = "/var/tmp/vp-search-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    sfs::remove_all(dir_, ec);
  }
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string p = dir_ + "/" + name;
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  std::string dir_;
};

TEST_F(SearchScratch, ImageFileMatchesAcrossReadBlocksAndPartialFilesAreFound) {
  std::mt19937 rng(17);
  // Three distinct blocks of a "secret" file; only its middle block is in
  // the image, once at an odd offset that straddles the 8 MiB read block.
  const std::string secret = random_block(rng, 3 * 4096);
  const std::string secret_path = write("secret.bin", secret);
  std::string image(20u << 20, '\0');
  const std::string marker = "VPSEARCH-MARKER-7f3a";
  const uint64_t block_edge = 8u << 20;
  const std::vector<uint64_t> marker_at = {0, block_edge - 7, image.size() - marker.size()};
  for (uint64_t at : marker_at) image.replace(at, marker.size(), marker);
  const uint64_t piece_at = 2 * block_edge - 1000;
  image.replace(piece_at, 4096, secret.substr(4096, 4096));
  const std::string image_path = write("image.img", image);

  ToolRun r = search_tool({"-s", marker, "-f", secret_path, image_path});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  const std::vector<uint64_t> want = {marker_at[0], marker_at[1], piece_at, marker_at[2]};
  EXPECT_EQ(found_offsets(r.out), want) << r.out;
  EXPECT_NE(r.out.find(std::to_string(piece_at) + " (0x" + [&] {
              char b[32];
              std::snprintf(b, sizeof b, "%llx", static_cast<unsigned long long>(piece_at));
              return std::string(b);
            }() + "): " + search_text("SEARCH_BLOCKOF") + secret_path + search_text("SEARCH_BLOCKAT") + "4096"),
            std::string::npos)
      << r.out;

  // Nothing of it left: exit 0 and the bytes searched.
  const std::string clean_path = write("clean.img", std::string(1u << 20, 'x'));
  r = search_tool({"-s", marker, "-f", secret_path, clean_path});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(found_offsets(r.out).empty());
  EXPECT_NE(r.out.find(search_text("SEARCH_NOTHING") + std::to_string(1u << 20)), std::string::npos) << r.out;
}

TEST_F(SearchScratch, BadUseAndUnreadableDevicesExitTwoWithAClearMessage) {
  const std::string image_path = write("image.img", std::string(4096, 'x'));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"missing device", {"-s", "x", dir_ + "/no-such-device"},
       search_text("SEARCH_CANNOTOPEN") + dir_ + "/no-such-device"},
      {"a folder", {"-s", "x", dir_}, search_text("SEARCH_CANNOTOPEN") + dir_},
      {"no needle", {image_path}, search_text("SEARCH_NONEEDLE")},
      {"needle file missing", {"-f", dir_ + "/none", image_path}, search_text("SEARCH_CANNOTREADNEEDLE")},
      {"option without value", {image_path, "-s"}, search_text("SEARCH_BADARG") + "-s"},
      {"two targets", {"-s", "x", image_path, image_path}, search_text("SEARCH_NOTARGET")},
  };
  for (const Case& c : cases) {
    const ToolRun r = search_tool(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.what;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
  }
}

// A real file system on a loop device: markers written through it, the
// volume unmounted, then the device searched; every offset is one the
// fixture's raw-image search finds too.
TEST(SearchTool, LoopDeviceOffsetsAreThoseOfTheRawImage) {
  fstest::LoopVolume vol(fstest::FsType::kExt4);
  if (std::string why = vol.create(); !why.empty()) GTEST_SKIP() << why;
  const std::string marker = "VPSEARCH-ON-EXT4-19c2";
  {
    std::ofstream f(vol / "a.txt", std::ios::binary);
    for (int i = 0; i < 3; ++i) f << std::string(5000, 'p') << marker;
  }
  vol.unmount();
  const std::string raw = vol.raw();
  std::vector<uint64_t> want;
  for (const ByteMatch& m : find_all(raw, {marker})) want.push_back(m.offset);
  ASSERT_EQ(want.size(), 3u);
  const ToolRun on_device = search_tool({"-s", marker, vol.device()});
  EXPECT_EQ(on_device.exit_code, 1) << on_device.err;
  EXPECT_EQ(found_offsets(on_device.out), want) << on_device.out;
  const ToolRun absent = search_tool({"-s", "VPSEARCH-NEVER-WRITTEN", vol.device()});
  EXPECT_EQ(absent.exit_code, 0) << absent.err;
}

}  // namespace
}  // namespace vp
