// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The stream lister's call contract, shared by the library and its caller.
//
//   int32_t DetectStreams(const char* path, void (*callback)(const StreamID*));
//
// The callback is called once per stream, on the calling thread, before the
// function returns; the result is the number of streams, or -1 when the item
// cannot be listed. The record is little-endian with the offsets asserted
// below. Names are the streams' byte names, one byte per 16-bit unit, so
// that names which are not valid text come back unchanged.
#include <cstddef>
#include <cstdint>

namespace vp {

inline constexpr size_t kStreamNameUnits = 256;

struct StreamID {
  uint32_t kind;        // 1 data, 2 extended attributes, 3 security, 4 alternate stream, ...
  uint32_t attributes;  // not used
  uint64_t size;
  uint32_t name_bytes;  // length of `name` in bytes (two per unit)
  uint16_t reserved;
  char16_t name[kStreamNameUnits];
};

static_assert(offsetof(StreamID, kind) == 0);
static_assert(offsetof(StreamID, attributes) == 4);
static_assert(offsetof(StreamID, size) == 8);
static_assert(offsetof(StreamID, name_bytes) == 16);
static_assert(offsetof(StreamID, reserved) == 20);
static_assert(offsetof(StreamID, name) == 22);

using StreamCallback = void (*)(const StreamID*);
using DetectStreamsFn = int32_t (*)(const char*, StreamCallback);

inline constexpr const char* kDetectStreamsExport = "DetectStreams";

}  // namespace vp
