// SPDX-License-Identifier: GPL-3.0-or-later
// Profiles written by the real browsers (Debian's chromium and firefox-esr,
// run headless against a small HTTP server on 127.0.0.1 that sets cookies):
// the library lists and deletes their cookies with a protected one kept,
// clears their history, refuses while the browser runs, and the browser
// started again on the cleaned profile still sends the protected cookie and
// no other.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "helperlib/cookie_server.h"
#include "helperlib/purgodll_handle.h"
#include "helperlib/traces/browser_stores.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;
using testing::PurgoDll;
using namespace std::string_literals;
using namespace std::chrono_literals;
using testing::CookieServer;
using testing::slurp;

// Discards the null flag; these tests only compare the returned bytes.
std::string call(const std::string& name, const std::vector<std::string>& params) {
  return PurgoDll::get().call(name, params);
}
// Returns the browser's exit code, -1 if it could not start, or -2 if it was still running after
// 90 seconds and had to be killed.
int run_browser(const std::string& program, const std::vector<std::string>& args, const sfs::path& log) {
  ChildProcess p;
  p.set_output_file(log.string());
  std::string why;
  if (!p.start(program, args, &why)) return -1;
  const auto code = p.wait_for(90s);
  if (!code) {
    p.kill_now();
    return -2;
  }
  return *code;
}

