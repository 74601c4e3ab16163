// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/good_texts.h"

#include "common/texts.h"

namespace vp::purgo {

namespace {

constexpr KeyDefault kGoodKeys[] = {
    {"EraseForGood_Caption", "*%s Erase Beyond Recovery"},
    {"EraseForGood_Recycle", "*Destroy all files from the &Recycle Bin beyond recovery"},
    {"EraseForGood_Deleted", "*Eliminate the &deleted information on the following drives:"},
    {"EraseForGood_Drives", "*Drives"},
    {"EraseForGood_LocalDrives", "*&Local Drives"},
    {"EraseForGood_AllEntries", "*&All Entries"},
    {"EraseForGood_FreeSpace", "*Wipe the &free (unused) disk space"},
    {"EraseForGood_Slack", "*Wipe the slac&k of existing files(slower but more secure)"},
    {"EraseForGood_Scramble", "*Scramble file and folder properties (name,date,size...)"},
    {"EraseForGood_ErasureSettings", "*&Erasure Settings..."},
    {"EraseForGood_PrioritySettings", "*Priority Settings..."},
    {"EraseForGood_Start", "*&Start"},
    {"EraseForGood_Cancel", "*Cancel"},
    {"EraseForGood_Removable", "*removable"},
    {"EraseForGood_Level", "*Security level: %s"},
    {"EraseForGood_NoVolumes", "*No local volume is mounted for writing."},
    {"EraseForGood_Gone", "*%s is no longer mounted for writing: nothing was started."},
};

constexpr KeyDefault kSearchKeys[] = {
    {"SearchFiles_Caption", "*Search for files to erase"},
    {"SearchFiles_Masks", "*&Erase the following file(s) (you may include wildcards):"},
    {"SearchFiles_Folders", "*Look for file(s) in following &folders:"},
    {"SearchFiles_Browse", "*&Browse..."},
    {"SearchFiles_BrowseCaption", "*Look for files in"},
    {"SearchFiles_Subfolders", "*Include &subfolders"},
    {"SearchFiles_ClearHistory", "*Clear &History"},
    {"SearchFiles_Search", "*Search &now"},
    {"SearchFiles_Stop", "*S&top"},
    {"SearchFiles_Add", "*&Add to the erase list"},
    {"SearchFiles_Close", "*Close"},
    {"SearchFiles_Results", "*Files found"},
    {"SearchFiles_Ready", "*Press Search now to start searching for files"},
    {"SearchFiles_Searching", "*%s file(s) found, searching %s"},
    {"SearchFiles_Found", "*%s file(s) found."},
    {"SearchFiles_Stopped", "*Stopped: %s file(s) found so far."},
    {"SearchFiles_Added", "*%s file(s) handed to the erase list."},
    {"SearchFiles_NotFolder", "*The folder %s cannot be searched: %s"},
    {"SearchFiles_NotFullPath", "*%s is not a full path. Give the folder's full path, starting with /."},
};

constexpr KeyDefault kDeletedEmailKeys[] = {
    {"DeletedEmail_Caption", "*%s Deleted Email"},
    {"DeletedEmail_Client", "*Select Email &Client:"},
    {"DeletedEmail_Instructions", "*Instructions"},
    {"DeletedEmail_Thunderbird", "*Thunderbird"},
    {"Thunderbird_Text", "*Thunderbird keeps a message you delete inside the file of its mail folder until the folder is compacted. %s removes these messages from the local folders of every Thunderbird profile of this account: each folder is written anew, then the old file and the folder's index are erased (Thunderbird builds the index again when it starts).\n\nStep 1: close Thunderbird. A profile that Thunderbird holds open is left as it is.\nStep 2: choose whether the Trash folder is emptied too, then press Next."},
    {"DeletedEmail_Trash", "*Also empty the &Trash folder of the local folders"},
    {"DeletedEmail_Profiles", "*Thunderbird profiles in %s"},
    {"DeletedEmail_NoProfile", "*No Thunderbird profile was found for this account: no mail folder will be changed."},
    {"DeletedEmail_FinalStep", "*Final Step"},
    {"DeletedEmail_FinalText", "*Press Finish to remove the deleted messages from the local folders of Thunderbird beyond recovery. Copies may still lie in the free space of the drive: Erase Deleted Data wipes them."},
    {"DeletedEmail_RunGood", "*&Yes, run Erase Deleted Data to destroy previously deleted messages beyond recovery"},
    {"DeletedEmail_Back", "*< &Back"},
    {"DeletedEmail_Next", "*&Next >"},
    {"DeletedEmail_Finish", "*&Finish"},
    {"DeletedEmail_Cancel", "*Cancel"},
};

}  // namespace

std::string good_text(std::string_view key) { return table_text(kGoodKeys, kEraseForGoodSection, key); }
std::string search_files_text(std::string_view key) { return table_text(kSearchKeys, kSearchFilesSection, key); }
std::string deleted_email_text(std::string_view key) {
  return table_text(kDeletedEmailKeys, kDeletedEmailSection, key);
}
std::span<const KeyDefault> deleted_email_text_keys() { return kDeletedEmailKeys; }
std::span<const KeyDefault> good_text_keys() { return kGoodKeys; }
std::span<const KeyDefault> search_files_text_keys() { return kSearchKeys; }

}  // namespace vp::purgo
