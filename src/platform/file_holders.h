// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which programs hold a file open: the names of the processes whose open
// descriptors lead to the file's device and inode. Only processes whose
// descriptors this user may read are seen (all of them for root).
#include <string>
#include <vector>

namespace vp {

// Program names (as the kernel keeps them, at most 15 bytes), each once, in
// the order met; empty when none is seen or the file does not exist.
// `skip_self` leaves out this process.
std::vector<std::string> programs_holding(const std::string& path, bool skip_self = true);

// Which of `names` (program names as the kernel keeps them, at most 15
// bytes) run as processes of this user, each once, in the order met.
std::vector<std::string> own_programs_running(const std::vector<std::string>& names);

}  // namespace vp
