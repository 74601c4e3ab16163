// A small helper library for the interpreter tests: exports of the RUNDLL
// shape that echo, count, return embedded zero bytes, throw, or leave the
// result block alone.
#include <stdexcept>
#include <string>

#include "lang/dll_abi.h"

namespace {
std::string g_result;  // the module-wide result, valid until the next call

void set_result(vp::DllResult* r, std::string s) {
  g_result = std::move(s);
  r->length = static_cast<int32_t>(g_result.size());
  r->data = g_result.data();
}
}  // namespace

extern "C" {

// All parameters joined with "|"; an empty parameter that did not arrive as
// (0, null) shows as "<bad>".
__attribute__((visibility("default"))) void ECHO(vp::PurgoMsg*, int32_t last,
                                                 const vp::DllParam* p, vp::DllResult* r) {
  std::string out;
  for (int32_t i = 0; i <= last; ++i) {
    if (i > 0) out += "|";
    if (p[i].length == 0) {
      if (p[i].data != nullptr) out += "<bad>";
    } else {
      out.append(p[i].data, static_cast<size_t>(p[i].length));
    }
  }
  set_result(r, out);
}

// The number of parameters and whether a sink came with the call.
__attribute__((visibility("default"))) void COUNT(vp::PurgoMsg* sink, int32_t last,
                                                  const vp::DllParam*, vp::DllResult* r) {
  set_result(r, std::to_string(last + 1) + (sink ? "S" : "N"));
}

// "A", zero byte, "B", zero byte.
__attribute__((visibility("default"))) void ZEROS(vp::PurgoMsg*, int32_t, const vp::DllParam*,
                                                  vp::DllResult* r) {
  set_result(r, std::string("A\0B\0", 4));
}

__attribute__((visibility("default"))) void THROWS(vp::PurgoMsg*, int32_t, const vp::DllParam*,
                                                   vp::DllResult*) {
  throw std::runtime_error("failure inside the library");
}

__attribute__((visibility("default"))) void NOSET(vp::PurgoMsg*, int32_t, const vp::DllParam*,
                                                  vp::DllResult*) {}

}  // extern "C"
