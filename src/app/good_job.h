// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the Trash and Erase for Good jobs are made of, for the command line
// and the window alike: the Trash folders as the job names them, whether
// there is anything in them, and the volumes of the stored drive choice.
#include <string>
#include <vector>

#include "app/job_script.h"

namespace vp::purgo {

class Settings;
class SettingsSection;

// An absolute path that names something (a link counts as itself).
bool item_exists(const std::string& path);

// The Trash folders of this account's volumes, sorted, with the data
// retention settings.
RecycleLines trash_lines(const Settings& settings);
// Nothing in any of the Trash folders (a folder that cannot be read counts
// as holding something).
bool trash_empty(const RecycleLines& lines);

// The parts of an Erase for Good run as its settings choose them.
GoodChoices good_choices(const SettingsSection& good);

// What the Erase Deleted Data window stores when it closes, written to the
// store whatever the section's write-through: the window opened from the
// file manager ("/X") runs while the command line's own changes are kept
// for that run only, and the choices made in it are the person's, as when
// the window is opened from the menu.
void keep_good_window_choices(SettingsSection& good);

// EraseForGoodDrives: one mount point a line; the legacy letter of the
// system drive ("C") is the root file system.
std::vector<std::string> stored_good_drives(const std::string& stored);
std::string good_drives_text(const std::vector<std::string>& mount_points);

}  // namespace vp::purgo
