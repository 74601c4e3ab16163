// SPDX-License-Identifier: GPL-3.0-or-later
// Cookie files and the rewrite of other programs' files, through the built
// library where a script would call it, and at the rewrite itself where a
// failing system call has to be injected.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "helperlib/purgodll_handle.h"
#include "helperlib/traces/backup_rewrite.h"
#include "helperlib/traces/netscape_cookies.h"
#include "helperlib/traces/protected_list.h"
#include "helperlib/traces/text_lines.h"
#include "platform/sys_calls.h"
#include "support/temp_dir.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;
using testing::PurgoDll;
using namespace std::string_literals;

std::string call(const std::string& name, const std::vector<std::string>& params) {
  return PurgoDll::get().call(name, params);
}
void put(const sfs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }
std::string get(const sfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
std::vector<std::string> names_in(const sfs::path& d) {
  std::vector<std::string> out;
  for (const auto& e : sfs::directory_iterator(d)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A cookies.txt as curl writes it: LF line ends, an HttpOnly cookie, a
// domain cookie and a host cookie.
const std::string kCurlJar =
    "# Netscape HTTP Cookie File\n"
    "# https://curl.se/docs/http-cookies.html\n"
    "\n"
    ".example.com\tTRUE\t/\tFALSE\t0\tsession\tabc\n"
    "#HttpOnly_login.example.com\tFALSE\t/\tTRUE\t0\ttoken\tsecret-token\n"
    "keep.org\tFALSE\t/\tFALSE\t0\tprefs\tdark\n"
    "tracker.net\tFALSE\t/\tFALSE\t0\tid\tmarker-tracker\n";

TEST(TraceCookies, ProtectedListFrames) {
  struct Case {
    std::string list;
    bool whole;
    size_t cookies, domains;
  } cases[] = {
      {"", false, 0, 0},
      {"a\xFF\0"s, false, 0, 0},  // the second zero byte is missing: protects nothing
      {"\0\0"s, true, 0, 0},
      {"a\xFF" "b\xFF" "tail\0d\xFF\0"s, true, 2, 1},  // text after the last 255 is ignored
  };
  for (const auto& c : cases) {
    const auto p = helper::parse_protected_list(c.list);
    EXPECT_EQ(p.whole, c.whole) << c.list.size();
    EXPECT_EQ(p.cookies.size(), c.cookies);
    EXPECT_EQ(p.domains.size(), c.domains);
  }
}

TEST(TraceCookies, DomainRules) {
  struct Case {
    const char* domain;
    const char* other;
    bool ie, netscape;
  } cases[] = {
      {"Example.COM", "www.example.com/", true, true},
      {"http://www.example.com", "EXAMPLE.com", true, true},
      {".example.com", "example.com", false, true},   // one leading dot only counts for Netscape
      {".example.com", "www.example.com", false, true},  // "www." goes too
      {".example.com", "sub.example.com", false, false},  // never a subdomain
      {"", "", false, false},
      {".", "", false, false},
      {"example.com", "example.org", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(helper::ie_domain_match(c.domain, c.other), c.ie) << c.domain << " / " << c.other;
    EXPECT_EQ(helper::netscape_domain_match(c.domain, c.other), c.netscape) << c.domain << " / " << c.other;
  }
}

TEST(TraceCookies, NetscapeListingAndDeleteEndToEnd) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-trace-ns");
  const sfs::path jar = tmp.path / "cookies.txt";
  put(jar, kCurlJar);
  ::chmod(jar.c_str(), 0640);
  // Protected: the pair keep.org/prefs and every cookie of the domain line
  // "www.example.com" (which covers ".example.com" but not its subdomain).
  const std::string list = "keep.org\x01prefs\xFF\0www.example.com\xFF\0"s;
  EXPECT_EQ(call("NETSCAPE_PROTECT_COOKIES_SHOW_NET", {jar.string(), list}),
            "+.example.com\x01session\xFF"
            "+keep.org\x01prefs\xFF"
            "-login.example.com\x01token\xFF"
            "-tracker.net\x01id\xFF\0www.example.com\xFF\0"s);

  const std::string backup = call("NETSCAPE_PROTECT_COOKIES_DELETE", {jar.string(), list});
  ASSERT_FALSE(backup.empty());
  EXPECT_EQ(sfs::path(backup).parent_path(), tmp.path);
  EXPECT_EQ(get(backup), kCurlJar) << "the backup holds the old contents for the wipe engine";
  // Comments and blank lines stay, as do the protected cookies; the
  // HttpOnly cookie is a cookie (before: kept as a comment), each line with
  // its own LF end.
  EXPECT_EQ(get(jar),
            "# Netscape HTTP Cookie File\n"
            "# https://curl.se/docs/http-cookies.html\n"
            "\n"
            ".example.com\tTRUE\t/\tFALSE\t0\tsession\tabc\n"
            "keep.org\tFALSE\t/\tFALSE\t0\tprefs\tdark\n");
  EXPECT_EQ(sfs::status(jar).permissions() & sfs::perms::all, sfs::perms(0640));
  // Only the file and its backup: no working file is left.
  EXPECT_EQ(names_in(tmp.path).size(), 2u);
  EXPECT_EQ(backup.substr(backup.size() - 4, 1), ".");
  EXPECT_EQ(backup.find_first_not_of("0123456789ABCDEF", backup.size() - 3), std::string::npos);
}

TEST(TraceCookies, NetscapeOnlyCommentsIsRewrittenUnchanged) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-trace-ns2");
  const std::string text = "# only comments\r\n\r\n   \r\n# end";
  put(tmp.path / "cookies.txt", text);
  const std::string backup = call("NETSCAPE_PROTECT_COOKIES_DELETE", {(tmp.path / "cookies.txt").string(), ""});
  ASSERT_FALSE(backup.empty());
  EXPECT_EQ(get(tmp.path / "cookies.txt"), text);
  EXPECT_EQ(get(backup), text);
  // A missing file and a relative path are failures: empty, nothing made.
  EXPECT_EQ(call("NETSCAPE_PROTECT_COOKIES_DELETE", {(tmp.path / "none.txt").string(), ""}), "");
  EXPECT_EQ(call("NETSCAPE_PROTECT_COOKIES_DELETE", {"cookies.txt", ""}), "");
  EXPECT_EQ(names_in(tmp.path).size(), 2u);
}

TEST(TraceCookies, InternetExplorerFolderEndToEnd) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-trace-ie");
  const std::string d = tmp.path.string();
  // Nine-line records; the third line names the server.
  put(tmp.path / "anna@example[1].txt", "id\r\n42\r\nwww.example.com/\r\n1024\r\n0\r\n0\r\n0\r\n0\r\n*\r\n");
  put(tmp.path / "anna@tracker[2].TXT", "uid\n7\nads.tracker.net/\n0\n0\n0\n0\n0\n*\n");
  put(tmp.path / "index.dat", "not a cookie");
  put(tmp.path / "short.txt", "one line only");
  const std::string list = (d + "/SHORT.TXT\xFF\0EXAMPLE.com\xFF\0"s);
  EXPECT_EQ(call("PROTECT_COOKIES_SHOW_NET", {d, list}),
            "+www.example.com/\xFF" "anna\xFF" + d + "/anna@example[1].txt\xFF" +
                "-ads.tracker.net/\xFF" "anna\xFF" + d + "/anna@tracker[2].TXT\xFF" +
                "+\xFF\xFF" + d + "/short.txt\xFF" + "\0EXAMPLE.com\xFF\0"s);
  EXPECT_EQ(call("PROTECT_COOKIES_INIT_LIST", {d, list}), "");
  EXPECT_EQ(call("PROTECT_COOKIES_GET_NEXT_FILE", {}), d + "/anna@tracker[2].TXT");
  EXPECT_EQ(call("PROTECT_COOKIES_GET_NEXT_FILE", {}), "");
  EXPECT_EQ(call("PROTECT_COOKIES_GET_NEXT_FILE", {}), "") << "and again after the end";
  // No URL cache here: the cookie is erased under its own name.
  EXPECT_EQ(call("DELETE_COOKIE", {d + "/anna@tracker[2].TXT\0"s}), d + "/anna@tracker[2].TXT");
  EXPECT_EQ(call("DELETE_ORPHAN_COOKIES", {}), "");
  // A list without its second zero byte protects nothing.
  EXPECT_EQ(call("PROTECT_COOKIES_INIT_LIST", {d, "EXAMPLE.com\xFF\0"s}), "");
  int n = 0;
  while (!call("PROTECT_COOKIES_GET_NEXT_FILE", {}).empty()) ++n;
  EXPECT_EQ(n, 3);
  // Count rules: one parameter too few gives an empty result.
  EXPECT_EQ(call("PROTECT_COOKIES_SHOW_NET", {d}), "");
}

TEST(TraceTextLines, HistoriesKeepTheirOwnLineEnds) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-trace-lines");
  const std::string d = tmp.path.string();
  // A shell history (LF, no end on the last line) and a Windows file (CR LF).
  put(tmp.path / ".bash_history", "ls\ncurl https://secret.example/\ncd /srv\nssh secret.example");
  put(tmp.path / "win.ini", "[a]\r\nsecret=1\r\nkeep=2\r\n");
  const std::string b1 = call("CLEAR_TEXT_LINES", {d, ".bash_history", "secret.example"});
  ASSERT_FALSE(b1.empty());
  EXPECT_EQ(get(tmp.path / ".bash_history"), "ls\ncd /srv\n");
  EXPECT_EQ(get(tmp.path / ".bash_history").find('\r'), std::string::npos) << "never CR LF in a shell history";
  EXPECT_EQ(get(b1), "ls\ncurl https://secret.example/\ncd /srv\nssh secret.example");
  const std::string b2 = call("CLEAR_TEXT_LINES", {d + "/", "win.ini", "secret"});
  ASSERT_FALSE(b2.empty());
  EXPECT_EQ(get(tmp.path / "win.ini"), "[a]\r\nkeep=2\r\n");

  EXPECT_EQ(call("READ_TEXT_LINE", {d + "/win.ini", "keep"}), "keep=2");
  EXPECT_EQ(call("READ_TEXT_LINE", {d + "/win.ini", "KEEP"}), "") << "letter case as written";
  EXPECT_EQ(call("READ_TEXT_LINE", {d + "/none", "keep"}), "");
  EXPECT_EQ(call("CLEAR_TEXT_LINES", {"relative", "win.ini", "x"}), "");
}

