// SPDX-License-Identifier: GPL-3.0-or-later
// One application's records taken out of the desktop's recently-used.xbel:
// its bookmarks go, a bookmark another application opened too stays with
// only that application's record, and the file GLib reads back holds
// exactly what stays. A file that is not XBEL as GLib writes it is left.
#include <glib.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fs/fs_volume_fixture.h"
#include "helperlib/traces/recent_xbel.h"
#include "support/temp_dir.h"

namespace vp::helper {
namespace {

// A bookmark as GLib lays it out, opened by the given applications.
std::string bookmark(const std::string& href, const std::vector<std::pair<std::string, std::string>>& apps) {
  // The name and exec text are inserted as given, so the exec strings passed in must already carry
  // their XML entities. The timestamps and mime type are the same in every bookmark.
  std::string s = "  <bookmark href=\"" + href +
                  "\" added=\"2026-12-14T09:00:00.000000Z\" modified=\"2026-12-14T09:00:00.000000Z\" "
                  "visited=\"2026-12-14T09:00:00.000000Z\">\n    <info>\n      <metadata owner=\"http://freedesktop.org\">\n"
                  "        <mime:mime-type type=\"application/pdf\"/>\n        <bookmark:applications>\n";
  // One application line is written per pair, in the given order, so a bookmark can list several
  // applications.
  for (const auto& [name, exec] : apps)
    s += "          <bookmark:application name=\"" + name + "\" exec=\"" + exec +
         "\" modified=\"2026-12-14T09:00:00.000000Z\" count=\"1\"/>\n";
  // The closing lines are the last 14 bytes, "  </bookmark>\n", which the truncated case below
  // cuts off.
  return s + "        </bookmark:applications>\n      </metadata>\n    </info>\n  </bookmark>\n";
}

// The root element carries both namespace declarations the bookmark elements use. No newline
// follows the closing tag, so expected outputs compare byte for byte.
std::string xbel(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\"\n"
         "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
         "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n" +
         body + "</xbel>";
}

// The exec value holds the program as its first word inside the quotes; kEog's is given with its
// folder.
const std::pair<std::string, std::string> kEvince{"Document Viewer", "&apos;evince %u&apos;"};
const std::pair<std::string, std::string> kGedit{"Text Editor", "&apos;gedit %U&apos;"};
const std::pair<std::string, std::string> kEog{"Image Viewer", "&apos;/usr/bin/eog %U&apos;"};

TEST(RecentXbel, OneApplicationsRecordsGoAndTheRestStays) {
  // both_in and both_out are the same bookmark before and after kEvince's record is taken out;
  // kGedit's record must stay.
  const std::string a = bookmark("file:///srv/a.pdf", {kEvince}), b = bookmark("file:///srv/b.txt", {kGedit}),
                    both_in = bookmark("file:///srv/c.pdf", {kEvince, kGedit}),
                    both_out = bookmark("file:///srv/c.pdf", {kGedit}), img = bookmark("file:///srv/d.png", {kEog});
  struct Case {
    const char* what;
    std::string app, in;
    StoreOutcome outcome;
    std::string out;
    int64_t removed;
  } cases[] = {
      {"by the program of its exec line", "evince", xbel(a + b + both_in), StoreOutcome::kDone, xbel(b + both_out), 2},
      {"by the name GLib records, any letter case", "document viewer", xbel(a + b), StoreOutcome::kDone, xbel(b), 1},
      {"a program named with its folder", "eog", xbel(img + b), StoreOutcome::kDone, xbel(b), 1},
      {"an application that opened nothing", "totem", xbel(a + b), StoreOutcome::kDone, xbel(a + b), 0},
      {"a program whose name only begins the same", "evin", xbel(a), StoreOutcome::kDone, xbel(a), 0},
      {"not XBEL", "evince", "{\"recent\": []}", StoreOutcome::kCorrupt, "", 0},
      {"a comment GLib never writes", "evince", xbel("<!-- " + a + " -->"), StoreOutcome::kCorrupt, "", 0},
      {"a bookmark that does not close", "evince", xbel(a.substr(0, a.size() - 14)), StoreOutcome::kCorrupt, "", 0},
  };
  // SCOPED_TRACE adds the row's description to every failure inside the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = c.in;
    // The count starts at -1, so a successful call that never sets it fails the comparison. Output
    // and count are checked only for kDone, since nothing is promised about them on kCorrupt.
    int64_t removed = -1;
    EXPECT_EQ(forget_recent_application(bytes, c.app, removed), c.outcome);
    if (c.outcome == StoreOutcome::kDone) {
      EXPECT_EQ(bytes, c.out);
      EXPECT_EQ(removed, c.removed);
    }
  }
}

// The rewritten file, as every GTK program reads it: GLib's own parser, on
// a list GLib's own writer made.
TEST(RecentXbel, GLibReadsTheRewrittenListBack) {
  test_support::TempDir dir("vp-recent-xbel");
  const std::string list = (dir.path / "recently-used.xbel").string();
  GBookmarkFile* made = g_bookmark_file_new();
  // GLib writes the list itself, quoting and escaping the exec lines and the %20 in a URI its own
  // way. This checks that the rewrite keeps what GLib expects, not just the layout of the
  // hand-made bookmarks above.
  g_bookmark_file_add_application(made, "file:///srv/a.pdf", "Document Viewer", "evince %u");
  g_bookmark_file_add_application(made, "file:///srv/b%20c.txt", "Text Editor", "gedit %U");
  g_bookmark_file_add_application(made, "file:///srv/d.pdf", "Document Viewer", "evince %u");
  g_bookmark_file_add_application(made, "file:///srv/d.pdf", "Text Editor", "gedit %U");
  ASSERT_TRUE(g_bookmark_file_to_file(made, list.c_str(), nullptr));
  g_bookmark_file_free(made);

  // Only the folder is given: the list is found as recently-used.xbel inside it. The 2 removed are
  // a.pdf's record and d.pdf's "Document Viewer" record.
  const StoreResult r = delete_recent_application(dir.path.string(), "evince");
  ASSERT_EQ(r.outcome, StoreOutcome::kDone);
  EXPECT_EQ(r.removed, 2);
  ASSERT_FALSE(r.backup.empty());
  // The backup still holds the removed bookmark, so it is a copy of the list from before the
  // rewrite.
  EXPECT_NE(fstest::read_file(r.backup).find("file:///srv/a.pdf"), std::string::npos) << "the old list, to be erased";

  GBookmarkFile* read = g_bookmark_file_new();
  // If GLib refuses the file, the failure message shows its whole content.
  ASSERT_TRUE(g_bookmark_file_load_from_file(read, list.c_str(), nullptr)) << fstest::read_file(list);
  std::set<std::string> seen;
  gsize n = 0;
  gchar** uris = g_bookmark_file_get_uris(read, &n);
  for (gsize i = 0; i < n; ++i) {
    gsize k = 0;
    gchar** apps = g_bookmark_file_get_applications(read, uris[i], &k, nullptr);
    // Each surviving record is kept as "uri application", so the set compares whole records
    // whatever order GLib reports them in.
    for (gsize j = 0; j < k; ++j) seen.insert(std::string(uris[i]) + " " + apps[j]);
    // g_strfreev frees the array GLib allocated together with its strings.
    g_strfreev(apps);
  }
  g_strfreev(uris);
  g_bookmark_file_free(read);
  // d.pdf survives with only "Text Editor", and the %20 in b's URI is kept.
  EXPECT_EQ(seen, (std::set<std::string>{"file:///srv/b%20c.txt Text Editor", "file:///srv/d.pdf Text Editor"}));
}

}  // namespace
}  // namespace vp::helper
