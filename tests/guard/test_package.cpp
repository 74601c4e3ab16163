// SPDX-License-Identifier: GPL-3.0-or-later
// The catalog: loading (a file with a syntax error is reported with file
// and line, the others load), filters, categories and their order, custom
// areas in User.Def, saving, and the packed job.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "guard/guard_run.h"
#include "guard/guard_texts.h"
#include "guard/package.h"
#include "lang/normalize.h"
#include "lang/reader_errors.h"
#include "support/temp_dir.h"

#include "guard_files.h"

namespace vp::guard {
namespace {

namespace sfs = std::filesystem;

using test::put;
using test::slurp;

std::string area(const std::string& name, const std::string& full, const std::string& filter, bool checked,
                 const std::string& keys = {}) {
  std::string s = "AREA " + name + "\n" + (checked ? "CHECKED\n" : "") + "FULLNAME \"" + full + "\"\n";
  if (!filter.empty()) s += "FILTER " + filter + "\n";
  if (!keys.empty()) s += "DEFVAR APPFILTER_KEYS=\"" + keys + "\"\nDEFVAR APPFILTER_VISIBLE=\"1\"\n";
  s += "AREAMAIN\nERASE FOLDER(\"/srv/" + name + "\")\nENDMAIN\nENDAREA\n";
  return s;
}

std::vector<std::string> captions(const std::vector<AreaItem>& items) {
  std::vector<std::string> out;
  for (const AreaItem& i : items) out.push_back(i.caption + (i.shown_as_installed ? "" : " (not installed)"));
  return out;
}

class Catalog : public ::testing::Test {
 protected:
  void SetUp() override {
    put(dir_ / "browsers.def", "FILEVERSION 1\n" + area("ZETA", "zeta browser", "BROWSER", true, "'Package'::'zeta'") +
                                   area("ALPHA", "Alpha browser", "browser", false, "'Package'::'none'") +
                                   area("BETA", "beta browser", "BROWSER", false, "'Package'::(") +
                                   area("GAMMA", "Gamma browser", "BROWSER", false));
    put(dir_ / "system.def", "FILEVERSION 1\n" + area("RECENT", "Recent files", "WINDOWS", true));
    put(dir_ / "broken.def", "FILEVERSION 1\nAREA X\nFULLNAME \"x\"\nNOT A KEYWORD\nENDAREA\n");
    put(dir_ / "unchecked.def", "FILEVERSION 1\n" + area("OFF", "Off", "APPLICATION", false));
    put(dir_ / "notes.txt", "AREA\n");
  }
  test_support::TempDir t_{"vp-guard-pkg"};
  sfs::path dir_ = t_.path / "deffiles";
  const TAppList apps_ = {{{"Package", "zeta"}}};
};

TEST_F(Catalog, ABrokenFileIsReportedWithFileAndLineAndTheOthersLoad) {
  Package p;
  const auto problems = p.load(dir_.string(), &apps_, true);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].path, (dir_ / "broken.def").string());
  EXPECT_EQ(problems[0].line, 4);
  EXPECT_EQ(problems[0].code, 4);
  EXPECT_NE(describe(problems[0]).find("broken.def, " + guard_text("GUARD_LINE") + " 4: "), std::string::npos) << describe(problems[0]);
  EXPECT_EQ(p.definitions().size(), 3u);
}

TEST_F(Catalog, CategoriesInstalledFirstThenByCaptionWithFilterResults) {
  Package p;
  p.load(dir_.string(), &apps_, false);
  // zeta installed ("1"), alpha not ("0"), beta's filter unreadable ("2":
  // shown as installed), gamma has no filter (installed).
  EXPECT_EQ(captions(p.list_category("Browser")),
            (std::vector<std::string>{"beta browser", "Gamma browser", "zeta browser", "Alpha browser (not installed)"}));
  EXPECT_EQ(captions(p.list_category("WINDOWS")), std::vector<std::string>{"Recent files"});
  EXPECT_TRUE(p.list_category("").empty());
  auto visible = [&](const char* name) {
    for (auto& d : p.definitions())
      for (auto& a : d.program->program().areas)
        if (a.name == name)
          for (auto& v : a.vars)
            if (v.name == "APPFILTER_VISIBLE") return v.value;
    return std::string("?");
  };
  EXPECT_EQ(visible("ZETA"), "1");
  EXPECT_EQ(visible("ALPHA"), "0");
  EXPECT_EQ(visible("BETA"), "2");
  // Without a list the stored values stay.
  Package stored;
  stored.load(dir_.string(), nullptr, false);
  EXPECT_EQ(captions(stored.list_category("BROWSER")).back(), "zeta browser");
}

