// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/message_bus.h"
#include "platform/fs_handle.h"

#include <poll.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/entropy.h"
#include "platform/named_mutex.h"
#include "platform/sys_calls.h"

namespace vp {
namespace {

// A message on the wire is three 32-bit words (message, wparam and lparam), each in little-endian
// byte order.
constexpr size_t kWireSize = 12;

// Bytes go out least significant first, whatever the host's order: 0x01020304 is stored as 04 03
// 02 01.
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool fill_address(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // The path must fit with its terminating NUL; an empty path, which message_window_path gives
  // when there is no folder, is refused here too.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

std::string message_window_path(uint32_t handle) {
  const std::string folder = named_object_folder();
  if (folder.empty()) return {};
  char name[32];
  // The handle becomes eight upper-case hex digits: 0x1A2B gives "/window-00001A2B".
  std::snprintf(name, sizeof name, "/window-%08X", handle);
  return folder + name;
}

bool MessageWindow::create(std::string* error) {
  // Closing first removes the socket file of an earlier create, so a window has one name at a
  // time.
  close();
  std::string err;
  if (named_object_folder(&err).empty()) {
    if (error) *error = err;
    return false;
  }
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  const int on = 1;
  // The kernel then attaches the sender's credentials to every datagram.
  if (::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
    if (error) *error = std::string("SO_PASSCRED: ") + std::strerror(errno);
    ::close(fd);
    return false;
  }
  // Up to 64 random handles are tried; 0 is skipped but still uses up an attempt, and only
  // EADDRINUSE, a name already taken, leads to another try.
  for (int attempt = 0; attempt < 64; ++attempt) {
    uint32_t handle = 0;
    os_entropy(&handle, sizeof handle);
    if (handle == 0) continue;
    const std::string path = message_window_path(handle);
    sockaddr_un addr;
    if (!fill_address(path, addr)) {
      if (error) *error = path + ": path too long for a socket";
      ::close(fd);
      return false;
    }
    // Only the owner may reach the socket; the folder is private already.
    const mode_t old = ::umask(0177);
    const int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    const int e = errno;
    ::umask(old);
    if (rc == 0) {
      fd_ = fd;
      handle_ = handle;
      path_ = path;
      return true;
    }
    if (e != EADDRINUSE) {
      if (error) *error = path + ": " + std::strerror(e);
      ::close(fd);
      return false;
    }
  }
  if (error) *error = "no free window handle";
  ::close(fd);
  return false;
}

std::optional<ReceivedMessage> MessageWindow::receive(std::chrono::milliseconds timeout) {
  if (fd_ < 0) return std::nullopt;
  pollfd p{fd_, POLLIN, 0};
  int rc;
  do {
    rc = ::poll(&p, 1, static_cast<int>(timeout.count()));
  } while (rc < 0 && errno == EINTR && timeout.count() == 0);
  if (rc <= 0) return std::nullopt;

  // The buffer is larger than a message, so a longer datagram shows its real length (up to 64
  // bytes) and is rejected as not well formed instead of being read as a valid one.
  uint8_t buf[64];
  iovec iov{buf, sizeof buf};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
  sockaddr_un from{};
  msghdr msg{};
  msg.msg_name = &from;
  msg.msg_namelen = sizeof from;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  // MSG_DONTWAIT keeps the call from blocking should the datagram that poll reported be gone.
  const ssize_t n = ::recvmsg(fd_, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  if (n < 0) return std::nullopt;

  ReceivedMessage out;
  bool have_cred = false;
  // Where several credential records came, the last one counts.
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
      ucred cred;
      std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
      out.sender_uid = cred.uid;
      out.sender_pid = cred.pid;
      have_cred = true;
    }
  }
  // Without credentials nobody can say who sent it: not this user.
  out.from_this_user = have_cred && out.sender_uid == fs::current_user_id();
  // A message is well formed only with exactly 12 bytes and no truncation; otherwise the message
  // fields keep their defaults.
  out.well_formed = n == static_cast<ssize_t>(kWireSize) && (msg.msg_flags & MSG_TRUNC) == 0;
  // A sender that waits for an answer has an (abstract) address of its own.
  reply_to_.clear();
  // A sender that never bound an address arrives with a name no longer than its family and gets no
  // reply address; reply_to_ is replaced on each receive, so only the message received last can be
  // answered.
  if (msg.msg_namelen > sizeof(sa_family_t) && msg.msg_namelen <= sizeof from)
    reply_to_.assign(reinterpret_cast<const char*>(&from), msg.msg_namelen);
  out.wants_reply = !reply_to_.empty();
  if (out.well_formed) {
    out.message.message = get32(buf);
    out.message.wparam = get32(buf + 4);
    out.message.lparam = get32(buf + 8);
  }
  return out;
}

bool MessageWindow::reply(uint32_t result) {
  if (fd_ < 0 || reply_to_.empty()) return false;
  uint8_t buf[4];
  put32(buf, result);
  const ssize_t n = ::sendto(fd_, buf, sizeof buf, MSG_DONTWAIT | MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(reply_to_.data()),
                             static_cast<socklen_t>(reply_to_.size()));
  // The reply address is cleared whether or not the send went through, so each message gets at
  // most one answer.
  reply_to_.clear();
  return n == static_cast<ssize_t>(sizeof buf);
}

void MessageWindow::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    // Removing the socket file frees the name for a later bind; with fd_ reset, receive and reply
    // return at once.
    sys::unlinkat(AT_FDCWD, path_.c_str(), 0);
  }
  fd_ = -1;
  handle_ = 0;
  path_.clear();
}