// Starts the browser to stay running and waits until it holds the profile.
bool start_holding(ChildProcess& p, const std::string& program, const std::vector<std::string>& args,
                   const sfs::path& log, const std::string& profile, helper::Browser b) {
  p.set_output_file(log.string());
  if (!p.start(program, args)) return false;
  // Polls 300 times at 100 ms intervals, so the browser has about 30 seconds to lock the profile
  // before this gives up.
  for (int i = 0; i < 300; ++i) {
    if (helper::profile_in_use(profile, b)) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

std::string version_of(const std::string& program, const sfs::path& log) {
  ChildProcess p;
  p.set_output_file(log.string());
  // A start failure or a 30-second timeout gives "?" rather than failing the test.
  if (!p.start(program, {program, "--version"}) || !p.wait_for(30s)) return "?";
  // The first line that names a version (chromium's wrapper script may
  // print its own complaints first).
  std::istringstream in(slurp(log));
  for (std::string line; std::getline(in, line);)
    if (line.find("Chromium") != std::string::npos || line.find("Firefox") != std::string::npos) return line;
  return "?";
}

// This protected list holds one cookie pair, domain and name joined by byte 1 and ended by 255. It
// is followed by a zero byte and an empty domain section closed by a second zero. Without that
// second zero the list would protect nothing.
const std::string kKeepList = "127.0.0.1\x01vpkeep\xFF\0\0"s;

TEST(TraceRealBrowsers, Chromium) {
  const std::string chromium = "/usr/bin/chromium";
  // If the browser is missing or cannot run, the test is skipped rather than failed, because it
  // depends on the host.
  if (!sfs::exists(chromium)) GTEST_SKIP() << "chromium is not installed (scripts/setup.sh installs it)";
  VP_REQUIRE_PURGODLL();
  CookieServer server;
  ASSERT_TRUE(server.ok());
  test_support::TempDir tmp("vp-trace-chromium");
  const sfs::path data = tmp.path / "chromium";
  const sfs::path log = tmp.path / "browser.log";
  const std::vector<std::string> common = {chromium, "--headless=new", "--no-sandbox", "--disable-gpu",
                                           "--no-first-run", "--user-data-dir=" + data.string()};
  // Copies the shared arguments so each run adds only its own flags and URL.
  auto with = [&](std::vector<std::string> extra) {
    auto a = common;
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  };
  std::cout << "chromium: " << version_of(chromium, tmp.path / "version.log") << "\n";
  // This first headless run visits the server's cookie-setting page and exits, leaving a populated
  // profile behind.
  const int rc = run_browser(chromium, with({"--dump-dom", server.url("/set")}), log);
  if (rc != 0) GTEST_SKIP() << "chromium could not run here (exit " << rc << "): " << slurp(log).substr(0, 400);
  const std::string profile = (data / "Default").string();
  const std::string store = helper::cookie_store_name(profile, helper::Browser::kChromium);
  // The listing marks each cookie with '-' if it would be deleted and '+' if it is protected.
  const std::string listing = call("CHROMIUM_COOKIES_SHOW_NET", {profile, kKeepList});
  EXPECT_NE(listing.find("-127.0.0.1\x01vpgone\xFF"), std::string::npos) << listing;
  EXPECT_NE(listing.find("+127.0.0.1\x01vpkeep\xFF"), std::string::npos) << listing;

  {
    // While a browser holds the profile, every delete must answer "LOCKED" and leave the cookie
    // store byte-identical.
    ChildProcess running;
    ASSERT_TRUE(start_holding(running, chromium, with({server.url("/")}), log, profile, helper::Browser::kChromium))
        << slurp(log).substr(0, 400);
    const std::string before = slurp(data / "Default" / store);
    EXPECT_EQ(call("CHROMIUM_COOKIES_DELETE", {profile, kKeepList}), "LOCKED");
    EXPECT_EQ(call("CHROMIUM_HISTORY_DELETE", {profile}), "LOCKED");
    EXPECT_EQ(call("CHROMIUM_SITE_RECORDS_DELETE", {profile}), "LOCKED");
    EXPECT_EQ(slurp(data / "Default" / store), before);
    // The browser is terminated and waited for before the block ends, so the profile is released
    // for the deletes below.
    running.terminate();
    running.wait_for(30s);
  }

  const std::string old_cookies = slurp(data / "Default" / store);
  ASSERT_NE(old_cookies.find("vpgone"), std::string::npos);
  // A successful delete returns the backup's path. rfind with position 0 is a prefix test: the
  // store's name, then a dot, then a suffix.
  const std::string backup = call("CHROMIUM_COOKIES_DELETE", {profile, kKeepList});
  ASSERT_EQ(backup.rfind(profile + "/" + store + ".", 0), 0u) << backup;
  // The backup keeps the old bytes in full, while the live store loses only the unprotected
  // cookie.
  EXPECT_EQ(slurp(backup), old_cookies);
  const std::string now = slurp(data / "Default" / store);
  EXPECT_EQ(now.find("vpgone"), std::string::npos) << "the deleted cookie is not in the new store";
  EXPECT_NE(now.find("vpkeep"), std::string::npos);

  ASSERT_NE(slurp(data / "Default/History").find("127.0.0.1"), std::string::npos);
  // History is cleared the same way, with a backup named after the History file.
  const std::string hb = call("CHROMIUM_HISTORY_DELETE", {profile});
  ASSERT_EQ(hb.rfind(profile + "/History.", 0), 0u) << hb;
  EXPECT_EQ(slurp(data / "Default/History").find("127.0.0.1"), std::string::npos);
  std::cout << "chromium: removed vpgone and the history of 127.0.0.1; backups " << backup << ", " << hb << "\n";

  // The browser's record of the visit in Preferences goes; the rest of
  // the file (the profile's settings) stays.
  const std::string old_prefs = slurp(data / "Default/Preferences");
  const size_t record = old_prefs.find("\"http://127.0.0.1:");
  ASSERT_NE(record, std::string::npos) << old_prefs;
  std::cout << "chromium: Preferences records the visit: " << old_prefs.substr(record, 120) << "\n";
  const std::string pb = call("CHROMIUM_SITE_RECORDS_DELETE", {profile});
  ASSERT_EQ(pb.rfind(profile + "/Preferences.", 0), 0u) << pb;
  EXPECT_EQ(slurp(pb), old_prefs);
  const std::string prefs = slurp(data / "Default/Preferences");
  EXPECT_EQ(prefs.find("127.0.0.1"), std::string::npos) << prefs.substr(0, 400);
  // The "exit_type" setting survives, which shows that only the site record was removed from
  // Preferences.
  EXPECT_NE(prefs.find("\"exit_type\""), std::string::npos);

  // The browser takes the cleaned profile and sends the protected cookie only.
  ASSERT_EQ(run_browser(chromium, with({"--dump-dom", server.url("/check")}), log), 0) << slurp(log).substr(0, 400);
  const auto sent = server.cookies_sent();
  ASSERT_FALSE(sent.empty());
  // The last request must carry exactly the protected cookie and nothing else.
  EXPECT_EQ(sent.back(), "vpkeep=keep-value");
}

TEST(TraceRealBrowsers, Firefox) {
  const std::string firefox = "/usr/bin/firefox-esr";
  if (!sfs::exists(firefox)) GTEST_SKIP() << "firefox-esr is not installed (scripts/setup.sh installs it)";
  VP_REQUIRE_PURGODLL();
  CookieServer server;
  ASSERT_TRUE(server.ok());
  test_support::TempDir tmp("vp-trace-firefox");
  // The profile directory is created up front and given a Firefox-style profile name.
  const sfs::path prof = tmp.path / "abcd1234.default-esr";
  sfs::create_directories(prof);
  const sfs::path log = tmp.path / "browser.log";
  const std::string profile = prof.string();
  auto args = [&](std::vector<std::string> extra) {
    std::vector<std::string> a = {firefox, "--headless", "--no-remote", "--profile", profile};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  };
  std::cout << "firefox: " << version_of(firefox, tmp.path / "version.log") << "\n";
  // Firefox is run with a screenshot target so the headless run loads the page and then exits.
  const int rc = run_browser(firefox, args({"--screenshot", (tmp.path / "shot.png").string(), server.url("/set")}), log);
  // A run that exits with 0 but writes no cookie store also counts as unable to run here.
  if (rc != 0 || !sfs::exists(prof / "cookies.sqlite"))
    GTEST_SKIP() << "firefox-esr could not run here (exit " << rc << "): " << slurp(log).substr(0, 400);
  const std::string listing = call("FIREFOX_COOKIES_SHOW_NET", {profile, kKeepList});
  EXPECT_NE(listing.find("-127.0.0.1\x01vpgone\xFF"), std::string::npos) << listing;
  EXPECT_NE(listing.find("+127.0.0.1\x01vpkeep\xFF"), std::string::npos) << listing;

  {
    ChildProcess running;
    // Firefox profiles are checked for locking with the kMozilla kind.
    ASSERT_TRUE(start_holding(running, firefox, args({server.url("/")}), log, profile, helper::Browser::kMozilla))
        << slurp(log).substr(0, 400);
    const std::string before = slurp(prof / "cookies.sqlite");
    EXPECT_EQ(call("FIREFOX_COOKIES_DELETE", {profile, kKeepList}), "LOCKED");
    EXPECT_EQ(call("FIREFOX_HISTORY_DELETE", {profile}), "LOCKED");
    EXPECT_EQ(slurp(prof / "cookies.sqlite"), before);
    running.terminate();
    running.wait_for(30s);
  }

  const std::string old_cookies = slurp(prof / "cookies.sqlite");
  // Firefox's store is checked by cookie value rather than by name.
  ASSERT_NE(old_cookies.find("gone-value"), std::string::npos);
  const std::string backup = call("FIREFOX_COOKIES_DELETE", {profile, kKeepList});
  ASSERT_EQ(backup.rfind(profile + "/cookies.sqlite.", 0), 0u) << backup;
  EXPECT_EQ(slurp(backup), old_cookies);
  const std::string now = slurp(prof / "cookies.sqlite");
  EXPECT_EQ(now.find("gone-value"), std::string::npos) << "the deleted cookie is not in the new store";
  EXPECT_NE(now.find("keep-value"), std::string::npos);

  ASSERT_NE(slurp(prof / "places.sqlite").find("127.0.0.1"), std::string::npos);
  const std::string hb = call("FIREFOX_HISTORY_DELETE", {profile});
  ASSERT_EQ(hb.rfind(profile + "/places.sqlite.", 0), 0u) << hb;
  EXPECT_EQ(slurp(prof / "places.sqlite").find("127.0.0.1"), std::string::npos);
  std::cout << "firefox: removed vpgone and the history of 127.0.0.1; backups " << backup << ", " << hb << "\n";

  // A second screenshot path keeps the first image from being overwritten.
  ASSERT_EQ(run_browser(firefox, args({"--screenshot", (tmp.path / "shot2.png").string(), server.url("/check")}), log), 0)
      << slurp(log).substr(0, 400);
  const auto sent = server.cookies_sent();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), "vpkeep=keep-value");
}

}  // namespace
}  // namespace vp
