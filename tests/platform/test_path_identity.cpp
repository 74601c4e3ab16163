// SPDX-License-Identifier: GPL-3.0-or-later
// What a path leads to: identity through links, the real path, and the
// program files of this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../support/temp_dir.h"
#include "platform/path_identity.h"
#include "platform/process.h"

namespace vp {
namespace {

namespace fs = std::filesystem;

TEST(PathIdentity, LinksLeadToTheSameIdentityAndRealPath) {
  test_support::TempDir temp{"vp-identity"};
  // canonical removes any links in the temporary path itself, so the strings compared with
  // real_path_of below are fully resolved.
  const fs::path dir = fs::canonical(temp.path);
  fs::create_directories(dir / "real" / "inner");
  fs::create_symlink(dir / "real", dir / "link");
  fs::create_symlink("/", dir / "to-root");

  EXPECT_EQ(identity_of((dir / "link").string()), identity_of((dir / "real").string()));
  EXPECT_NE(identity_of((dir / "link").string()), identity_of((dir / "real" / "inner").string()));
  EXPECT_EQ(identity_of((dir / "to-root").string()), identity_of("/"));
  // A missing path, like an empty one, yields no identity instead of an error value.
  EXPECT_FALSE(identity_of((dir / "missing").string()).has_value());
  EXPECT_FALSE(identity_of("").has_value());

  // The link is followed before ".." applies: dir/link/inner/.. becomes dir/real, not dir.
  EXPECT_EQ(real_path_of((dir / "link" / "inner" / "..").string()), (dir / "real").string());
  EXPECT_EQ(real_path_of((dir / "to-root").string()), "/");
  // A missing middle component gives no value at all, not a partly resolved path.
  EXPECT_FALSE(real_path_of((dir / "missing" / "x").string()).has_value());
}

TEST(PathIdentity, ProgramFilesFromMaps) {
  const std::string maps =
      "55d0c0000000-55d0c0001000 r--p 00000000 08:01 1234 /opt/vp/bin/silent\n"
      "55d0c0001000-55d0c0002000 r-xp 00001000 08:01 1234 /opt/vp/bin/silent\n"
      "7f0000000000-7f0000001000 r-xp 00000000 08:01 99 /usr/lib/x86_64-linux-gnu/libc.so.6\n"
      "7f0000001000-7f0000002000 r-xp 00000000 08:01 98 /usr/lib/my lib/libspace.so (deleted)\n"
      "7f0000002000-7f0000003000 rw-p 00000000 08:01 97 /usr/lib/locale/locale-archive\n"
      "7f0000003000-7f0000004000 r-xp 00000000 00:00 0 [vdso]\n"
      "7f0000004000-7f0000005000 rw-p 00000000 00:00 0 \n"
      "7f0000005000-7f0000006000 r-xp 00000000 08:01 99 /usr/lib/x86_64-linux-gnu/libc.so.6\n";
  // Only named files are kept, each once in first-seen order: libc appears twice but is listed
  // once, a space inside a path survives, " (deleted)" is dropped, and [vdso], the anonymous line
  // and the locale-archive mapped without x are left out.
  EXPECT_EQ(program_files_from_maps(maps),
            (std::vector<std::string>{"/opt/vp/bin/silent", "/usr/lib/x86_64-linux-gnu/libc.so.6",
                                      "/usr/lib/my lib/libspace.so"}));
}

TEST(PathIdentity, ThisProcessRunsFromItsProgramFileAndLibraries) {
  const std::vector<std::string> files = loaded_program_files();
  const std::string self = self_executable_path();
  ASSERT_FALSE(self.empty());
  // The executable path must be among the mapped files.
  EXPECT_NE(std::find(files.begin(), files.end(), self), files.end());
  // The C library is always among them.
  EXPECT_TRUE(std::any_of(files.begin(), files.end(),
                          [](const std::string& f) { return f.find("libc.so") != std::string::npos; }));
}

}  // namespace
}  // namespace vp
