// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/erase_settings.h"

#include "lang/options.h"

namespace vp {

// Builds the erase settings from a job's options. The exclude masks are parsed first, so a bad
// mask returns nothing before any other field is read.
std::optional<EraseSettings> settings_from_options(const JobOptions& o, std::string* bad_mask) {
  EraseSettings s;
  auto masks = parse_exclude_masks(o.exclude, bad_mask);
  if (!masks) return std::nullopt;
  s.exclude = std::move(*masks);
  s.erase_older_then = o.erase_older_then;
  s.recycle = o.recycle;
  s.scramble = o.scramble_file_properties;
  s.write_through = o.write_through();
  // A non-positive effective buffer size falls back to 524800 bytes; a positive one is narrowed to
  // 32 bits as it is.
  s.buffer_size = o.effective_buffer_size() > 0 ? static_cast<uint32_t>(o.effective_buffer_size()) : 524800;
  s.wipe_files = o.wipe_files;
  s.wipe_file_slack = o.wipe_file_slack;
  s.low_level_wipe = o.low_level_wipe;
  s.alternate_streams = o.alternate_streams;
  s.isaac = o.isaac;
  return s;
}

}  // namespace vp
