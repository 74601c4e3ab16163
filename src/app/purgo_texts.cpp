// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/purgo_texts.h"

#include "common/texts.h"

namespace vp::purgo {

namespace {

// Holds the program's own texts: the usage screen, the command-line refusals, the Privacy Guard
// preview and list lines, the schedule replies and the execution-module and permission reports.
// Each entry pairs a key with its default, and text() searches this table under kPurgoSection.
// Every default begins with '*', as in the other two tables. A "%s" in a default is a slot that
// fill() fills in order. Count texts come in pairs such as GUARD_COUNT_FILE and GUARD_COUNT_FILES:
// the singular form has no slot, so the caller chooses between the two, and fill() returns the
// singular unchanged.
constexpr KeyDefault kPurgoKeys[] = {
    {"USAGE",
     "*"
     "usage: purgo [switches] [PATH...]\n"
     "  PATH            a file or folder to erase (full path); \"-/dir/*.ext\": matching files of dir only,\n"
     "                  \"/dir/*.ext\": also of its subfolders\n"
     "  /A<file>        erase the full paths listed in <file>, one per line; /A*<file> deletes the list file\n"
     "  /G[R][F][P][S][=<mount point>]  erase deleted data: R Trash, F free space, P free space with names,\n"
     "                  S file slack, on the volume mounted at <mount point>\n"
     "  /X              shell mode (the file-manager entries): the arguments after it are paths;\n"
     "                  with /GF, /GP, /GS or /O: the Erase Deleted Data window\n"
     "  /B              stay hidden, end after the jobs     /K  quiet: no confirmations, no error boxes\n"
     "  /V              stealth mode                       /KV stop a stealth-mode run\n"
     "  /S /NC /M<n> /W /L /U /I /H   erase options for this run (see purgo(1))\n"
     "  /P[S]           Privacy Guard: erase the checked areas of the definition files\n"
     "    --preview       with /P: list what it would erase (files, sizes, store rows); nothing is erased\n"
     "    --list          with /P: the areas (id, checked, installed, name)\n"
     "    --areas ID,...  with /P: exactly these areas, this run only\n"
     "    --check ID,... / --uncheck ID,...   with /P: store the check marks\n"
     "  --privacy-guard the Privacy Guard window: choose the areas, then Start erases them (needs a display)\n"
     "  --options       the options dialog (needs a display)\n"
     "  --shell-integration  write the file-manager entries   --help   --version\n"
     "  --schedule list | add guard WHEN | add good <mount point> WHEN | add list <file> WHEN | remove N\n"
     "                  scheduled runs as systemd user timers; WHEN: daily, weekly or logon\n"
     "  --json=FILE     with a job: write the run's result for machines to FILE (see purgo(1))\n"
     "  --permissions=on|off  switch the permissions of the accounts on or off (as root only;\n"
     "                  others run pkexec /usr/bin/purgo --permissions=on)\n"
     "exit codes: 0 done; 1-19 silent's code of a failed job; 20 bad input; 21 permission refused;\n"
     "22 silent missing; 23 store or data folder; 24 no display for a window, or no systemd user manager;\n"
     "25 entry password; 26 stealth run alive; 27 not confirmed\n"},
    {"PKEXEC_PERMISSIONS_ONLY",
     "*Started through pkexec, purgo only switches the permissions (--permissions=on or off, alone): nothing was done."},
    {"CL_JSON_NO_NAME", "*--json= needs the name of the file to write the result to"},
    {"CL_JSON_NEEDS_JOB", "*--json=%s writes the result of a run: name a job (a path, /A, /G or /P) and no window"},
    {"JSON_REFUSED", "*The result cannot be written to %s (%s): nothing was done."},
    {"JSON_FAILED", "*The result could not be written to %s (%s)."},
    {"CL_GUARD_NO_AREA", "*%s needs one or more area ids, separated by commas (purgo /P --list lists them)"},
    {"CL_GUARD_NEEDS_P", "*--preview, --list, --areas, --check and --uncheck belong to the Privacy Guard: use them with /P"},
    {"CL_GUARD_LOOK_ALONE", "*--preview and --list only look: they cannot be combined with another job or /KV"},
    {"CL_GUARD_LIST_ALONE", "*--list only lists the areas: it cannot be combined with --preview or --areas"},
    {"CL_GUARD_UNKNOWN_AREA", "*No area has the id %s (purgo /P --list lists the areas): no check mark was changed."},
    {"GUARD_PREVIEW_HEAD", "*Preview: nothing was erased. A run of the Privacy Guard would erase:"},
    {"GUARD_PREVIEW_AREA", "*%s (%s): %s, %s, %s, %s"},
    {"GUARD_COUNT_AREA", "*1 area"},
    {"GUARD_COUNT_AREAS", "*%s areas"},
    {"GUARD_COUNT_FILE", "*1 file"},
    {"GUARD_COUNT_FILES", "*%s files"},
    {"GUARD_COUNT_FOLDER", "*1 folder"},
    {"GUARD_COUNT_FOLDERS", "*%s folders"},
    {"GUARD_COUNT_ROW", "*1 store row"},
    {"GUARD_COUNT_ROWS", "*%s store rows"},
    {"GUARD_PREVIEW_ROWS", "*%s of %s in %s: %s"},
    {"GUARD_PREVIEW_FILE", "*file %s (%s)"},
    {"GUARD_PREVIEW_FOLDER", "*folder %s"},
    {"GUARD_PREVIEW_OTHER", "*other target %s"},
    {"GUARD_PREVIEW_TOTAL", "*In all: %s, %s, %s, %s, %s."},
    {"GUARD_PREVIEW_TOLD", "*The run would say: %s"},
    {"GUARD_PREVIEW_PROBLEM", "*The run would leave or report: %s"},
    {"GUARD_PREVIEW_REFUSED", "*Not called in a preview (it would change something; what it changes is not counted): %s"},
    {"GUARD_PREVIEW_JOBREFUSED", "*The run would refuse this job as a whole and erase nothing of it."},
    {"GUARD_LIST_ID", "*ID"},
    {"GUARD_LIST_CHECKED", "*Checked"},
    {"GUARD_LIST_INSTALLED", "*Installed"},
    {"GUARD_LIST_NAME", "*Name"},
    {"GUARD_LIST_YES", "*yes"},
    {"GUARD_LIST_NO", "*no"},
    {"GUARD_MARKS_NOT_WRITTEN", "*The check marks could not be stored: %s"},
    {"GUARD_MARK_REFUSED", "*The area %s refused to be checked."},
    {"GUARD_MARK_CHECKED", "*%s: checked"},
    {"GUARD_MARK_UNCHECKED", "*%s: not checked"},
    {"CL_UNKNOWN_SWITCH", "*Unknown switch: %s (purgo --help lists the switches)"},
    {"CL_RELATIVE_PATH", "*Not a full path (give paths from /): %s"},
    {"CL_DANGEROUS_PATH", "*Refused: this path names the root folder or goes up with \"..\": %s"},
    {"CL_QUOTE_PATH", "*Refused: a path holding a double quote is not erased from the command line: %s"},
    {"CL_LINE_BREAK", "*Refused: a path holding a line break cannot be written into a job: %s"},
    {"CL_NUL_BYTE", "*Refused: a path holding a NUL byte is not a name the system can erase: %s"},
    {"CL_BACKSLASHES", "*Refused: a path holding two backslashes in a row cannot be written into a job: %s"},
    {"CL_NOT_FOUND", "*File not found: %s"},
    {"CL_MOUNT_POINT", "*Refused: a mask is not expanded into a mount point below its folder: %s"},
    {"CL_LIST_MISSING", "*The list file cannot be read: %s (%s)"},
    {"CL_LIST_LINE", "*Line %s of the list file %s: %s"},
    {"CL_NO_DRIVES", "*No folder was given for wiping free space (/G...=<mount point> or /O<mount point>)"},
    {"CL_NOT_A_FOLDER", "*Not an existing folder (free space is wiped on a mounted volume): %s"},
    {"CL_BAD_METHOD_NUMBER", "*Erase method number out of range, nothing was done: %s"},
    {"CL_NOTHING_REFUSED", "*Nothing was erased."},
    {"CL_ALREADY_IN_LIST", "*Already in list, taken once: %s"},
    {"CL_NOTHING_TO_DO", "*Nothing to erase was given."},
    {"SCHEDULE_USAGE", "*Usage: purgo --schedule list | add guard WHEN | add good MOUNT-POINT WHEN | add list LIST-FILE WHEN | remove ID (WHEN: daily, weekly or logon)"},
    {"SCHEDULE_ALONE", "*--schedule comes first and takes only its own words (purgo --schedule list)."},
    {"SCHEDULE_UNWRITABLE", "*Refused: this cannot be written into a systemd unit unchanged (a control character, or not UTF-8): %s"},
    {"SCHEDULE_NO_SYSTEMD", "*No systemd user manager answers here (systemctl --user): nothing was scheduled, nothing written."},
    {"SCHEDULE_CRONTAB", "*To run the job from cron instead, add this line with crontab -e:"},
    {"SCHEDULE_NOT_WRITTEN", "*The schedule cannot be written in %s: %s. Nothing was scheduled."},
    {"SCHEDULE_NOT_ENABLED", "*systemctl --user could not enable %s: its files were removed again, nothing was scheduled."},
    {"SCHEDULE_NOT_OURS", "*There is no schedule of purgo with the number %s (purgo --schedule list shows them); nothing was removed."},
    {"SCHEDULE_NOT_REMOVED", "*%s cannot be removed: %s"},
    {"SCHEDULE_NONE", "*No erasing task is scheduled."},
    {"SCHEDULE_REMOVED", "*Schedule %s removed."},
    {"SCHEDULE_ADDED", "*Scheduled as number %s (systemd user units %s)."},
    {"GOOD_NO_DISPLAY",
     "*The Erase Deleted Data window needs a display (%s): nothing was erased. Without /X, purgo /GFS=<mount point> "
     "erases without one."},
    {"NO_WINDOW", "*The main window needs a display (%s); erase from the command line (purgo --help)."},
    {"STORE_UNAVAILABLE", "*The settings store cannot be opened: %s"},
    {"DATA_FOLDER_FAILED", "*The data folder %s cannot be made: %s"},
    {"SCRIPT_NOT_WRITTEN", "*The job script cannot be written in %s: %s"},
    {"SILENT_MISSING", "*The execution module is missing: %s. Please reinstall %s."},
    {"SILENT_NOT_STARTED", "*The execution module could not be started: %s"},
    {"SILENT_FAILED", "*The execution module ended with code %s (see silent(1), EXIT STATUS); job: %s"},
    {"SILENT_FAILED_NOJOB",
     "*The execution module ended with code %s (see silent(1), EXIT STATUS); the lines above say what was not "
     "erased and why."},
    {"SILENT_DONE", "*Done: every named item was erased."},
    {"STEALTH_STARTED", "*Started in stealth mode; the job runs on unseen."},
    {"STEALTH_KILLED", "*The stealth-mode run was told to stop, and its scheduled work was dropped."},
    {"STEALTH_NOT_RUNNING", "*No stealth-mode run was found."},
    {"STEALTH_STILL_RUNNING", "*The stealth-mode run did not stop."},
    {"RECYCLE_EMPTY", "*Recycle Bin is empty"},
    {"RECYCLE_DECLINED", "*Not confirmed: the Recycle Bin was left as it is."},
    {"RECYCLE_NOONETOASK",
     "*Emptying the Recycle Bin beyond recovery must be confirmed, and there is no window or terminal to ask on: "
     "nothing was erased (/B or /K erase without asking)."},
    {"ASK_YES_NO", "*Erase? [y/N] "},
    {"TRASH_NOT_STARTED", "*The Trash could not be emptied: purgo could not be started for it: %s"},
    {"RIGHTS_UNDECIDED", "*Your permissions cannot be read (%s), so this feature is refused"},
    {"PASSWORD_PROMPT", "*Entry password: "},
    {"PASSWORD_WRONG", "*Incorrect Password."},
    {"PASSWORD_NO_TERMINAL", "*An entry password is set, and there is no terminal to type it on."},
    {"PASSWORD_OLD_FORM",
     "*The entry password is stored in an old, unsafe form that is no longer accepted; set it again."},
    {"ADDON_CANNOT_RUN", "*Cannot run Addon '%s'. Please Reinstall %s"},
    {"SHELL_ERASE", "*&Erase Beyond Recovery"},
    {"SHELL_WIPE_FREE", "*&Wipe Free Space/Deleted Data"},
    {"SHELL_ERASE_HELP", "*Deletes the selected items beyond recovery with Velmar Purgo."},
    {"SHELL_WIPE_FREE_HELP",
     "*Run Velmar Purgo to ensure that no one will recover the files you have deleted on this drive."},
    {"SHELL_TRASH", "*Erase the Trash beyond recovery"},
    {"SHELL_WRITE_FAILED", "*The file-manager entry %s cannot be written: %s"},
    {"GUARD_NO_DISPLAY", "*The Privacy Guard window needs a display (%s); purgo /P erases the checked areas without one."},
    {"GUARD_WINDOW_ALONE", "*--privacy-guard opens the Privacy Guard window and takes no other arguments."},
    {"OPTIONS_WINDOW_ALONE", "*--options opens the options dialog and takes no other arguments."},
    {"METHOD_PASS_COUNT", "*A method has 1 to %s passes."},
    {"METHOD_PATTERN_LENGTH", "*Pass %s: a pattern holds 1 to %s bytes."},
    {"METHOD_RANGE", "*Pass %s: the lower bound is above the upper bound."},
    {"METHOD_COMPLEMENT", "*Pass %s: only a pattern or a random character pass can be complemented."},
    {"METHOD_LINE_BREAK", "*The name and the description lines cannot hold a line break."},
    {"METHOD_SHUFFLE", "*The shuffle range needs two different passes of the method, the first before the last."},
    {"METHOD_BAD_FILE_NAME", "*Not a method file name: %s"},
    {"METHOD_BUILTIN", "*%s is a built-in method: it cannot be changed, deleted or replaced. Save your method under another name."},
    {"METHOD_EXISTS", "*A method file named %s exists already. Choose another name."},
    {"METHOD_NOT_REPLACED", "*%s is not a method that can be replaced."},
    {"METHOD_WRITE_FAILED", "*The method file %s cannot be written: %s"},
    {"GUARD_APPLIST_NOT_WRITTEN", "*The list of installed applications %s cannot be written: %s"},
    {"SHELL_PRIVACY_GUARD", "*Velmar Purgo Privacy Guard"},
    {"SHELL_PRIVACY_GUARD_HELP", "*Erase the traces your system and your applications leave behind."},
    {"CL_PERMISSIONS_VALUE", "*--permissions takes on or off, not: %s"},
    {"PERMISSIONS_ALONE", "*--permissions switches the permissions and takes no other arguments."},
    {"PERMISSIONS_NOT_ROOT",
     "*Only root can switch the permissions; nothing was changed. Ask for it with: pkexec /usr/bin/purgo "
     "--permissions=on (or off)"},
    {"PERMISSIONS_ON", "*The permissions are switched on."},
    {"PERMISSIONS_OFF", "*The permissions are switched off: every account may use every feature."},
    {"PERMISSIONS_STORE_FAILED", "*The permission store cannot be written (%s); the permissions were not switched."},
    {"PERMISSIONS_NOT_REGISTERED",
     "*The permissions are switched on, but the accounts could not all be registered (%s); an account that is not "
     "registered has no right."},
};

// Holds the confirmation and warning texts that message_text() searches under kMessagesSection.
// The keys are used exactly as spelled, odd capitals and spelling included, since a lookup matches
// the key string and a corrected spelling would no longer match. Line breaks differ between
// entries: the method-overwrite question separates its lines with "\r", while the others use "\n".
// msg_RecycleWarning has two slots, so it needs the name twice: fill(p, {name, name}). With a
// single value, fill() leaves the second "%s" in the text as it stands.
constexpr KeyDefault kMessageKeys[] = {
    {"UserHaveNoPermission", "*You have no permission to this feature"},
    {"COnfirmMethodOverWriteing",
     "*Some changes were made in the current method file.\rIf you want to replace the original method file with the new "
     "one click YES\rIf you want to save it to another method file click NO]"},
    {"msg_ConfirmMethodDeletion", "*Are you sure you want to delete the selected method permanently?"},
    {"msg_PrivacyWarning",
     "*You are running %s on a limited user account.\n\n"
     "Some sensitive areas lie in places that only an administrator may change: their items may not be erased "
     "from this account. Files that cannot be erased now are scheduled as locked files and erased at the next "
     "log-on."},
    {"msg_RecycleWarning",
     "*Are you sure you want to completely erase the item(s) stored in Recycle Bin?\n\n"
     "WARNING! If you choose Yes, %s will erase all the items in the Recycle Bin WITHOUT asking any additional "
     "confirmation.\n\nNote: Files/Folders erased with %s cannot be recovered."},
    {"msg_EraseForGoodWarning",
     "*You are running %s on a limited user account.\n\n"
     "Eliminating the deleted information on the selected drives may not always be completed\n"
     "successfully and you may encounter errors due to the restricted rights you have on these drives in a limited "
     "account.\n\nFor best results we suggest that you run the program from an administrative account."},
    {"msg_SearchforFiles_ClearHistoryConfirm", "*Are you sure you want to clear the file specs and paths history list?"},
    {"msgConfirmGroupDeletion", "*Are you sure you want to delete this group?"},
};

// Holds the labels and notes of the permissions page, which right_text() searches under
// kRightsSection. The PagePermission_Constans_ keys name the features that can be granted.
// LimitedUserHavePermissions and the Switch and Store failures each have one "%s" slot, which
// fill() fills. The other entries here have no slot and are shown as they stand.
constexpr KeyDefault kRightKeys[] = {
    {"PagePermission_Constans_FileEraseing", "*File Erasing"},
    {"PagePermission_Constans_PrivacyGuard", "*Privacy Guard"},
    {"PagePermission_Constans_EraseBeyondRecovery", "*Erase Deleted Data"},
    {"PagePermission_Constans_ShellIntegration", "*Context menu"},
    {"PagePermission_Constans_OptionsMenu", "*Options"},
    {"PagePermission_Constans_Scheduler", "*Scheduler"},
    {"EnablePermissions", "*Enable Permissions"},
    {"TabUsers", "*Users"},
    {"TabGroups", "*Groups"},
    {"Disabled",
     "*The Permission Settings have not been activated by your administrator. By default, you have access to all "
     "features of the product."},
    {"LimitedUserComment",
     "*These are your groups and your permissions. You have no right to modify them. Please contact your system "
     "administrator to change any of these permissions."},
    {"LimitedUserHavePermissions", "*You have permission to: %s"},
    {"Administrator", "*Administrator"},
    {"LimitedUser", "*Limited User"},
    {"NewGroupName", "*New Group"},
    {"AddNewGroup", "*Add new Group"},
    {"RemoveGroup", "*Remove Group"},
    {"RenameGroup", "*Rename Group"},
    {"GroupPermissionsButton", "*Group Permissions..."},
    {"UserGroupsButton", "*Member of Groups..."},
    {"UserPermissionsButton", "*Other Permissions..."},
    {"ColAccount", "*Account"},
    {"ColFullName", "*Full Name"},
    {"ColType", "*Type"},
    {"ColGroups", "*Member of groups:"},
    {"ColPermissions", "*Other Permissions:"},
    {"ColGroupName", "*Group Name:"},
    {"ColGroupPermissions", "*Permissions:"},
    {"RootEdits",
     "*Only root can change users and groups: start purgo as root to change them. The permissions can be switched "
     "on and off from here; you are asked for the administrator's password."},
    {"SwitchNoPkexec",
     "*The permissions cannot be switched from this account: pkexec is not installed (package pkexec). Nothing was "
     "changed."},
    {"SwitchCancelled",
     "*The permissions were not switched: the administrator's authentication was cancelled or refused. Nothing was "
     "changed."},
    {"SwitchFailed", "*The permissions were not switched (%s). Nothing was changed."},
    {"StoreFailed", "*The permission store cannot be written (%s). Nothing was changed."},
};

}  // namespace

// The three lookups share table_text and differ only in the table and section they pass. A key is
// therefore found only through the function whose table holds it: text("TabUsers") searches
// kPurgoKeys, not kRightKeys.
std::string text(std::string_view key) { return table_text(kPurgoKeys, kPurgoSection, key); }
std::string message_text(std::string_view key) { return table_text(kMessageKeys, kMessagesSection, key); }
std::string right_text(std::string_view key) { return table_text(kRightKeys, kRightsSection, key); }

// Exposes each table whole, so that every key can be walked together with its default. A span
// views the namespace-scope constexpr array, which has static storage, so the span stays valid for
// the whole run and is never copied.
std::span<const KeyDefault> purgo_text_keys() { return kPurgoKeys; }
std::span<const KeyDefault> message_text_keys() { return kMessageKeys; }
std::span<const KeyDefault> right_text_keys() { return kRightKeys; }

// Puts values into a pattern in order: the first "%s" takes the first value, the second takes the
// next, and so on. The pattern is taken by value, and the result is built in a new string. For
// example, fill("%s of %s in %s: %s", {"3", "10", "cache"}) gives "3 of 10 in cache: %s": once the
// values run out, any further "%s" is copied unchanged. Values left over at the end are dropped. A
// value that itself holds "%s" is never scanned again.
std::string fill(std::string pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  // A single iterator walks the values, and each slot that is filled moves it one step forward, so
  // the values are used strictly from left to right.
  auto it = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // The check i + 1 < size keeps a '%' at the end of the pattern from reading past it. The check
    // it != end stops replacing once no value is left. There is no escape sequence: in "%%s" the
    // first '%' is copied as it is, and the "%s" after it takes a value, which gives "%" followed
    // by the value.
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && it != values.end()) {
      out += *it++;
      // Moves i past the 's' as well, so that the loop's own ++i goes on after the whole
      // two-character slot.
      ++i;
    } else {
      // Copies every other character unchanged. This includes a '%' followed by anything but 's',
      // so "%d" or "50%" come through as written.
      out += pattern[i];
    }
  }
  // An empty pattern gives an empty string. A pattern with no "%s" comes back as a copy of itself,
  // whatever values are given.
  return out;
}

}  // namespace vp::purgo
