// SPDX-License-Identifier: GPL-3.0-or-later
// The built silent on a virtual display (Xvfb): the display goes away while a
// question is open, and the run goes on as a run nobody watches, says so in
// its log, and ends with its own exit code; a finished window lets the next
// run go and closes on a controller's abort.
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

// A job over one file that asks the erase confirmation before it erases.
void write_confirming_job(const sfs::path& root) {
  sfs::remove_all(root);
  sfs::create_directories(root / "data");
  std::ofstream(root / "data" / "keep.txt") << "MARKER\n";
  std::ofstream(root / "job.wjb") << "AREA   d\n   CHECKED\n   FULLNAME \"d\"\n   USERTARGET  SINGLEFILE  \""
                                   << (root / "data" / "keep.txt").string()
                                   << "\"\nENDAREA\nDESCRIPTOR   d\n   STANDARD\nDESCRIPTORMAIN\n   EXECEXPORTED\n"
                                      "ENDDESCRIPTOR\nSHOWCONFIRMATIONS 1\nFILECONF 1\nUSE_LOG 1\nLOG_ERRORS_ONLY 0\n"
                                      "SAFEKEY 0\nLOGFILE \""
                                   << (root / "erase.log").string() << "\"\n";
}

// A job whose area shows a box of the helper library before it erases.
void write_library_box_job(const sfs::path& root) {
  sfs::remove_all(root);
  sfs::create_directories(root / "data");
  std::ofstream(root / "data" / "keep.txt") << "MARKER\n";
  std::ofstream(root / "job.wjb") << "AREA d\n CHECKED\nAREAMAIN\n RUNDLL SHOW_MESSAGE(\"Files were kept\",\"I\")\n"
                                     " ERASE SINGLEFILE(\""
                                  << (root / "data" / "keep.txt").string()
                                  << "\")\nENDMAIN\nENDAREA\nSHOWCONFIRMATIONS 0\nUSE_LOG 0\n";
}

// Xvfb, silent on it, wait for the window named `window`, then `act` (shell,
// with $x the display server and $s silent), wait up to 30 s for silent to
// end. Writes "asked", "hung" and "code" into `root`.
// Xvfb picks a free display itself (-displayfd): a number drawn from the pid
// can meet another test's display, or this test's previous one still
// closing, and the run then watches the wrong screen. -noreset: by default
// the server starts over when its last client (the xwininfo that waited for
// it) goes, and on a busy machine silent's connection meets that restart.
const std::string kStartXvfb =
    "Xvfb -displayfd 3 -noreset -nolisten tcp 3>$r/display >$r/xvfb.log 2>&1 & x=$!; "
    "for i in $(seq 300); do [ -s $r/display ] && break; sleep 0.1; done; export DISPLAY=:$(cat $r/display); "
    "for i in $(seq 300); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done; ";

void run_until_asked(const sfs::path& root, const std::string& act, const std::string& window = "Confirmation") {
  const std::string script =
      "set -u; r='" + root.string() + "'; export VP_REGISTRY_DIR=$r/reg XDG_DATA_HOME=$r/xd XDG_CONFIG_HOME=$r/xc "
      "XDG_CACHE_HOME=$r/xk XDG_RUNTIME_DIR=$r/rt; unset QT_QPA_PLATFORM; mkdir -p $r/reg; mkdir -m 0700 $r/rt; "
      + kStartXvfb +
      "'" VP_BINARY_DIR "/bin/silent' $r/job.wjb >$r/out.txt 2>&1 & s=$!; "
      "for i in $(seq 300); do xwininfo -root -tree 2>/dev/null | grep -q '\"" + window + "' && break; sleep 0.1; done; "
      "xwininfo -root -tree 2>/dev/null | grep -q '\"" + window + "' && echo asked > $r/asked; " +
      act + "; "
      "for i in $(seq 300); do kill -0 $s 2>/dev/null || break; sleep 0.1; done; "
      "if kill -0 $s 2>/dev/null; then kill -9 $s; echo hung > $r/hung; fi; wait $s; echo $? > $r/code; "
      "kill $x 2>/dev/null; wait $x 2>/dev/null; true";
  std::ofstream(root / "run.sh") << script << "\n";
  ASSERT_EQ(std::system(("bash '" + (root / "run.sh").string() + "'").c_str()), 0) << script;
}

