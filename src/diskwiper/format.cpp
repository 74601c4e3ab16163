// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskwiper/format.h"

#include <chrono>
#include <cstring>
#include <optional>

#include "diskwiper/disk_exceptions.h"
#include "platform/append_file.h"
#include "platform/process.h"

namespace vp::disk {

namespace {

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The tools live in the system's program folders; never looked up along PATH.
std::string tool_path(const std::string& tool) {
  for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"})
    if (path_exists(dir + tool)) return dir + tool;
  return {};
}

}  // namespace

std::string format_fs_name(uint8_t file_system, const std::string& measured) {
  switch (file_system) {
    case 1: return "FAT12";
    case 2: return "FAT16";
    case 3: return "FAT32";
    case 4: return "NTFS";
    case 5: return "exFAT";
    case 6: return "ext4";
    default: return measured;
  }
}

std::optional<FormatCommand> format_command(const std::string& fs_name, const std::string& label, int32_t cluster) {
  const std::string n = lower(fs_name);
  FormatCommand c;
  if (n == "fat12" || n == "fat16" || n == "fat32" || n == "vfat" || n == "msdos") {
    c.tool = "mkfs.fat";
    if (n != "vfat" && n != "msdos") c.args = {"-F", n.substr(3)};
    if (cluster > 0 && cluster % 512 == 0) {
      c.args.push_back("-s");
      c.args.push_back(std::to_string(cluster / 512));
    }
    if (!label.empty()) {
      c.args.push_back("-n");
      c.args.push_back(label);
    }
  } else if (n == "ntfs") {
    // The partition was just overwritten: the formatter need not zero it again.
    c.tool = "mkfs.ntfs";
    c.args = {"-f", "-F"};
    if (cluster > 0) {
      c.args.push_back("-c");
      c.args.push_back(std::to_string(cluster));
    }
    if (!label.empty()) {
      c.args.push_back("-L");
      c.args.push_back(label);
    }
  } else if (n == "exfat") {
    c.tool = "mkfs.exfat";
    if (cluster > 0) {
      c.args.push_back("-c");
      c.args.push_back(std::to_string(cluster));
    }
    if (!label.empty()) {
      c.args.push_back("-L");
      c.args.push_back(label);
    }
  } else if (n == "ext4" || n == "ext3" || n == "ext2") {
    c.tool = "mkfs." + n;
    c.args = {"-q", "-F"};
    if (cluster > 0) {
      c.args.push_back("-b");
      c.args.push_back(std::to_string(cluster));
    }
    if (!label.empty()) {
      c.args.push_back("-L");
      c.args.push_back(label);
    }
  } else {
    return std::nullopt;
  }
  return c;
}

std::array<uint8_t, 512> floppy_boot_sector(uint32_t serial) {
  std::array<uint8_t, 512> b{};
  auto put16 = [&b](std::size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  b[0] = 0xEB;
  b[1] = 0x3C;
  b[2] = 0x90;
  std::memcpy(&b[3], "MSDOS5.0", 8);
  put16(11, 512);   // bytes per sector
  b[13] = 1;        // sectors per cluster
  put16(14, 1);     // reserved sectors
  b[16] = 2;        // FATs
  put16(17, 224);   // root entries
  put16(19, 2880);  // sectors
  b[21] = 0xF0;     // media
  put16(22, 9);     // sectors per FAT
  put16(24, 18);    // sectors per track
  put16(26, 2);     // heads
  // hidden sectors (28..31) and large sector count (32..35) stay 0
  b[36] = 0x00;     // drive number
  b[38] = 0x29;     // extended boot signature
  b[39] = static_cast<uint8_t>(serial);
  b[40] = static_cast<uint8_t>(serial >> 8);
  b[41] = static_cast<uint8_t>(serial >> 16);
  b[42] = static_cast<uint8_t>(serial >> 24);
  std::memcpy(&b[43], "NO NAME    ", 11);
  std::memcpy(&b[54], "FAT12   ", 8);
  // Boot code: print a line and wait for a key, then reboot, as a diskette
  // without a system does.
  static const uint8_t code[] = {0x33, 0xC0, 0x8E, 0xD0, 0xBC, 0x00, 0x7C, 0x8E, 0xD8, 0xBE, 0x78, 0x7C,
                                 0xAC, 0x0A, 0xC0, 0x74, 0x09, 0xB4, 0x0E, 0xBB, 0x07, 0x00, 0xCD, 0x10,
                                 0xEB, 0xF2, 0x32, 0xE4, 0xCD, 0x16, 0xCD, 0x19};
  std::memcpy(&b[62], code, sizeof code);
  static const char msg[] = "\r\nNon-system disk. Press any key to restart.\r\n";
  std::memcpy(&b[0x78], msg, sizeof msg);  // with its terminating zero
  b[510] = 0x55;
  b[511] = 0xAA;
  return b;
}

void run_format(const FormatCommand& cmd, const std::string& device, const std::function<void()>& progress) {
  const std::string path = tool_path(cmd.tool);
  if (path.empty()) throw XFormatError("FORMAT - Format Error - " + cmd.tool + " not installed", 0);
  std::vector<std::string> argv = {cmd.tool};
  argv.insert(argv.end(), cmd.args.begin(), cmd.args.end());
  argv.push_back(device);
  ChildProcess child;
  child.set_output_file("/dev/null");
  std::string error;
  if (!child.start(path, argv, &error)) throw XFormatError("FORMAT - Format Error - " + error, 0);
  int code = 0;
  for (;;) {
    if (const std::optional<int> ended = child.wait_for(std::chrono::milliseconds(100))) {
      code = *ended;
      break;
    }
    if (!progress) continue;
    try {
      progress();
    } catch (...) {
      // Stopped: the tool must not go on writing to a device the run has
      // given up.
      child.terminate();
      child.wait();
      throw;
    }
  }
  if (code != 0)
    throw XFormatError("FORMAT - Format Error - " + cmd.tool + " ended with " + std::to_string(code), 0);
}

}  // namespace vp::disk
