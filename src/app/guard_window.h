// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "purgo --privacy-guard": the Privacy Guard window opened from purgo. The
// catalog is started as at every start of purgo (definition files brought
// up to date, installed applications gathered and dumped into Applist.txt,
// the files loaded with their ONCREATE handlers), the window shows it with
// the user's settings, and Start writes the packed job, which silent runs
// while purgo waits for it. The window side is behind GuardWindowFront, so
// this file needs no window toolkit and every purgo run without the window
// needs no display.
#include <array>
#include <memory>
#include <string>

#include "app/settings.h"
#include "guard/app_list.h"
#include "guard/guard_run.h"
#include "guard/package.h"
#include "platform/registry.h"

namespace vp::purgo {

// What the window shows from the settings and gives back to them.
struct GuardWindowChoices {
  bool auto_restart = false;  // AutorRestart
  bool scramble = false;      // ScrambleFilePropertiesPrivacy
  std::array<bool, 6> tabs{true, true, true, true, true, true};  // in guard::categories() order
  int last_tab = 0;           // LastOpenedTab
  // Not stored: purgo starts for the first time, no choice was ever saved,
  // and the window ticks nothing the person did not tick.
  bool first_start = false;
  // Not stored: the job options the finish page's look counts with.
  JobOptions job_options;
};

enum class GuardMessageKind { information, warning, error };

// The windows of the Privacy Guard; a test drives the real ones offscreen.
class GuardWindowFront {
 public:
  virtual ~GuardWindowFront() = default;
  // Windows can be shown from here on; false with the reason when there is
  // no display to show them on.
  virtual bool open(std::string& why) = 0;
  // A message box with an OK button.
  virtual void message(const std::string& text, GuardMessageKind kind) = 0;
  // The wizard over the package, showing `choices` and leaving in them what
  // the person set; true when it was closed with Start (or Basic). Every
  // definition file is saved as it closes.
  virtual bool run_wizard(guard::Package& package, GuardWindowChoices& choices) = 0;
};

struct GuardWindowPlaces {
  std::string program_folder;  // where silent lies
  guard::GuardFolders folders;  // shipped definition files and the data folder
  guard::AppListSources apps;
  // The person counts as an administrator: no limited-account warning.
  bool administrator = true;
};

// The choices as the settings hold them, and back.
GuardWindowChoices read_guard_choices(Settings& settings);
void store_guard_choices(Settings& settings, const GuardWindowChoices& choices);

// The whole run: the rights check, the catalog start, the window, then on
// Start the limited-account warning, the job and silent. Returns purgo's
// exit code: 0 when silent erased everything or the window was cancelled,
// silent's own code when it failed, kExitRefusedRight, kExitNotAvailable
// (no display), kExitBadInput (nothing checked), kExitStore (no job
// written), kExitNoSilent. `first_start`: this is purgo's first start (see
// GuardWindowChoices::first_start).
int run_guard_window(Registry& registry, Settings& settings, const GuardWindowPlaces& places,
                     GuardWindowFront& front, bool first_start = false);

}  // namespace vp::purgo
