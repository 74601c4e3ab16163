#pragma once
// The Recycle Bins of this system: the user's own Trash and the Trash
// folders at the top of every mounted volume.
#include <string>
#include <vector>

namespace vp {

// Existing bins (each holding files/ and info/): $XDG_DATA_HOME/Trash
// (default ~/.local/share/Trash), and for every mount point T:
// T/.Trash-<uid> and T/.Trash/<uid>. Each folder appears once.
std::vector<std::string> recycle_bin_folders();

}  // namespace vp
