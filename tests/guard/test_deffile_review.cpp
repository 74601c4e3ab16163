// SPDX-License-Identifier: GPL-3.0-or-later
// Review of the shipped definition files: every path each area can reach,
// found by running it against a helper library in which everything exists
// (review_lib). A path outside the home folder fails the review unless it
// is on the list below with its reason. The list of every area's paths is
// printed, so that a reviewer sees what a change reaches.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "guard/deffile_sync.h"
#include "lang/dll_call.h"
#include "lang/interp.h"
#include "job/purgo_msg.h"

namespace vp::guard {
namespace {

namespace sfs = std::filesystem;

const std::string kHome = "/srv/reviewer";
const sfs::path kShipped = sfs::path(VP_SOURCE_DIR) / "data" / "deffiles";

struct CountingSink : PurgoMsg {
  std::vector<std::string> reports;
  void ReportError() override {
    reports.push_back(std::to_string(error_code) + " " + current_object);
    decision = kDecisionIgnore;
  }
};

// Targets that reach beyond the home folder, and why that is wanted.
const std::map<std::string, std::string> kAllowedOutsideHome = {
    {"TRASH", "empties this user's Trash folders of other mounted volumes (.Trash-<uid>, .Trash/<uid>) as well"},
};

std::vector<sfs::path> shipped_files() {
  std::vector<sfs::path> out;
  for (const auto& e : sfs::directory_iterator(kShipped))
    if (is_definition_file_name(e.path().filename().string())) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

bool inside_home(const std::string& path) {
  if (path.rfind(kHome + "/", 0) != 0) return false;
  // No climbing out again, and no second root glued on.
  return path.find("/../") == std::string::npos && path.find("/./") == std::string::npos &&
         path.find("//") == std::string::npos;
}

TEST(ShippedDefinitionFiles, ReachOnlyTheHomeFolderExceptWhereAReasonIsListed) {
  const auto files = shipped_files();
  ASSERT_GE(files.size(), 10u) << "definition files missing in " << kShipped;
  std::set<std::string> area_names;
  for (const sfs::path& file : files) {
    Interpreter in(file.string());
    ASSERT_EQ(in.error_code(), kErrNone) << file << " line " << in.error_line() << ": " << in.error_text();
    auto& areas = in.program().areas;
    ASSERT_FALSE(areas.empty()) << file;
    for (size_t i = 0; i < areas.size(); ++i) {
      const t_area& a = areas[i];
      // Areas of all files run together in one job: their names must differ.
      EXPECT_TRUE(area_names.insert(a.name).second) << a.name << " of " << file << " is not unique";
      EXPECT_FALSE(a.full_name.empty()) << a.name;
      EXPECT_FALSE(a.description.empty()) << a.name;
      for (auto& b : areas) b.checked = 0;
      areas[i].checked = 1;
      DllLoader loader({VP_REVIEW_LIB_DIR});
      in.set_library_loader(&loader);
      CountingSink sink;
      EXPECT_EQ(in.run(&sink), kErrTerminatedNormally) << a.name << ": " << in.error_text();
      EXPECT_TRUE(sink.reports.empty()) << a.name << ": " << sink.reports.front();
      EXPECT_TRUE(in.targets().refused().empty()) << a.name << " has refused entries";
      ASSERT_FALSE(in.targets().entries().empty()) << a.name << " reaches nothing";
      std::cout << file.filename().string() << " " << a.name << "\n";
      for (const eitem& e : in.targets().entries()) {
        std::string line = "    " + std::string(target_type_name(e.type));
        for (const std::string& arg : e.args) line += " \"" + arg + "\"";
        std::cout << line << "\n";
        const auto allowed = kAllowedOutsideHome.find(a.name);
        switch (e.type) {
          case kTargetSingleFile:
          case kTargetFolder:
          case kTargetFilesAndFolders:
            EXPECT_TRUE(inside_home(e.args.at(0))) << a.name << line;
            break;
          case kTargetFiles:
          case kTargetSubFiles:
            EXPECT_TRUE(inside_home(e.args.at(1))) << a.name << line;
            // A mask names files of that folder, never a path of its own.
            EXPECT_EQ(e.args.at(0).find('/'), std::string::npos) << a.name << line;
            break;
          case kTargetEmptyRecycleBin:
            EXPECT_NE(allowed, kAllowedOutsideHome.end()) << a.name << line << ": outside the home folder";
            if (allowed != kAllowedOutsideHome.end()) std::cout << "    (outside the home: " << allowed->second << ")\n";
            break;
          default:
            ADD_FAILURE() << a.name << line << ": a kind of target no shipped definition should need";
        }
      }
    }
  }
}

// The same folder named by two areas would be erased by the first and then
// reported missing by the second when both are checked.
TEST(ShippedDefinitionFiles, NoTwoAreasNameTheSameOrANestedFolder) {
  std::vector<std::pair<std::string, std::string>> folders;  // (area, folder erased whole or emptied)
  for (const sfs::path& file : shipped_files()) {
    Interpreter in(file.string());
    ASSERT_EQ(in.error_code(), kErrNone);
    auto& areas = in.program().areas;
    for (size_t i = 0; i < areas.size(); ++i) {
      for (auto& b : areas) b.checked = 0;
      areas[i].checked = 1;
      DllLoader loader({VP_REVIEW_LIB_DIR});
      in.set_library_loader(&loader);
      in.run(nullptr);
      for (const eitem& e : in.targets().entries())
        if (e.type == kTargetFolder || e.type == kTargetFilesAndFolders) folders.emplace_back(areas[i].name, e.args[0]);
    }
  }
  for (const auto& [a, f] : folders)
    for (const auto& [b, g] : folders) {
      if (a == b) continue;
      EXPECT_FALSE(g == f || g.rfind(f + "/", 0) == 0) << a << " erases " << f << ", " << b << " erases " << g;
    }
}

}  // namespace
}  // namespace vp::guard