TEST(TraceTextLines, BlocksBetweenMarkers) {
  VP_REQUIRE_PURGODLL();
  test_support::TempDir tmp("vp-trace-between");
  const std::string text = "a\n  [Recent]\nr1\nr2\n[END]\nb\n[recent]\nr3\n";
  struct Case {
    const char* drop_start;
    const char* drop_end;
    const char* start;
    std::string want;
  } cases[] = {
      {"0", "0", "[recent]", "a\n  [Recent]\n[END]\nb\n[recent]\n"},
      {"1", "1", "[recent]", "a\nb\n"},
      // Markers compare trimmed and upper-cased on both sides.
      {"1", "0", "  [RECENT]  ", "a\n[END]\nb\n"},
  };
  for (const auto& c : cases) {
    put(tmp.path / "f.ini", text);
    const std::string b = call("CLEAR_TEXT_LINES_BETWEEN", {(tmp.path / "f.ini").string(), c.start, "[end]", c.drop_start, c.drop_end});
    ASSERT_FALSE(b.empty()) << c.start;
    EXPECT_EQ(get(tmp.path / "f.ini"), c.want) << c.drop_start << c.drop_end;
    // The block left open at the end drops everything after its start line,
    // and the backup still holds the whole file.
    EXPECT_EQ(get(b), text);
    sfs::remove(b);
  }
  EXPECT_EQ(call("CLEAR_TEXT_LINES_BETWEEN", {"f.ini", "a", "b", "0", "0"}), "") << "no bare names";
}

