// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The option block of a job taken from the settings.
#include "app/settings.h"
#include "lang/options.h"

namespace vp::purgo {

struct OptionChoices {
  // The user answered "delete now" to the data-retention question: no
  // ERASEOLDERTHEN, whatever the settings say.
  bool delete_now = false;
  // Recycle Bin and Erase for Good jobs never carry ERASEOLDERTHEN or EXCLUDE.
  bool retention_and_exclude = true;
};

// Recomputes ShowConfirmation first (it follows FolderTreeErasing and
// FileErasing), then sets every option a setting feeds; the rest keep their
// defaults.
JobOptions job_options_from_settings(Settings& settings, const OptionChoices& choices = {});

// The options of a Privacy Guard job: ScrambleFilePropertiesPrivacy stands
// in for ScrambleFileProperties, and nothing of that swap (nor the
// recomputed ShowConfirmation) reaches the store.
JobOptions privacy_job_options(Settings& settings, const OptionChoices& choices = {});

// PRIORITY index 0..3 as its name; empty for anything else (normal).
std::string priority_name(std::string_view index);

}  // namespace vp::purgo
