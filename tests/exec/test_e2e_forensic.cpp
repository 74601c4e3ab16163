// SPDX-License-Identifier: GPL-3.0-or-later
// The whole of silent against a real file system: a job script naming a
// folder, a file and files by mask on a loop-mounted volume, run by the
// built program; after unmounting, the raw image must hold none of the
// erased files' marker bytes and every byte of the files the job spared.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../fs/fs_volume_fixture.h"
#include "../support/scoped_env.h"
#include "../support/silent_sandbox.h"
#include "../support/temp_dir.h"
#include "exec/exit_codes.h"
#include "platform/process.h"

namespace vp {
namespace {

namespace fs = std::filesystem;
using fstest::FsType;
using fstest::LoopVolume;
using fstest::raw_contains;

// Path of the built silent program, fixed at compile time from VP_BINARY_DIR; the test is skipped
// rather than failed when no binary is there.
const std::string kSilentProgram = std::string(VP_BINARY_DIR) + "/bin/silent";

// Repeats "VPE2E-<tag>-<length so far>;" until at least `bytes` long, so no two pieces of one
// marker are alike and markers of different files never share a piece; e.g. marker("A", 20) gives
// "VPE2E-A-0;" (10 chars) then "VPE2E-A-10;" (11), 21 chars in all, since the last piece may
// overshoot.
std::string marker(const std::string& tag, size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += "VPE2E-" + tag + "-" + std::to_string(out.size()) + ";";
  return out;
}

// Parent folders are made first so nested targets such as docs/sub/small.txt can be written;
// binary mode keeps the marker bytes exactly as built.
void put(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Each FsType the suite is instantiated with runs the whole test once on its own loop volume.
class SilentForensic : public ::testing::TestWithParam<FsType> {};

TEST_P(SilentForensic, ErasedMarkersAreGoneFromTheRawImage) {
  if (!fs::exists(kSilentProgram)) GTEST_SKIP() << kSilentProgram << " is not built";
  LoopVolume vol(GetParam());
  // An empty reason means the volume was made and mounted; any other text (e.g. no loop device or
  // no mkfs) skips this file system instead of failing.
  const std::string why = vol.create(48);
  if (!why.empty()) GTEST_SKIP() << fstest::fs_name(GetParam()) << ": " << why;

  test_support::TempDir temp{"vp-e2e-forensic"};
  const fs::path work = temp.path;
  test_support::ScopedEnv vars;
  test_support::enter_silent_sandbox(work, vars);

  // 3 << 20 is 3145728 bytes, so this file spans many blocks, unlike the smaller ones.
  const std::string gone_big = marker("BIGFILE", 3 << 20);
  const std::string gone_small = marker("SMALLFILE", 700);
  const std::string gone_single = marker("SINGLE", 9000);
  const std::string gone_mask = marker("MASKED", 5000);
  // x.keep sits in the masked folder but does not match "*.tmp", so the mask must spare it.
  const std::string kept_mask = marker("KEPTBYMASK", 5000);
  const std::string kept_outside = marker("OUTSIDE", 5000);
  put(vol / "docs/big.bin", gone_big);
  put(vol / "docs/sub/small.txt", gone_small);
  put(vol / "single.txt", gone_single);
  put(vol / "cache/x.tmp", gone_mask);
  put(vol / "cache/x.keep", kept_mask);
  put(vol / "outside.txt", kept_outside);

  const fs::path job = work / "job.wjb";
  // One AREA with three kinds of target: a folder with a subfolder, a single file, and a mask
  // inside cache; confirmations and error boxes are off so the run never waits for input, and the
  // log goes to work so it can be shown on failure.
  std::ofstream(job) << "AREA   job\n   CHECKED\n"
                     << "   USERTARGET  FOLDER  \"" << (vol / "docs") << "\"\n"
                     << "   USERTARGET  SINGLEFILE  \"" << (vol / "single.txt") << "\"\n"
                     << "   USERTARGET  FILES  \"*.tmp\"  \"" << (vol / "cache") << "\"\n"
                     << "ENDAREA\nDESCRIPTOR   job\n   STANDARD\nDESCRIPTORMAIN\n   EXECEXPORTED\nENDDESCRIPTOR\n"
                     << "SHOWCONFIRMATIONS 0\nSHOW_ERRORS 0\nMETHOD Dod.met\nUSE_LOG 1\nLOG_ERRORS_ONLY 0\nLOGFILE \""
                     << (work / "erase.log").string() << "\"\n";

  ChildProcess silent;
  silent.set_output_file((work / "out.txt").string());
  ASSERT_TRUE(silent.start(kSilentProgram, {"silent", job.string()}));
  // An empty optional means silent had not ended after 300000 ms (five minutes).
  const std::optional<int> code = silent.wait_for(std::chrono::milliseconds(300000));
  // Output and log are read before any ASSERT so both can be attached to the failure messages.
  std::ifstream out_file(work / "out.txt");
  const std::string out((std::istreambuf_iterator<char>(out_file)), std::istreambuf_iterator<char>());
  std::ifstream log_file(work / "erase.log");
  const std::string log((std::istreambuf_iterator<char>(log_file)), std::istreambuf_iterator<char>());
  ASSERT_TRUE(code.has_value()) << out;
  EXPECT_EQ(*code, exit_code::ok) << out << log;
  EXPECT_FALSE(fs::exists(vol / "docs"));
  EXPECT_FALSE(fs::exists(vol / "single.txt"));
  EXPECT_FALSE(fs::exists(vol / "cache/x.tmp"));

  // The image is read only after unmounting, so blocks still cached by the mounted file system
  // have reached it.
  vol.unmount();
  const std::string raw = vol.raw();
  // Slices of 64 bytes every max(64, size/16): the 3 MiB marker is checked at about 16 places
  // 196608 bytes apart, the 700-byte one (700/16 is 43) at every 64 bytes, the 9000-byte one every
  // 562 bytes.
  for (const std::string* m : {&gone_big, &gone_small, &gone_single, &gone_mask}) {
    // Any 64-byte stretch of an erased file would betray it.
    for (size_t at = 0; at + 64 <= m->size(); at += std::max<size_t>(64, m->size() / 16))
      EXPECT_FALSE(raw_contains(raw, m->substr(at, 64))) << m->substr(0, 24) << " at " << at;
  }
  // The whole kept marker must appear in one run, so every byte of the spared file is still in the
  // image.
  EXPECT_TRUE(raw_contains(raw, kept_mask)) << "a file the mask did not name lost bytes";
  EXPECT_TRUE(raw_contains(raw, kept_outside)) << "a file outside the targets lost bytes";
}

// The name generator turns each FsType into a readable test name through fs_name.
INSTANTIATE_TEST_SUITE_P(FileSystems, SilentForensic, ::testing::Values(FsType::kExt4Journal, FsType::kVfat),
                         [](const auto& info) { return std::string(fstest::fs_name(info.param)); });

}  // namespace
}  // namespace vp
