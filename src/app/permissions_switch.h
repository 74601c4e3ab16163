// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Switching the permissions on or off. The switch is root's machine store:
// root writes it directly; every other account asks for it through pkexec,
// which runs "purgo --permissions=on|off" as root after the administrator
// has authenticated.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vp::purgo {

// "on" or "off" as given after "--permissions="; anything else is nothing.
std::optional<bool> permissions_argument(std::string_view value);

// The command line's switch: only a process whose real and effective user
// is root may run it. Run for another account through pkexec it writes the
// machine's store where it always lives, whatever the environment names.
// Switching on registers every login account (administrators with every
// right). Returns purgo's exit code; what it did or why not goes to the
// standard streams.
int run_permissions_switch(bool on);

struct ElevatedSwitch {
  enum Outcome { done, no_pkexec, cancelled, failed } outcome = failed;
  std::string detail;  // for failed: pkexec's or purgo's exit code, or why it did not start
};

// The exit code of "pkexec purgo --permissions=..." as an outcome: 126 and
// 127 are pkexec's own (authentication dismissed, refused or impossible).
ElevatedSwitch elevated_outcome(int exit_code);

struct ElevatedPrograms {
  std::string pkexec = "/usr/bin/pkexec";
  // The path polkit's action names: pkexec runs nothing else for it.
  std::string purgo = "/usr/bin/purgo";
};

// Runs the switch as root through pkexec and waits for it; `pump` is called
// while waiting (a window keeps painting). Nothing is changed unless the
// outcome is done.
ElevatedSwitch switch_permissions_elevated(bool on, const ElevatedPrograms& programs = {},
                                           const std::function<void()>& pump = {});

}  // namespace vp::purgo
