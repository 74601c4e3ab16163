// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "job/mask.h"

namespace vp {
namespace {

// NameCase is one row of the name-mask table: the mask, a bare file name with no folder part, and
// whether match_name_mask must accept that name.
struct NameCase {
  const char* mask;
  const char* name;
  bool match;
};

// The table pins the folder-search rules. "*.*" accepts names with no dot. A trailing ".*" also
// accepts the bare stem: "report" matches, "reports" doesn't. A trailing "*." accepts only names
// without a dot. "?" uses up exactly one character, so "a?c" rejects "ac". Case is ignored for
// ASCII letters only; a non-ASCII byte must match exactly.
TEST(NameMask, FolderSearchConventions) {
  const NameCase cases[] = {
      {"*.*", "README", true},       // no dot still matches
      {"*.*", "a.b.c", true},        {"*", ".hidden", true},
      {"*.TXT", "notes.txt", true},  // ASCII case ignored
      {"*.txt", "notes.txt.bak", false},
      {"report.*", "report", true},  // ".*" also names the bare name
      {"report.*", "report.doc", true},
      {"report.*", "reports", false},
      {"*.", "Makefile", true},      // "*." = names without a dot
      {"*.", "a.c", false},
      {"a?c", "abc", true},          {"a?c", "ac", false},
      {"*~", "file~", true},         {"x*y*z", "xaaybbz", true},
      {"x*y*z", "xaaybb", false},
      {"\xc4*", "\xe4x", false},     // only ASCII letters fold
  };
  for (const auto& c : cases) {
    // Sending the mask and name into the failure message shows which row failed, since every row
    // runs in the same loop.
    EXPECT_EQ(match_name_mask(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
  }
}

// The mask is tested against the whole path. A '*' crosses '/', so "*.doc" reaches a file several
// folders down, and '?' can match a '/' itself. Literal parts still have to match exactly:
// "/cache/" does not match "/.cache/". Sets support ranges and "!" negation, and they ignore ASCII
// case, so "[ab]" accepts 'B'. An empty mask rejects the non-empty path "/a".
TEST(PathMask, StarSpansSeparatorsAndSetsWork) {
  struct Case {
    const char* mask;
    const char* path;
    bool match;
  } cases[] = {
      {"*.doc", "/srv/u/deep/dir/a.DOC", true},
      {"/srv/*/keep*", "/srv/u/x/keep.txt", true},
      {"*/cache/*", "/srv/u/.cache/x", false},
      {"*[0-9].log", "/var/x/app7.log", true},
      {"*[!0-9].log", "/var/x/app7.log", false},
      {"*[ab].txt", "/t/B.txt", true},
      {"?", "/", true},
      {"", "/a", false},
  };
  for (const auto& c : cases) {
    auto m = PathMask::compile(c.mask);
    // The ASSERT ends the test before m is dereferenced when compile returns nothing.
    ASSERT_TRUE(m) << c.mask;
    EXPECT_EQ(m->matches(c.path), c.match) << c.mask << " vs " << c.path;
  }
}

TEST(PathMask, MalformedMasksAreRefused) {
  // Refused masks: a set never closed, an empty set, an empty negated set, a range with no upper
  // end, a reversed range, and a lone '['.
  for (const char* bad : {"*[abc", "[]", "[!]", "*[a-]x", "[z-a]", "["}) {
    std::string why;
    // compile takes an optional string for the reason. Each bad mask must give both a false result
    // and a non-empty reason.
    EXPECT_FALSE(PathMask::compile(bad, &why)) << bad;
    EXPECT_FALSE(why.empty()) << bad;
  }
}

TEST(ExcludeMasks, InvalidMaskFailsTheWholeOption) {
  std::string bad;
  // One bad entry fails the whole list. The second argument receives that entry trimmed of blanks,
  // "*[abc", not its raw slice.
  EXPECT_FALSE(parse_exclude_masks("*.doc; *[abc ;*.txt", &bad));
  EXPECT_EQ(bad, "*[abc");

  // Entries are split on ';' and trimmed, and empty entries between ";;" are skipped, so this
  // yields two masks. matches is true when any mask matches, ignoring case.
  auto ok = parse_exclude_masks(" *.doc ;; *.TXT ");
  ASSERT_TRUE(ok);
  ASSERT_EQ(ok->masks.size(), 2u);
  EXPECT_TRUE(ok->matches("/x/y.txt"));
  EXPECT_TRUE(ok->matches("/x/y.Doc"));
  EXPECT_FALSE(ok->matches("/x/y.pdf"));
  // Empty input is a success with no masks, not a failure.
  EXPECT_TRUE(parse_exclude_masks("")->masks.empty());
}

TEST(PathMask, HostileMaskStaysFast) {
  // Many stars against a long non-matching path: the single-backtrack
  // matcher keeps this quadratic at worst instead of exponential.
  std::string mask(200, '*');
  mask += "a*b*c*d*e*f*g*h*z";
  // The path has no 'z', so the mask can never match and the matcher must try every star position.
  // The test has no timer; it only has to finish.
  std::string path(5000, 'a');
  auto m = PathMask::compile(mask);
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->matches(path));
}

}  // namespace
}  // namespace vp
