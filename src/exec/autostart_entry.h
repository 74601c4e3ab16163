// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Run-once commands at the next log-on. The commands are values of the
// RunOnce key in the registry store, as on the system the product comes
// from; what runs them is one XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/velmar-purgo-run-once.desktop) that starts
// "silent --run-once". The entry exists exactly while the key holds a value:
// each change of the key is followed by sync_autostart_entry().
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vp {

class Registry;

// Below HKEY_CURRENT_USER.
inline constexpr std::string_view kRunOnceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
inline constexpr std::string_view kRunOnceSwitch = "--run-once";

// One argument of an Exec= line, quoted and escaped by the Desktop Entry
// rules (inside quotes `"` ` $ \ get a backslash, then every backslash is
// doubled as in any string value, "%" becomes "%%"). Empty when the argument
// holds a control character (a line break would end the entry's line).
std::optional<std::string> desktop_exec_argument(std::string_view arg);

// The entry file; empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string autostart_entry_path();

// The entry's text for `silent_path`; empty when the path cannot be written.
std::string autostart_entry_text(const std::string& silent_path);

// Writes the entry file `entry` when the RunOnce key holds a value, removes
// it when not; an empty `entry` does nothing (runs that have no session, as
// in-process tests). False (with `error`) when the entry could not be written.
bool sync_autostart_entry(Registry& registry, const std::string& entry, const std::string& silent_path,
                          std::string* error = nullptr);

// A RunOnce command split into arguments: a quoted part ("..." with "" for
// one quote) is one argument or part of one, blanks separate arguments.
std::vector<std::string> split_run_once_command(std::string_view command);

}  // namespace vp
