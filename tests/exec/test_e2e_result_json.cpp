// SPDX-License-Identifier: GPL-3.0-or-later
// silent JSONFILE:<path> as a fleet uses it: the built program on a small
// job, the result checked against the shipped schema and against the facts.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../support/scoped_env.h"
#include "../support/silent_sandbox.h"
#include "../support/temp_dir.h"
#include "exec/exit_codes.h"
#include "platform/process.h"

namespace vp {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const std::string kSilent = std::string(VP_BINARY_DIR) + "/bin/silent";
// The schema comes from the source tree, so the test checks the result against the schema that
// ships.
const std::string kSchema = std::string(VP_SOURCE_DIR) + "/data/schema/silent-result.schema.json";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SilentResultJson : public ::testing::Test {
 protected:
  void SetUp() override {
    // The python check needs the jsonschema module; without it there is nothing to validate
    // against, so the test is skipped.
    if (!fs::exists(kSilent)) GTEST_SKIP() << kSilent << " is not built (build the silent target first)";
    if (std::system("python3 -c 'import jsonschema' 2>/dev/null") != 0)
      GTEST_SKIP() << "python3-jsonschema is not installed (scripts/setup.sh installs it)";
    test_support::enter_silent_sandbox(dir_, vars_);
  }
  void TearDown() override {
    // The immutable flag must come off or the temporary folder cannot be removed; an empty
    // immutable_ means no file was flagged, or the flag could not be set.
    if (!immutable_.empty()) std::system(("chattr -i '" + immutable_.string() + "' 2>/dev/null").c_str());
  }

  // A job erasing the given files, one by one.
  fs::path write_job(const std::vector<fs::path>& files) {
    // Each path becomes its own SINGLEFILE target; confirmations and error boxes are off so the
    // run needs no input.
    const fs::path job = dir_ / "job.wjb";
    std::ofstream out(job);
    out << "AREA   job\n   CHECKED\n";
    for (const fs::path& f : files) out << "   USERTARGET  SINGLEFILE  \"" << f.string() << "\"\n";
    out << "ENDAREA\nDESCRIPTOR   job\n   STANDARD\nDESCRIPTORMAIN\n   EXECEXPORTED\nENDDESCRIPTOR\n"
           "SHOWCONFIRMATIONS 0\nSHOW_ERRORS 0\n";
    return job;
  }

  // EXPECT rather than ASSERT, since ASSERT macros only work in functions returning void; a run
  // that does not end within 120 seconds returns -1.
  int run_silent(const std::vector<std::string>& args) {
    ChildProcess child;
    child.set_output_file((dir_ / "out.txt").string());
    EXPECT_TRUE(child.start(kSilent, args));
    const std::optional<int> code = child.wait_for(milliseconds(120000));
    EXPECT_TRUE(code.has_value()) << slurp(dir_ / "out.txt");
    return code.value_or(-1);
  }

  // Validates the result against the schema and prints the facts the test
  // checks, one per line, so that C++ compares plain text.
  std::string validated_facts(const fs::path& result) {
    // Python first checks that the schema itself is valid under Draft 2020-12, then the result
    // against it; any failure, or a missing key, makes the script exit non-zero with the reason in
    // facts.txt.
    const fs::path script = dir_ / "check.py";
    // The methods are joined with "|", so an empty list prints "methods " followed by a bare
    // newline, and each item left prints True only when its reason is non-empty.
    std::ofstream(script) << "import json, sys, jsonschema\n"
                             "schema = json.load(open(sys.argv[1]))\n"
                             "doc = json.load(open(sys.argv[2], encoding='utf-8'))\n"
                             "jsonschema.Draft202012Validator.check_schema(schema)\n"
                             "jsonschema.Draft202012Validator(schema).validate(doc)\n"
                             "print('exit', doc['exit_code'])\n"
                             "print('erased', doc['items_erased'])\n"
                             "print('failed', doc['items_not_erased_count'])\n"
                             "print('bytes', doc['bytes_written'])\n"
                             "print('methods', '|'.join(doc['methods']))\n"
                             "for item in doc['not_erased']: print('left', item['path'], '|', bool(item['reason']))\n"
                             "print('valid')\n";
    const fs::path out = dir_ / "facts.txt";
    const std::string cmd = "python3 '" + script.string() + "' '" + kSchema + "' '" + result.string() + "' >'" +
                            out.string() + "' 2>&1";
    // A non-zero rc means the result failed validation or lacked a key; the facts and the raw
    // result are shown for both.
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0) << slurp(out) << "\n" << slurp(result);
    return slurp(out);
  }

