// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/locked_texts.h"

#include <iterator>

#include "common/string_table.h"
#include "common/texts.h"

namespace vp {

namespace {

using LockedKey = KeyDefault;

// Each entry pairs a text key with its default text. The order here is the order in which
// locked_text_keys hands the entries out.
constexpr LockedKey kLockedKeys[] = {
    {"LOCKED_ASKSCHEDULE", "*Erase them the next time you log on (Yes), or leave them as they are (No)?"},
    {"LOCKED_RENAMED", "*Renamed for erasing at the next log-on:"},
    {"LOCKED_RENAMEFAILED", "*Could not be renamed, scheduled under its own name:"},
    {"LOCKED_RENAMEDBACK", "*The restart job could not be written; the item has its old name again:"},
    {"LOCKED_RENAMEBACKFAILED", "*The restart job could not be written and the old name could not be given back:"},
    {"LOCKED_SCRIPTFAILED", "*The restart job could not be written, nothing was scheduled:"},
    {"LOCKED_NORESTARTERS", "*No RESTARTERS: path was given for the restart job, nothing was scheduled."},
    {"LOCKED_SCHEDULED",
     "*Not erased yet, only scheduled: erased at the next log-on of this user (the restart job is"},
    {"LOCKED_IGNORED", "*Locked item left as it is, not scheduled:"},
    {"LOCKED_AUTOSTARTFAILED", "*The log-on entry that runs the restart job could not be written:"},
};

}  // namespace

// Passes this table and the name "SILENT" to table_text, which resolves the key against those
// entries.
std::string locked_text(std::string_view key) { return table_text(kLockedKeys, "SILENT", key); }

// Returns a copy of the whole array, so the caller gets all ten entries in declaration order and
// cannot change the table itself.
std::vector<KeyDefault> locked_text_keys() { return {std::begin(kLockedKeys), std::end(kLockedKeys)}; }

}  // namespace vp
