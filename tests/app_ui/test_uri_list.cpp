// SPDX-License-Identifier: GPL-3.0-or-later
// Dropped text/uri-list data as file managers send it, back to the bytes of
// the names: blanks, quotes, "%" and bytes that are not UTF-8 arrive
// escaped, and only local files count.
#include <gtest/gtest.h>

#include "app/ui/uri_list.h"

namespace vp::purgo {
namespace {

TEST(UriList, NamesComeBackAsTheirBytes) {
  struct Case {
    const char* what;
    std::string uri;
    std::string path;
  } cases[] = {
      {"plain", "file:///srv/a.txt", "/srv/a.txt"},
      {"blank", "file:///srv/My%20Files/old%20plan.txt", "/srv/My Files/old plan.txt"},
      {"quotes", "file:///srv/%22quoted%22%20'single'.txt", "/srv/\"quoted\" 'single'.txt"},
      {"percent sign", "file:///srv/100%25%20done", "/srv/100% done"},
      {"latin-1 byte, not UTF-8", "file:///srv/caf%E9.txt", std::string("/srv/caf\xE9.txt")},
      {"UTF-8 kept as bytes", "file:///srv/%C3%BCber.txt", "/srv/\xC3\xBC" "ber.txt"},
      {"localhost", "file://localhost/srv/x", "/srv/x"},
      {"this machine's name", "file://workstation/srv/y", "/srv/y"},
      {"unescaped bytes as Dolphin may send", "file:///srv/a b", "/srv/a b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DroppedPaths d = parse_uri_list(c.uri + "\r\n", "workstation");
    ASSERT_EQ(d.paths.size(), 1u);
    EXPECT_EQ(d.paths[0], c.path);
    EXPECT_TRUE(d.refused.empty());
  }
}

TEST(UriList, WhatNamesNoLocalFileIsRefusedAndTheRestStays) {
  const std::string data =
      "# a comment from the file manager\r\n"
      "file:///srv/one\r\n"
      "file://otherhost/srv/remote\r\n"
      "https://example.org/file\r\n"
      "file:///srv/bad%2\r\n"
      "file:///srv/bad%zz\r\n"
      "file:///srv/nul%00byte\r\n"
      "file:///srv/two\n"
      "\r\n";
  const DroppedPaths d = parse_uri_list(data, "workstation");
  EXPECT_EQ(d.paths, (std::vector<std::string>{"/srv/one", "/srv/two"}));
  EXPECT_EQ(d.refused.size(), 5u);
}

}  // namespace
}  // namespace vp::purgo
