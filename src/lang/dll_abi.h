// SPDX-License-Identifier: GPL-3.0-or-later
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

// ---- what an export changes ---------------------------------------------------
//
// A library tells what its exports do through one export of the RUNDLL
// shape, kExportEffectQuery: parameter 0 is an export's name, the answer
//   "READS"          it only reads (files, stores, its own state) and answers
//   "TELLS"          it only shows its first parameter to the user
//   "CHANGES"        it changes something (files, stores, settings) or asks
//   "CHANGES <TWIN>" the same, and the export TWIN (which only reads, takes
//                    the same parameters and gives the same answers) tells
//                    the sink's Preview* calls what it would change
//   ""               not declared.
// A library without the query, and a name it does not declare, count as
// changing: a preview never calls them.
inline constexpr const char* kExportEffectQuery = "VP_EXPORT_EFFECT";

enum class ExportEffectKind { kReads, kTells, kChanges };

// ---- EXTERNAL dialog components ---------------------------------------------
//
// A component class NAME is four exports: XCLASS_<NAME>_CREATE, _DESTROY,
// _GETVALUE and _SETVALUE. The component's settings travel in
// XClassComponentData. Its strings are (pointer, length) pairs that stay
// valid for the CREATE call only; the library copies what it keeps.
//
//   offset  size  field
//        0     4  disabled (1 = disabled)
//        4     4  reserved, zero
//        8    16  variable name      (DllString)
//       24    16  current value      (DllString)
//       40     4  left   (passed as 0)
//       44     4  top    (passed as 0)
//       48     4  height, pixels
//       52     4  width, pixels
//       56     4  font size (default 9)
//       60     4  font colour (default 0, black)
//       64    16  font name (default "Arial")
//       80     1  underline   81  strikeout   82  bold   83  italic
//       84     4  reserved, zero
//       88    16  title
//   size 104, alignment 8
//
//   DllString: offset 0 pointer to `length` bytes (null when 0),
//              offset 8 int32 length, offset 12 reserved; size 16.
struct DllString {
  const char* data;
  int32_t length;
  int32_t reserved;
};

struct XClassComponentData {
  int32_t disabled;
  int32_t reserved0;
  DllString variable;
  DllString value;
  int32_t left;
  int32_t top;
  int32_t height;
  int32_t width;
  int32_t font_size;
  uint32_t font_color;
  DllString font_name;
  uint8_t underline;
  uint8_t strikeout;
  uint8_t bold;
  uint8_t italic;
  int32_t reserved1;
  DllString title;
};

static_assert(sizeof(void*) != 8 || sizeof(DllString) == 16, "DllString layout changed");
static_assert(sizeof(void*) != 8 ||
                  (sizeof(XClassComponentData) == 104 && offsetof(XClassComponentData, variable) == 8 &&
                   offsetof(XClassComponentData, value) == 24 &&
                   offsetof(XClassComponentData, left) == 40 &&
                   offsetof(XClassComponentData, font_name) == 64 &&
                   offsetof(XClassComponentData, underline) == 80 &&
                   offsetof(XClassComponentData, italic) == 83 &&
                   offsetof(XClassComponentData, title) == 88),
              "component data layout changed");

extern "C" {
// Called by the library when the control's value changed.
typedef void (*XClassNotify)(void* context, int32_t a, int32_t b);
typedef void* (*XClassCreate)(const XClassComponentData* data, XClassNotify notify,
                              void* context);
typedef void (*XClassDestroy)(void* control);
typedef void (*XClassGetValue)(void* control, DllResult* result);
typedef void (*XClassSetValue)(void* control, int32_t length, const char* bytes);
}

}  // namespace vp
