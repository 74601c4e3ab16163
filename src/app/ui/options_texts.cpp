// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/options_texts.h"

#include "common/texts.h"

namespace vp::purgo {

namespace {

// The captions carry no "&" where the window picks a free letter itself
// (in every language); those that do are the ones the product has always
// shown with that letter.
constexpr KeyDefault kOptionsKeys[] = {
    {"OPT_CAPTION", "*Erase Options"},
    {"OPT_PAGES", "*Option pages"},
    {"OPT_OK", "*OK"},
    {"OPT_CANCEL", "*Cancel"},
    {"OPT_STORE_FAILED", "*Your options cannot be saved (%s). They hold until %s ends, then they are lost."},
    {"PAGE_ACTIONS", "*Actions"},
    {"PAGE_CONFIRMATIONS", "*Confirmations"},
    {"PAGE_POLICIES", "*Policies"},
    {"PAGE_PREFERENCES", "*Preferences"},
    {"PAGE_SECURITY", "*Security Level (Wipe Method)"},
    {"PAGE_AUTOMATION", "*Automation Options"},
    {"PAGE_GENERAL", "*General"},
    {"PAGE_PASSWORD", "*Password"},
    {"PAGE_PRIORITY", "*Priority"},
    {"PAGE_SHELL", "*Shell Integration"},
    {"PAGE_PERMISSIONS", "*Permissions"},
    {"ACT_SLACK", "*Wipe the file slack of erased files"},
    {"ACT_COMPRESSED", "*Wipe compressed and sparse files at low level"},
    {"ACT_SCRAMBLE", "*Scramble file names and properties"},
    {"ACT_STREAMS", "*Erase alternate data streams"},
    {"CONF_HEADER", "*Ask before"},
    {"CONF_LAUNCH", "*Launching an erase job"},
    {"CONF_FOLDER", "*Erasing each folder"},
    {"CONF_FILE", "*Erasing each file"},
    {"CONF_SPECIAL", "*Erasing read-only, hidden and system files"},
    {"CONF_RECYCLE", "*Emptying the Recycle Bin"},
    {"CONF_INTERRUPT", "*Stopping an erase"},
    {"CONF_RETENTION", "*Erasing while the data-retention policy is on"},
    {"POL_RETENTION", "*Erase only data older than"},
    {"POL_DAYS", "*day(s)"},
    {"POL_EXCLUDE_HEADER", "*Exclusions"},
    {"POL_EXCLUDE", "*Never erase files matching these masks"},
    {"POL_MASK", "*Add more mask:"},
    {"POL_ADD", "*Add"},
    {"POL_REMOVE", "*Remove"},
    {"POL_MASKS", "*Excluded masks"},
    {"POL_BADMASK", "*A mask cannot hold a double quote, a \";\" or a line break."},
    {"PREF_ERRORS", "*Show the error dialog"},
    {"PREF_STATISTIC", "*Show statistics"},
    {"PREF_OVERALL", "*Show the overall progress bar"},
    {"PREF_INTERRUPT", "*Allow stopping an erase"},
    {"PREF_STEALTH", "*Stealth mode (no progress window)"},
    {"PREF_RESTORE", "*Protect system restore points"},
    {"PREF_LOG_HEADER", "*Erase log"},
    {"PREF_LOG", "*Keep a log file"},
    {"PREF_LOGFILE", "*Log file:"},
    {"PREF_BROWSE", "*Browse..."},
    {"PREF_APPEND", "*Append to the log file"},
    {"PREF_ERRORSONLY", "*Log errors only"},
    {"SEC_CURRENT", "*Current method:"},
    {"SEC_CHANGE", "*Change &method..."},
    {"SEC_NONE", "*There is no method selected"},
    {"SEC_ISAAC", "*Use Isaac Random generating algorithm"},
    {"SEC_NOBUFFER", "*No &buffering/caching"},
    {"SEC_BUFFER", "*Overwrite buffer:"},
    {"SEC_KB", "*%s  KB"},
    {"SEC_PICK_CAPTION", "*Security Level (Wipe Method)"},
    {"SEC_PICK_LIST", "*Methods"},
    {"GEN_ADDBOX", "*Open the add dialog at start"},
    {"GEN_ICONS", "*Show file-type icons in lists"},
    {"GEN_DUPLICATES", "*Warn when an item is added twice"},
    {"GEN_ONTOP", "*Keep the main window on top"},
    {"GEN_SAVE", "*Save the erase list on exit"},
    {"GEN_SCHEDULER", "*Start the scheduler at log-on"},
    {"PW_USE", "*Use an entry &password"},
    {"PW_NEW", "*New password:"},
    {"PW_AGAIN", "*Type it again:"},
    {"PW_KEEP", "*Leave both empty to keep the password you have."},
    {"PW_MISMATCH", "*The two passwords do not match or no valid password was entered. Please retry."},
    {"PW_FAILED", "*The password cannot be stored: the system made no hash of it."},
    {"PRIO_IDLE", "*Idle: erase only when nothing else runs"},
    {"PRIO_NORMAL", "*Normal"},
    {"PRIO_HIGH", "*High"},
    {"PRIO_REALTIME", "*Highest"},
    {"SHELL_FILES", "*Erase entry in the menu of files and folders"},
    {"SHELL_TRASH", "*Erase entry in the menu of the Trash"},
    {"SHELL_AUTOCLOSE", "*Close the progress window by itself for jobs started there"},
    {"SHELL_NOTE", "*The entries are written when you press OK."},
    {"SHELL_FAILED", "*The file manager entries cannot be written: %s"},
};

}  // namespace

// Looks the key up with table_text, handing it this file's key table and the section named in the
// header, so every text of the options dialog and its pages is found in the one list above. Each
// default in the table begins with "*"; what table_text makes of that mark, and of a key the table
// does not hold, is settled there and not here. Some defaults carry "%s" places that the caller
// has to fill: the store failure has two (the cause first), the shell failure and the buffer size
// in KB one each.
std::string options_text(std::string_view key) { return table_text(kOptionsKeys, kOptionsSection, key); }

// Hands out the whole table as a span over the namespace-scope constexpr array, so the span stays
// valid for the program's whole run and a caller can walk every key and default without any window
// code. A text added to kOptionsKeys is seen at once by both this function and options_text;
// nothing else has to change. The order of the entries is the order in which the span lists them.
std::span<const KeyDefault> options_text_keys() { return kOptionsKeys; }

}  // namespace vp::purgo
