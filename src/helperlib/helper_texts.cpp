// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/helper_texts.h"

#include <iterator>

#include <chrono>

#include "common/language_load.h"
#include "common/string_table.h"
#include "common/texts.h"
#include "platform/folders.h"

namespace vp::helper {

namespace {

using HelperKey = KeyDefault;

constexpr HelperKey kHelperKeys[] = {
    {"DLL_GENERIC_OK", "*OK"},
    {"DLL_GENERIC_CANCEL", "*Cancel"},
    {"DLL_GENERIC_STOP", "*Stop"},
    {"DLL_FIND_CAPTION", "*Autodetecting locations ..."},
    {"DLL_MESSAGE_INFO", "*Information"},
    {"DLL_MESSAGE_ERROR", "*Error"},
    {"DLL_MESSAGE_PLAIN", "*Message"},
    {"DLL_RECYCLE_INVALID1", "*Invalid Recycle Bin. (1) - "},
    {"DLL_RECYCLE_INVALID2", "*Invalid Recycle Bin. (2) - "},
    {"DLL_RECYCLE_INDEXRESTORED",
     "*The new Recycle Bin index could not be put in place; the old index was put back: "},
    {"DLL_STREAMUTILS_NOPRIVILEGS", "*No SeBackupPrivilege for this user!"},
    {"DLL_STREAMUTILS_ERRORLOADING", "*Error loading"},
    {"DLL_ADS_CAPTION", "*Alternate data stream finder"},
    {"DLL_ADS_CLICKTO", "*Click \"Search for alternate data streams\" at the bottom of this window to start scanning."},
    {"DLL_ADS_THEFOLLOWING", "*The following files include alternate data streams. Select the files to erase..."},
    {"DLL_ADS_WARNING", "*Warning :"},
    {"DLL_ADS_ERASING", "*Erasing the alternate data streams may destroy the entire file."},
    {"DLL_ADS_LST0", "*File name and path"},
    {"DLL_ADS_LST1", "*No. of ADS"},
    {"DLL_ADS_LST2", "*Name of alternate data streams"},
    {"DLL_ADS_KEEP", "*&Keep the main file if possible"},
    {"DLL_ADS_SEARCH", "*&Search for alternate data streams"},
    {"DLL_ADS_FIND_CAPTION", "*Searching for alternate data streams..."},
    {"DLL_ADS_KEEP_CAPTION", "*Keeping file..."},
    {"DLL_ADS_KEEP_STOPKEEPING", "*Stop keeping file"},
    {"DLL_ADS_KEEP_LEAVEINTACT", "*Leave file intact"},
    {"DLL_ADS_KEEP_ERASEALL", "*Erase the entire file?"},
    {"DLL_ADS_KEEP_DONTERASE", "*Leave the file intact?"},
    {"DLL_ADS_KEEP_CANT", "*Can not keep file"},
    {"DLL_ADS_KEEP_ERASE", "*Erase entire file without keeping?"},
    {"DLL_ADS_KEEP_ERASEBTN", "*&Erase Whole File"},
    // The cookie dialogs. The generic first line ends in a blank: the
    // browser's name follows it.
    {"DLL_COOKIES_CAPTION", "*Cookies to protect"},
    {"DLL_COOKIES_LABEL1", "*The following cookies are stored on your computer by Internet Explorer/AOL/MSN."},
    {"DLL_COOKIES_LABEL2", "*By default they will all be erased to protect your privacy."},
    {"DLL_COOKIES_LABEL3", "*Select below the cookies you want to keep on your computer:"},
    {"DLL_COOKIES_SERVER", "*Server"},
    {"DLL_COOKIES_USER", "*User"},
    {"DLL_COOKIES_COOKIE", "*Cookie"},
    {"DLL_COOKIES_STATICTEXT",
     "*You can add also Internet domains that are allowed to leave cookies on your computer. Cookies from these "
     "domains will never be erased. Please enter one domain on each line:"},
    {"DLL_NCOOKIES_LABEL1", "*The following cookies are stored on your computer by Netscape."},
    {"DLL_COOKIES_LABEL1_GENERIC", "*The following cookies are stored on your computer by "},
    {"DLL_NCOOKIES_COOKIENAME", "*Cookie Name"},
    // The messenger dialogs. The blank after "login" and after "the" in the
    // last options are non-breaking, so that a wrapped line keeps those
    // words together.
    {"DLL_AOL_CAPTION", "*AOL Messenger Wipe Settings"},
    {"DLL_AOL_USERS", "*Users"},
    {"DLL_AOL_OPTIONS", "*Options"},
    {"DLL_AOL_OPTIONSFORUSERS", "*Options for user"},
    {"DLL_AOL_NOUSERS", "*No users found!"},
    {"DLL_AOL_OPT1", "*Wipe login\u00A0information"},
    {"DLL_AOL_OPT2", "*Wipe cache information and URLs"},
    {"DLL_AOL_OPT3", "*Wipe the Contact List information"},
    {"DLL_AOL_OPT4", "*Wipe the download folder"},
    {"DLL_AOL_OPT5", "*Wipe the\u00A0upload folder"},
    {"DLL_AOL_OPT6", "*Wipe the\u00A0most recent screen names"},
    {"DLL_AOL55_OPT1", "*Wipe login\u00A0information"},
    {"DLL_AOL55_OPT2", "*Wipe cache information and URLs"},
    {"DLL_AOL55_OPT3", "*Wipe the Contact List information"},
    {"DLL_AOL55_OPT4", "*Wipe the download folder"},
    {"DLL_AOL55_OPT5", "*Wipe the\u00A0shared folder"},
    {"DLL_AOL55_OPT6", "*Wipe the\u00A0most recent screen names"},
    {"DLL_AOL55_OPT7", "*Wipe the\u00A0user profile"},
    // Why a browser's or mail program's store was left as it was; the run's
    // log shows the line after the store's path.
    {"DLL_STORE_LOCKED",
     "*The program is using this profile (or left unfinished work in it): its store was not cleaned"},
    {"DLL_STORE_LINK", "*The profile or its store is a symbolic link: the store was not cleaned"},
    {"DLL_STORE_CORRUPT", "*The store is not a database or is damaged: it was not cleaned"},
    {"DLL_STORE_NOACCESS", "*The store cannot be read or written: it was not cleaned"},
    {"DLL_STORE_ERROR", "*The store could not be cleaned"},
    // Why a folder of profiles was passed over whole.
    {"DLL_FOLDER_LINK", "*The folder is a symbolic link: nothing in it was erased"},
    {"DLL_FOLDER_FOREIGN", "*The folder belongs to another user than the home's owner: nothing in it was erased"},
    // Why a text file (a history, a settings file) was left as it was.
    {"DLL_REWRITE_LINK", "*The file was not rewritten: the way to it leads through a link of another account, or out of its owner's folders:"},
    {"DLL_REWRITE_PROTECTED", "*The file is protected against changes (immutable or append-only): it was not rewritten"},
    {"DLL_REWRITE_READ", "*The file cannot be read: it was not rewritten"},
    {"DLL_REWRITE_WRITE", "*The file could not be rewritten; it is left as it was"},
    {"DLL_REWRITE_BADPATH", "*The file is not named by a full path: it was not rewritten"},
};

}  // namespace

std::string helper_text(std::string_view key) { return table_text(kHelperKeys, kHelperSection, key); }

std::vector<KeyDefault> helper_text_keys() { return {std::begin(kHelperKeys), std::end(kHelperKeys)}; }

void load_helper_language() {
  static bool done = false;
  if (done) return;
  done = true;
  // Loaded inside a program's run: a file that cannot be read at once is
  // not waited for, the compiled defaults serve.
  LanguageRetry once;
  once.attempts = 1;
  once.pause = std::chrono::milliseconds(0);
  load_language_file(language_file_path(system_folders()), string_table(), once);
}

}  // namespace vp::helper
