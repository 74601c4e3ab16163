// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The mailbox transport between silent and the network agent. Each endpoint
// is a named shared-memory mailbox of 65804 bytes:
//
//   0      4  window handle of the owner (receives the messages)
//   4      4  length of the data
//   8  65536  data
//   65544  4  reply code
//   65548 256 sender name (1 length byte + up to 255 bytes)
//
// A sender takes the mutex "<server mailbox>/MUTEX" (2000 ms at most),
// writes its name, the length and the data, and sends the owner a window
// message: 0x401 for data, 0x402 for a request whose reply the owner
// writes back into the same mailbox. Names are upper-cased.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/message_bus.h"
#include "platform/shared_memory.h"

namespace vp {

inline constexpr std::size_t kMailboxSize = 65804;
inline constexpr std::size_t kMailboxDataSize = 65536;
namespace mailbox_offset {
inline constexpr std::size_t handle = 0;
inline constexpr std::size_t length = 4;
inline constexpr std::size_t data = 8;
inline constexpr std::size_t reply_code = 65544;
inline constexpr std::size_t sender = 65548;
}  // namespace mailbox_offset

inline constexpr uint32_t kMessageIpcData = 0x401;
inline constexpr uint32_t kMessageIpcRequest = 0x402;
inline constexpr uint32_t kReplyBusy = 0x80000000u;
inline constexpr uint32_t kReplyUnavailable = 0x80000001u;

// Results of the transport's calls.
enum IpcResult : int {
  kIpcOk = 0,
  kIpcMappingFailed = 1,
  kIpcNoServer = 2,
  kIpcExists = 3,
  kIpcTimeOut = 5,
  kIpcBusy = 6,
  kIpcUnavailable = 7,
};

std::string ipc_server_name(std::string_view name);  // "<NAME>/IPC_SERVER", upper case
std::string ipc_mutex_name(std::string_view server_mailbox);

struct IpcTiming {
  std::chrono::milliseconds mutex_wait{2000};
  std::chrono::milliseconds send_timeout{2000};
};

// One incoming message as the owner sees it.
struct IpcIncoming {
  bool request = false;  // 0x402: the reply below is sent back
  std::string data;
  std::string sender;
  std::string reply;       // a request's answer (starts as the data)
  uint32_t reply_code = 0;
};

class IpcMailbox {
 public:
  // The owner's side. `name` is the endpoint's base name; a server mailbox
  // is "<NAME>/IPC_SERVER", a client one "<NAME>/IPC_CLIENT:<8 hex>".
  int create_server(std::string_view name, std::string* error = nullptr);
  int create_client(std::string_view name, std::string* error = nullptr);
  const std::string& mailbox_name() const { return name_; }

  // Handles the next message, waiting up to `wait`; false when none came.
  // Messages of other users and malformed mailboxes are refused (counted).
  bool serve(std::chrono::milliseconds wait, const std::function<void(IpcIncoming&)>& handler);
  uint64_t refused() const { return refused_; }

 private:
  int create(const std::string& mailbox, std::string* error);

  std::string name_;
  SharedMemory box_;
  MessageWindow window_;
  uint64_t refused_ = 0;
};

// The sender's side.
int ipc_send(std::string_view server, std::string_view sender, std::string_view data, const IpcTiming& timing = {});
int ipc_request(std::string_view server, std::string_view sender, std::string_view data, std::string& reply,
                const IpcTiming& timing = {});
int ipc_probe(std::string_view server, const IpcTiming& timing = {});

}  // namespace vp
