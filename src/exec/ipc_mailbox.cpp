// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/ipc_mailbox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/entropy.h"
#include "platform/named_mutex.h"

namespace vp {
namespace {

// Upper-cases ASCII only: bytes outside a to z, such as multibyte UTF-8, pass through unchanged.
// Both ends therefore derive the same names whatever the locale.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Writes a little-endian 32-bit field that get32 reads back; for example, 0x401 is stored as 01 04
// 00 00.
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The data of a mailbox, or nothing when its length field is larger than
// the data area (another process scribbled on it).
bool read_data(const uint8_t* box, std::string& out) {
  const uint32_t n = get32(box + mailbox_offset::length);
  // The length is checked before it is used, so a length field of 70000 reads nothing instead of
  // running past the 65536-byte area.
  if (n > kMailboxDataSize) return false;
  out.assign(reinterpret_cast<const char*>(box + mailbox_offset::data), n);
  return true;
}

void write_data(uint8_t* box, std::string_view data) {
  // Data longer than the area is cut to fit, and the stored length is the cut size, so a reader
  // never sees a length past the area.
  const std::size_t n = std::min(data.size(), kMailboxDataSize);
  std::memcpy(box + mailbox_offset::data, data.data(), n);
  put32(box + mailbox_offset::length, static_cast<uint32_t>(n));
}

// The mutex of a server mailbox, waited for.
bool take_mutex(NamedMutex& mutex, const std::string& server, const IpcTiming& t) {
  // The deadline is fixed once before the loop, so the total wait stays near mutex_wait (2000 ms
  // by default) however many 5 ms retries happen.
  const auto end = std::chrono::steady_clock::now() + t.mutex_wait;
  for (;;) {
    // Any result other than acquired retries until the deadline, whether the mutex is held by
    // another sender or failed outright.
    if (mutex.create(ipc_mutex_name(server)) == NamedMutex::Result::acquired) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int transfer(std::string_view server_base, std::string_view sender, std::string_view data, std::string* reply,
             const IpcTiming& t) {
  const std::string server = ipc_server_name(server_base);
  NamedMutex mutex;
  // Taking the server's mutex first makes senders to one mailbox take turns. A timeout here is
  // kIpcTimeOut, while a mailbox that cannot be opened afterwards is kIpcNoServer.
  if (!take_mutex(mutex, server, t)) return kIpcTimeOut;
  SharedMemory box;
  if (box.open(server, kMailboxSize, false) != SharedMemory::Result::ok) return kIpcNoServer;
  uint8_t* b = box.data();
  // The sender field is one length byte followed by the name bytes, which is why the upper-cased
  // name is cut at 255.
  const std::string name = upper(sender).substr(0, 255);
  b[mailbox_offset::sender] = static_cast<uint8_t>(name.size());
  std::memcpy(b + mailbox_offset::sender + 1, name.data(), name.size());
  write_data(b, data);
  // The reply code is cleared before the message goes out, so a code left by an earlier request is
  // not read as this one's answer.
  put32(b + mailbox_offset::reply_code, 0);
  uint32_t result = 0;
  // With no reply buffer the message is 0x401 (data only); with one it is 0x402, and the owner's
  // serve writes its answer into this mailbox before it replies to the message.
  const WindowMessage m{reply ? kMessageIpcRequest : kMessageIpcData, 0, 0};
  // The owner's window handle comes from the mailbox's first field, which the owner's create wrote
  // there.
  if (send_window_message(get32(b + mailbox_offset::handle), m, t.send_timeout, result) != SendResult::ok)
    return kIpcTimeOut;
  if (!reply) return kIpcOk;
  const uint32_t code = get32(b + mailbox_offset::reply_code);
  if (code == kReplyBusy) return kIpcBusy;
  if (code == kReplyUnavailable) return kIpcUnavailable;
  // The answer's data and reply code are both read from the shared area the request was written
  // to.
  if (!read_data(b, *reply)) return kIpcTimeOut;  // a reply that does not fit is no reply
  return kIpcOk;
}

}  // namespace

// For example, "agent" gives "AGENT/IPC_SERVER", and that mailbox's mutex is
// "AGENT/IPC_SERVER/MUTEX".
std::string ipc_server_name(std::string_view name) { return upper(name) + "/IPC_SERVER"; }
std::string ipc_mutex_name(std::string_view server_mailbox) { return std::string(server_mailbox) + "/MUTEX"; }

int IpcMailbox::create(const std::string& mailbox, std::string* error) {
  // The message window is made first because its handle has to be written into the new mailbox.
  if (!window_.create(error)) return kIpcMappingFailed;
  switch (box_.create(mailbox, kMailboxSize, error)) {
    case SharedMemory::Result::ok: break;
    case SharedMemory::Result::exists: return kIpcExists;
    default: return kIpcMappingFailed;
  }
  // Publishing the handle at offset 0 is what lets senders reach the owner; name_ is set only once
  // everything has succeeded.
  put32(box_.data() + mailbox_offset::handle, window_.handle());
  name_ = mailbox;
  return kIpcOk;
}

int IpcMailbox::create_server(std::string_view name, std::string* error) {
  return create(ipc_server_name(name), error);
}

int IpcMailbox::create_client(std::string_view name, std::string* error) {
  // Each attempt draws a random 8-hex suffix, e.g. n = 0x1A2B gives "AGENT/IPC_CLIENT:00001A2B". A
  // name clash closes the window and draws again, up to 32 times; any other result returns at
  // once.
  for (int attempt = 0; attempt < 32; ++attempt) {
    uint32_t n = 0;
    os_entropy(&n, sizeof n);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08X", n);
    const int r = create(upper(name) + "/IPC_CLIENT:" + suffix, error);
    if (r != kIpcExists) return r;
    window_.close();
  }
  return kIpcExists;
}

bool IpcMailbox::serve(std::chrono::milliseconds wait, const std::function<void(IpcIncoming&)>& handler) {
  if (!box_.is_open()) return false;
  std::optional<ReceivedMessage> m = window_.receive(wait);
  if (!m) return false;
  uint8_t* b = box_.data();
  const bool known = m->well_formed &&
                     (m->message.message == kMessageIpcData || m->message.message == kMessageIpcRequest);
  IpcIncoming in;
  // A message from another user, of an unknown kind, or whose mailbox length is out of range is
  // counted and never reaches the handler. A waiting sender gets kIpcTimeOut back.
  if (!m->from_this_user || !known || !read_data(b, in.data)) {
    ++refused_;
    if (m->wants_reply) window_.reply(kIpcTimeOut);
    return true;
  }
  in.request = m->message.message == kMessageIpcRequest;
  in.sender.assign(reinterpret_cast<const char*>(b + mailbox_offset::sender + 1), b[mailbox_offset::sender]);
  // The reply starts as a copy of the data, so a handler that leaves it alone echoes the request
  // back.
  in.reply = in.data;
  if (handler) handler(in);
  // Only a request writes back into the mailbox; plain data leaves the area as the sender wrote
  // it.
  if (in.request) {
    write_data(b, in.reply);
    put32(b + mailbox_offset::reply_code, in.reply_code);
  }
  if (m->wants_reply) window_.reply(0);
  return true;
}

int ipc_send(std::string_view server, std::string_view sender, std::string_view data, const IpcTiming& timing) {
  return transfer(server, sender, data, nullptr, timing);
}

int ipc_request(std::string_view server, std::string_view sender, std::string_view data, std::string& reply,
                const IpcTiming& timing) {
  return transfer(server, sender, data, &reply, timing);
}

// Both a mutex timeout and a failed open count as no server here. A transfer, by contrast, reports
// a mutex timeout as kIpcTimeOut.
int ipc_probe(std::string_view server_base, const IpcTiming& timing) {
  const std::string server = ipc_server_name(server_base);
  NamedMutex mutex;
  if (!take_mutex(mutex, server, timing)) return kIpcNoServer;
  SharedMemory box;
  return box.open(server, kMailboxSize, true) == SharedMemory::Result::ok ? kIpcOk : kIpcNoServer;
}

}  // namespace vp