  test_support::TempDir temp_{"vp-json"};
  const fs::path dir_ = temp_.path;
  test_support::ScopedEnv vars_;
  fs::path immutable_;
};

TEST_F(SilentResultJson, NamesWhatWasErasedAndWhatStayedWithItsReason) {
  const fs::path gone = dir_ / "data" / "gone.txt";
  // The kept file's name holds non-ASCII bytes, so the path must survive into the JSON as text
  // Python can read back as UTF-8.
  const fs::path stays = dir_ / "data" / "stays h\xc3\xa4r.txt";
  fs::create_directories(gone.parent_path());
  std::ofstream(gone) << std::string(10000, 'G');
  std::ofstream(stays) << "immutable";
  immutable_ = stays;
  // chattr +i needs privileges and a file system that supports the flag; when it fails, immutable_
  // is cleared first so TearDown does not try to undo it.
  if (std::system(("chattr +i '" + stays.string() + "' 2>/dev/null").c_str()) != 0) {
    immutable_.clear();
    GTEST_SKIP() << "the temporary folder's file system cannot flag a file immutable (chattr +i)";
  }
  const fs::path result = dir_ / "result.json";
  const int code = run_silent({"silent", write_job({gone, stays}).string(), "JSONFILE:" + result.string()});
  // One of the two files could not be erased, so the run ends with items_not_erased, which the
  // JSON records as exit 3.
  EXPECT_EQ(code, exit_code::items_not_erased) << slurp(dir_ / "out.txt");
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_TRUE(fs::exists(stays));
  ASSERT_TRUE(fs::is_regular_file(result)) << slurp(dir_ / "out.txt");
  const std::string facts = validated_facts(result);
  EXPECT_NE(facts.find("exit 3\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("erased 1\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("failed 1\n"), std::string::npos) << facts;
  // At least one pass over the erased file's 10000 bytes.
  const size_t at = facts.find("bytes ");
  ASSERT_NE(at, std::string::npos) << facts;
  EXPECT_GE(std::stoull(facts.substr(at + 6)), 10000u) << facts;
  // Only an empty methods list prints "methods " directly followed by a newline.
  EXPECT_EQ(facts.find("methods \n"), std::string::npos) << "no method named\n" << facts;
  EXPECT_NE(facts.find("left " + stays.string() + " | True\n"), std::string::npos) << facts;
  // The erased file must not appear among the items left.
  EXPECT_EQ(facts.find("gone.txt"), std::string::npos) << facts;
}

TEST_F(SilentResultJson, EveryEndWritesAValidResult) {
  // A clean run, a run ended by a broken method file, and one without a job.
  const fs::path victim = dir_ / "victim.txt";
  std::ofstream(victim) << "x";
  const fs::path ok = dir_ / "ok.json";
  // An older, longer result is replaced whole, not overwritten in part.
  std::ofstream(ok) << std::string(100000, '{');
  EXPECT_EQ(run_silent({"silent", write_job({victim}).string(), "JSONFILE:" + ok.string()}), exit_code::ok)
      << slurp(dir_ / "out.txt");
  EXPECT_FALSE(fs::exists(victim));
  EXPECT_NE(validated_facts(ok).find("exit 0\nerased 1\nfailed 0\n"), std::string::npos) << slurp(ok);
  // Storage that keeps copies (a virtual disk, flash) may be said; nothing else is.
  const std::string ok_json = slurp(ok);
  // The 13 skipped characters are exactly `"warnings": [`, so `said` is what stands between the
  // brackets, e.g. empty for [].
  const size_t warnings = ok_json.find("\"warnings\": [");
  ASSERT_NE(warnings, std::string::npos) << ok_json;
  const std::string said = ok_json.substr(warnings + 13, ok_json.find(']', warnings) - warnings - 13);
  EXPECT_TRUE(said.empty() || said == "\"storage_keeps_copies\"") << ok_json;

  // A method file that does not parse, put in the user's methods folder under the sandbox's xdg
  // folder.
  const fs::path methods = dir_ / "xdg" / "velmar-purgo" / "methods";
  fs::create_directories(methods);
  std::ofstream(methods / "Broken.met") << "NAME=Broken\nTHIS IS NOT A METHOD LINE\n";
  // The first run erased the victim, so it is written again for this one.
  std::ofstream(victim) << "x";
  const fs::path broken = dir_ / "broken.json";
  EXPECT_EQ(run_silent({"silent", write_job({victim}).string(), "JSONFILE:" + broken.string()}),
            exit_code::method_file_error);
  EXPECT_TRUE(fs::exists(victim));
  // A broken method file ends the run with exit 5 before anything is erased, and the result still
  // validates.
  EXPECT_NE(validated_facts(broken).find("exit 5\nerased 0\n"), std::string::npos) << slurp(broken);
  EXPECT_NE(slurp(broken).find("\"method_file_error\""), std::string::npos) << slurp(broken);

  // An end before any job (the page-file call does nothing else).
  const fs::path page = dir_ / "page.json";
  // -XP ends before any job, so every count is zero and no method is named.
  EXPECT_EQ(run_silent({"silent", "-XP", "JSONFILE:" + page.string()}), exit_code::ok) << slurp(dir_ / "out.txt");
  EXPECT_NE(validated_facts(page).find("exit 0\nerased 0\nfailed 0\nbytes 0\nmethods \nvalid\n"), std::string::npos)
      << slurp(page);
}

// Each bad path must make silent refuse at the command line, before the job runs, so the victim
// survives and the output speaks of the result file.
TEST_F(SilentResultJson, AResultFileThatIsNoRegularFileIsRefusedBeforeAnythingIsErased) {
  const fs::path victim = dir_ / "victim.txt";
  const fs::path elsewhere = dir_ / "elsewhere.txt";
  std::ofstream(elsewhere) << "untouched";
  const fs::path link = dir_ / "link.json";
  fs::create_symlink(elsewhere, link);
  const fs::path fifo = dir_ / "fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Another account's file in a folder everybody may write to, as a planted one in /tmp.
  const fs::path shared = dir_ / "shared";
  fs::create_directories(shared);
  // 01777 makes the folder writable by everyone with the sticky bit set, like /tmp.
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const fs::path planted = shared / "planted.json";
  std::ofstream(planted) << "planted";
  // 65534 is a uid and gid other than the test's own, so the planted file belongs to another
  // account.
  ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
  // Each case rewrites the victim, so every run starts with a file it could erase.
  for (const fs::path& bad : {link, fifo, dir_, fs::path("/dev/null"), planted}) {
    SCOPED_TRACE(bad.string());
    std::ofstream(victim) << "x";
    EXPECT_EQ(run_silent({"silent", write_job({victim}).string(), "JSONFILE:" + bad.string()}),
              exit_code::bad_command_line)
        << slurp(dir_ / "out.txt");
    EXPECT_TRUE(fs::exists(victim)) << "nothing is erased when the result cannot be written";
    EXPECT_NE(slurp(dir_ / "out.txt").find("result file"), std::string::npos) << slurp(dir_ / "out.txt");
  }
  // After every refusal, neither the link's target nor the other account's file was written, and
  // the link was not replaced.
  EXPECT_EQ(slurp(elsewhere), "untouched");
  EXPECT_EQ(slurp(planted), "planted");
  EXPECT_TRUE(fs::is_symlink(link));
}

}  // namespace
}  // namespace vp
