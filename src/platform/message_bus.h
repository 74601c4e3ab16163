// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Window messages between processes of this user.
//
// A window that accepts messages from other processes owns a datagram
// socket in the folder of named objects (named_object_folder), named by
// its 32-bit handle. Posting a message sends one datagram of three
// little-endian 32-bit words: message, wparam, lparam. The kernel tells the
// receiver who sent each datagram, so the owner of a window can refuse what
// another user sends, whatever the modes of the folder and socket say.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vp {

struct WindowMessage {
  uint32_t message = 0;
  uint32_t wparam = 0;
  uint32_t lparam = 0;
};

struct ReceivedMessage {
  WindowMessage message;
  bool well_formed = false;      // exactly three words; otherwise `message` is zero
  bool from_this_user = false;   // the sender runs as the owner of the window
  uint32_t sender_uid = 0;
  int32_t sender_pid = 0;
  bool wants_reply = false;      // sent with send_window_message: answer with reply()
};

// The path of the socket of a window handle ("" when the folder of named
// objects cannot be had).
std::string message_window_path(uint32_t handle);

class MessageWindow {
 public:
  MessageWindow() = default;
  ~MessageWindow() { close(); }
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  // Draws a handle that no window of this user has and binds its socket
  // (mode 0600). False with the reason in *error.
  bool create(std::string* error = nullptr);
  uint32_t handle() const { return handle_; }
  bool is_open() const { return fd_ >= 0; }
  // The next datagram, waiting up to `timeout` (0: only what is there).
  std::optional<ReceivedMessage> receive(std::chrono::milliseconds timeout);
  // The answer to the last message received, when it wants one.
  bool reply(uint32_t result);
  void close();

 private:
  int fd_ = -1;
  std::string reply_to_;  // the sender address of the last message (abstract)
  uint32_t handle_ = 0;
  std::string path_;
};

// Posts a message to a window of this user; false with the reason when the
// window is not there or cannot be reached.
bool post_window_message(uint32_t handle, const WindowMessage& message, std::string* error = nullptr);

// Sends a message and waits up to `timeout` for the window's answer. Only
// an answer of this user counts.
enum class SendResult { ok, unreachable, timed_out };
SendResult send_window_message(uint32_t handle, const WindowMessage& message, std::chrono::milliseconds timeout,
                               uint32_t& result, std::string* error = nullptr);

}  // namespace vp
