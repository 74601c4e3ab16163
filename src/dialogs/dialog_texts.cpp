// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/dialog_texts.h"

#include <iterator>

#include "common/texts.h"

namespace vp::dialogs {

namespace {

// The windows' other texts are in the shared SILENT table (STDEDIT_*,
// ADDTARGET_*, ADDFILES_*, ADDREGISTRY_*, ADDAREA_*).
constexpr KeyDefault kDialogKeys[] = {
    {"ADDFILES_NOFOLDER", "*Please choose the folder to erase the files from."},
    {"ADDREGISTRY_NOKEY", "*Please enter the registry key."},
    {"ADDTARGET_CANNOTWRITE", "*This name cannot be written into a definition file:"},
};

}  // namespace

std::string dialog_text(std::string_view key) { return table_text(kDialogKeys, "SILENT", key); }

std::vector<KeyDefault> dialog_text_keys() { return {std::begin(kDialogKeys), std::end(kDialogKeys)}; }

}  // namespace vp::dialogs
