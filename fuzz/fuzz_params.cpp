// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as the text after a statement keyword: the actual and
// formal parameter-list parsers and DEFVAR must end with a result code, and
// what they accept must be well formed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lang/normalize.h"
#include "lang/reader_errors.h"
#include "lang/reader_params.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool valid_code(int32_t code) { return code >= vp::kInterpCodeFirst && code <= vp::kInterpCodeLast; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = vp::normalize(std::string(reinterpret_cast<const char*>(data), size));

  std::string callee;
  std::vector<vp::dll_param> actual;
  int32_t code = vp::parse_actual_params(text, callee, actual);
  check(valid_code(code));
  if (code == vp::kErrNone) {
    for (const vp::dll_param& p : actual) {
      check(p.kind == vp::kParamVariable || p.kind == vp::kParamConstant);
      if (p.kind == vp::kParamVariable) check(vp::is_identifier(p.text));
    }
  }

  std::string name;
  std::vector<vp::t_param> formal;
  code = vp::parse_formal_params(text, name, formal);
  check(valid_code(code));
  if (code == vp::kErrNone) {
    check(vp::is_identifier(name));
    for (const vp::t_param& p : formal) {
      check(!p.name.empty());
      check(p.name.find('"') == std::string::npos);
    }
  }

  std::vector<vp::dll_param> values;
  check(valid_code(vp::parse_value_list(text, values)));

  vp::t_variable var;
  code = vp::parse_defvar("DEFVAR " + text, var);
  check(valid_code(code));
  if (code == vp::kErrNone) check(!var.name.empty() && vp::is_identifier(var.name));
  return 0;
}
