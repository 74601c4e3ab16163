// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "lang/area_new.h"
#include "lang/reader_errors.h"
#include "test_interp_fixture.h"

namespace vp {
namespace {

using testing::load_script;

TEST(InterpUserArea, NewAreaNameIsUniqueInAnyCaseAndCancelChangesNothing) {
  auto in = load_script("AREA *USERAREA0000000A\nENDAREA\n");
  ASSERT_EQ(in->error_code(), kErrNone) << in->error_text();
  Program& p = in->program();
  const size_t lines_before = p.lines.size();
  uint32_t words[] = {0xA, 0xB};
  size_t next = 0;
  // The fake random source alternates 0xA and 0xB, starting from whatever next holds.
  auto random = [&] { return words[next++ % 2]; };

  // A name callback returning nullopt means Cancel: -1 comes back and no area or line is added.
  EXPECT_EQ(new_user_area(p, [] { return std::nullopt; }, random), -1);
  EXPECT_EQ(p.areas.size(), 1u);
  EXPECT_EQ(p.lines.size(), lines_before);

  // next is reset so the first candidate is again 0xA, which differs from the existing area's name
  // only in case and must be rejected.
  next = 0;
  int32_t idx = new_user_area(p, [] { return std::optional<std::string>("My traces"); }, random);
  ASSERT_EQ(idx, 1);
  const t_area& a = p.areas[1];
  EXPECT_EQ(a.name, "*UserArea0000000B");  // ...0A is taken, in another case
  EXPECT_EQ(a.full_name, "My traces");
  EXPECT_EQ(a.checked, 0);
  EXPECT_EQ(a.standard, 1);
  EXPECT_EQ(a.has_descriptor, 1);
  // The new area has no AREAMAIN, so main_line is -1 and only the descriptor lines are written.
  EXPECT_EQ(a.main_line, -1);
  EXPECT_EQ(p.lines[a.descriptor_line].text, "DESCRIPTOR  *UserArea0000000B");
  EXPECT_EQ(p.lines[a.dialog_main_line].text, "DESCRIPTORMAIN");
  EXPECT_EQ(p.lines[a.descriptor_end_line].text, "ENDDESCRIPTOR");

  // Checked, the new area runs its descriptor code to its end.
  p.areas[1].checked = 1;
  // Checked, the new area runs its empty DESCRIPTORMAIN block to a normal end.
  EXPECT_EQ(in->run(nullptr), kErrTerminatedNormally);
}

}  // namespace
}  // namespace vp
