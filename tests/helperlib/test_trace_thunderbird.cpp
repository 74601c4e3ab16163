// SPDX-License-Identifier: GPL-3.0-or-later
// A profile written by the real Thunderbird (Debian's thunderbird, run
// headless): its start page, served on 127.0.0.1, sets two cookies and
// enters the mail program's history. The THUNDERBIRD_ exports find the
// profile, refuse while Thunderbird runs, delete the unprotected cookie and
// the history, and leave every other file of the profile as it was; started
// again, Thunderbird sends the protected cookie only.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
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
using testing::CookieServer;
using testing::PurgoDll;
using testing::slurp;
using namespace std::string_literals;
using namespace std::chrono_literals;

const std::string kThunderbird = "/usr/bin/thunderbird";
const std::string kKeepList = "127.0.0.1\x01vpkeep\xFF\0\0"s;

std::string call(const std::string& name, const std::vector<std::string>& params) {
  return PurgoDll::get().call(name, params);
}

// Marionette's wire form: "<length>:<json>".
bool marionette_send(int fd, const std::string& json) {
  const std::string m = std::to_string(json.size()) + ":" + json;
  return ::write(fd, m.data(), m.size()) == static_cast<ssize_t>(m.size());
}
std::string marionette_read(int fd) {
  std::string len;
  char c;
  while (::read(fd, &c, 1) == 1 && c != ':') len += c;
  if (len.empty()) return {};
  std::string body(std::stoul(len), '\0');
  size_t got = 0;
  while (got < body.size()) {
    const ssize_t n = ::read(fd, body.data() + got, body.size() - got);
    if (n <= 0) return {};
    got += static_cast<size_t>(n);
  }
  return body;
}

// Asks Thunderbird to quit as a user would, through its remote control
// (Marionette, on the port it wrote into the profile), so that it closes
// its databases; a terminated Thunderbird leaves them in write-ahead logs.
bool quit_thunderbird(const sfs::path& profile) {
  const std::string port = slurp(profile / "MarionetteActivePort");
  if (port.empty()) return false;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
  bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && !marionette_read(fd).empty() &&
            marionette_send(fd, R"([0,1,"WebDriver:NewSession",{}])") && !marionette_read(fd).empty() &&
            marionette_send(fd, R"([0,2,"Marionette:Quit",{"flags":["eAttemptQuit"]}])") &&
            marionette_read(fd).find("shutdown") != std::string::npos;
  if (fd >= 0) ::close(fd);
  return ok;
}

std::string version_line(const sfs::path& log) {
  ChildProcess p;
  p.set_output_file(log.string());
  if (!p.start(kThunderbird, {kThunderbird, "--version"}) || !p.wait_for(60s)) return "?";
  std::istringstream in(slurp(log));
  for (std::string line; std::getline(in, line);)
    if (line.find("Thunderbird") != std::string::npos) return line;
  return "?";
}

void write_user_js(const sfs::path& profile, const std::string& start_page) {
  std::ofstream(profile / "user.js") << "user_pref(\"mailnews.start_page.enabled\", true);\n"
                                        "user_pref(\"mailnews.start_page.url\", \""
                                     << start_page
                                     << "\");\n"
                                        "user_pref(\"mailnews.start_page.override_url\", \""
                                     << start_page
                                     << "\");\n"
                                        "user_pref(\"mail.shell.checkDefaultClient\", false);\n"
                                        "user_pref(\"mail.provider.suppress_dialog_on_startup\", true);\n"
                                        "user_pref(\"app.update.enabled\", false);\n"
                                        "user_pref(\"marionette.port\", 0);\n";
}

