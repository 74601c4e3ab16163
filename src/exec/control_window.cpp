// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/control_window.h"

#include <cstdio>

#include "exec/status_texts.h"

namespace vp {
namespace {

// The handle is read little-endian, the byte order create() writes it in, so writer and reader
// agree whatever the host's byte order.
uint32_t get_u32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

}  // namespace

std::string window_mapping_name(long pid) { return std::to_string(pid) + ":silent.exe"; }

ControlWindow::ControlWindow(std::function<void(const std::string&)> error_line)
    : error_line_(std::move(error_line)) {}

// If the window cannot be made, the method returns before any mapping is created, since there is
// no handle to publish.
void ControlWindow::create(long pid) {
  std::string reason;
  if (!window_.create(&reason)) {
    if (error_line_) error_line_(status_text("STATUS_MAPPINGFAILED") + reason);
    return;
  }
  const std::string name = window_mapping_name(pid);
  // A process of this id that is gone left its mapping (a live id is
  // unique): it is removed before this process makes its own.
  writer_.create(writer_lock_name(name));
  // The writer lock is taken before the mapping appears, so a controller never finds this
  // process's mapping without the lock that says the process lives.
  SharedMemory::remove_stale(name);
  switch (mapping_.create(name, kWindowMappingSize, &reason)) {
    case SharedMemory::Result::ok: {
      const uint32_t h = window_.handle();
      // The handle is stored low byte first, the order get_u32 reads back.
      for (int i = 0; i < 4; ++i) mapping_.data()[i] = static_cast<uint8_t>(h >> (8 * i));
      break;
    }
    // exists means the name is still taken after the stale removal. The window stays open, so
    // created() is still true, but no controller can find its handle.
    case SharedMemory::Result::exists:
      if (error_line_) error_line_(status_text("STATUS_MAPPINGEXISTS"));
      break;
    default:
      if (error_line_) error_line_(status_text("STATUS_MAPPINGFAILED") + reason);
      break;
  }
}

// The loop runs until a valid request arrives or a receive comes back empty. Only the first
// receive waits; after any message the wait drops to zero, so refused messages add no further
// waits.
ControlRequest ControlWindow::next(std::chrono::milliseconds wait) {
  for (;;) {
    std::optional<ReceivedMessage> m = window_.receive(wait);
    if (!m) return ControlRequest::none;
    wait = std::chrono::milliseconds(0);
    // Refused messages are counted in refused_, and the loop goes on; none is returned only once
    // the queue is empty.
    if (!m->from_this_user) {
      ++refused_;
      if (error_line_)
        error_line_(status_text("STATUS_FOREIGNMESSAGE") + " " + std::to_string(m->sender_uid) + ", " +
                    std::to_string(m->sender_pid));
      continue;
    }
    if (m->well_formed) {
      // Parameters are ignored.
      switch (m->message.message) {
        case kMessageAbort: return ControlRequest::abort;
        case kMessagePause: return ControlRequest::pause;
        case kMessageResume: return ControlRequest::resume;
        default: break;
      }
    }
    // This is reached by a malformed message or by a well-formed one with an unknown code; the
    // code is named in hex.
    ++refused_;
    if (error_line_) error_line_(status_text("STATUS_BADMESSAGE") + " " + hex(m->message.message));
  }
}

ExternalControl::ExternalControl(ControlWindow& window, StatusPoster& status,
                                 std::function<void(const std::string&)> notice, std::chrono::milliseconds pause_tick)
    : window_(window), status_(status), notice_(std::move(notice)), tick_(pause_tick) {}

// Without a window the call returns carry_on at once. While running, each call only drains the
// queue without waiting. Once paused, the loop waits in steps of tick_ until resume, abort or a
// stop signal, so the caller stays inside poll for the whole pause.
ExternalControl::Outcome ExternalControl::poll(const std::function<bool()>& stop_signal) {
  if (!window_.created()) return Outcome::carry_on;
  for (;;) {
    const ControlRequest r = window_.next(paused_ ? tick_ : std::chrono::milliseconds(0));
    if (r == ControlRequest::abort) {
      // The wait is over before the abort is told, so that the last state a
      // controller reads is the abort.
      if (paused_) {
        paused_ = false;
        status_.post_status("RESUME");
      }
      return Outcome::abort;
    }
    // A pause while already paused, or a resume while running, changes nothing and posts no
    // status.
    if (r == ControlRequest::pause && !paused_) {
      paused_ = true;
      status_.post_status("WAITING PAUSE");
      if (notice_) notice_(status_text("STATUS_PAUSED"));
      continue;
    }
    if (r == ControlRequest::resume && paused_) {
      paused_ = false;
      status_.post_status("RESUME");
      if (notice_) notice_(status_text("STATUS_RESUMED"));
      return Outcome::carry_on;
    }
    if (!paused_) return Outcome::carry_on;
    // The stop signal is asked once per tick while paused, even when no message came, so a signal
    // ends a pause within about one tick_.
    if (stop_signal && stop_signal()) {
      paused_ = false;
      status_.post_status("RESUME");
      // RESUME is posted so that the record does not stay at WAITING PAUSE while the caller
      // handles the signal.
      return Outcome::stop_signal;
    }
  }
}

// This fails only when the mapping cannot be opened. It does not tell whether the owning process
// still runs; that is what the writer lock tells.
bool read_window_handle(long pid, uint32_t& handle, std::string* error) {
  SharedMemory mapping;
  std::string reason;
  if (mapping.open(window_mapping_name(pid), kWindowMappingSize, true, &reason) != SharedMemory::Result::ok) {
    if (error) *error = reason;
    return false;
  }
  handle = get_u32(mapping.data());
  return true;
}

// The handle is read anew on every call. Requests other than abort, pause and resume return false
// before anything is posted.
bool send_control_request(long pid, ControlRequest request, std::string* error) {
  uint32_t handle = 0;
  if (!read_window_handle(pid, handle, error)) return false;
  WindowMessage m;
  switch (request) {
    case ControlRequest::abort: m.message = kMessageAbort; break;
    case ControlRequest::pause: m.message = kMessagePause; break;
    case ControlRequest::resume: m.message = kMessageResume; break;
    default: return false;
  }
  return post_window_message(handle, m, error);
}

}  // namespace vp
