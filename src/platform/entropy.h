// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Seed material from the operating system's entropy source. The generators
// of the wipe engine are seeded from here once per process; nothing in the
// product seeds them from a fixed value or from user input.
#include <cstddef>

namespace vp {

// Fills `n` bytes at `out` with unpredictable bytes. Blocks only until the
// kernel's pool is initialised (early boot). Throws std::system_error when
// the system cannot deliver them at all.
void os_entropy(void* out, std::size_t n);

}  // namespace vp
