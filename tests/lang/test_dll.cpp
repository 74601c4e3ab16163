// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/dll_abi.h"
#include "lang/dll_call.h"
#include "job/purgo_msg.h"

namespace vp {
namespace {

struct RecordingSink : PurgoMsg {
  std::vector<std::pair<int32_t, std::string>> reports;  // kind, object
  void ReportError() override {
    reports.emplace_back(error_code, current_object);
    decision = kDecisionAbort;  // whatever it says, the call goes on empty
  }
};

DllLoader test_loader() { return DllLoader({VP_TESTLIB_DIR}); }

TEST(DllNames, RundllAndXclassSplitRules) {
  struct Case {
    const char* name;
    const char* lib;
    const char* fn;
  } cases[] = {
      {"CONCATSTR", "purgodll", "CONCATSTR"},
      {"VPTESTLIB.ECHO", "VPTESTLIB", "ECHO"},
      {"A.VPTESTLIB.ECHO", "VPTESTLIB", "ECHO"},  // two dots: the part between
      {".ECHO", "purgodll", "ECHO"},
  };
  for (const auto& c : cases) {
    DllName n = split_rundll_name(c.name);
    EXPECT_EQ(n.library, c.lib) << c.name;
    EXPECT_EQ(n.function, c.fn) << c.name;
  }
  XClassName x = split_xclass_spec("CHECKLIST");
  EXPECT_EQ(x.library, "PurgoDLL");
  EXPECT_EQ(x.class_name, "CHECKLIST");
  x = split_xclass_spec("MYLIB.CHECK.LIST");  // first dot for components
  EXPECT_EQ(x.library, "MYLIB");
  EXPECT_EQ(x.class_name, "CHECK.LIST");
  // Both helper-library spellings land on one file.
  EXPECT_EQ(*library_file_name(split_rundll_name("X").library), "libpurgodll.so");
  EXPECT_EQ(*library_file_name(split_xclass_spec("CHECKLIST").library), "libpurgodll.so");
  EXPECT_EQ(*library_file_name("PurgoDLL.dll"), "libpurgodll.so");
}

TEST(DllNames, NamesThatCouldLeaveTheFoldersAreRefused) {
  for (const char* bad : {"", ".", "..", "../evil", "a/b", "a\\b", "x..y", "a\nb"}) {
    EXPECT_FALSE(library_file_name(bad)) << bad;
  }
  RecordingSink sink;
  DllLoader loader = test_loader();
  EXPECT_EQ(call_library(loader, &sink, "../VPTESTLIB.ECHO", {"x"}), "");
  EXPECT_EQ(call_library(loader, &sink, "/TMP/VPTESTLIB.ECHO", {"x"}), "");
  ASSERT_EQ(sink.reports.size(), 2u);
  EXPECT_EQ(sink.reports[0].first, kDllErrorLoad);
  EXPECT_EQ(sink.reports[1].first, kDllErrorLoad);
}

TEST(DllLoader, SearchesOnlyTheGivenFolders) {
  // The library exists in the test folder, but a loader that is not told
  // about that folder must not find it (no LD_LIBRARY_PATH, no cwd).
  RecordingSink sink;
  DllLoader elsewhere({"/nonexistent-folder"});
  EXPECT_EQ(call_library(elsewhere, &sink, "VPTESTLIB.ECHO", {"x"}), "");
  ASSERT_EQ(sink.reports.size(), 1u);
  EXPECT_EQ(sink.reports[0].first, kDllErrorLoad);
  EXPECT_EQ(sink.reports[0].second, "libvptestlib.so");
  EXPECT_EQ(sink.operation_text, "Cannot loading dll");
  EXPECT_EQ(sink.allowed, kDecisionNone);
  // Relative folders are dropped: they would depend on the current folder.
  DllLoader relative({"."});
  EXPECT_TRUE(relative.folders().empty());
}

TEST(DllCall, ParameterAndResultBlocks) {
  RecordingSink sink;
  DllLoader loader = test_loader();
  // An empty parameter arrives as length 0 with a null pointer.
  EXPECT_EQ(call_library(loader, &sink, "VPTESTLIB.ECHO", {"ab", "", std::string("c\0d", 3)}),
            std::string("ab||c\0d", 7));
  EXPECT_EQ(call_library(loader, &sink, "vptestlib.COUNT", {}), "0S");
  EXPECT_EQ(call_library(loader, nullptr, "VPTESTLIB.COUNT", {"1", "2"}), "2N");
  // Zero bytes in a result come back unchanged.
  EXPECT_EQ(call_library(loader, &sink, "VPTESTLIB.ZEROS", {}), std::string("A\0B\0", 4));
  // A function that leaves the block alone returns an empty result.
  EXPECT_EQ(call_library(loader, &sink, "VPTESTLIB.NOSET", {"x"}), "");
  EXPECT_TRUE(sink.reports.empty());
}

TEST(DllCall, MissingFunctionAndThrowingFunctionAreReported) {
  RecordingSink sink;
  DllLoader loader = test_loader();
  EXPECT_EQ(call_library(loader, &sink, "VPTESTLIB.NOSUCH", {}), "");
  EXPECT_EQ(call_library(loader, &sink, "VPTESTLIB.THROWS", {"a"}), "");
  ASSERT_EQ(sink.reports.size(), 2u);
  EXPECT_EQ(sink.reports[0], (std::pair<int32_t, std::string>{kDllErrorFunction, "NOSUCH"}));
  EXPECT_EQ(sink.reports[1],
            (std::pair<int32_t, std::string>{kDllErrorCall, "libvptestlib.so.THROWS"}));
  // The library stays loaded and usable after a failure.
  EXPECT_EQ(call_library(loader, &sink, "VPTESTLIB.ECHO", {"ok"}), "ok");
}

TEST(DllCall, WithoutSinkTheFailureBecomesANoticeLine) {
  DllLoader loader({"/nonexistent-folder"});
  std::vector<std::string> lines;
  loader.set_notice([&](const std::string& l) { lines.push_back(l); });
  EXPECT_EQ(call_library(loader, nullptr, "NOLIB.FN", {}), "");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Error loading dll : libnolib.so");
}

}  // namespace
}  // namespace vp
