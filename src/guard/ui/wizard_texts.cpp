// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard/ui/wizard_texts.h"

#include <iterator>

#include "common/texts.h"
#include "guard/guard_texts.h"

namespace vp::guard {

namespace {

// Each key has a default text. The GUARDWIZ_TAB_ keys are built as that prefix plus a category's
// setting_key, and the Page*Text keys are the categories' description keys, so these names must
// match categories(). In the texts, "&" marks a keyboard mnemonic and "&&" shows a single "&". The
// %1 to %4 markers are filled by QString::arg in order of their numbers, not by where they sit in
// the sentence: in GUARDWIZ_ROWS the first arg() call, the count, goes to %1 even though %2 and %3
// come before it.
constexpr KeyDefault kWizardKeys[] = {
    {"GUARDWIZ_CAPTION", "*%s Privacy Guard"},
    {"GUARDWIZ_MODE_HEADER", "*How would you like to clean up?"},
    {"GUARDWIZ_BASIC", "*Ba&sic: erase the areas checked last time, now"},
    {"GUARDWIZ_ADVANCED", "*&Advanced: choose the areas to erase and their options"},
    {"GUARDWIZ_START_HEADER", "*Before you start"},
    {"GUARDWIZ_START_TEXT",
     "*The Privacy Guard erases the traces that your system and your applications leave behind: histories, "
     "caches, lists of recent files and more. On the next page, check the areas to erase; Properties shows the "
     "options of the selected area. Everything is erased beyond recovery."},
    {"GUARDWIZ_TABS_HEADER", "*Show these groups of areas:"},
    {"GUARDWIZ_AREAS_HEADER", "*Check the sensitive areas to erase"},
    {"GUARDWIZ_PROPERTIES", "*&Properties..."},
    {"GUARDWIZ_ADD", "*A&dd..."},
    {"GUARDWIZ_REMOVE", "*&Remove"},
    {"GUARDWIZ_NOTINSTALLED", "*(not installed)"},
    {"GUARDWIZ_FINISH_HEADER", "*Ready to erase"},
    {"GUARDWIZ_FINISH_TEXT", "*Press Start to erase the checked areas beyond recovery."},
    {"GUARDWIZ_CHECKEDCOUNT", "*Sensitive areas checked:"},
    {"GUARDWIZ_AUTORESTART", "*Automatically restart my computer and finish the process."},
    {"GUARDWIZ_SCRAMBLE", "*Scramble files and folders properties (name, date, size...)"},
    {"GUARDWIZ_BACK", "*< &Back"},
    {"GUARDWIZ_START", "*&Start"},
    {"GUARDWIZ_ERASE", "*&Erase"},
    {"GUARDWIZ_ERASELIST", "*What will be erased"},
    {"GUARDWIZ_NOTHINGCHECKED", "*No area is checked: nothing will be erased."},
    {"GUARDWIZ_FOUND", "*%1 files, %2"},
    {"GUARDWIZ_FOUNDONE", "*1 file, %1"},
    {"GUARDWIZ_FOUNDROWS", "*store entries: %1"},
    {"GUARDWIZ_ROWS", "*%2 of %3: %1, in %4"},
    {"GUARDWIZ_ROWS_COOKIES", "*cookies"},
    {"GUARDWIZ_ROWS_HISTORY", "*history entries"},
    {"GUARDWIZ_ROWS_FORMS", "*form entries"},
    {"GUARDWIZ_MOREFILES", "*... and %1 more files"},
    {"GUARDWIZ_NOTHINGFOUND", "*nothing there now"},
    {"GUARDWIZ_REMOVECONFIRM", "*Are you sure you want to permanently remove the selected Sensitive Areas from the list?"},
    {"GUARDWIZ_SAVEFAILED", "*These definition files could not be saved:"},
    {"GUARDWIZ_TAB_Windows", "*Windows"},
    {"GUARDWIZ_TAB_Browsers", "*Browsers"},
    {"GUARDWIZ_TAB_Applications", "*Applications"},
    {"GUARDWIZ_TAB_Peer2Peer", "*Peer2Peer"},
    {"GUARDWIZ_TAB_NewsAndEmail", "*News && Email Readers"},
    {"GUARDWIZ_TAB_Custom", "*Custom"},
    {"PageWindowsText",
     "*Use this option to remove sensitive information the Windows operating system has stored on your computer "
     "without your knowledge or permission."},
    {"PageBrowserText", "*Use this option to remove what your web browsers keep: history, cookies, cache and saved form data."},
    {"PageApplicationText", "*Use this option to remove the lists of recent files and other traces of your applications."},
    {"PagePeer2PeerText", "*Use this option to remove the traces of file-sharing programs."},
    {"PageNewsEmailText", "*Use this option to remove the traces of your mail and news readers."},
    {"PageCustomText", "*Your own sensitive areas: add the files, folders and registry entries to erase."},
};

}  // namespace

// Looks the key up in this table under kGuardSection through table_text. The text shown for a key
// may come from that section rather than from the default written here.
std::string wizard_text(std::string_view key) { return table_text(kWizardKeys, kGuardSection, key); }

// Returns a copy of the whole table, every key with its default, in table order.
std::vector<KeyDefault> wizard_text_keys() { return {std::begin(kWizardKeys), std::end(kWizardKeys)}; }

}  // namespace vp::guard
