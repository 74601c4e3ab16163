// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A desktop notification (org.freedesktop.Notifications on the session bus),
// for a run that ends while nobody looks at its window.
#include <string>

namespace vp {

struct DesktopNotification {
  std::string app_name;       // the program as a person knows it
  std::string desktop_entry;  // its desktop file's name without ".desktop"
  std::string icon;           // an icon name of the theme
  std::string summary;        // one line: the end state in words
  std::string body;           // what was done: counts, sizes, time
  bool critical = false;      // an end that needs the person (stopped, not completed)
};

// Sends it and returns true when the service took it. False, after at most
// about two seconds, when there is no session bus or nobody serves the name:
// the end of a run never waits on the desktop.
bool send_desktop_notification(const DesktopNotification& n);

}  // namespace vp
