// SPDX-License-Identifier: GPL-3.0-or-later
// Looking at many files on helper threads: every look comes back with what
// the file is or why it could not be looked at, whatever the number of
// helpers (none: the caller looks), and no more batches are out at a time
// than the pool allows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "../support/temp_dir.h"
#include "platform/look_pool.h"

namespace vp {
namespace {

TEST(LookPool, EveryLookComesBackWithAnyNumberOfHelpers) {
  test_support::TempDir temp{"vp-lookpool"};
  const std::filesystem::path dir = temp.path;
  std::map<std::string, uint64_t> sizes;
  for (int i = 0; i < 300; ++i) {
    const std::string name = "f" + std::to_string(i);
    std::ofstream(dir / name) << std::string(static_cast<size_t>(i % 11), 'x');
    sizes[name] = static_cast<uint64_t>(i % 11);
  }
  std::filesystem::create_directory(dir / "sub");

  for (unsigned helpers : {0u, 1u, 8u}) {
    fs::LookPool pool(helpers, 2);
    auto folder = std::make_shared<fs::LookFolder>();
    ASSERT_EQ(fs::open_folder(dir.string(), folder->dir), 0);
    std::map<std::string, uint64_t> seen;
    size_t missing = 0, folders = 0, most_out = 0;
    auto take_in = [&](const fs::LookBatch& b) {
      for (size_t i = 0; i < b.names.size(); ++i) {
        if (b.err[i] == ENOENT) ++missing;
        else if (b.info[i].kind == fs::ItemKind::kFolder) ++folders;
        else if (b.err[i] == 0 && b.info[i].kind == fs::ItemKind::kFile) seen[b.names[i]] = b.info[i].size;
      }
    };
    auto batch = std::make_unique<fs::LookBatch>();
    batch->folder = folder;
    for (int i = 0; i < 300; ++i) {
      batch->names.push_back("f" + std::to_string(i));
      if (i % 50 == 49) batch->names.push_back("gone" + std::to_string(i));
      if (batch->names.size() == 40) {
        if (auto done = pool.submit(std::move(batch))) take_in(*done);
        most_out = std::max(most_out, pool.out());
        batch = std::make_unique<fs::LookBatch>();
        batch->folder = folder;
      }
    }
    batch->names.push_back("sub");
    if (auto done = pool.submit(std::move(batch))) take_in(*done);
    while (auto b = pool.take(true)) take_in(*b);
    EXPECT_EQ(seen, sizes) << helpers << " helpers";
    EXPECT_EQ(missing, 6u) << helpers << " helpers";
    EXPECT_EQ(folders, 1u) << helpers << " helpers";
    EXPECT_EQ(pool.out(), 0u);
    if (helpers > 0) {
      EXPECT_LE(most_out, 2u) << helpers << " helpers";
    }
  }
}

}  // namespace
}  // namespace vp