bool lacks_display_tools() {
  return std::system("command -v Xvfb >/dev/null 2>&1 && command -v xwininfo >/dev/null 2>&1") != 0;
}

TEST(SilentDisplay, DisplayGoingAwayDuringAQuestionLetsTheRunEndWithoutWindows) {
  if (lacks_display_tools()) GTEST_SKIP() << "Xvfb and xwininfo are not installed (scripts/setup.sh installs them)";
  const sfs::path root = sfs::temp_directory_path() / ("vp-display-" + std::to_string(::getpid()));
  write_confirming_job(root);
  run_until_asked(root, "kill $x; wait $x");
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

// The end of the session (SIGTERM, SIGHUP) while a window waits for an
// answer (silent's own question, or a box of the helper library called by
// the job): the question ends unanswered and the run stops, as it would
// between two items; nothing is erased, and the process ends.
TEST(SilentDisplay, SessionEndWhileAQuestionWaitsStopsTheRun) {
  if (lacks_display_tools()) GTEST_SKIP() << "Xvfb and xwininfo are not installed (scripts/setup.sh installs them)";
  struct Case {
    const char* sig;
    void (*write_job)(const sfs::path&);
    const char* window;
  };
  for (const Case& c : {Case{"TERM", write_confirming_job, "Confirmation"},
                        Case{"HUP", write_confirming_job, "Confirmation"},
                        Case{"TERM", write_library_box_job, "Information"}}) {
    SCOPED_TRACE(std::string(c.sig) + " " + c.window);
    const sfs::path root = sfs::temp_directory_path() / ("vp-display-end-" + std::to_string(::getpid()));
    c.write_job(root);
    run_until_asked(root, std::string("kill -") + c.sig + " $s", c.window);
    EXPECT_TRUE(sfs::exists(root / "asked")) << slurp(root / "out.txt") << slurp(root / "xvfb.log");
    EXPECT_FALSE(sfs::exists(root / "hung")) << slurp(root / "out.txt");
    EXPECT_EQ(std::stoi(slurp(root / "code")), exit_code::aborted) << slurp(root / "out.txt") << slurp(root / "xvfb.log");
    EXPECT_TRUE(sfs::exists(root / "data" / "keep.txt"));
    sfs::remove_all(root);
  }
}

// A run whose window stays open at its end (waiting for Close) no longer
// holds the single-instance lock: a run started then goes at once instead
// of waiting for somebody to press Close; the first window is still there.
TEST(SilentDisplay, AFinishedWindowLetsTheNextRunGoWhileItStaysOpen) {
  if (lacks_display_tools()) GTEST_SKIP() << "Xvfb and xwininfo are not installed (scripts/setup.sh installs them)";
  const sfs::path root = sfs::temp_directory_path() / ("vp-display-queue-" + std::to_string(::getpid()));
  sfs::remove_all(root);
  sfs::create_directories(root / "data");
  for (const char* name : {"a", "b"}) {
    std::ofstream(root / "data" / (std::string(name) + ".txt")) << "MARKER\n";
    std::ofstream(root / (std::string(name) + ".wjb"))
        << "AREA   d\n   CHECKED\n   FULLNAME \"d\"\n   USERTARGET  SINGLEFILE  \""
        << (root / "data" / (std::string(name) + ".txt")).string()
        << "\"\nENDAREA\nDESCRIPTOR   d\n   STANDARD\nDESCRIPTORMAIN\n   EXECEXPORTED\nENDDESCRIPTOR\n"
           "SHOWCONFIRMATIONS 0\nUSE_LOG 0\nSAFEKEY 0\nAUTOCLOSE "
        << (name[0] == 'a' ? "0" : "1") << "\n";
  }
  const std::string script =
      "set -u; r='" + root.string() + "'; export VP_REGISTRY_DIR=$r/reg XDG_DATA_HOME=$r/xd XDG_CONFIG_HOME=$r/xc "
      "XDG_CACHE_HOME=$r/xk XDG_RUNTIME_DIR=$r/rt; unset QT_QPA_PLATFORM; mkdir -p $r/reg; mkdir -m 0700 $r/rt; "
      + kStartXvfb +
      "'" VP_BINARY_DIR "/bin/silent' $r/a.wjb >$r/a.out 2>&1 & a=$!; "
      "for i in $(seq 300); do [ -e $r/data/a.txt ] || break; sleep 0.1; done; sleep 1; "
      "timeout 60 '" VP_BINARY_DIR "/bin/silent' $r/b.wjb >$r/b.out 2>&1; echo $? > $r/b.code; "
      "kill -0 $a 2>/dev/null && echo open > $r/a.open; "
      "kill $a 2>/dev/null; wait $a 2>/dev/null; kill $x 2>/dev/null; wait $x 2>/dev/null; true";
  std::ofstream(root / "run.sh") << script << "\n";
  ASSERT_EQ(std::system(("bash '" + (root / "run.sh").string() + "'").c_str()), 0) << script;
  EXPECT_FALSE(sfs::exists(root / "data" / "a.txt")) << slurp(root / "a.out");
  EXPECT_TRUE(sfs::exists(root / "a.open")) << slurp(root / "a.out");  // the first window waited for Close
  EXPECT_EQ(std::stoi(slurp(root / "b.code")), exit_code::ok) << slurp(root / "b.out");
  EXPECT_FALSE(sfs::exists(root / "data" / "b.txt")) << slurp(root / "b.out");
  sfs::remove_all(root);
}

// A controller's abort that arrives after the run ended, while its window
// waits for Close, closes the window and ends the process.
TEST(SilentDisplay, AControllersAbortAfterTheEndClosesTheWindow) {
  if (lacks_display_tools()) GTEST_SKIP() << "Xvfb and xwininfo are not installed (scripts/setup.sh installs them)";
  const sfs::path root = sfs::temp_directory_path() / ("vp-display-abort-" + std::to_string(::getpid()));
  sfs::remove_all(root);
  sfs::create_directories(root / "data");
  std::ofstream(root / "data" / "a.txt") << "MARKER\n";
  std::ofstream(root / "a.wjb") << "AREA   d\n   CHECKED\n   FULLNAME \"d\"\n   USERTARGET  SINGLEFILE  \""
                                << (root / "data" / "a.txt").string()
                                << "\"\nENDAREA\nDESCRIPTOR   d\n   STANDARD\nDESCRIPTORMAIN\n   EXECEXPORTED\n"
                                   "ENDDESCRIPTOR\nSHOWCONFIRMATIONS 0\nUSE_LOG 0\nSAFEKEY 0\nAUTOCLOSE 0\n";
  const std::string script =
      "set -u; r='" + root.string() + "'; export VP_REGISTRY_DIR=$r/reg XDG_DATA_HOME=$r/xd XDG_CONFIG_HOME=$r/xc "
      "XDG_CACHE_HOME=$r/xk XDG_RUNTIME_DIR=$r/rt; unset QT_QPA_PLATFORM; mkdir -p $r/reg; mkdir -m 0700 $r/rt; "
      + kStartXvfb +
      "'" VP_BINARY_DIR "/bin/silent' $r/a.wjb /E STATUSSHAREDMEM:vp-abort-$$ >$r/a.out 2>&1 & a=$!; "
      "for i in $(seq 300); do [ -e $r/data/a.txt ] || break; sleep 0.1; done; sleep 1; "
      "kill -0 $a 2>/dev/null && echo open > $r/open.before; "
      "'" VP_BINARY_DIR "/bin/silentctl' abort $a >$r/ctl.out 2>&1; echo $? > $r/ctl.code; "
      "for i in $(seq 150); do kill -0 $a 2>/dev/null || break; sleep 0.1; done; "
      "kill -0 $a 2>/dev/null && echo open > $r/open.after; "
      "kill $a 2>/dev/null; wait $a 2>/dev/null; kill $x 2>/dev/null; wait $x 2>/dev/null; true";
  std::ofstream(root / "run.sh") << script << "\n";
  ASSERT_EQ(std::system(("bash '" + (root / "run.sh").string() + "'").c_str()), 0) << script;
  EXPECT_FALSE(sfs::exists(root / "data" / "a.txt")) << slurp(root / "a.out");
  EXPECT_TRUE(sfs::exists(root / "open.before")) << slurp(root / "a.out");  // the end waited for Close
  EXPECT_EQ(slurp(root / "ctl.code"), "0\n") << slurp(root / "ctl.out");
  EXPECT_FALSE(sfs::exists(root / "open.after")) << slurp(root / "a.out");
  sfs::remove_all(root);
}

}  // namespace
}  // namespace vp
