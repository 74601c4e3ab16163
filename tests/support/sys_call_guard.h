// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Save-and-restore for the sys_calls table. A test puts its own function in
// one slot, or has the Nth call of one kind fail with a chosen error, and
// the slot is given back when the guard goes out of scope, even when an
// assertion ends the test early. Faults counted over every kind at once
// (sys::fail_call) get the same treatment from ScopedFault.
//
//   ScopedFailingCall<&sys::CallTable::pwrite> disk_full(3, ENOSPC);
//   ... the third pwrite through the table fails, the others go through ...
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/sys_calls.h"

namespace vp::test_support {

// The slot's function type, e.g. ssize_t (*)(int, const void*, size_t, off_t).
template <auto Slot>
using SlotFn = std::remove_reference_t<decltype(std::declval<sys::CallTable&>().*Slot)>;

// Any function in one slot for as long as the guard lives.
template <auto Slot>
class ScopedCall {
 public:
  explicit ScopedCall(SlotFn<Slot> fn) : saved_(sys::calls().*Slot) { sys::calls().*Slot = fn; }
  ~ScopedCall() { sys::calls().*Slot = saved_; }
  ScopedCall(const ScopedCall&) = delete;
  ScopedCall& operator=(const ScopedCall&) = delete;
  // What the slot held before: the call to pass the others on to.
  SlotFn<Slot> saved() const { return saved_; }

 private:
  SlotFn<Slot> saved_;
};

namespace detail {

// The failing stand-in of one slot. A slot holds a plain function pointer,
// so what the stand-in needs lives here, once per slot: one guard per slot
// at a time.
template <auto Slot, typename Fn>
struct Failer;

template <auto Slot, typename R, typename... A>
struct Failer<Slot, R (*)(A...)> {
  static inline R (*saved)(A...) = nullptr;
  static inline std::atomic<uint64_t> at{0};
  static inline std::atomic<uint64_t> seen{0};
  static inline std::atomic<uint64_t> failed{0};
  static inline std::atomic<int> error{0};
  static inline std::atomic<bool> persistent{false};

  static R call(A... args) {
    const uint64_t n = seen.fetch_add(1) + 1;
    const uint64_t nth = at.load();
    if (n == nth || (persistent.load() && n > nth)) {
      failed.fetch_add(1);
      errno = error.load();
      return static_cast<R>(-1);
    }
    return saved(args...);
  }
};

}  // namespace detail

// The `nth` call of one kind (1 = the next one) fails with `error`; with
// FaultMode::kPersistent every later call of that kind fails as well.
template <auto Slot>
class ScopedFailingCall {
  using F = detail::Failer<Slot, SlotFn<Slot>>;

 public:
  ScopedFailingCall(uint64_t nth, int error, sys::FaultMode mode = sys::FaultMode::kOnce) {
    F::saved = sys::calls().*Slot;
    F::at = nth == 0 ? 1 : nth;
    F::seen = 0;
    F::failed = 0;
    F::error = error;
    F::persistent = mode == sys::FaultMode::kPersistent;
    sys::calls().*Slot = &F::call;
  }
  ~ScopedFailingCall() { sys::calls().*Slot = F::saved; }
  ScopedFailingCall(const ScopedFailingCall&) = delete;
  ScopedFailingCall& operator=(const ScopedFailingCall&) = delete;

  // Calls of this kind made so far, and whether the fault has struck.
  uint64_t calls_seen() const { return F::seen.load(); }
  bool struck() const { return F::failed.load() > 0; }

 private:
};

// The counter over every kind of call (sys::fail_call) for one scope.
class ScopedFault {
 public:
  ScopedFault(uint64_t nth, int error, sys::FaultMode mode = sys::FaultMode::kOnce) {
    sys::fail_call(nth, error, mode);
  }
  ~ScopedFault() { sys::clear_fault(); }
  ScopedFault(const ScopedFault&) = delete;
  ScopedFault& operator=(const ScopedFault&) = delete;
};

}  // namespace vp::test_support
