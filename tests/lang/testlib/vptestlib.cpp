// SPDX-License-Identifier: GPL-3.0-or-later
// A small helper library for the interpreter tests: exports of the RUNDLL
// shape that echo, count, return embedded zero bytes, throw, or leave the
// result block alone.
#include <list>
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

// ---- an EXTERNAL component class "ECHOBOX" ----------------------------------
namespace {
struct EchoBox {
  std::string value;
  std::string settings;  // the component data as the library received it
};

// The controls handed out: the C interface holds raw pointers into this list.
std::list<EchoBox> g_boxes;

std::string str(const vp::DllString& s) {
  return s.length > 0 && s.data ? std::string(s.data, static_cast<size_t>(s.length)) : "";
}
}  // namespace

extern "C" {

__attribute__((visibility("default"))) void* XCLASS_ECHOBOX_CREATE(
    const vp::XClassComponentData* d, vp::XClassNotify notify, void* context) {
  EchoBox* box = &g_boxes.emplace_back();
  box->value = str(d->value);
  box->settings = std::to_string(d->disabled) + "|" + str(d->variable) + "|" + str(d->value) +
                  "|" + std::to_string(d->left) + "," + std::to_string(d->top) + "," +
                  std::to_string(d->height) + "," + std::to_string(d->width) + "|" +
                  std::to_string(d->font_size) + "," + std::to_string(d->font_color) + "," +
                  str(d->font_name) + "|" + std::to_string(d->underline) +
                  std::to_string(d->strikeout) + std::to_string(d->bold) +
                  std::to_string(d->italic) + "|" + str(d->title);
  if (notify) notify(context, 7, 9);
  return box;
}

__attribute__((visibility("default"))) void XCLASS_ECHOBOX_DESTROY(void* control) {
  g_boxes.remove_if([control](const EchoBox& b) { return &b == control; });
}

__attribute__((visibility("default"))) void XCLASS_ECHOBOX_GETVALUE(void* control,
                                                                    vp::DllResult* r) {
  set_result(r, static_cast<EchoBox*>(control)->value);
}

__attribute__((visibility("default"))) void XCLASS_ECHOBOX_SETVALUE(void* control, int32_t length,
                                                                    const char* bytes) {
  static_cast<EchoBox*>(control)->value = length > 0 ? std::string(bytes, length) : "";
}

__attribute__((visibility("default"))) void XCLASS_ECHOBOX_SETTINGS(void* control,
                                                                    vp::DllResult* r) {
  set_result(r, static_cast<EchoBox*>(control)->settings);
}

// A class without CREATE: binding it must fail.
__attribute__((visibility("default"))) void XCLASS_NOCREATE_GETVALUE(void*, vp::DllResult* r) {
  set_result(r, "x");
}

}  // extern "C"
