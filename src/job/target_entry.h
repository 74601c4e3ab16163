// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One entry of a job's target list: what the interpreter collects and the
// wipe engine erases. Both sides need it, so it lives below both; the
// wipe library reads entries without knowing the script language.
#include <cstdint>
#include <string>
#include <vector>

namespace vp {

// Target type codes (user targets, ERASE statements, target-list entries).
enum TargetType : int32_t {
  kTargetFiles = 1,
  kTargetFolder = 2,
  kTargetRegKey = 3,
  kTargetRegValue = 4,
  kTargetFilesAndFolders = 5,
  kTargetSingleFile = 6,
  kTargetSubFiles = 7,
  kTargetFreeSpace = 8,
  kTargetFreeSpaceFull = 9,
  kTargetFileSlack = 10,
  kTargetEmptyRecycleBin = 11,
};

// Evaluated parameter values handed to a library function or the erase list.
using paramlist = std::vector<std::string>;

struct eitem {
  int32_t type = 0;         // target type code 1..11
  paramlist args;           // variable references expanded
  std::string method;       // METHOD option when the entry was made; "" = default method
  uint8_t forced = 0;       // made by ERASE while FORCE was active
  int32_t line_no = 0;      // script line that made the entry
  int32_t area = -1;        // area of the program that made it; -1: none
};

using eitemlist = std::vector<eitem>;

}  // namespace vp
