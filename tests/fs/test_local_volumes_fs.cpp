// SPDX-License-Identifier: GPL-3.0-or-later
// The volumes offered for wiping deleted data, on a real loop image: the
// image mounted for writing is offered (a fixed volume of its loop
// device), and no longer once it is remounted read-only.
#include <gtest/gtest.h>

#include <optional>

#include "fs_volume_fixture.h"
#include "platform/local_volumes.h"

namespace vp {
namespace {

std::optional<fs::LocalVolume> offered(const std::string& mount_point) {
  for (const fs::LocalVolume& v : fs::local_volumes())
    if (v.mount_point == mount_point) return v;
  return std::nullopt;
}

TEST(LocalVolumesFs, AWritableImageIsOfferedAndAReadOnlyOneIsNot) {
  fstest::LoopVolume img(fstest::FsType::kExt4);
  const std::string why = img.create(16);
  if (!why.empty()) GTEST_SKIP() << "ext4 loop image: " << why;
  const std::optional<fs::LocalVolume> v = offered(img.mount_point());
  ASSERT_TRUE(v.has_value()) << img.mount_point() << " is not offered";
  EXPECT_EQ(v->source, img.device());
  EXPECT_EQ(v->fs_type, "ext4");
  EXPECT_FALSE(v->removable);
  ASSERT_EQ(fstest::run_tool({"mount", "-o", "remount,ro", img.mount_point()}), 0);
  EXPECT_FALSE(offered(img.mount_point()).has_value());
  EXPECT_EQ(fstest::run_tool({"mount", "-o", "remount,rw", img.mount_point()}), 0);
}

}  // namespace
}  // namespace vp
