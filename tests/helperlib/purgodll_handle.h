// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The built libpurgodll.so, loaded by full path as the interpreter loads
// it, and its exports called through the parameter and result blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "lang/dll_abi.h"
#include "platform/dynlib.h"

namespace vp::testing {

class PurgoDll {
 public:
  static PurgoDll& get() {
    static PurgoDll dll;
    return dll;
  }
  bool loaded() const { return lib_.loaded(); }
  const std::string& why() const { return why_; }
  // An export of another shape (the XCLASS component ones).
  template <typename Fn>
  Fn function(const std::string& name) const {
    return reinterpret_cast<Fn>(lib_.symbol(name));
  }

  // Calls `name` with `params` (each passed with its exact length, empty
  // ones as (0, null)); the result bytes. `data_null` tells whether the
  // block's pointer was null. `sink` is what a run hands the call (none in
  // handler runs).
  std::string call(const std::string& name, const std::vector<std::string>& params, bool* data_null = nullptr,
                   PurgoMsg* sink = nullptr) const {
    void* sym = lib_.symbol(name);
    EXPECT_NE(sym, nullptr) << name << " is not exported";
    if (!sym) return "<missing>";
    std::vector<DllParam> blocks;
    for (const auto& p : params)
      blocks.push_back(p.empty() ? DllParam{0, nullptr} : DllParam{static_cast<int32_t>(p.size()), p.data()});
    // A stale block, so that an export that forgets to set it shows.
    static const char stale[] = "stale";
    DllResult r{5, stale};
    reinterpret_cast<DllFunction>(sym)(sink, static_cast<int32_t>(params.size()) - 1,
                                       blocks.empty() ? nullptr : blocks.data(), &r);
    if (data_null) *data_null = r.data == nullptr;
    if (r.length <= 0 || r.data == nullptr) return {};
    return std::string(r.data, static_cast<size_t>(r.length));
  }

 private:
  // These tests check the exports as a run without a display sees them (the
  // windows have tests of their own): with a display the library would show
  // its windows and wait for a user.
  PurgoDll() {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    lib_ = DynLib::open(std::string(VP_PURGODLL_DIR) + "/libpurgodll.so", &why_);
  }
  DynLib lib_;
  std::string why_;
};

inline std::string z(const char* s, size_t n) { return std::string(s, n); }

}  // namespace vp::testing

#define VP_REQUIRE_PURGODLL()                                                     \
  ASSERT_TRUE(vp::testing::PurgoDll::get().loaded()) << vp::testing::PurgoDll::get().why()
