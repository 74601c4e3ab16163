// SPDX-License-Identifier: GPL-3.0-or-later
#include "exec/window_texts.h"

#include <iterator>

#include "common/string_table.h"
#include "common/texts.h"

namespace vp {

namespace {

// Each entry pairs a key with a text; WIN_PASS, WIN_SUMMARY and the other texts with %1 and %2
// carry numbered places for values.
constexpr KeyDefault kWindowKeys[] = {
    {"WIN_ERRORKIND", "*Error:"},
    {"WIN_SYSTEMMESSAGE", "*System message:"},
    {"WIN_WAITCAPTION", "*waiting..."},
    {"WIN_DISPLAYLOST",
     "*The display went away during the run; the run goes on without windows and takes the answers of a run "
     "nobody watches."},
    {"WIN_NODISPLAY", "*No display could be opened; the run goes on without windows:"},
    {"WIN_PAGEFILE", "*Page file"},
    {"WIN_FILETYPE", "*File"},
    {"WIN_OVERALLBAR", "*Overall progress"},
    {"WIN_ITEMBAR", "*This item"},
    {"WIN_PASS", "*pass %1 of %2"},
    {"WIN_TIMELEFT", "*Time left:"},
    {"WIN_STOPPED", "*Stopped - not completed"},
    {"WIN_NOTCOMPLETED", "*Not completed - some items were not erased"},
    {"WIN_NOTDONE", "*not done"},
    {"WIN_SUMMARY", "*Erased: %1 item(s) (%2). Not erased: %3. Time: %4."},
    {"WIN_MORENOTES", "*... and %1 more lines in the log."},
    {"WIN_LOGAT", "*Log: %1"},
    {"WIN_OPENLOG", "*Open Log"},
    {"WIN_ERASE", "*&Erase"},
    {"WIN_ERASEALL", "*Erase &All"},
    {"WIN_HIDEADVANCED", "*Hide advanced &options"},
    {"WIN_HELDBY", "*held open by %1"},
};

}  // namespace

// Looks the key up in this table under the "SILENT" section through table_text().
std::string window_text(std::string_view key) { return table_text(kWindowKeys, "SILENT", key); }

// Copies the whole table, so a caller gets every window key together with its text.
std::vector<KeyDefault> window_text_keys() { return {std::begin(kWindowKeys), std::end(kWindowKeys)}; }

}  // namespace vp
