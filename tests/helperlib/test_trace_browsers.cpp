// Profiles written by the real browsers (Debian's chromium and firefox-esr,
// run headless against a small HTTP server on 127.0.0.1 that sets cookies):
// the library lists and deletes their cookies with a protected one kept,
// clears their history, refuses while the browser runs, and the browser
// started again on the cleaned profile still sends the protected cookie and
// no other.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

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

std::string call(const std::string& name, const std::vector<std::string>& params) {
  return PurgoDll::get().call(name, params);
}
std::string get(const sfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Answers every request with a small page; "/set" also sets the cookies
// vpgone and vpkeep. The Cookie headers the browser sends are recorded.
class CookieServer {
 public:
  CookieServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~CookieServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  bool ok() const { return port_ != 0; }
  std::vector<std::string> cookies_sent() {
    std::lock_guard<std::mutex> g(m_);
    return cookies_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::string req;
      char buf[4096];
      for (int rounds = 0; rounds < 50 && req.find("\r\n\r\n") == std::string::npos; ++rounds) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 100) <= 0) continue;
        const ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        req.append(buf, static_cast<size_t>(n));
      }
      const size_t ck = req.find("\r\nCookie: ");
      if (ck != std::string::npos) {
        std::lock_guard<std::mutex> g(m_);
        cookies_.push_back(req.substr(ck + 10, req.find("\r\n", ck + 2) - ck - 10));
      }
      std::string resp = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n";
      if (req.rfind("GET /set", 0) == 0)
        resp += "Set-Cookie: vpgone=gone-value; Max-Age=86400; Path=/\r\n"
                "Set-Cookie: vpkeep=keep-value; Max-Age=86400; Path=/\r\n";
      const std::string body = "<html><head><title>vp</title></head><body>vp-visited-page</body></html>";
      resp += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
      (void)!::write(c, resp.data(), resp.size());
      ::close(c);
    }
  }
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex m_;
  std::vector<std::string> cookies_;
};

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
  for (int i = 0; i < 300; ++i) {
    if (helper::profile_in_use(profile, b)) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

std::string version_of(const std::string& program, const sfs::path& log) {
  ChildProcess p;
  p.set_output_file(log.string());
  if (!p.start(program, {program, "--version"}) || !p.wait_for(30s)) return "?";
  // The first line that names a version (chromium's wrapper script may
  // print its own complaints first).
  std::istringstream in(get(log));
  for (std::string line; std::getline(in, line);)
    if (line.find("Chromium") != std::string::npos || line.find("Firefox") != std::string::npos) return line;
  return "?";
}

const std::string kKeepList = "127.0.0.1\x01vpkeep\xFF\0\0"s;

TEST(TraceRealBrowsers, Chromium) {
  const std::string chromium = "/usr/bin/chromium";
  if (!sfs::exists(chromium)) GTEST_SKIP() << "chromium is not installed (scripts/setup.sh installs it)";
  VP_REQUIRE_PURGODLL();
  CookieServer server;
  ASSERT_TRUE(server.ok());
  test_support::TempDir tmp("vp-trace-chromium");
  const sfs::path data = tmp.path / "chromium";
  const sfs::path log = tmp.path / "browser.log";
  const std::vector<std::string> common = {chromium, "--headless=new", "--no-sandbox", "--disable-gpu",
                                           "--no-first-run", "--user-data-dir=" + data.string()};
  auto with = [&](std::vector<std::string> extra) {
    auto a = common;
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  };
  std::cout << "chromium: " << version_of(chromium, tmp.path / "version.log") << "\n";
  const int rc = run_browser(chromium, with({"--dump-dom", server.url("/set")}), log);
  if (rc != 0) GTEST_SKIP() << "chromium could not run here (exit " << rc << "): " << get(log).substr(0, 400);
  const std::string profile = (data / "Default").string();
  const std::string store = helper::cookie_store_name(profile, helper::Browser::kChromium);
  const std::string listing = call("CHROMIUM_COOKIES_SHOW_NET", {profile, kKeepList});
  EXPECT_NE(listing.find("-127.0.0.1\x01vpgone\xFF"), std::string::npos) << listing;
  EXPECT_NE(listing.find("+127.0.0.1\x01vpkeep\xFF"), std::string::npos) << listing;

  {
    ChildProcess running;
    ASSERT_TRUE(start_holding(running, chromium, with({server.url("/")}), log, profile, helper::Browser::kChromium))
        << get(log).substr(0, 400);
    const std::string before = get(data / "Default" / store);
    EXPECT_EQ(call("CHROMIUM_COOKIES_DELETE", {profile, kKeepList}), "LOCKED");
    EXPECT_EQ(call("CHROMIUM_HISTORY_DELETE", {profile}), "LOCKED");
    EXPECT_EQ(get(data / "Default" / store), before);
    running.terminate();
    running.wait_for(30s);
  }

  const std::string old_cookies = get(data / "Default" / store);
  ASSERT_NE(old_cookies.find("vpgone"), std::string::npos);
  const std::string backup = call("CHROMIUM_COOKIES_DELETE", {profile, kKeepList});
  ASSERT_EQ(backup.rfind(profile + "/" + store + ".", 0), 0u) << backup;
  EXPECT_EQ(get(backup), old_cookies);
  const std::string now = get(data / "Default" / store);
  EXPECT_EQ(now.find("vpgone"), std::string::npos) << "the deleted cookie is not in the new store";
  EXPECT_NE(now.find("vpkeep"), std::string::npos);

  ASSERT_NE(get(data / "Default/History").find("127.0.0.1"), std::string::npos);
  const std::string hb = call("CHROMIUM_HISTORY_DELETE", {profile});
  ASSERT_EQ(hb.rfind(profile + "/History.", 0), 0u) << hb;
  EXPECT_EQ(get(data / "Default/History").find("127.0.0.1"), std::string::npos);
  std::cout << "chromium: removed vpgone and the history of 127.0.0.1; backups " << backup << ", " << hb << "\n";

  // The browser takes the cleaned profile and sends the protected cookie only.
  ASSERT_EQ(run_browser(chromium, with({"--dump-dom", server.url("/check")}), log), 0) << get(log).substr(0, 400);
  const auto sent = server.cookies_sent();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), "vpkeep=keep-value");
}

