// SPDX-License-Identifier: GPL-3.0-or-later
// Containment of a job to what it names, on real files: ".." after a link,
// ".." above the root and zero bytes in a target argument.
#include <gtest/gtest.h>

#include <string>

#include "exec/exit_codes.h"
#include "test_run_fixture.h"

namespace vp::test {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const std::string kOptions = "SHOWCONFIRMATIONS 0\nSHOW_ERRORS 0\nUSE_LOG 1\nLOG_ERRORS_ONLY 0\n";

TEST_F(RunSandbox, DotDotAfterALinkMeansTheFolderTheTextNames) {
  // /x/lnk leads to /elsewhere/inner: the system would read /x/lnk/.. as
  // /elsewhere, the folder that holds the link's destination.
  write_file(root_ / "x" / "a.txt", "MARKER-X");
  write_file(root_ / "elsewhere" / "inner" / "keep.txt", "MARKER-INNER");
  write_file(root_ / "elsewhere" / "sibling.txt", "MARKER-SIBLING");
  fs::create_symlink(root_ / "elsewhere" / "inner", root_ / "x" / "lnk");
  const fs::path j = job("   USERTARGET  FOLDER  \"" + (root_ / "x" / "lnk").string() + "/..\"\n", kOptions);
  const RunOutcome out = run(j);
  // Only the folder the text names is gone, the link with it (as a link).
  EXPECT_FALSE(fs::exists(root_ / "x"));
  EXPECT_EQ(read_file(root_ / "elsewhere" / "inner" / "keep.txt"), "MARKER-INNER");
  EXPECT_EQ(read_file(root_ / "elsewhere" / "sibling.txt"), "MARKER-SIBLING");
  EXPECT_EQ(exit_code_for(out), exit_code::ok) << log();
  EXPECT_TRUE(contains(log(), "-> File " + (root_ / "x" / "a.txt").string())) << log();
}

TEST_F(RunSandbox, DotDotAboveTheRootIsRefusedWithItsLine) {
  // The system takes "/.." as "/", so "/../<root>/x" would be <root>/x; a
  // job that climbs above the root was not written for this system.
  write_file(root_ / "x" / "a.txt", "MARKER-X");
  const fs::path j = job("   USERTARGET  FOLDER  \"/../.." + (root_ / "x").string() + "\"\n" +
                             "   USERTARGET  FOLDER  \"/.." + (root_ / "x").string() + "\"\n",
                         kOptions);
  const RunOutcome out = run(j);
  EXPECT_EQ(read_file(root_ / "x" / "a.txt"), "MARKER-X");
  EXPECT_EQ(exit_code_for(out), exit_code::items_not_erased);
  const std::string text = log();
  EXPECT_TRUE(contains(text, "Target refused, nothing erased for it: \"/.." + (root_ / "x").string() + "\"")) << text;
  EXPECT_TRUE(contains(text, "line 4)")) << text;
  EXPECT_TRUE(contains(text, "line 5)")) << text;
}

TEST_F(RunSandbox, ZeroByteInATargetIsRefusedNotCutShort) {
  // A path cut at its zero byte names <root>/keep, a folder the job did not
  // name; the byte can come from the script's text or through a variable.
  write_file(root_ / "keep" / "k.txt", "MARKER-KEEP");
  write_file(root_ / "other" / "o.txt", "MARKER-OTHER");
  const std::string nul(1, '\0');
  const fs::path j = root_ / "job.wjb";
  write_file(j, "AREA A\nCHECKED\nDEFVAR V=\"" + (root_ / "other").string() + nul + "/sub\"\nAREAMAIN\n" +
                    "ERASE FOLDER(\"" + (root_ / "keep").string() + nul + "/more\")\n" +  // line 5
                    "ERASE FOLDER(V)\n" +                                                 // line 6
                    "ENDMAIN\nENDAREA\n" + kOptions + "LOGFILE \"" + (root_ / "erase.log").string() + "\"\n");
  const RunOutcome out = run(j);
  EXPECT_EQ(read_file(root_ / "keep" / "k.txt"), "MARKER-KEEP");
  EXPECT_EQ(read_file(root_ / "other" / "o.txt"), "MARKER-OTHER");
  EXPECT_EQ(exit_code_for(out), exit_code::items_not_erased);
  const std::string text = log();
  // The log stays text: the byte is shown, not written.
  EXPECT_EQ(text.find('\0'), std::string::npos);
  EXPECT_TRUE(contains(text, (root_ / "keep").string() + "\\0/more\" (")) << text;
  EXPECT_TRUE(contains(text, "line 5)")) << text;
  EXPECT_TRUE(contains(text, (root_ / "other").string() + "\\0/sub\" (")) << text;
  EXPECT_TRUE(contains(text, "line 6)")) << text;
}

}  // namespace
}  // namespace vp::test
