// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Formatting a wiped partition so that it is usable again: the file system
// it had (or the one asked for) made by the system's own tool, started by
// full path with an argument list from a fixed table, never through a shell.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "diskwiper/disk.h"

namespace vp::disk {

// The tool and its arguments for a file system name as measured before the
// wipe ("vfat" with its FAT size, "ntfs", "exfat", "ext4", or the names
// FAT12/FAT16/FAT32/NTFS of the format parameters); nothing for a file
// system this table does not make (the partition then stays wiped and
// unformatted, and the report says so).
struct FormatCommand {
  std::string tool;               // "mkfs.fat"
  std::vector<std::string> args;  // without the device, which comes last
};
std::optional<FormatCommand> format_command(const std::string& fs_name, const std::string& label, int32_t cluster_size);

// The file system name of the format parameters: 0 keeps `measured`.
std::string format_fs_name(uint8_t file_system, const std::string& measured);

// The boot sector a wiped 1.44 MB diskette gets before its format, so that
// the formatter recognises it: FAT12, 2880 sectors of 512 bytes, media F0h.
std::array<uint8_t, 512> floppy_boot_sector(uint32_t serial);

// Runs the formatter on `device`. The tools tell no share done, so
// `progress` is called about every 100 ms while one runs, to keep the
// display alive; when it raises (an abort) the tool is ended and waited for
// before the exception goes on. Raises XFormatError with the tool's exit
// code when it fails.
void run_format(const FormatCommand& cmd, const std::string& device, const std::function<void()>& progress = {});

}  // namespace vp::disk
