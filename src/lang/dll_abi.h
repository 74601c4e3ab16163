#pragma once
// Binary interface between the interpreter and helper libraries. Both sides
// include this header; every export is `extern "C"` with its exact name.
//
// Layout on LP64 (x86-64, aarch64 Linux), fixed here once:
//
//   DllParam / DllResult   offset 0: int32 length
//                          offset 4: 4 bytes padding
//                          offset 8: pointer to `length` bytes (null when 0)
//                          size 16, alignment 8
//
//   function:  void NAME(PurgoMsg* sink, int32_t last_index,
//                        const DllParam* params, DllResult* result);
//   `last_index` is the parameter count minus one (-1: none). Parameter bytes
//   are the caller's and valid for the duration of the call only; result
//   bytes are the library's and must stay valid until its next call. The
//   caller clears the result block before the call, so a function that
//   leaves it alone returns an empty string.
#include <cstddef>
#include <cstdint>

namespace vp {

class PurgoMsg;

struct DllParam {
  int32_t length;
  const char* data;
};

struct DllResult {
  int32_t length;
  const char* data;
};

static_assert(sizeof(void*) != 8 || (sizeof(DllParam) == 16 && offsetof(DllParam, data) == 8),
              "library parameter block layout changed");
static_assert(sizeof(void*) != 8 || (sizeof(DllResult) == 16 && offsetof(DllResult, data) == 8),
              "library result block layout changed");

extern "C" {
typedef void (*DllFunction)(PurgoMsg* sink, int32_t last_index, const DllParam* params,
                            DllResult* result);
}

}  // namespace vp