TEST_F(Catalog, PackedJobHoldsCheckedAreasOnlyAndExcludedCategoriesKeepTheirMarks) {
  Package p;
  p.load(dir_.string(), nullptr, false);
  JobOptions o;
  o.show_confirmations = false;
  const std::string job = p.job_text(o, {}, true);
  EXPECT_NE(job.find(";$File " + (dir_ / "browsers.def").string() + "\r\n"), std::string::npos) << job;
  EXPECT_NE(job.find(";$File " + (dir_ / "system.def").string()), std::string::npos);
  // A file without a checked area is not in the job at all.
  EXPECT_EQ(job.find("unchecked.def"), std::string::npos);
  EXPECT_EQ(job.find("AREA ALPHA"), std::string::npos);
  EXPECT_NE(job.find("AREA ZETA"), std::string::npos);
  EXPECT_NE(job.find("SHOWCONFIRMATIONS 0"), std::string::npos);
  EXPECT_EQ(job.substr(job.size() - 13), "SELFDESTROY\r\n");
  // silent reads it as one program: the checked areas, in file order.
  const sfs::path path = t_.path / "job.wjb";
  put(path, job);
  Interpreter in(path.string());
  ASSERT_EQ(in.error_code(), kErrNone) << in.error_text() << " line " << in.error_line();
  ASSERT_EQ(in.program().areas.size(), 2u);
  EXPECT_EQ(in.program().areas[0].name, "ZETA");
  EXPECT_EQ(in.program().areas[1].name, "RECENT");
  EXPECT_TRUE(in.program().options.self_destroy);
  // Only the Windows tab on: only WINDOWS areas, the marks stay in the files.
  const std::string windows_only = p.job_text(o, {"BROWSER", "APPLICATION", "PEER2PEER", "NEWS&EMAILREADERS", ""}, false);
  EXPECT_EQ(windows_only.find("browsers.def"), std::string::npos);
  EXPECT_NE(windows_only.find("AREA RECENT"), std::string::npos);
  EXPECT_EQ(p.checked_count({}), 2);
  EXPECT_EQ(p.checked_count({"WINDOWS"}), 1);
  p.save_all();
  EXPECT_NE(slurp(dir_ / "browsers.def").find("AREA ZETA\r\n   CHECKED"), std::string::npos) << slurp(dir_ / "browsers.def");
}

TEST_F(Catalog, AFolderPathWithALineBreakIsNeverWrittenIntoAJob) {
  const sfs::path odd = t_.path / "odd\nAREA X";
  put(odd / "a.def", "FILEVERSION 1\n" + area("A", "a", "WINDOWS", true));
  Package p;
  p.load(odd.string(), nullptr, false);
  EXPECT_THROW(p.job_text(JobOptions{}, {}, true), ScriptTextError);
}

TEST_F(Catalog, CustomAreasLiveInUserDefAndSurviveSaving) {
  Package p;
  p.load(dir_.string(), nullptr, false);
  // Cancelled: nothing made, no file.
  EXPECT_FALSE(p.add_custom_area([] { return std::nullopt; }));
  EXPECT_EQ(p.definitions().size(), 3u);
  auto item = p.add_custom_area([] { return std::optional<std::string>("My notes"); }, [] { return 0xABCDu; });
  ASSERT_TRUE(item);
  EXPECT_EQ(item->path, (dir_ / "User.Def").string());
  EXPECT_TRUE(p.area_of(*item).checked);
  EXPECT_EQ(captions(p.list_category("")), std::vector<std::string>{"My notes"});
  EXPECT_TRUE(p.save_all().empty());
  Package again;
  EXPECT_EQ(again.load(dir_.string(), nullptr, false).size(), 1u);  // broken.def only
  auto custom = again.list_category("");
  ASSERT_EQ(custom.size(), 1u);
  EXPECT_TRUE(again.area_of(custom[0]).checked);
  again.remove_custom_area(custom[0]);
  EXPECT_TRUE(again.list_category("").empty());
  again.save_all();
  Package third;
  third.load(dir_.string(), nullptr, false);
  EXPECT_TRUE(third.list_category("").empty());
}

// An options dialog that embeds a library's control names its class; a
// class that is not there is found while the catalog loads, not when the
// user opens the dialog: the file is reported with its line and left out,
// the others load.
TEST(CatalogLoad, AnExternalComponentClassIsBoundWhileLoading) {
  test_support::TempDir t("vp-guard-xclass");
  auto with_component = [](const std::string& spec) {
    return "FILEVERSION 1\nAREA PICK\nFULLNAME \"Pick\"\nFILTER APPLICATION\nDEFVAR CHOICE\nAREAMAIN\nENDMAIN\n"
           "ENDAREA\nDESCRIPTOR PICK\nEXTERNAL\nVARIABLE CHOICE\nXCLASS " + spec +
           "\nEND\nDESCRIPTORMAIN\nENDDESCRIPTOR\n";
  };
  const struct {
    const char* file;
    std::string spec;
    bool loads;
  } cases[] = {
      {"a_helper.def", "CHECKLIST", true},                 // the helper library's class, no library named
      {"b_named.def", "PURGODLL.CHECKLIST", true},         // the same, library named
      {"c_noclass.def", "PURGODLL.NOSUCHCLASS", false},    // the library has no such class
      {"d_nolib.def", "NOSUCHLIBRARY.CHECKLIST", false},   // no such library
  };
  for (const auto& c : cases) put(t.path / c.file, with_component(c.spec));
  // The library is found where purgo finds it: beside the program (the
  // built one lies beside this test).
  ASSERT_TRUE(sfs::exists(sfs::path(VP_PURGODLL_DIR) / "libpurgodll.so"));
  Package p;
  const std::vector<LoadProblem> problems = p.load(t.path.string(), nullptr, true);
  std::set<std::string> loaded;
  for (const DefEntry& d : p.definitions()) loaded.insert(sfs::path(d.path).filename().string());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(loaded.count(c.file), c.loads ? 1u : 0u);
    const auto it = std::find_if(problems.begin(), problems.end(),
                                 [&](const LoadProblem& q) { return sfs::path(q.path).filename() == c.file; });
    ASSERT_EQ(it != problems.end(), !c.loads);
    if (c.loads) continue;
    EXPECT_EQ(it->code, kErrExternalComponent);
    EXPECT_EQ(it->line, 12);  // the XCLASS line
    EXPECT_NE(describe(*it).find(std::string(c.file) + ", " + guard_text("GUARD_LINE") + " 12: "), std::string::npos)
        << describe(*it);
  }
  EXPECT_EQ(problems.size(), 2u);
}

