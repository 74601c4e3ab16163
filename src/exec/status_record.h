// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status record: 544 bytes of named shared memory that a controller
// reads while silent runs (external-control mode). Byte 0 is the state,
// the rest the last progress report. Little-endian, byte-exact:
//
//   0    1  state code
//   1  256  current object (1 length byte + up to 255 bytes)
//   257 256 stage text (as above)
//   513   3 reserved, zero
//   516   4 operation code
//   520   8 byte count (low 32 bits first)
//   528   8 item fraction (IEEE-754 double)
//   536   8 overall fraction (IEEE-754 double)
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vp {

inline constexpr std::size_t kStatusRecordSize = 544;

namespace status_offset {
inline constexpr std::size_t code = 0;
inline constexpr std::size_t current_object = 1;
inline constexpr std::size_t stage_text = 257;
inline constexpr std::size_t reserved = 513;
inline constexpr std::size_t operation_code = 516;
inline constexpr std::size_t byte_count = 520;
inline constexpr std::size_t item_fraction = 528;
inline constexpr std::size_t overall_fraction = 536;
}  // namespace status_offset

enum StatusCode : uint8_t {
  kStatusStart = 0,
  kStatusDone = 1,
  kStatusError = 2,
  kStatusAbort = 3,
  kStatusProgress = 4,
  kStatusWaiting = 5,
  kStatusResume = 6,
  kStatusRestart = 7,
};

struct StatusProgress {
  std::string current_object;
  std::string stage_text;
  uint32_t operation_code = 0;
  uint64_t byte_count = 0;
  double item_fraction = 0.0;
  double overall_fraction = 0.0;
};

struct StatusSnapshot {
  uint8_t code = 0;
  StatusProgress progress;
};

// The code of a status line: "START" 0, "DONE" 1, "ERROR ..." 2, "ABORT ..."
// 3, "WAITING ..." 5, "RESUME" 6, "RESTART" 7; -1 for anything else.
int status_code_of(std::string_view status);

// The named mutex a writer of the shared object `name` (a status record, a
// window mapping) holds for as long as it lives. A reader asks the lock, not
// a process id: the kernel drops it with its holder however that ends, and
// a pid seen from another pid namespace, or taken again by another program,
// would name some unrelated process.
inline std::string writer_lock_name(std::string_view name) { return std::string(name) + " writer"; }

// The name of a code, for people ("progress" for 4, "unknown" beyond 7).
const char* status_code_name(uint8_t code);

// Writes the progress fields (offsets 1 to 543; byte 0 and the reserved bytes
// are left alone). Strings longer than 255 bytes are cut to 255.
void write_status_progress(uint8_t* record, const StatusProgress& progress);

// Reads a record that another process may be writing: whatever the bytes
// hold, the result stays inside the record (a length byte names at most the
// 255 bytes of its field).
StatusSnapshot read_status_record(const uint8_t* record);

}  // namespace vp
