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