// A click ticks the area and runs its ONCHECK handler, which may refuse
// with UNCHECK: the tick is taken back for that area alone.
TEST(CatalogTick, AnOnCheckHandlerThatUnchecksRefusesTheTick) {
  test_support::TempDir t("vp-guard-tick");
  // PICKY's handler refuses unless ALLOW is "1"; QUIET's handler says
  // nothing; PLAIN has no handler. QUIET and PLAIN start checked, so a
  // refusal that reached past its own area would show there.
  auto picky = [](const std::string& name, const std::string& allow) {
    return "AREA " + name + "\nFULLNAME \"" + name + "\"\nFILTER WINDOWS\nDEFVAR ALLOW=\"" + allow +
           "\"\nTARGET TICKED\nSWITCH(ALLOW)\nCASE(\"1\")\nENDCASE\nELSECASE\nUNCHECK\nENDSWITCH\nENDTARGET\n"
           "AREAMAIN\nERASE FOLDER(\"/srv/" + name + "\")\nENDMAIN\nENDAREA\nDESCRIPTOR " + name +
           "\nONCHECK TICKED\nDESCRIPTORMAIN\nENDDESCRIPTOR\n";
  };
  put(t.path / "tick.def", "FILEVERSION 1\n" + picky("PICKY", "0") + picky("WILLING", "1") +
                               "AREA QUIET\nCHECKED\nFULLNAME \"QUIET\"\nFILTER WINDOWS\nTARGET SAYNOTHING\nENDTARGET\n"
                               "AREAMAIN\nENDMAIN\nENDAREA\nDESCRIPTOR QUIET\nONCHECK SAYNOTHING\nDESCRIPTORMAIN\n"
                               "ENDDESCRIPTOR\n" +
                               area("PLAIN", "PLAIN", "WINDOWS", true));
  Package p;
  ASSERT_TRUE(p.load(t.path.string(), nullptr, false).empty());
  auto item = [&](const std::string& caption) {
    for (const AreaItem& i : p.list_category("WINDOWS"))
      if (i.caption == caption) return i;
    ADD_FAILURE() << caption << " not listed";
    return AreaItem{};
  };
  auto checked = [&](const std::string& caption) { return p.area_of(item(caption)).checked != 0; };
  const struct {
    const char* area;
    bool tick;
    bool after;
  } cases[] = {
      {"PICKY", true, false},   // refused by its handler
      {"WILLING", true, true},  // the same handler, allowed
      {"QUIET", true, true},    // a handler that does not refuse
      {"PLAIN", false, false},  // clearing runs no handler
      {"PLAIN", true, true},    // no handler: the tick stands
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.area) + (c.tick ? " ticked" : " cleared"));
    EXPECT_EQ(p.set_checked(item(c.area), c.tick), c.after);
    EXPECT_EQ(checked(c.area), c.after);
  }
  // The refusal touched its own area only.
  EXPECT_TRUE(checked("QUIET"));
  EXPECT_TRUE(checked("WILLING"));
  // And it is what the job and the file then hold.
  EXPECT_EQ(p.checked_count({}), 3);
  ASSERT_TRUE(p.save_all().empty());
  EXPECT_EQ(slurp(t.path / "tick.def").find("AREA PICKY\r\n   CHECKED"), std::string::npos);
}

TEST(JobFile, DrawsAnotherNameWhileTheNameIsTaken) {
  test_support::TempDir t("vp-guard-job");
  put(t.path / "Priv0042.wjb", "mine");
  uint32_t draws[] = {42, 10042, 7};
  int n = 0;
  std::string error;
  const std::string path = write_job_file(t.path.string(), "Priv", "job", &error, [&] { return draws[n++]; });
  EXPECT_EQ(path, (t.path / "Priv0007.wjb").string()) << error;
  EXPECT_EQ(slurp(t.path / "Priv0042.wjb"), "mine");
  EXPECT_EQ(slurp(path), "job");
}

}  // namespace
}  // namespace vp::guard
