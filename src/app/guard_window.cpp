// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/guard_window.h"

#include <charconv>
#include <iostream>
#include <set>

#include "app/job_options.h"
#include "app/launch.h"
#include "app/exit_codes.h"
#include "app/purgo_texts.h"
#include "app/rights.h"
#include "guard/catalog_start.h"
#include "guard/guard_texts.h"
#include "lang/normalize.h"
#include "platform/fs_handle.h"

namespace vp::purgo {

namespace {

// Everything the window says goes to standard error too: a run started
// from a terminal or a desktop session's log keeps a record of it.
void say(const std::string& line) { std::cerr << "purgo: " << line << '\n'; }

void tell(GuardWindowFront& front, const std::string& text, GuardMessageKind kind) {
  say(text);
  front.message(text, kind);
}

// What the start of the catalog could not do: said, never in the way of
// the window (the catalog works with what the folder holds).
void report_start(const guard::CatalogStart& start) {
  if (!start.sync.error.empty()) say(guard::guard_text("GUARD_SYNCSTOPPED") + " " + start.sync.error);
  if (start.applist_error != 0)
    say(fill(text("GUARD_APPLIST_NOT_WRITTEN"), {start.applist_path, fs::error_message(start.applist_error)}));
  for (const guard::LoadProblem& p : start.problems) say(guard::describe(p));
}

std::set<std::string> excluded_categories(const GuardWindowChoices& choices) {
  std::set<std::string> out;
  for (std::size_t c = 0; c < choices.tabs.size(); ++c)
    if (!choices.tabs[c]) out.insert(std::string(guard::categories()[c].filter));
  return out;
}

const char* on_off(bool on) { return on ? "1" : "0"; }

}  // namespace

GuardWindowChoices read_guard_choices(Settings& settings) {
  GuardWindowChoices c;
  c.auto_restart = settings.configurations.is_on("AutorRestart");
  c.scramble = settings.erase_options.is_on("ScrambleFilePropertiesPrivacy");
  const auto& cats = guard::categories();
  for (std::size_t i = 0; i < c.tabs.size() && i < cats.size(); ++i)
    c.tabs[i] = settings.privacy_guard_desktop.is_on(cats[i].setting_key);
  const std::string tab = settings.privacy_guard_desktop.get("LastOpenedTab");
  int n = 0;
  auto r = std::from_chars(tab.data(), tab.data() + tab.size(), n);
  c.last_tab = r.ec == std::errc() && r.ptr == tab.data() + tab.size() && n >= 0 && n < 6 ? n : 0;
  return c;
}

void store_guard_choices(Settings& settings, const GuardWindowChoices& c) {
  settings.configurations.set_string("AutorRestart", on_off(c.auto_restart));
  settings.erase_options.set_string("ScrambleFilePropertiesPrivacy", on_off(c.scramble));
  const auto& cats = guard::categories();
  for (std::size_t i = 0; i < c.tabs.size() && i < cats.size(); ++i)
    settings.privacy_guard_desktop.set_string(cats[i].setting_key, on_off(c.tabs[i]));
  settings.privacy_guard_desktop.set_string("LastOpenedTab", std::to_string(c.last_tab));
}

int run_guard_window(Registry& registry, Settings& settings, const GuardWindowPlaces& places,
                     GuardWindowFront& front, bool first_start) {
  std::string why;
  if (!front.open(why)) {
    say(fill(text("GUARD_NO_DISPLAY"), {why}));
    return kExitNotAvailable;
  }
  // Checked before the catalog starts: a person without the right gets the
  // refusal, and nothing of the Privacy Guard is run or written for him.
  Rights rights(registry);
  if (const std::string refusal = current_account_refusal(rights, kRightPrivacyGuard); !refusal.empty()) {
    tell(front, refusal, GuardMessageKind::information);
    return kExitRefusedRight;
  }

  guard::Package package;
  report_start(guard::start_catalog(package, places.folders, places.apps));
  GuardWindowChoices choices = read_guard_choices(settings);
  choices.first_start = first_start;
  choices.job_options = privacy_job_options(settings);
  const bool start = front.run_wizard(package, choices);
  store_guard_choices(settings, choices);
  if (!start) return kExitOk;

  if (!places.administrator) tell(front, fill(message_text("msg_PrivacyWarning"), {kProductTitle}), GuardMessageKind::warning);
  // A group switched off is left out of this job; the areas keep their
  // check marks in the files for the next time it is on.
  const std::set<std::string> excluded = excluded_categories(choices);
  if (package.checked_count(excluded) == 0) {
    tell(front, guard::guard_text("GUARD_NOTHINGCHECKED"), GuardMessageKind::information);
    return kExitBadInput;
  }
  std::string job_text;
  try {
    job_text = package.job_text(privacy_job_options(settings), excluded, true);
  } catch (const ScriptTextError& e) {
    tell(front, fill(text(e.kind() == ScriptTextError::kLineBreak ? "CL_LINE_BREAK" : "CL_BACKSLASHES"), {e.text()}),
         GuardMessageKind::error);
    return kExitStore;
  }
  std::string error;
  const std::string job = guard::write_job_file(places.folders.data_folder, "Priv", job_text, &error);
  if (job.empty()) {
    tell(front, fill(text("SCRIPT_NOT_WRITTEN"), {places.folders.data_folder, error}), GuardMessageKind::error);
    return kExitStore;
  }
  // silent shows its own progress and result; purgo speaks only when it
  // could not start it.
  const LaunchReport r = launch_job(places.program_folder, job, settings.erase_options.is_on("StealthMode"));
  if (r.exit_code == kExitNoSilent) {
    tell(front, r.message, GuardMessageKind::error);
  } else {
    say(r.message);
  }
  return r.exit_code;
}

}  // namespace vp::purgo
