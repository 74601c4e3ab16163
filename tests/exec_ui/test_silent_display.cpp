// The built silent on a virtual display (Xvfb): the display goes away while a
// question is open, and the run goes on as a run nobody watches, says so in
// its log, and ends with its own exit code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "exec/exit_codes.h"
#include "exec/window_texts.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;

std::string slurp(const sfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(SilentDisplay, DisplayGoingAwayDuringAQuestionLetsTheRunEndWithoutWindows) {
  if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xwininfo >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Xvfb and xwininfo are not installed (scripts/setup.sh installs them)";
  const sfs::path root = sfs::temp_directory_path() / ("vp-display-" + std::to_string(::getpid()));
  sfs::remove_all(root);
  sfs::create_directories(root / "data");
  std::ofstream(root / "data" / "keep.txt") << "MARKER\n";
  std::ofstream(root / "job.wjb") << "AREA   d\n   CHECKED\n   FULLNAME \"d\"\n   USERTARGET  SINGLEFILE  \""
                                   << (root / "data" / "keep.txt").string()
                                   << "\"\nENDAREA\nDESCRIPTOR   d\n   STANDARD\nDESCRIPTORMAIN\n   EXECEXPORTED\n"
                                      "ENDDESCRIPTOR\nSHOWCONFIRMATIONS 1\nFILECONF 1\nUSE_LOG 1\nLOG_ERRORS_ONLY 0\n"
                                      "SAFEKEY 0\nLOGFILE \""
                                   << (root / "erase.log").string() << "\"\n";
  const std::string display = ":" + std::to_string(500 + ::getpid() % 400);
  // Xvfb, silent on it, wait for the confirmation, end Xvfb, wait for silent.
  const std::string script =
      "set -u; r='" + root.string() + "'; export VP_REGISTRY_DIR=$r/reg XDG_DATA_HOME=$r/xd XDG_CONFIG_HOME=$r/xc "
      "XDG_CACHE_HOME=$r/xk XDG_RUNTIME_DIR=$r/rt; unset QT_QPA_PLATFORM; mkdir -p $r/reg; mkdir -m 0700 $r/rt; "
      "Xvfb " + display + " -nolisten tcp >/dev/null 2>&1 & x=$!; export DISPLAY=" + display + "; "
      "for i in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done; "
      "'" VP_BINARY_DIR "/bin/silent' $r/job.wjb >$r/out.txt 2>&1 & s=$!; "
      "for i in $(seq 300); do xwininfo -root -tree 2>/dev/null | grep -q 'Confirmation' && break; sleep 0.1; done; "
      "xwininfo -root -tree 2>/dev/null | grep -q 'Confirmation' && echo asked > $r/asked; "
      "kill $x; wait $x; "
      "for i in $(seq 300); do kill -0 $s 2>/dev/null || break; sleep 0.1; done; "
      "if kill -0 $s 2>/dev/null; then kill -9 $s; echo hung > $r/hung; fi; wait $s; echo $? > $r/code";
  std::ofstream(root / "run.sh") << script << "\n";
  ASSERT_EQ(std::system(("bash '" + (root / "run.sh").string() + "'").c_str()), 0) << script;
  EXPECT_TRUE(sfs::exists(root / "asked")) << slurp(root / "out.txt");
  EXPECT_FALSE(sfs::exists(root / "hung")) << slurp(root / "out.txt");
  // Nobody could answer: the file stays, and the run says it was not erased.
  EXPECT_EQ(std::stoi(slurp(root / "code")), exit_code::items_not_erased) << slurp(root / "out.txt");
  EXPECT_TRUE(sfs::exists(root / "data" / "keep.txt"));
  // silent speaks with the shipped (unmarked) texts.
  std::string lost = window_text("WIN_DISPLAYLOST");
  if (!lost.empty() && lost[0] == '*') lost.erase(0, 1);
  EXPECT_NE(slurp(root / "erase.log").find(lost), std::string::npos) << slurp(root / "erase.log");
  EXPECT_NE(slurp(root / "out.txt").find(lost), std::string::npos) << slurp(root / "out.txt");
  sfs::remove_all(root);
}

}  // namespace
}  // namespace vp