// The faults the rewrite must survive: the second rename failing (the file
// was left under the backup name only, where the script would erase it), a
// write failing, a link in the file's place.
TEST(TraceBackupRewrite, FailuresLeaveTheFileAsItWas) {
  test_support::TempDir tmp("vp-trace-rewrite");
  const std::string d = tmp.path.string();
  const std::string text = "keep\ndrop\n";
  auto keep = helper::drop_lines_containing("drop");
  struct Case {
    const char* what;
    uint64_t nth_rename;  // 0: a write fails instead
  } cases[] = {{"second rename", 2}, {"first rename", 1}, {"write", 0}};
  for (const auto& c : cases) {
    put(tmp.path / "h", text);
    struct Restore {
      sys::CallTable saved = sys::calls();
      ~Restore() { sys::calls() = saved; }
    } restore;
    if (c.nth_rename) {
      static uint64_t seen, nth_v;
      seen = 0;
      nth_v = c.nth_rename;
      sys::calls().renameat2 = [](int a, const char* b, int cdir, const char* dd, unsigned f) -> int {
        if (++seen == nth_v) {
          errno = EIO;
          return -1;
        }
        return sys::system_calls().renameat2(a, b, cdir, dd, f);
      };
    } else {
      sys::calls().write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
      };
      sys::calls().pwrite = [](int, const void*, size_t, off_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
      };
    }
    const auto r = helper::rewrite_with_backup(d, "h", keep);
    EXPECT_TRUE(r.backup.empty()) << c.what;
    EXPECT_NE(r.problem, helper::RewriteProblem::kNone) << c.what;
    EXPECT_EQ(get(tmp.path / "h"), text) << c.what;
    EXPECT_EQ(names_in(tmp.path), std::vector<std::string>{"h"}) << c.what << ": nothing else left";
  }
  sfs::remove(tmp.path / "h");
  put(tmp.path / "target", text);
  sfs::create_symlink(tmp.path / "target", tmp.path / "h");
  EXPECT_TRUE(helper::rewrite_with_backup(d, "h", keep).backup.empty()) << "a link is not rewritten";
  EXPECT_EQ(get(tmp.path / "target"), text);
}

}  // namespace
}  // namespace vp