// Starts Thunderbird on the profile and waits until it has loaded `path`
// from the server and holds the profile with its remote control open.
bool start_thunderbird(ChildProcess& tb, const sfs::path& profile, const sfs::path& log, CookieServer& server,
                       const std::string& path) {
  sfs::remove(profile / "MarionetteActivePort");
  tb.set_output_file(log.string());
  if (!tb.start(kThunderbird, {kThunderbird, "--headless", "--no-remote", "--marionette", "--profile", profile.string()}))
    return false;
  for (int i = 0; i < 600; ++i) {
    bool loaded = false;
    for (const auto& r : server.requests()) loaded = loaded || r.rfind("GET " + path + " ", 0) == 0;
    if (loaded && sfs::exists(profile / "MarionetteActivePort") &&
        helper::profile_in_use(profile.string(), helper::Browser::kMozilla))
      return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

bool stop_thunderbird(ChildProcess& tb, const sfs::path& profile) {
  const bool asked = quit_thunderbird(profile);
  const auto code = tb.wait_for(90s);
  if (!code) tb.kill_now();
  return asked && code.has_value();
}

// Every regular file of the profile with its contents.
std::map<std::string, std::string> snapshot(const sfs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = sfs::recursive_directory_iterator(root); it != sfs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file() && !it->is_symlink()) out[sfs::relative(it->path(), root).string()] = slurp(it->path());
  return out;
}

TEST(TraceRealThunderbird, CookiesAndHistoryGoTheRestStays) {
  if (!sfs::exists(kThunderbird)) GTEST_SKIP() << "thunderbird is not installed (scripts/setup.sh installs it)";
  VP_REQUIRE_PURGODLL();
  CookieServer server;
  ASSERT_TRUE(server.ok());
  test_support::TempDir tmp("vp-trace-thunderbird");
  const sfs::path root = tmp.path / "thunderbird";
  const sfs::path profile = root / "vp1234.default-release";
  sfs::create_directories(profile);
  std::ofstream(root / "profiles.ini") << "[General]\nStartWithLastProfile=1\n\n"
                                          "[Profile0]\nName=default-release\nIsRelative=1\n"
                                          "Path=vp1234.default-release\nDefault=1\n";
  write_user_js(profile, server.url("/set"));
  const sfs::path log = tmp.path / "thunderbird.log";
  std::cout << "thunderbird: " << version_line(tmp.path / "version.log") << "\n";

  {
    ChildProcess tb;
    if (!start_thunderbird(tb, profile, log, server, "/set"))
      GTEST_SKIP() << "thunderbird could not run here: " << slurp(log).substr(0, 600);
    // While it runs nothing is touched.
    const std::string before = slurp(profile / "cookies.sqlite");
    EXPECT_EQ(call("THUNDERBIRD_COOKIES_DELETE", {profile.string(), kKeepList}), "LOCKED");
    EXPECT_EQ(call("THUNDERBIRD_HISTORY_DELETE", {profile.string()}), "LOCKED");
    EXPECT_EQ(slurp(profile / "cookies.sqlite"), before);
    ASSERT_TRUE(stop_thunderbird(tb, profile)) << slurp(log).substr(0, 600);
  }

  EXPECT_EQ(call("FIND_THUNDERBIRD_PREFS", {root.string()}), (profile / "prefs.js").string());
  const std::string listing = call("THUNDERBIRD_COOKIES_SHOW_NET", {profile.string(), kKeepList});
  EXPECT_NE(listing.find("-127.0.0.1\x01vpgone\xFF"), std::string::npos) << listing;
  EXPECT_NE(listing.find("+127.0.0.1\x01vpkeep\xFF"), std::string::npos) << listing;

  const auto before = snapshot(profile);
  ASSERT_NE(before.at("cookies.sqlite").find("gone-value"), std::string::npos);
  ASSERT_NE(before.at("places.sqlite").find("127.0.0.1"), std::string::npos);
  const std::string cb = call("THUNDERBIRD_COOKIES_DELETE", {profile.string(), kKeepList});
  ASSERT_EQ(cb.rfind((profile / "cookies.sqlite.").string(), 0), 0u) << cb;
  const std::string hb = call("THUNDERBIRD_HISTORY_DELETE", {profile.string()});
  ASSERT_EQ(hb.rfind((profile / "places.sqlite.").string(), 0), 0u) << hb;

  auto after = snapshot(profile);
  EXPECT_EQ(after.at(sfs::path(cb).filename().string()), before.at("cookies.sqlite"));
  EXPECT_EQ(after.at(sfs::path(hb).filename().string()), before.at("places.sqlite"));
  EXPECT_EQ(after.at("cookies.sqlite").find("gone-value"), std::string::npos) << "the deleted cookie is gone";
  EXPECT_NE(after.at("cookies.sqlite").find("keep-value"), std::string::npos);
  EXPECT_EQ(after.at("places.sqlite").find("127.0.0.1"), std::string::npos);
  // The two stores changed and the two backups are new; every other file
  // (mail folders, address book, keys, settings) is byte for byte as it was.
  size_t others = 0;
  for (const auto& [name, bytes] : before) {
    if (name == "cookies.sqlite" || name == "places.sqlite") continue;
    ++others;
    ASSERT_TRUE(after.count(name)) << name << " is gone";
    EXPECT_TRUE(after.at(name) == bytes) << name << " changed";
  }
  EXPECT_EQ(after.size(), before.size() + 2);
  std::cout << "thunderbird: removed cookie vpgone and the history of 127.0.0.1, kept vpkeep; " << others
            << " other files unchanged; backups " << cb << ", " << hb << "\n";

  // Started again on the cleaned profile, it sends the protected cookie only.
  write_user_js(profile, server.url("/check"));
  const size_t seen = server.cookies_sent().size();
  ChildProcess tb;
  ASSERT_TRUE(start_thunderbird(tb, profile, log, server, "/check")) << slurp(log).substr(0, 600);
  EXPECT_TRUE(stop_thunderbird(tb, profile));
  const auto cookies = server.cookies_sent();
  ASSERT_GT(cookies.size(), seen) << "the start page was asked for without the kept cookie";
  for (size_t i = seen; i < cookies.size(); ++i) EXPECT_EQ(cookies[i], "vpkeep=keep-value");
}

std::string mail_message(const std::string& subject, const std::string& status) {
  return "From - Mon Dec 14 07:00:00 2026\nX-Mozilla-Status: " + status +
         "\nX-Mozilla-Status2: 00000000\nFrom: a@example.org\nTo: b@example.org\nSubject: " + subject +
         "\nMessage-ID: <" + subject + "@example.org>\nDate: Mon, 14 Dec 2026 07:00:00 +0000\n\nbody of " + subject +
         "\n\n";
}

// A local folder in a profile Thunderbird has run on: while it runs nothing
// is touched; afterwards the message marked deleted leaves the Inbox, the
// others stay byte for byte, and Thunderbird opens the profile again and
// quits cleanly with the messages as they were.
TEST(TraceRealThunderbird, DeletedMessagesLeaveTheLocalFolder) {
  if (!sfs::exists(kThunderbird)) GTEST_SKIP() << "thunderbird is not installed (scripts/setup.sh installs it)";
  VP_REQUIRE_PURGODLL();
  CookieServer server;
  ASSERT_TRUE(server.ok());
  test_support::TempDir tmp("vp-trace-thunderbird-mail");
  const sfs::path root = tmp.path / "thunderbird";
  const sfs::path profile = root / "vp5678.default-release";
  const sfs::path local = profile / "Mail" / "Local Folders";
  sfs::create_directories(local);
  std::ofstream(root / "profiles.ini") << "[Profile0]\nName=default-release\nIsRelative=1\n"
                                          "Path=vp5678.default-release\nDefault=1\n";
  write_user_js(profile, server.url("/mail"));
  const std::string kept = mail_message("vpkeptone", "0001") + mail_message("vpkepttwo", "0000");
  const std::string inbox = mail_message("vpkeptone", "0001") + mail_message("vpgonemsg", "0009") +
                            mail_message("vpkepttwo", "0000");
  std::ofstream(local / "Inbox", std::ios::binary) << inbox;
  const sfs::path log = tmp.path / "thunderbird.log";
  {
    ChildProcess tb;
    if (!start_thunderbird(tb, profile, log, server, "/mail"))
      GTEST_SKIP() << "thunderbird could not run here: " << slurp(log).substr(0, 600);
    EXPECT_EQ(call("THUNDERBIRD_DELETED_MAIL", {root.string(), "0"}), "");
    EXPECT_EQ(slurp(local / "Inbox"), inbox) << "nothing changes while Thunderbird holds the profile";
    ASSERT_TRUE(stop_thunderbird(tb, profile)) << slurp(log).substr(0, 600);
  }
  const bool indexed = sfs::exists(local / "Inbox.msf");
  const std::string answer = call("THUNDERBIRD_DELETED_MAIL", {root.string(), "0"});
  ASSERT_EQ(answer.rfind((local / "Inbox.").string(), 0), 0u) << answer;
  EXPECT_EQ(answer.find((local / "Inbox.msf").string()) != std::string::npos, indexed) << answer;
  EXPECT_EQ(slurp(local / "Inbox"), kept);
  // What the script would do with the answer: the old file and index go.
  for (size_t at = 0; at < answer.size();) {
    const size_t end = answer.find('\0', at);
    sfs::remove(answer.substr(at, end - at));
    at = end + 1;
  }

  write_user_js(profile, server.url("/again"));
  ChildProcess tb;
  ASSERT_TRUE(start_thunderbird(tb, profile, log, server, "/again")) << slurp(log).substr(0, 600);
  EXPECT_TRUE(stop_thunderbird(tb, profile)) << slurp(log).substr(0, 600);
  EXPECT_EQ(slurp(local / "Inbox").rfind(kept, 0), 0u) << "Thunderbird opened the compacted profile and kept its messages";
  EXPECT_EQ(slurp(local / "Inbox").find("vpgonemsg"), std::string::npos);
  std::cout << "thunderbird: the deleted message left the Inbox, " << kept.size()
            << " bytes of kept messages unchanged, the profile opened again (index " << (indexed ? "rebuilt" : "absent")
            << " before)\n";
}

}  // namespace
}  // namespace vp
