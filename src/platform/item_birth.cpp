// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/item_birth.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace vp::fs {

uint64_t birth_time_at(int dir, const std::string& name) {
  struct statx sx {};
  // A failing statx and a reply without STATX_BTIME in its mask both give 0, so 0 also means
  // unknown.
  if (::statx(dir, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BTIME, &sx) != 0) return 0;
  if ((sx.stx_mask & STATX_BTIME) == 0) return 0;
  // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
  return static_cast<uint64_t>(sx.stx_btime.tv_sec) * 1000000000u + sx.stx_btime.tv_nsec;
}

}  // namespace vp::fs
