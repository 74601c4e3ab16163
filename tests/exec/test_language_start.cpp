// SPDX-License-Identifier: GPL-3.0-or-later
// silent loads the shipped language file at start: its console and log
// texts come out as a user should read them. Without a usable file it says
// so once and runs on with its built-in texts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "../support/scoped_env.h"
#include "../support/silent_sandbox.h"
#include "../support/temp_dir.h"
#include "common/key_tables.h"
#include "common/texts.h"
#include "exec/exit_codes.h"
#include "platform/process.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;
using std::chrono::milliseconds;

const sfs::path kBuiltSilent = sfs::path(VP_BINARY_DIR) / "bin" / "silent";

std::string slurp(const sfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A mark of an untranslated text: "*" or "**" right before a word, at the
// start of a line or after a blank, bracket or quote ("*Erased OK",
// "512 *KB", "(*Windows error").
bool has_marked_text(const std::string& text, std::string* where) {
  static const std::regex mark(R"((^|[\s(":])\*{1,2}[A-Za-z])");
  std::smatch m;
  if (!std::regex_search(text, m, mark)) return false;
  *where = text.substr(static_cast<std::size_t>(m.position(0)), 60);
  return true;
}

class SilentLanguage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!sfs::exists(kBuiltSilent)) GTEST_SKIP() << kBuiltSilent << " is not built (build the silent target first)";
    test_support::enter_silent_sandbox(dir_, vars_);
    sfs::create_directories(dir_ / "data");
  }

  // One file erased with the default method, its log in the scratch folder.
  int run(const sfs::path& program) {
    std::ofstream(dir_ / "data" / "secret.txt") << "MARKER-LANGUAGE\n";
    const sfs::path job = dir_ / "job.wjb";
    std::ofstream(job) << "AREA   job\n   CHECKED\n   USERTARGET  SINGLEFILE  \"" << (dir_ / "data" / "secret.txt").string()
                       << "\"\nENDAREA\nDESCRIPTOR   job\n   STANDARD\nDESCRIPTORMAIN\n   EXECEXPORTED\n"
                          "ENDDESCRIPTOR\nSHOWCONFIRMATIONS 0\nSHOW_ERRORS 0\nUSE_LOG 1\n"
                          "APPEND_LOG 0\nLOG_ERRORS_ONLY 0\nLOGFILE \""
                       << (dir_ / "erase.log").string() << "\"\n";
    ChildProcess child;
    child.set_output_file((dir_ / "out.txt").string());
    EXPECT_TRUE(child.start(program.string(), {"silent", job.string()}));
    const std::optional<int> code = child.wait_for(milliseconds(120000));
    EXPECT_TRUE(code.has_value());
    return code.value_or(-1);
  }

  // A copy of silent in a prefix of its own, so the shipped-data folder
  // beside it is this test's.
  sfs::path own_silent() {
    sfs::create_directories(dir_ / "prefix" / "bin");
    sfs::create_directories(share());
    const sfs::path program = dir_ / "prefix" / "bin" / "silent";
    sfs::copy_file(kBuiltSilent, program);
    const sfs::path backup = kBuiltSilent.parent_path() / "libbackup.so";
    if (sfs::exists(backup)) sfs::copy_file(backup, program.parent_path() / "libbackup.so");
    return program;
  }
  sfs::path share() const { return dir_ / "prefix" / "share" / "velmar-purgo"; }

  std::string output() const { return slurp(dir_ / "out.txt"); }
  std::string log() const { return slurp(dir_ / "erase.log"); }

  test_support::TempDir temp_{"vp-language"};
  const sfs::path dir_ = temp_.path;
  test_support::ScopedEnv vars_;
};

TEST_F(SilentLanguage, ShippedFileGivesAnUnmarkedConsoleAndLog) {
  ASSERT_EQ(run(kBuiltSilent), exit_code::ok) << output();
  const std::string out = output();
  const std::string log_text = log();
  EXPECT_NE(log_text.find("-> File "), std::string::npos) << log_text;
  EXPECT_NE(log_text.find("Erased OK"), std::string::npos) << log_text;
  std::string where;
  EXPECT_FALSE(has_marked_text(log_text, &where)) << where << "\n---\n" << log_text;
  EXPECT_FALSE(has_marked_text(out, &where)) << where << "\n---\n" << out;
  EXPECT_EQ(out.find(std::string(silent_default("LANG_MISSING")).substr(1, 20)), std::string::npos) << out;
  EXPECT_FALSE(sfs::exists(dir_ / "data" / "secret.txt"));
}

TEST_F(SilentLanguage, MissingOrDamagedFileIsSaidOnceAndTheBuiltInTextsRun) {
  struct Case {
    const char* what;
    std::string file;  // empty: no language file at all
    std::string notice;
  } cases[] = {
      {"missing", "", std::string(silent_default("LANG_MISSING"))},
      {"damaged: cut short", std::string("\x40\x00\x00\x00\xF6\x80", 6),
       std::string(silent_default("LANG_DAMAGED")) + " " + "%s (" + std::string(silent_default("LANG_ERR_TRUNCATED")) + ")"},
      {"damaged: lying size", std::string("\xFF\xFF\xFF\xFF\xF6\x80", 6),
       std::string(silent_default("LANG_DAMAGED")) + " " + "%s (" + std::string(silent_default("LANG_ERR_SIZE")) + ")"},
  };
  const sfs::path program = own_silent();
  const std::string path = (share() / "language.lng").string();
  for (const Case& c : cases) {
    sfs::remove(share() / "language.lng");
    if (!c.file.empty()) std::ofstream(share() / "language.lng", std::ios::binary) << c.file;
    EXPECT_EQ(run(program), exit_code::ok) << c.what << "\n" << output();
    const std::string out = output();
    std::string notice = c.notice;
    if (const std::size_t at = notice.find("%s"); at != std::string::npos) notice.replace(at, 2, path);
    if (c.file.empty()) notice += " " + path;
    EXPECT_EQ(count_of(out, notice + "\n"), 1u) << c.what << "\n" << out;
    // Nothing else of the language file is said, and the job ran.
    EXPECT_EQ(count_of(out, path), 1u) << c.what << "\n" << out;
    EXPECT_NE(log().find(std::string(silent_default("ERASE_LOGOK"))), std::string::npos) << c.what << "\n" << log();
    EXPECT_FALSE(sfs::exists(dir_ / "data" / "secret.txt")) << c.what;
    sfs::remove(dir_ / "out.txt");
  }
}

}  // namespace
}  // namespace vp
