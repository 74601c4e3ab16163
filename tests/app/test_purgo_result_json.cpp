// SPDX-License-Identifier: GPL-3.0-or-later
// purgo --json=FILE as a fleet uses it: the built purgo runs the built
// silent, and the result is checked against the shipped schemas (purgo's,
// which holds silent's) and against what happened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/run_result.h"
#include "purgo_run.h"

namespace vp::purgo {
namespace {

namespace sfs = std::filesystem;
using test::PurgoSandbox;
using test::write_file;

const std::string kSchemas = std::string(VP_SOURCE_DIR) + "/data/schema";

class PurgoResultJson : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("python3 -c 'import jsonschema' 2>/dev/null") != 0)
      GTEST_SKIP() << "python3-jsonschema is not installed (scripts/setup.sh installs it)";
  }

  // Validates against purgo's schema (silent's resolved from the same
  // folder) and prints the facts the test compares, one per line.
  std::string validated_facts(const sfs::path& result) {
    const sfs::path script = box.dir.path / "check.py";
    std::ofstream(script) << "import json, sys, jsonschema\n"
                             "folder, path = sys.argv[1], sys.argv[2]\n"
                             "purgo = json.load(open(folder + '/purgo-result.schema.json'))\n"
                             "silent = json.load(open(folder + '/silent-result.schema.json'))\n"
                             "jsonschema.Draft202012Validator.check_schema(purgo)\n"
                             "resolver = jsonschema.RefResolver.from_schema(purgo, store={silent['$id']: silent})\n"
                             "doc = json.load(open(path, encoding='utf-8'))\n"
                             "jsonschema.Draft202012Validator(purgo, resolver=resolver).validate(doc)\n"
                             "print('exit', doc['exit_code'], doc['completed'])\n"
                             "for m in doc['messages']: print('said', m)\n"
                             "for j in doc['jobs']:\n"
                             "    s = j['silent']\n"
                             "    print('job', j['kind'], j['exit_code'], j['detached'],\n"
                             "          'none' if s is None else '%d erased %d left' % (s['items_erased'], s['items_not_erased_count']))\n";
    const sfs::path out = box.dir.path / "facts.txt";
    const std::string cmd = "python3 '" + script.string() + "' '" + kSchemas + "' '" + result.string() + "' > '" +
                            out.string() + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(out);
    std::string facts((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(rc, 0) << facts;
    return facts;
  }

  // silent's result files of the jobs, which purgo reads and removes.
  int leftover_results() const {
    int n = 0;
    std::error_code ec;
    for (const auto& e : sfs::directory_iterator(box.data_folder(), ec))
      if (e.path().extension() == ".json") ++n;
    return n;
  }

  PurgoSandbox box;
};

// A job that ran: silent's counts inside purgo's result; a path that was
// missing is named in what purgo said and counted as left.
TEST_F(PurgoResultJson, AJobThatRanCarriesSilentsResult) {
  const sfs::path f = box.dir.path / "gone.txt";
  write_file(f, "MARKER");
  const sfs::path result = box.dir.path / "out" / "result.json";
  sfs::create_directories(result.parent_path());
  auto r = box.run({"/B", f.string(), "--json=" + result.string()});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_FALSE(sfs::exists(f));
  const std::string facts = validated_facts(result);
  EXPECT_NE(facts.find("exit 0 True\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("said Done: every named item was erased.\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("job erase_list 0 False 1 erased 0 left\n"), std::string::npos) << facts;
  EXPECT_EQ(leftover_results(), 0);
  // What purgo said may name the person's files: for the person alone.
  EXPECT_EQ(sfs::status(result).permissions() & sfs::perms::all, sfs::perms::owner_read | sfs::perms::owner_write);
}

// Refused before any job: the result says why, with no job in it.
TEST_F(PurgoResultJson, ARunRefusedBeforeItsJobsHasNoJobAndSaysWhy) {
  const sfs::path f = box.dir.path / "kept.txt";
  write_file(f, "KEEP");
  const sfs::path result = box.dir.path / "result.json";
  auto r = box.run({"/M99", f.string(), "--json=" + result.string()});
  EXPECT_EQ(r.code, 20) << r.output;
  EXPECT_TRUE(sfs::exists(f));
  const std::string facts = validated_facts(result);
  EXPECT_NE(facts.find("exit 20 False\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("said Erase method number out of range, nothing was done: /M99\n"), std::string::npos) << facts;
  EXPECT_EQ(facts.find("job "), std::string::npos) << facts;
}

// A name that cannot take the result is refused while nothing is done; so
// is a result with no run to describe.
TEST_F(PurgoResultJson, AResultThatCannotBeWrittenOrHasNoRunIsRefusedFirst) {
  const sfs::path f = box.dir.path / "kept.txt";
  write_file(f, "KEEP");
  const sfs::path target = box.dir.path / "elsewhere.txt";
  write_file(target, "NOT A RESULT");
  const sfs::path link = box.dir.path / "link.json";
  sfs::create_symlink(target, link);
  auto r = box.run({"/B", f.string(), "--json=" + link.string()});
  EXPECT_EQ(r.code, 20) << r.output;
  EXPECT_NE(r.output.find("The result cannot be written to " + link.string()), std::string::npos) << r.output;
  EXPECT_TRUE(sfs::exists(f));
  std::ifstream in(target);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "NOT A RESULT");
  EXPECT_TRUE(box.scripts().empty());

  for (const std::vector<std::string>& args : {std::vector<std::string>{"/P", "--preview", "--json=/tmp/x.json"},
                                               std::vector<std::string>{"--json=/tmp/x.json"},
                                               std::vector<std::string>{"/B", f.string(), "--json="}}) {
    auto refused = box.run(args);
    EXPECT_EQ(refused.code, 20) << args.back() << ": " << refused.output;
    EXPECT_NE(refused.output.find("--json="), std::string::npos) << refused.output;
  }
  EXPECT_TRUE(sfs::exists(f));
}

// A stealth-mode job is still running when purgo ends: not completed, and
// nothing of silent's in it; bytes that are not a whole result of silent's
// are never copied into purgo's document.
TEST(PurgoResultText, ADetachedJobIsNotCompletedAndAStrangersFileIsNotCopied) {
  PurgoResult r;
  r.jobs.push_back({JobKind::erase_list, 0, true, {}});
  const std::string detached = purgo_result_json(r);
  EXPECT_NE(detached.find("\"completed\":false"), std::string::npos) << detached;
  EXPECT_NE(detached.find("\"detached\":true,\"silent\":null"), std::string::npos) << detached;
  r.jobs[0].detached = false;
  for (const char* junk : {"{\"program\": \"silent\", \"exit_code\": 0", "]}{", "{\"program\": \"other\"}", ""}) {
    r.jobs[0].silent_json = junk;
    const std::string doc = purgo_result_json(r);
    EXPECT_NE(doc.find("\"silent\":null"), std::string::npos) << junk;
    EXPECT_NE(doc.find("\"completed\":true"), std::string::npos) << junk;
  }
  r.jobs[0].silent_json = "\n{\"program\": \"silent\", \"exit_code\": 0}\n";
  EXPECT_NE(purgo_result_json(r).find("\"silent\":{\"program\": \"silent\", \"exit_code\": 0}}"), std::string::npos);
}

}  // namespace
}  // namespace vp::purgo
