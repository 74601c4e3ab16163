// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window reads back from silent's own lines after a run: the
// reason each item stayed, matched by its whole path.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/launch.h"

namespace {

using vp::purgo::not_erased_reason_for;

struct ReasonCase {
  const char* what;
  const char* path;
  std::optional<std::string> want;
};

// Silent's output mixes a summary line, lines saying "Not erased: " with a path and an optional
// reason in parentheses, and a write error line that names a path but is not a reason.
const char kOutput[] =
    "Wiping process not completed.\n"
    "Not erased: /srv/files/report (draft).txt (The file is immutable (chattr +i): it was left as it is)\n"
    "Not erased: /srv/files/notes\n"
    "Not erased: /srv/files/b c (Permission denied)\n"
    "Error writing /srv/files/other (Input/output error)\n";

TEST(LaunchOutput, EachStayedItemGetsTheReasonSilentGaveForItsWholePath) {
  // A path given with no reason returns an empty string, while a path not named at all returns
  // nullopt; "/srv/files/b" shows that a path which only begins another listed path does not match
  // it.
  const ReasonCase cases[] = {
      {"parentheses in the name and the reason", "/srv/files/report (draft).txt",
       std::string("The file is immutable (chattr +i): it was left as it is")},
      {"a line without a reason", "/srv/files/notes", std::string()},
      {"a prefix of a listed path is not that path", "/srv/files/b", std::nullopt},
      {"a path with a blank", "/srv/files/b c", std::string("Permission denied")},
      {"other lines are not reasons", "/srv/files/other", std::nullopt},
      {"a path silent did not name", "/srv/files/gone.txt", std::nullopt},
  };
  for (const ReasonCase& c : cases) {
    EXPECT_EQ(not_erased_reason_for(kOutput, c.path), c.want) << c.what;
  }
  EXPECT_EQ(not_erased_reason_for("", "/x"), std::nullopt);
  // The last line is still read when the output does not end with a line break.
  EXPECT_EQ(not_erased_reason_for("Not erased: /x (why)", "/x"), std::string("why")) << "a last line without a line end";
}

}  // namespace
