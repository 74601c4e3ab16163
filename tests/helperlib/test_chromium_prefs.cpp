// SPDX-License-Identifier: GPL-3.0-or-later
// The records of visited sites taken out of Chromium's Preferences: only
// the maps of such records are emptied, everything else comes back as it
// was read, and a file that is no settings object is left whole.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "helperlib/traces/chromium_prefs.h"

namespace vp::helper {
namespace {

using Counts = std::map<std::string, int64_t>;

TEST(ChromiumPrefs, SiteRecordsGoAndEverythingElseStays) {
  struct Case {
    const char* name;
    std::string in;
    // kEdited is expected even where nothing is removed (the "no exceptions" case), so it means
    // "accepted and rewritten", not "changed".
    PrefsEdit outcome;
    std::string out;  // the file afterwards (on kEdited)
    // Records taken per map name; a map that was already empty does not appear here.
    Counts removed;
  } cases[] = {
      {"engagement and media records go, chosen settings stay",
       R"({"browser":{"window_placement":{"top":10}},"profile":{"content_settings":{"exceptions":{)"
       R"("site_engagement":{"http://a.example:80,*":{"last_modified":"13441701903654862","setting":{"rawScore":3.0}},)"
       R"("https://b.example:443,*":{"setting":{"rawScore":4.5}}},)"
       R"("media_engagement":{"http://a.example:80,*":{"setting":{"visits":1}}},)"
       R"("media_stream_camera":{"https://call.example:443,*":{"setting":1}},"zoom_levels":{}},)"
       R"("exit_type":"Normal"}},"zz":[1,-2,18446744073709551615,1.5e+300,"\u00e9\n"]})",
       PrefsEdit::kEdited,
       R"({"browser":{"window_placement":{"top":10}},"profile":{"content_settings":{"exceptions":{)"
       R"("site_engagement":{},"media_engagement":{},)"
       R"("media_stream_camera":{"https://call.example:443,*":{"setting":1}},"zoom_levels":{}},)"
       "\"exit_type\":\"Normal\"}},\"zz\":[1,-2,18446744073709551615,1.5e+300,\"\xC3\xA9\\n\"]}",
       {{"media_engagement", 1}, {"site_engagement", 2}}},
      {"no exceptions at all: the file as it was",
       R"({"profile":{"name":"Person 1"}})", PrefsEdit::kEdited, R"({"profile":{"name":"Person 1"}})", {}},
      {"the browser's spaced form comes back compact",
       "{\n  \"profile\": { \"content_settings\": { \"exceptions\": { \"client_hints\": { \"https://c.example:443,*\": {} } } } }\n}\n",
       PrefsEdit::kEdited, R"({"profile":{"content_settings":{"exceptions":{"client_hints":{}}}}})",
       {{"client_hints", 1}}},
      {"not JSON", "{\"profile\": ", PrefsEdit::kNotJson, "", {}},
      {"empty file", "", PrefsEdit::kNotJson, "", {}},
      {"an array, not an object", "[1,2]", PrefsEdit::kNotJson, "", {}},
      {"trailing bytes after the object", "{}x", PrefsEdit::kNotJson, "", {}},
      {"invalid UTF-8 in a string", "{\"a\":\"\xFF\"}", PrefsEdit::kNotJson, "", {}},
      {"nested beyond any settings file", std::string(200, '[') + std::string(200, ']'), PrefsEdit::kNotJson, "", {}},
      {"exceptions that are no object", R"({"profile":{"content_settings":{"exceptions":[]}}})", PrefsEdit::kNotObject,
       "", {}},
      {"a record map that is no object", R"({"profile":{"content_settings":{"exceptions":{"site_engagement":7}}}})",
       PrefsEdit::kNotObject, "", {}},
  };
  // bytes is a copy, so c.in stays available for the untouched-input check.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.in;
    Counts removed;
    // The call rewrites bytes in place and fills removed; the outcome decides which of the two
    // checks below applies.
    EXPECT_EQ(forget_site_records(bytes, removed), c.outcome);
    if (c.outcome == PrefsEdit::kEdited) {
      EXPECT_EQ(bytes, c.out);
      EXPECT_EQ(removed, c.removed);
    } else {
      // For kNotJson and kNotObject the buffer must equal the input exactly, with no partial edit.
      EXPECT_EQ(bytes, c.in) << "a refused file is handed back untouched";
    }
  }
}

// What the edit writes reads back to the same file: a second pass finds
// nothing more and changes nothing.
TEST(ChromiumPrefs, WrittenFileReadsBackUnchanged) {
  std::string bytes =
      R"({"b":{"x":-0.5,"y":[true,false,null],"s":"a\"b\\c\u0001\u20ac"},"profile":{"content_settings":)"
      R"({"exceptions":{"app_banner":{"https://d.example:443,*":{"setting":{"x":1}}},"sound":{}}}}})";
  Counts removed;
  ASSERT_EQ(forget_site_records(bytes, removed), PrefsEdit::kEdited);
  // Only app_banner is counted: the empty "sound" map has nothing to take.
  EXPECT_EQ(removed, (Counts{{"app_banner", 1}}));
  const std::string once = bytes;
  removed.clear();
  // The second pass still reports kEdited, but must give back the first output byte for byte and
  // count nothing. That proves the written form is a fixed point.
  ASSERT_EQ(forget_site_records(bytes, removed), PrefsEdit::kEdited);
  EXPECT_EQ(bytes, once);
  EXPECT_TRUE(removed.empty());
}

}  // namespace
}  // namespace vp::helper
