// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/paths.h"

namespace vp::paths {
namespace {

TEST(Paths, Absolute) {
  EXPECT_TRUE(is_absolute("/"));
  EXPECT_TRUE(is_absolute("/srv/u"));
  EXPECT_FALSE(is_absolute(""));
  EXPECT_FALSE(is_absolute("home/u"));
  EXPECT_FALSE(is_absolute("./x"));
  // Only a leading '/' makes a path absolute; drive letters and doubled backslashes are plain
  // relative names.
  EXPECT_FALSE(is_absolute("C:\\Windows"));  // a drive letter means nothing here
  EXPECT_FALSE(is_absolute("c:/x"));
  EXPECT_FALSE(is_absolute("\\\\server\\share"));
}

TEST(Paths, SeparatorTable) {
  EXPECT_TRUE(is_separator('/'));
  EXPECT_FALSE(is_separator('\\'));  // an ordinary name byte
  EXPECT_FALSE(is_separator(':'));
  EXPECT_EQ(kSeparators, "/");
}

struct JoinCase {
  const char* base;
  const char* name;
  const char* joined;
};

// Separators where the two parts meet collapse to one: "/a//" plus "/b" gives "/a/b". An empty
// part yields the other unchanged, a name of "/" adds nothing, and a backslash is kept as a name
// byte.
TEST(Paths, Join) {
  const JoinCase cases[] = {
      {"/a", "b", "/a/b"},     {"/a/", "b", "/a/b"},   {"/a//", "/b", "/a/b"},
      {"/", "b", "/b"},        {"", "b", "b"},          {"/a", "", "/a"},
      {"a", "b/c", "a/b/c"},   {"/a", "b\\c", "/a/b\\c"}, {"/a", "/", "/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(join(c.base, c.name), c.joined) << c.base << " + " << c.name;
}

struct SplitCase {
  const char* path;
  const char* parent;
  const char* last;
};

// A trailing separator is ignored ("/a/b/" gives "/a" and "b"), doubled ones collapse, the root is
// its own parent with an empty last part, and a lone relative name has an empty parent.
TEST(Paths, ParentAndLastComponent) {
  const SplitCase cases[] = {
      {"/a/b", "/a", "b"}, {"/a/b/", "/a", "b"}, {"/a", "/", "a"},   {"/", "/", ""},
      {"a", "", "a"},      {"a/b", "a", "b"},    {"", "", ""},       {"/a//b", "/a", "b"},
      {"//a", "/", "a"},   {"/x/a:b", "/x", "a:b"}, {"/x/C:\\y", "/x", "C:\\y"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parent(c.path), c.parent) << c.path;
    EXPECT_EQ(last_component(c.path), c.last) << c.path;
  }
}

TEST(Paths, TrailingSeparator) {
  EXPECT_EQ(with_trailing_separator("/tmp"), "/tmp/");
  // Exactly one trailing separator remains whatever was there; an empty path stays empty.
  EXPECT_EQ(with_trailing_separator("/tmp//"), "/tmp/");
  EXPECT_EQ(with_trailing_separator("/"), "/");
  EXPECT_EQ(with_trailing_separator(""), "");
  EXPECT_EQ(without_trailing_separator("/tmp/"), "/tmp");
  EXPECT_EQ(without_trailing_separator("/"), "/");
  // The root never loses its only separator, so "///" comes out as "/".
  EXPECT_EQ(without_trailing_separator("///"), "/");
}

TEST(Paths, ParentReference) {
  // Only a whole ".." component counts; "..b", "b.." and "." do not.
  EXPECT_TRUE(has_parent_reference(".."));
  EXPECT_TRUE(has_parent_reference("/a/../b"));
  EXPECT_TRUE(has_parent_reference("a/.."));
  EXPECT_FALSE(has_parent_reference("/a/..b/c"));
  EXPECT_FALSE(has_parent_reference("/a/b../c"));
  EXPECT_FALSE(has_parent_reference("/a/./c"));
}

// Pure text: each name is pushed and each ".." pops one. "/a/b/../../c" pops b and then a and
// pushes c, giving "/c"; "/a/b/../../../c" pops from an empty stack and gives no value. Relative
// paths obey the same rule, and "./" resolves to ".".
TEST(Paths, ResolveDotsByText) {
  struct Case {
    const char* path;
    const char* resolved;  // nullptr: climbs above the start
  } cases[] = {
      {"/srv/x/lnk/..", "/srv/x"},  // whatever lnk is: the text decides
      {"/srv/x/lnk/../", "/srv/x"},
      {"/srv//x///y", "/srv/x/y"},
      {"//srv/x", "/srv/x"},
      {"/srv/./x/.", "/srv/x"},
      {"/srv/x/", "/srv/x"},
      {"/a/b/../../c", "/c"},
      {"/a/..", "/"},
      {"/", "/"},
      {"//", "/"},
      {"/.", "/"},
      {"/a/...", "/a/..."},  // three dots are a name
      {"/a/..b/c", "/a/..b/c"},
      {"/a/b\\..", "/a/b\\.."},  // a backslash is a name byte here
      {"/..", nullptr},
      {"/../etc", nullptr},
      {"/a/../..", nullptr},
      {"/a/b/../../../c", nullptr},
      {"a/../b", "b"},
      {"a/./", "a"},
      {"./", "."},
      {"a/../..", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> r = resolve_dots(c.path);
    if (c.resolved == nullptr) {
      // value_or prints the unexpected result when a climbing path still resolves.
      EXPECT_FALSE(r.has_value()) << c.path << " -> " << r.value_or("");
    } else {
      ASSERT_TRUE(r.has_value()) << c.path;
      EXPECT_EQ(*r, c.resolved) << c.path;
    }
  }
}

TEST(Paths, ZeroByteIsNotPassable) {
  EXPECT_TRUE(is_passable("/srv/u/x"));
  EXPECT_TRUE(is_passable(""));
  // The explicit length of 15 keeps the zero byte and what follows it; the const char* constructor
  // would stop at the zero.
  EXPECT_FALSE(is_passable(std::string("/srv/keep\0/more", 15)));
  EXPECT_FALSE(is_passable(std::string("\0", 1)));
}

}  // namespace
}  // namespace vp::paths
