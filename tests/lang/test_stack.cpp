// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "lang/stack_obj.h"

namespace vp {
namespace {

t_variable var(const char* n, const char* v) {
  t_variable x;
  x.name = n;
  x.value = v;
  return x;
}

TEST(StackOBJ, FindIsDynamicallyScoped) {
  StackOBJ s;
  s.push_var(var("X", "outer"));
  s.push_frame(7);
  s.push_var(var("X", "inner"));
  s.push_var(var("Y", "y"));
  ASSERT_NE(s.find("x"), nullptr);
  EXPECT_EQ(s.find("x")->value, "inner");
  EXPECT_EQ(s.frame_high(), 0);
  EXPECT_EQ(s.pop_frame(), 7);
  EXPECT_EQ(s.frame_high(), -1);
  EXPECT_EQ(s.var_high(), 0);
  EXPECT_EQ(s.find("X")->value, "outer");
  EXPECT_EQ(s.find("Y"), nullptr);
  t_variable out;
  ASSERT_TRUE(s.pop_var(out));
  EXPECT_EQ(out.value, "outer");
  EXPECT_FALSE(s.pop_var(out));
  s.push_var(var("Z", "z"));
  s.push_frame(1);
  s.reset();
  EXPECT_EQ(s.var_high(), -1);
  EXPECT_EQ(s.frame_high(), -1);
}

TEST(ExpandRefs, Table) {
  StackOBJ s;
  s.push_var(var("WINDIR", "/usr"));
  s.push_var(var("EMPTY", ""));
  s.push_var(var("P", "/srv/u"));
  s.push_var(var("P", "/srv/v"));  // hides the first
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"\\\\WINDIR\\\\/lib", "/usr/lib"},
      {"\\\\windir\\\\", "/usr"},                       // name normalized
      {"a\\\\P\\\\b\\\\WINDIR\\\\c", "a/srv/vb/usrc"},
      {"\\\\NOPE\\\\/x", "\\\\NOPE\\\\/x"},              // unknown: kept as written
      {"/x\\\\only one pair", "/x\\\\only one pair"},   // no closing pair
      {"\\\\EMPTY\\\\/cache", "/cache"},
      {"plain", "plain"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(expand_refs(c.in, s), c.out) << c.in;
}

// An unknown reference stays in the text; the stage that erases must be able
// to tell, or "\\P\\/cache" would be taken as some other path.
TEST(ExpandRefs, UnknownReferenceIsDetectable) {
  StackOBJ s;
  s.push_var(var("HOME", "/srv/u"));
  EXPECT_FALSE(holds_var_ref(expand_refs("\\\\HOME\\\\/cache", s)));
  EXPECT_TRUE(holds_var_ref(expand_refs("\\\\NOPE\\\\/cache", s)));
  EXPECT_TRUE(holds_var_ref("/a/\\\\X\\\\"));
  EXPECT_FALSE(holds_var_ref("/a/\\\\only"));
  EXPECT_FALSE(holds_var_ref("/a/b"));
}

}  // namespace
}  // namespace vp
