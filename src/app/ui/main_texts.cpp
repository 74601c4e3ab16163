// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/main_texts.h"

#include "common/texts.h"

namespace vp::purgo {

namespace {

// Each entry pairs a key with its default text, and every default here begins with '*'. In the
// defaults '&' marks the next letter as the Qt mnemonic and '&&' shows one ampersand, so "*Erase
// Files && Folders" reads "Erase Files & Folders" on screen. '%s' and '%d' are left for the
// caller: WelcomeDialog fills WELCOME_CAPTION and PASSWORD_TEXT with kProductTitle through fill().
// Every key the dialogs pass to mt has an entry here; PASSWORD_WRONG has none, because
// PasswordDialog takes it through text() instead.
constexpr KeyDefault kMainKeys[] = {
    {"MAIN_CAPTION", "*%s"},
    {"MENU_FILE", "*&File"},
    {"MENU_ADDFILES", "*Add &Files..."},
    {"MENU_ADDFOLDERS", "*Add Fol&ders..."},
    {"MENU_ADDMASK", "*Add by &Mask..."},
    {"MENU_SEARCH", "*&Search for Files..."},
    {"MENU_EXPLORER", "*Drag and Drop form E&xplorer"},
    {"MENU_ERASE", "*&Erase Files && Folders..."},
    {"MENU_ERASEALL", "*Erase &All..."},
    {"MENU_QUIT", "*&Quit"},
    {"MENU_EDIT", "*&Edit"},
    {"MENU_REMOVE", "*&Remove Selected"},
    {"MENU_CLEAR", "*&Clear List"},
    {"MENU_SELECTALL", "*Select &All"},
    {"MENU_REFRESH", "*Re&fresh"},
    {"MENU_VIEW", "*&View"},
    {"VIEW_LARGE", "*Lar&ge Icons"},
    {"VIEW_SMALL", "*S&mall Icons"},
    {"VIEW_LIST", "*&List"},
    {"VIEW_DETAILS", "*&Details"},
    {"VIEW_ARRANGE", "*&Arrange Icons"},
    {"SORT_NAME", "*By &Name"},
    {"SORT_TYPE", "*By &Type"},
    {"SORT_SIZE", "*By &Size"},
    {"SORT_DATE", "*By &Date"},
    {"SORT_ATTR", "*By &Attributes"},
    {"SORT_FOLDER", "*By &Folder"},
    {"VIEW_STATUSBAR", "*Status &Bar"},
    {"MENU_ELIMINATE", "*Elimina&te"},
    {"MENU_PRIVACYGUARD", "*&Privacy Guard..."},
    {"MENU_ERASEDELETED", "*Erase &Deleted Data..."},
    {"MENU_RECYCLE", "*&Recylce Bin Files"},
    {"MENU_EMAIL", "*Deleted E-&Mail..."},
    {"MENU_OPTIONS", "*Erase &Options..."},
    {"MENU_TOOLS", "*T&ools"},
    {"MENU_HELP", "*&Help"},
    {"MENU_QUICKSTART", "*&Quick Start Screen..."},
    {"SIDE_PRIVACYGUARD", "*Privacy Guard"},
    {"SIDE_ERASEDELETED", "*Erase Deleted Data"},
    {"SIDE_ADD", "*Add Files && Folders"},
    {"SIDE_ERASE", "*Erase Files && Folders"},
    {"HDR_RECYCLE", "*Recycle Bin Files"},
    {"HDR_RECYCLE_HINT", "*Erase the files in the Recycle Bin beyond recovery"},
    {"HDR_EMAIL", "*Deleted Email"},
    {"HDR_EMAIL_HINT", "*Ensure no one will recover your deleted email messages"},
    {"HDR_SCHEDULER", "*Scheduler"},
    {"HDR_SCHEDULER_HINT", "*Schedule Erasing Tasks to Run Automatically"},
    {"SCHEDULER_HOWTO",
     "*Erasing tasks run as systemd user timers. In a terminal:\n"
     "purgo --schedule add guard WHEN  (Privacy Guard)\n"
     "purgo --schedule add good MOUNT-POINT WHEN  (Erase for Good)\n"
     "purgo --schedule add list LIST-FILE WHEN  (the erase list as the file is now)\n"
     "WHEN: daily, weekly or logon\n"
     "purgo --schedule list  (the scheduled runs with their numbers)\n"
     "purgo --schedule remove NUMBER"},
    {"HDR_DISKORA", "*Diskora"},
    {"HDR_DISKORA_HINT", "*Securely Erase Entire Drives"},
    {"NOT_AVAILABLE_HINT", "*%s: not available in this version yet."},
    {"COL_NAME", "*Name"},
    {"COL_TYPE", "*Type"},
    {"COL_SIZE", "*Size"},
    {"COL_MODIFIED", "*Modified"},
    {"COL_ATTR", "*Attr"},
    {"COL_PATH", "*Full Path"},
    {"TYPE_DRIVE", "*Drive"},
    {"Statusbar_Objects", "*%s object(s)"},
    {"Statusbar_SecurityLevel", "*Security level: %s"},
    {"FILL_PROGRESS", "*Adding... %s item(s) found; looking in %s"},
    {"FILL_STOP", "*&Stop"},
    {"FILL_STOPPED", "*Adding stopped: %s item(s) were added."},
    {"ROW_NOT_ERASED", "*Not erased: %s"},
    {"REASON_ITEMS", "*the execution module could not erase it (its log and window say why)"},
    {"REASON_STOPPED", "*the run was stopped"},
    {"REASON_SCRIPT", "*the job could not be run"},
    {"REASON_OTHER", "*the execution module ended with code %s"},
    {"STORE_FAILED", "*Your settings cannot be saved (%s). The window works on; changes are lost when it closes."},
    {"ADD_FILES_CAPTION", "*Add Files"},
    {"ADD_FOLDER_CAPTION", "*Browse for Folder"},
    {"MASK_CAPTION", "*Add by Mask"},
    {"MASK_FOLDER", "*&Folder:"},
    {"MASK_BROWSE", "*&Browse..."},
    {"MASK_MASK", "*&Mask:"},
    {"MASK_SUBFOLDERS", "*Include &subfolders"},
    {"BTN_OK", "*OK"},
    {"BTN_CANCEL", "*Cancel"},
    {"BTN_CLOSE", "*&Close"},
    {"EXCEPT_CAPTION", "*The Main List Box"},
    {"EXCEPT_TEXT",
     "*The following files/folders were not added to the main list box because they were already in the list or "
     "there was an error accessing them."},
    {"EXCEPT_ALREADY", "*Already in list"},
    {"EXCEPT_NOTFOUND", "*File not found"},
    {"EXCEPT_MEMORY", "*Memory error"},
    {"EXCEPT_REFUSED", "*Refused: not a full path, the root folder, or a path with \"..\", a line break or two backslashes"},
    {"EXCEPT_PATH", "*File/Folder"},
    {"EXCEPT_REASON", "*Reason"},
    {"WELCOME_CAPTION", "*Quick Start %s"},
    {"WELCOME_HEADER", "*What would you like to do?"},
    {"WELCOME_GUARD", "*&Privacy Guard"},
    {"WELCOME_GUARD_TEXT", "*Erase the traces your system and your applications leave behind."},
    {"WELCOME_DELETED", "*Erase &Deleted Data"},
    {"WELCOME_DELETED_TEXT", "*Make sure nobody recovers the files you have already deleted."},
    {"WELCOME_SPECIFIC", "*&Erase Specific Files or Folders"},
    {"WELCOME_SPECIFIC_TEXT", "*Choose files or folders and erase them beyond recovery."},
    {"WELCOME_FILES", "*Specific &files"},
    {"WELCOME_FOLDERS", "*Specific f&olders"},
    {"WELCOME_SHOW", "*&Show this Welcome dialog box at startup"},
    {"PASSWORD_CAPTION", "*Entry Password"},
    {"PASSWORD_TEXT", "*%s is protected by an entry password."},
    {"PASSWORD_LABEL", "*&Password:"},
    {"CONFIRM_CAPTION", "*Confirm erasing %d item(s)"},
    {"CONFIRM_TEXT",
     "*Are you sure you want to erase the items \nfrom the list beyond recovery?\n\n\nWarning:\nPlease make sure the "
     "list contains only files and folders you \nwant to destroy. Files/folders erased with %s cannot be \nrecovered!"},
    {"CONFIRM_ERASE", "*&Erase All"},
    {"CONFIRM_ALWAYS", "*&Always show this box before starting to erase"},
    {"RETENTION_CAPTION", "*Data Retention"},
    {"RETENTION_ERASE", "*Erase &now"},
    {"msg_DataRetention", "*Data Retention enabled for %s day(s). Do you still want to delete now?"},
};

}  // namespace

// Gets the text by handing the whole table, the section constant and the key to table_text. The
// result is a byte string: the Qt dialogs turn it into a QString with ui::from_bytes, as mt does.
// Where the text has placeholders, they first pass it through fill() with one value per
// placeholder.
std::string main_text(std::string_view key) { return table_text(kMainKeys, kMainSection, key); }

// Returns the whole table. The array converts to a span whose size is its entry count, so a new
// entry in kMainKeys shows up here with no other change. The span views the constexpr array
// itself, which has static storage, so the span stays valid for as long as the program runs.
std::span<const KeyDefault> main_text_keys() { return kMainKeys; }

}  // namespace vp::purgo
