// SPDX-License-Identifier: GPL-3.0-or-later
#include "wipe/temp_names.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vp {
namespace {

RandomBelow fixed(std::vector<uint32_t> values) {
  auto pos = std::make_shared<size_t>(0);
  return [values, pos](uint32_t) { return values[(*pos)++ % values.size()]; };
}

TEST(TempNames, MadeNameCarriesCheckOfItsTail) {
  // "123456.wip": byte sum 691, 691 mod 256 = 0xB3.
  EXPECT_EQ(make_temp_name("wip", fixed({0x123456})), "B3123456.wip");
  // The random part is zero-padded to six digits.
  const std::string small = make_temp_name("wip", fixed({0x2a}));
  EXPECT_EQ(small.substr(2), "00002A.wip");
  EXPECT_TRUE(is_temp_name(small));
}

TEST(TempNames, EveryMadeNamePassesTheCheck) {
  for (uint32_t v : {0u, 1u, 0xABCDEFu, kTempNameRandomBound - 1}) {
    const std::string name = make_temp_name("7c1", fixed({v}));
    EXPECT_TRUE(is_temp_name(name)) << name;
    EXPECT_TRUE(is_own_temp_file(name, "7c1")) << name;
    EXPECT_FALSE(is_own_temp_file(name, "wip")) << name;
  }
}

TEST(TempNames, NamesThatFailTheCheckAreNotOurs) {
  struct Case {
    const char* name;
    const char* mask;
    bool own;
  };
  const Case cases[] = {
      {"B3123456.wip", "wip", true},
      {"b3123456.wip", "wip", true},     // check read as a number
      {"XY123456.wip", "wip", false},    // check is not hex
      {"B4123456.wip", "wip", false},    // check does not match the tail
      {"B312345G.wip", "wip", false},    // random part is not hex
      {"B3123456.wipx", "wip", false},   // does not end in ".wip"
      {"B3123456wip", "wip", false},     // no dot before the mask
      {"report.wip", "wip", false},      // a user's file
      {"B3123456.wip", "", false},       // empty mask never matches
      {"", "wip", false},
      {".wip", "wip", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_own_temp_file(c.name, c.mask), c.own) << c.name;
}

TEST(TempNames, FillFolderNames) {
  EXPECT_EQ(make_fill_folder_name(fixed({0xa3})), "Erase0A3.tmp");
  EXPECT_TRUE(is_fill_folder_name(make_fill_folder_name(fixed({0xfff}))));
  const struct {
    const char* name;
    bool ok;
  } cases[] = {{"Erase0A3.tmp", true}, {"EraseFFF.tmp", true}, {"Erase0a3.tmp", true},
               {"Erase0A3.tmpx", false}, {"Erase0A.tmp", false}, {"EraseXYZ.tmp", false},
               {"erase0A3.tmp", false}, {"usb", false}, {"", false}, {"Erase0A34.tmp", false}};
  for (const auto& c : cases) EXPECT_EQ(is_fill_folder_name(c.name), c.ok) << c.name;
}

}  // namespace
}  // namespace vp
