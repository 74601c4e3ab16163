// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small HTTP server on 127.0.0.1 for the tests that run real browsers and
// mail programs, and a whole-file read.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vp::testing {

// Reads the file's bytes unchanged; a file that cannot be opened yields an empty string.
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Answers every request with a small page; "/set" also sets the cookies
// vpgone and vpkeep. The request lines and the Cookie headers the program
// sends are recorded.
class CookieServer {
 public:
  // Binding to port 0 lets the kernel choose a free port, and getsockname reads it back. If any
  // step fails, the constructor returns with port_ still 0, so ok() is false and no thread is
  // started.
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
  // serve() checks stop_ at least every 100 ms, and the join comes before close so the thread
  // never polls a closed socket.
  ~CookieServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  bool ok() const { return port_ != 0; }
  // Returns a copy taken under the lock because serve() appends from its own thread.
  std::vector<std::string> cookies_sent() {
    std::lock_guard<std::mutex> g(m_);
    return cookies_;
  }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> g(m_);
    return requests_;
  }

 private:
  // Handles one connection at a time: it replies once and closes.
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      std::string req;
      char buf[4096];
      // Reads until the blank line that ends the headers, giving up after 50 waits of 100 ms each
      // (about five seconds) or at end of stream; any body is not read.
      for (int rounds = 0; rounds < 50 && req.find("\r\n\r\n") == std::string::npos; ++rounds) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 100) <= 0) continue;
        const ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        req.append(buf, static_cast<size_t>(n));
      }
      {
        std::lock_guard<std::mutex> g(m_);
        requests_.push_back(req.substr(0, req.find("\r\n")));
      }
      // Searching with the leading CRLF matches only at the start of a header line. For
      // "\r\nCookie: a=1\r\n", the value starts 10 characters after ck and ends at the next CRLF,
      // so "a=1" is recorded. Only the first Cookie header counts.
      const size_t ck = req.find("\r\nCookie: ");
      if (ck != std::string::npos) {
        std::lock_guard<std::mutex> g(m_);
        cookies_.push_back(req.substr(ck + 10, req.find("\r\n", ck + 2) - ck - 10));
      }
      std::string resp = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n";
      // rfind at position 0 is a prefix test, so any GET path beginning with "/set" gets the two
      // cookies.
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
  // Stays 0 while the server is not listening; ok() tests it.
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex m_;
  // Both lists are filled by serve() and read by the test thread, always under m_.
  std::vector<std::string> cookies_;
  std::vector<std::string> requests_;
};

}  // namespace vp::testing