namespace {

// The socket of a window of this user, or -1.
bool window_address(uint32_t handle, sockaddr_un& addr, std::string* error) {
  const std::string path = message_window_path(handle);
  if (!fill_address(path, addr)) {
    if (error) *error = "no window " + std::to_string(handle);
    return false;
  }
  struct stat st{};
  // lstat rather than stat, so a symbolic link at that name does not count even if it points to
  // this user's socket.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != fs::current_user_id()) {
    if (error) *error = path + ": no window of this user";
    return false;
  }
  return true;
}

}  // namespace

SendResult send_window_message(uint32_t handle, const WindowMessage& message, std::chrono::milliseconds timeout,
                               uint32_t& result, std::string* error) {
  sockaddr_un addr;
  if (!window_address(handle, addr, error)) return SendResult::unreachable;
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = std::string("socket: ") + std::strerror(errno);
    return SendResult::unreachable;
  }
  // An address of its own (the kernel picks an abstract name) so that the
  // answer can come back; the answer's sender is checked like any message.
  const int on = 1;
  sa_family_t family = AF_UNIX;
  // Binding with only the family as the address makes the kernel give the socket an abstract name
  // of its own; SO_PASSCRED makes the answer carry its sender's credentials so they can be
  // checked.
  if (::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&family), sizeof family) != 0) {
    if (error) *error = std::string("bind: ") + std::strerror(errno);
    ::close(fd);
    return SendResult::unreachable;
  }
  uint8_t buf[kWireSize];
  put32(buf, message.message);
  put32(buf + 4, message.wparam);
  put32(buf + 8, message.lparam);
  // With MSG_DONTWAIT, a full receiving queue is an error at once instead of a wait.
  if (::sendto(fd, buf, sizeof buf, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr), sizeof addr) !=
      static_cast<ssize_t>(sizeof buf)) {
    if (error) *error = std::string("send: ") + std::strerror(errno);
    ::close(fd);
    return SendResult::unreachable;
  }
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    // A poll that times out or is interrupted just goes round again; the time left is worked out
    // anew each round, so the loop ends at the deadline.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    uint8_t in[16];
    iovec iov{in, sizeof in};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(fd, &msg, MSG_DONTWAIT);
    // Only a 4-byte datagram is an answer; anything else is dropped and the wait goes on.
    if (n != 4) continue;
    bool ours = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
        ucred cred;
        std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
        // Where several credential records came, the last one decides.
        ours = cred.uid == fs::current_user_id();
      }
    }
    if (!ours) continue;  // an answer from another user is no answer
    result = get32(in);
    ::close(fd);
    return SendResult::ok;
  }
  ::close(fd);
  // On timeout, `result` is left as it was.
  if (error) *error = "no answer in time";
  return SendResult::timed_out;
}

// No address is bound here, so the receiver sees wants_reply false and no answer comes back.
bool post_window_message(uint32_t handle, const WindowMessage& message, std::string* error) {
  const std::string path = message_window_path(handle);
  sockaddr_un addr;
  if (!fill_address(path, addr)) {
    if (error) *error = "no window " + std::to_string(handle);
    return false;
  }
  // The socket must be one of this user's: a name planted by another user
  // in a folder that is not private would otherwise receive our messages.
  struct stat st{};
  // The same check as in window_address: only a socket of the current user, and never a link,
  // receives the message.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != fs::current_user_id()) {
    if (error) *error = path + ": no window of this user";
    return false;
  }
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (error) *error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  uint8_t buf[kWireSize];
  put32(buf, message.message);
  put32(buf + 4, message.wparam);
  put32(buf + 8, message.lparam);
  const ssize_t n =
      ::sendto(fd, buf, sizeof buf, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  // errno is saved before close, which may change it.
  const int e = errno;
  ::close(fd);
  if (n != static_cast<ssize_t>(sizeof buf)) {
    if (error) *error = path + ": " + std::strerror(e);
    return false;
  }
  return true;
}

}  // namespace vp
