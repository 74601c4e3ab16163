// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/good_texts.h"

#include "common/texts.h"

namespace vp::purgo {

namespace {

// Keys and defaults of the Erase for Good window. The arrays are constexpr at namespace scope, so
// they live for the whole program and the spans handed out over them stay valid. An & in a label
// marks the letter Qt underlines and binds as the keyboard shortcut. Every default here, as in the
// tables below, begins with an asterisk.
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

// Keys and defaults of the file search window. Searching and NotFolder carry two %s each, in the
// order the text reads: count then folder, and folder then reason; Found, Stopped, Added and
// NotFullPath carry one.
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

// Keys and defaults of the deleted e-mail wizard. The per-client instruction texts
// (Thunderbird_Text, Evolution_Text, KMail_Text, Claws_Text) do not carry the DeletedEmail_ prefix
// but share the section. Each has one %s, and a blank line (\n\n) parts the explanation from the
// numbered steps.
constexpr KeyDefault kDeletedEmailKeys[] = {
    {"DeletedEmail_Caption", "*%s Deleted Email"},
    {"DeletedEmail_Client", "*Select Email &Client:"},
    {"DeletedEmail_Instructions", "*Instructions"},
    {"DeletedEmail_Thunderbird", "*Thunderbird"},
    {"Thunderbird_Text", "*Thunderbird keeps a message you delete inside the file of its mail folder until the folder is compacted. %s removes these messages from the local folders of every Thunderbird profile of this account: each folder is written anew, then the old file and the folder's index are erased (Thunderbird builds the index again when it starts).\n\nStep 1: close Thunderbird. A profile that Thunderbird holds open is left as it is.\nStep 2: choose whether the Trash folder is emptied too, then press Next."},
    {"DeletedEmail_Evolution", "*Evolution"},
    {"DeletedEmail_KMail", "*KMail"},
    {"DeletedEmail_Claws", "*Claws Mail"},
    {"Evolution_Text", "*Evolution keeps a message you delete in its mail folder, marked deleted, and shows it in the Trash until the Trash is emptied: until then it can be taken back. %s erases the deleted messages of the folders On This Computer when you choose to empty the Trash: the file of each such message is erased, and a folder kept as one mbox file is written anew without them and its old file erased.\n\nStep 1: close Evolution. While Evolution runs, its folders are left as they are.\nStep 2: tick \"Also empty the Trash\", then press Next."},
    {"KMail_Text", "*KMail keeps each message in a file of its own. A message deleted but not yet expunged stays there, marked deleted; one moved to the Trash stays in the Trash folder. %s erases the files of the deleted messages of the local folders and, when you choose it, those in the Trash.\n\nStep 1: close KMail and stop Akonadi (akonadictl stop). While either runs, the folders are left as they are.\nStep 2: choose whether the Trash folder is emptied too, then press Next."},
    {"Claws_Text", "*Claws Mail moves a message you delete into its Trash folder, where it stays until the Trash is emptied. %s erases the files of the messages marked deleted in the local mailbox and, when you choose it, those in the Trash together with the Trash's index files (Claws Mail builds them anew).\n\nStep 1: close Claws Mail. While it runs, the mailbox is left as it is.\nStep 2: choose whether the Trash folder is emptied too, then press Next."},
    {"DeletedEmail_Store", "*Local mail in %s"},
    {"DeletedEmail_FinalNone", "*No mail program's local mail was found, so no mail folder will be changed. Erase Deleted Data can still wipe copies of deleted messages from the free space of the drive."},
    {"DeletedEmail_Trash", "*Also empty the &Trash folder of the local folders"},
    {"DeletedEmail_Profiles", "*Thunderbird profiles in %s"},
    {"DeletedEmail_NoProfile", "*No mail program's local mail (Thunderbird, Evolution, KMail, Claws Mail) was found for this account: no mail folder will be changed."},
    {"DeletedEmail_FinalStep", "*Final Step"},
    {"DeletedEmail_FinalText", "*Press Finish to remove the deleted messages from the local folders of %s beyond recovery. Copies may still lie in the free space of the drive: Erase Deleted Data wipes them."},
    {"DeletedEmail_RunGood", "*&Yes, run Erase Deleted Data to destroy previously deleted messages beyond recovery"},
    {"DeletedEmail_Back", "*< &Back"},
    {"DeletedEmail_Next", "*&Next >"},
    {"DeletedEmail_Finish", "*&Finish"},
    {"DeletedEmail_Cancel", "*Cancel"},
};

// Keys and defaults of the scheduled-runs window. Schedules_ListNotWritten takes two %s, the place
// the list was to be written and then the reason; Schedules_Caption takes one.
constexpr KeyDefault kScheduleKeys[] = {
    {"Schedules_Caption", "*%s Scheduled Runs"},
    {"Schedules_List", "*&Scheduled runs:"},
    {"Schedules_ColNumber", "*No."},
    {"Schedules_ColWhen", "*When"},
    {"Schedules_ColWhat", "*What"},
    {"Schedules_Remove", "*&Remove"},
    {"Schedules_New", "*New schedule"},
    {"Schedules_What", "*&What:"},
    {"Schedules_Volume", "*&Volume:"},
    {"Schedules_When", "*W&hen:"},
    {"Schedules_MainList", "*The erase list of the main window, as it is now"},
    {"Schedules_Guard", "*Privacy Guard"},
    {"Schedules_Good", "*Erase Deleted Data on a volume"},
    {"Schedules_Daily", "*Daily"},
    {"Schedules_Weekly", "*Weekly"},
    {"Schedules_Logon", "*At log-on"},
    {"Schedules_Add", "*&Add"},
    {"Schedules_Crontab", "*&Crontab line to copy (crontab -e):"},
    {"Schedules_Close", "*Close"},
    {"Schedules_NoCronLogon", "*cron has no run at log-on: choose Daily or Weekly, or add the job to the autostart of your desktop."},
    {"Schedules_ListEmpty", "*The erase list is empty: add the files and folders to erase first."},
    {"Schedules_ListNotWritten", "*The erase list cannot be written to %s: %s"},
};

}  // namespace

// Each lookup hands table_text one table together with its own section constant from the header;
// pairing a table with another window's section would look its keys up under the wrong section.
std::string good_text(std::string_view key) { return table_text(kGoodKeys, kEraseForGoodSection, key); }
std::string search_files_text(std::string_view key) { return table_text(kSearchKeys, kSearchFilesSection, key); }
std::string deleted_email_text(std::string_view key) {
  return table_text(kDeletedEmailKeys, kDeletedEmailSection, key);
}
// The key lists go out as spans over the static tables, with no copy made.
std::span<const KeyDefault> deleted_email_text_keys() { return kDeletedEmailKeys; }
std::string schedule_window_text(std::string_view key) { return table_text(kScheduleKeys, kSchedulesSection, key); }
std::span<const KeyDefault> schedule_window_text_keys() { return kScheduleKeys; }
std::span<const KeyDefault> good_text_keys() { return kGoodKeys; }
std::span<const KeyDefault> search_files_text_keys() { return kSearchKeys; }

}  // namespace vp::purgo