TEST(TraceRealBrowsers, Firefox) {
  const std::string firefox = "/usr/bin/firefox-esr";
  if (!sfs::exists(firefox)) GTEST_SKIP() << "firefox-esr is not installed (scripts/setup.sh installs it)";
  VP_REQUIRE_PURGODLL();
  CookieServer server;
  ASSERT_TRUE(server.ok());
  test_support::TempDir tmp("vp-trace-firefox");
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
  const int rc = run_browser(firefox, args({"--screenshot", (tmp.path / "shot.png").string(), server.url("/set")}), log);
  if (rc != 0 || !sfs::exists(prof / "cookies.sqlite"))
    GTEST_SKIP() << "firefox-esr could not run here (exit " << rc << "): " << get(log).substr(0, 400);
  const std::string listing = call("FIREFOX_COOKIES_SHOW_NET", {profile, kKeepList});
  EXPECT_NE(listing.find("-127.0.0.1\x01vpgone\xFF"), std::string::npos) << listing;
  EXPECT_NE(listing.find("+127.0.0.1\x01vpkeep\xFF"), std::string::npos) << listing;

  {
    ChildProcess running;
    ASSERT_TRUE(start_holding(running, firefox, args({server.url("/")}), log, profile, helper::Browser::kMozilla))
        << get(log).substr(0, 400);
    const std::string before = get(prof / "cookies.sqlite");
    EXPECT_EQ(call("FIREFOX_COOKIES_DELETE", {profile, kKeepList}), "LOCKED");
    EXPECT_EQ(call("FIREFOX_HISTORY_DELETE", {profile}), "LOCKED");
    EXPECT_EQ(get(prof / "cookies.sqlite"), before);
    running.terminate();
    running.wait_for(30s);
  }

  const std::string old_cookies = get(prof / "cookies.sqlite");
  ASSERT_NE(old_cookies.find("gone-value"), std::string::npos);
  const std::string backup = call("FIREFOX_COOKIES_DELETE", {profile, kKeepList});
  ASSERT_EQ(backup.rfind(profile + "/cookies.sqlite.", 0), 0u) << backup;
  EXPECT_EQ(get(backup), old_cookies);
  const std::string now = get(prof / "cookies.sqlite");
  EXPECT_EQ(now.find("gone-value"), std::string::npos) << "the deleted cookie is not in the new store";
  EXPECT_NE(now.find("keep-value"), std::string::npos);

  ASSERT_NE(get(prof / "places.sqlite").find("127.0.0.1"), std::string::npos);
  const std::string hb = call("FIREFOX_HISTORY_DELETE", {profile});
  ASSERT_EQ(hb.rfind(profile + "/places.sqlite.", 0), 0u) << hb;
  EXPECT_EQ(get(prof / "places.sqlite").find("127.0.0.1"), std::string::npos);
  std::cout << "firefox: removed vpgone and the history of 127.0.0.1; backups " << backup << ", " << hb << "\n";

  ASSERT_EQ(run_browser(firefox, args({"--screenshot", (tmp.path / "shot2.png").string(), server.url("/check")}), log), 0)
      << get(log).substr(0, 400);
  const auto sent = server.cookies_sent();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), "vpkeep=keep-value");
}

}  // namespace
}  // namespace vp
