// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Items of the user's secret store: the Secret Service of the desktop
// session (GNOME Keyring, KWallet's service, KeePassXC), the store in which
// programs keep passwords and keys as Windows programs kept them in the
// Protected Storage. Items are found by their schema (the `xdg:schema`
// attribute that libsecret gives every item it stores), further attribute
// pairs and their label; only matching items are deleted, never a
// collection.
#include <string>
#include <utility>
#include <vector>

namespace vp {

struct SecretItemFilter {
  std::string schema;                                            // exact; never empty
  std::vector<std::pair<std::string, std::string>> attributes;  // each pair exact
  bool match_label = false;
  std::string label;                                             // exact, when match_label
};

enum class SecretDeleteOutcome {
  kUnavailable,  // no session bus or no secret service on it
  kNoneMatched,
  kAllDeleted,   // at least one item matched, each was deleted
  kSomeFailed,   // at least one matching item is still there (a locked collection)
};

struct SecretDeleteResult {
  SecretDeleteOutcome outcome = SecretDeleteOutcome::kUnavailable;
  int matched = 0;
  int deleted = 0;
  std::string why;  // the service's message for the first failure
};

// Deletes every item that matches `filter`. Never asks to unlock a locked
// collection: a prompt would wait for a person in an unattended run, so a
// locked item stays and counts as failed.
SecretDeleteResult delete_secret_items(const SecretItemFilter& filter);

}  // namespace vp
