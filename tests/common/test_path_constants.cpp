// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <map>

#include "common/path_constants.h"

namespace vp {
namespace {

// Sets only the folders the tests need; share stays unset, and AppData is the one shell folder
// given.
SystemFolders sample_folders() {
  SystemFolders f;
  f.program = "/opt/vp/bin";
  f.windows = "/usr";
  f.system = "/usr/lib";
  f.temp = "/tmp/";
  f.user_shell["AppData"] = "/homes/u/.local/share";
  return f;
}

// The constants come in a fixed order, with {app} first, {temp} at 3 and {appdata} last. index_of
// is case-sensitive and returns -1 when absent. add appends at the end, and index_of then returns
// the later match, index 5.
TEST(TExpandTest, TableOrderAndIndex) {
  TExpand e(sample_folders());
  ASSERT_EQ(e.count(), 5);
  EXPECT_EQ(e.constants()[0].name, "{app}");
  EXPECT_EQ(e.constants()[4].name, "{appdata}");
  EXPECT_EQ(e.index_of("{temp}"), 3);
  EXPECT_EQ(e.index_of("{TEMP}"), -1);
  EXPECT_EQ(e.index_of("{nope}"), -1);
  e.add({"{temp}", "/other/"});
  EXPECT_EQ(e.index_of("{temp}"), 5);  // the last match wins
}

struct ExpandCase {
  const char* text;
  const char* expanded;
};

// Every occurrence of a known name is replaced. Names that are unknown, differ in case or lack a
// closing brace are left as written.
TEST(TExpandTest, Expand) {
  TExpand e(sample_folders());
  const ExpandCase cases[] = {
      {"{app}/language.lng", "/opt/vp/bin/language.lng"},
      {"{temp}a{temp}b", "/tmp/a/tmp/b"},  // both occurrences
      {"{appdata}/x", "/homes/u/.local/share/x"},
      {"{windows}:{system}", "/usr:/usr/lib"},
      {"{App}/x", "{App}/x"},      // names are case-sensitive
      {"{unknown}/x", "{unknown}/x"},  // not in the table: unchanged
      {"{app", "{app"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(e.expand(c.text), c.expanded) << c.text;
}

// Substituted values are not scanned again, so braces inside a folder path stay literal text and
// expansion cannot loop. A constant with an empty name is never matched.
TEST(TExpandTest, ValueHoldingConstantNameDoesNotLoop) {
  SystemFolders f = sample_folders();
  f.temp = "/tmp/{temp}/";           // e.g. TMPDIR set to a name with braces
  f.program = "/opt/{appdata}{app}";  // refers to itself and to another constant
  TExpand e(f);
  EXPECT_EQ(e.expand("{temp}x"), "/tmp/{temp}/x");
  EXPECT_EQ(e.expand("{app}|{app}"), "/opt/{appdata}{app}|/opt/{appdata}{app}");
  e.add({"", "never"});  // an empty name matches nowhere
  EXPECT_EQ(e.expand("ab"), "ab");
}

struct EnvCase {
  const char* text;
  const char* result;
};

// Only one pair of '%' signs is replaced, as the cases show. "%A%/x/%B%" becomes "%A%/x//b". Unset
// names stay unchanged, an empty value is replaced by nothing, and a 261-character value makes the
// whole result empty.
TEST(EnvironmentSubstitution, Cases) {
  std::map<std::string, std::string> vars = {
      {"USERPROFILE", "/homes/u"},
      {"A", "/a"},
      {"B", "/b"},
      {"SELF", "%SELF%"},
      {"LONG", std::string(261, 'x')},
      {"EDGE", std::string(260, 'y')},
      {"EMPTY", ""},
  };
  // Returning nullopt for unset names lets the code tell an unset variable from one set to an
  // empty string.
  EnvLookup env = [&](std::string_view n) -> std::optional<std::string> {
    auto it = vars.find(std::string(n));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
  const std::string edge = std::string(260, 'y') + "/d";
  const EnvCase cases[] = {
      {"%USERPROFILE%/Desktop", "/homes/u/Desktop"},
      {"%A%/x/%B%", "%A%/x//b"},          // two variables: only the last pair
      {"%A%/x/%B", "/a/x/%B"},            // three signs: the last complete pair
      {"%UNSET%/x", "%UNSET%/x"},         // unset: unchanged
      {"/plain/path", "/plain/path"},
      {"100%", "100%"},
      {"%%", "%%"},
      {"%EMPTY%/x", "/x"},
      {"%SELF%", "%SELF%"},               // substituted once, never again
      {"%LONG%/x", ""},                   // too long: unknown, not cut
  };
  for (const auto& c : cases) EXPECT_EQ(substitute_environment(c.text, env), c.result) << c.text;
  // A 260-character value is still substituted, so the length limit lies between 260 and 261.
  EXPECT_EQ(substitute_environment("%EDGE%/d", env), edge);
}

// Four variables come in a fixed order, and WIN32_PLATFORM is always "2". An unset program folder
// gives an empty EXEDIR, not a current-folder path.
TEST(SystemVariables, MeasuredValues) {
  auto vars = system_variables(sample_folders());
  ASSERT_EQ(vars.size(), 4u);
  EXPECT_EQ(vars[0].name, "WINDIR");
  EXPECT_EQ(vars[0].value, "/usr");
  EXPECT_EQ(vars[1].name, "SYSTEMDIR");
  EXPECT_EQ(vars[1].value, "/usr/lib");
  EXPECT_EQ(vars[2].name, "EXEDIR");
  EXPECT_EQ(vars[2].value, "/opt/vp/bin");
  EXPECT_EQ(vars[3].name, "WIN32_PLATFORM");
  EXPECT_EQ(vars[3].value, "2");
  SystemFolders unknown;
  EXPECT_EQ(system_variables(unknown)[2].value, "");  // never "./"
}

}  // namespace
}  // namespace vp
