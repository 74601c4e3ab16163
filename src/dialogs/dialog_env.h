// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the dialogs take from their surroundings: the library loader for
// library-made components, the drive list, the file and folder pickers and
// the screen's dots per inch. A test or a headless gallery replaces any of
// them; unset ones take the system's.
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace vp {
class DllLoader;
}

namespace vp::dialogs {

struct DialogEnv {
  // Binds EXTERNAL components; null leaves them empty.
  DllLoader* loader = nullptr;
  // Mount points of the drive lists, in the order shown.
  std::function<std::vector<std::string>()> drives;
  // A file to open / a folder; nothing when the user cancelled.
  std::function<std::optional<std::string>(QWidget* parent)> pick_file;
  std::function<std::optional<std::string>(QWidget* parent)> pick_folder;
  // Dots per inch that positions written for 96 are scaled to; 0: the
  // screen's.
  int dpi = 0;
};

// The mounted local file systems (one per device, block devices only) by
// mount point, in mount order.
std::vector<std::string> system_drives();

// `value` (written for 96 dots per inch) at `dpi`, rounded down.
inline int scale_to_dpi(int value, int dpi) { return static_cast<int>(static_cast<long long>(value) * dpi / 96); }

// The environment's dpi, or the primary screen's logical dots per inch.
int dialog_dpi(const DialogEnv& env);

std::vector<std::string> drives_of(const DialogEnv& env);
std::optional<std::string> pick_file(const DialogEnv& env, QWidget* parent);
std::optional<std::string> pick_folder(const DialogEnv& env, QWidget* parent);

}  // namespace vp::dialogs
