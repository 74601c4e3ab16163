// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/key_tables.h"

namespace vp {
namespace {

// Section "SILENT": the mark "*" shows an untranslated text; the restart
// warning alone goes out unmarked.
constexpr KeyDefault kSilentKeys[] = {
    {"GENERIC_BTN_OK", "*OK"},
    {"GENERIC_BTN_CLOSE", "*&Close"},
    {"GENERIC_BTN_CANCEL", "*Cancel"},  // no English text given
    {"GENERIC_BTN_STOP", "*&Stop"},
    {"GENERIC_BTN_NEXT_NN", "*&Next >"},  // no English text given
    {"GENERIC_BTN_YES", "*&Yes"},
    {"GENERIC_BTN_YESTOALL", "*Yes to &All"},
    {"GENERIC_BTN_NO", "*&No"},
    {"GENERIC_BTN_NOTOALL", "*No &to All"},
    {"GENERIC_BTN_IGNORECONTINUE", "*&Ignore and Continue"},
    {"GENERIC_BTN_RETRY", "*&Retry"},
    {"GENERIC_BTN_ABORT", "*&Abort"},
    {"GENERIC_DIRECTORY", "*Directory"},
    {"GENERIC_ARCHIVE", "*Archive"},
    {"GENERIC_READONLY", "*Readonly"},
    {"GENERIC_HIDDEN", "*Hidden"},
    {"GENERIC_SYSFILE", "*Sysfile"},
    {"GENERIC_NAME", "*Name"},
    {"GENERIC_TYPE", "*Type"},
    {"GENERIC_SIZE", "*Size"},
    {"GENERIC_ATTR", "*Attributes"},
    {"GENERIC_CREATED", "*Created"},
    {"GENERIC_MODIFIED", "*Modified"},
    {"GENERIC_ACCESSED", "*Accessed"},
    {"GENERIC_FULLPATH", "*Full Path"},
    {"GENERIC_DOSNAME", "*DOS name"},
    {"GENERIC_ADD", "*Add"},
    {"GENERIC_REMOVE", "*Remove"},
    {"GENERIC_BYTE", "*Byte"},
    {"GENERIC_KBYTE", "*KByte"},
    {"GENERIC_MBYTE", "*MByte"},
    {"GENERIC_GBYTE", "*GByte"},
    {"GENERIC_KB", "*KB"},
    {"GENERIC_MB", "*MB"},
    {"GENERIC_GB", "*GB"},
    {"LOG_DECISION", "*Decision:"},
    {"LOG_ABORT", "*Abort"},
    {"LOG_IGNORE", "*Ignore"},
    {"LOG_RETRY", "*Retry"},
    {"LOG_USER_ABORT", "*Erasing terminated due to user abort."},
    {"LOG_FATALERROR", "*Fatal error! Cannot continue erasing..."},
    {"LOG_LOGFILE", "*Log file"},
    {"LOG_ERASEFINISHED", "*Erase finished on"},
    {"LOG_AT", "*at"},
    {"LOG_ERASEDSTARTED", "*Erase started on"},
    {"LOG_OPTIONS", "*Options : "},
    {"LOG_SECURITYLEVEL", "*Security level:"},
    {"LOG_DISKBUFFERSIZE", "*Disk buffer size:"},
    {"LOG_USEISAAC", "*Use ISAAC random generating algorithm:"},
    {"LOG_WIPEFILE", "*Wipe file using current wipe method:"},
    {"LOG_WIPECOMPRESSED", "*Wipe compressed files:"},
    {"LOG_WIPEFILESLACK", "*Wipe file slack:"},
    {"LOG_RECYCLE", "*Use Recycle Bin"},
    {"LOG_SCRAMBLEPROPERTIES", "*Scramble file and folder properties:"},
    {"LOG_SCRAMBLEADS", "*Scramble alternate data streams:"},
    {"LOG_ALLOWINTERRUPT", "*Allow erase interrupt:"},
    {"LOG_ENABLED", "*Enabled"},
    {"LOG_DISABLED", "*Disabled"},
    {"LOG_ACTION", "*Action :"},
    {"LOG_ERASING", "*Erasing"},
    {"LOG_ELIMINATING", "*Eliminating"},
    {"LOG_NONE", "*None"},
    {"LOG_FILECONTAINING", "*file(s) containing"},
    {"LOG_SENSITIVEDATA", "*of sensitive data"},
    {"LOG_REGISTRYENTRY", "*registry entry(ies)"},
    {"LOG_DELETEDINFORMATION", "*of deleted information"},
    {"LOG_WRITINGERROR", "*Error writing to log file:"},
    {"LOG_WINDOWSERROR", "*Windows error :"},
    {"GUI_NOOVERALLPROGRESS", "*Overall progress indicator disabled"},
    {"GUI_PNLSTATISTICSHEADER", "*Statistics"},
    {"GUI_NOSTAT", "*No statistics"},
    {"GUI_WIPETXT", "*Wiped files:"},
    {"GUI_REGTXT", "*Wiped registry entries:"},
    {"GUI_SCRAMBLETXT", "*Scramble files properties:"},
    {"GUI_FREETXT", "*Wiped free space on:"},
    {"GUI_KBDPSEC", "*Wiped KB/Second:"},
    {"GUI_ELAPSEDTXT", "*Elapsed time:"},
    {"GUI_AUTOCLOSE", "*Change Automation..."},
    {"GUI_MINIMIZE", "*&Minimize"},
    {"GUI_NOWERASING", "*Now erasing"},
    {"GUI_SCURITYLEVEL", "*Security level"},
    {"GUI_NOTREQUIRED", "*not required"},
    {"GUI_PENDING", "*pending"},
    {"GUI_DONE", "*Done"},
    {"GUI_DONE2", "*done"},
    {"GUI_DRIVES", "*drive(s)"},
    {"GUI_ERASINGFILESLACK", "*Erasing files slack"},
    {"GUI_ERASINGFILESFOLDERS", "*Erasing files and folders"},
    {"GUI_ERASINGREGISTRYKEYS", "*Erasing registry keys"},
    {"GUI_ERASINGFREESPACE", "*Wiping free space"},
    {"GUI_SCRAMBLEFILEPROPERTIES", "*Scramble file properties"},
    {"GUI_INPROGRESS", "*in progress"},
    {"GUI_YOUMAY", "*  You may press the close button to close this dialog box."},
    {"GUI_EXITNOW", "*Exit now"},  // no English text given
    {"GUI_WIPINGNOTCOMPLETED", "*Wiping process not completed."},
    {"GUI_WIPINGINTERRUPTED", "*Wiping process interrupted by user."},
    {"GUI_WIPINGCOMPLETED", "*Wiping process completed."},
    {"GUI_STOPCONFIRM", "*If you stop the erase process now, the file data that is currently being erased may not be completely destroyed."},
    {"GUI_MSGWIPINGERROR", "*An error occurred while erasing/wiping the file/folder "},
    {"ADDFILES_CAPTION", "*Add files"},
    {"ADDFILES_SUBFOLDER", "*I'd like to erase all files and subfolders"},
    {"ADDFILES_ALLFILES", "*I'd like to erase all files"},
    {"ADDFILES_FILES_MATCHING_FILTER", "*I'd like to erase all files matching this filter :"},
    {"ADDFILES_FOLDER", "*From this folder :"},
    {"ADDFILES_SUBFOLDERS", "*And from all its subfolder"},
    {"ADDREGISTRY_CAPTION", "*Add registry entry"},
    {"ADDREGISTRY_KEY", "*Registry &key :"},
    {"ADDREGISTRY_DELETEKEY", "*Delete &entire key and all subkeys and values"},
    {"ADDREGISTRY_DELETEVALUE", "*Just delete the following &value:"},
    {"ADDTARGET_CAPTION", "*Add target"},
    {"ADDTARGET_SINGLEFILE", "*I'd like to erase a single &file"},
    {"ADDTARGET_SOMEFILE", "*I'd like to erase &some or all files from a folder"},
    {"ADDTARGET_FOLDER", "*I'd like to erase a fol&der with all its subfolders and files"},
    {"ADDTARGET_REGISTRY", "*I'd like to erase &registry entries"},
    {"CONFIRMATION_CAPTION", "*Confirmation Box"},
    {"CONFIRMATION_AM", "*AM"},
    {"CONFIRMATION_PM", "*PM"},
    {"CONFIRMATION_FILECONFIRM", "*Are you sure you want to erase the following file?"},
    {"CONFIRMATION_FOLDERCONFIRM", "*Are you sure you want to erase the following folder with all its subfolders and files?"},
    {"CONFIRMATION_EXITCONFIRM", "*If you stop the erase process now, the file data that is currently being erased\r\nmay not be completely destroyed.\r\n\n\rAre you sure you want to stop the erasing process?"},
    {"ERRORDLG_CAPTION", "*Error"},
    {"ERRORDLG_TEXT", "*To ignore the error and continue erasing the file/folder, click Ignore and Continue. To retry the operation that failed, click Retry. To abort the erasing process, click Abort."},
    {"ERRORDLG_SHOWADVANCED", "*&Show advanced options"},
    {"ERRORDLG_DONTSHOW", "*Do not show this box again (ignore all future errors)"},
    {"ADDAREA_CAPTION", "*Add a new Sensitive Area"},
    {"ADDAREA_ENTERNAME", "*Enter the name of the Sensitive Area:"},
    {"ADDAREA_PLEASEENTER", "*Please enter the name of the Sensitive Area"},
    {"RSTDLG_CAPTION", "*Some files could not be erased"},
    {"RSTDLG_UNABLETOERASE", "*Velmar Purgo 2006 was unable to erase the following files/folders beyond recovery."},
    {"RSTDLG_THISISBECAUSE", "*This is because these files/folders are in use by Windows or by another program."},  // no English text given
    {"RSTDLG_WINDOWSSWAPFILE", "*One of these files may be the Windows swap file. This file contains sensitive information collected without your knowledge or approval. It is necessary to restart your computer for Velmar Purgo 2006 to erase these files."},
    {"RSTDLG_RESTARTNOWTEXT", "*To ensure maximum security, we recommend utilizing this option to erase files immediately."},
    {"RSTDLG_RESTARTLATERTEXT", "*Select this option to continue working. These files will be automatically erased the next time you start your computer."},
    {"RSTDLG_INGNOREANDCONTINUE", "*Select this option to ignore wiping the above mentioned files/folders and continue with current Windows session."},
    {"RSTDLG_RESTARTNOW", "*&Restart and Erase now!"},
    {"RSTDLG_RESTARTLATER", "*Restart &Later"},
    {"RSTDLG_IGNOREANDCONTINUE", "*&Ignore and continue"},
    {"STDEDIT_CAPTION", "*Edit sensitive area"},  // no English text given
    {"STDEDIT_TEXT", "*When cleaning this sensitive area, erase the following files and folders beyond recovery:"},
    {"STDEDIT_BTN_ADD", "*&Add"},
    {"STDEDIT_BTN_REMOVE", "*&Remove"},
    {"WAIT_LABEL1", "*Another wiping process is already running."},
    {"WAIT_LABEL2", "*This wiping process will start once the previous process ends. Please be patient, this may take several minutes. "},
    {"WAIT_LABEL3", "*If you wish to abort this wiping process please click the Cancel button below."},
    {"WAIT_BTNCANCEL", "*&Cancel this process!"},
    {"TARGETNAME_THEFILE", "*The file"},
    {"TARGETNAME_FREESPACE", "*Wipe the free disk space on drive"},
    {"TARGETNAME_DELETEDFILESPROPERTIES", "*including the deleted files properties"},
    {"TARGETNAME_FILES", "*All files matching"},
    {"TARGETNAME_FROMFOLDER", "*from folder"},
    {"TARGETNAME_FOLDER", "*Entire folder"},
    {"TARGETNAME_ALLITSFILES", "*with all its files and subfolders"},
    {"TARGETNAME_REGKEY", "*Entire registry key"},
    {"TARGETNAME_THEVALUE", "*The value"},
    {"TARGETNAME_FROMKEY", "*from the following registry key :"},
    {"TARGETNAME_ALLFILES", "*All files and subfolders of the folder"},
    {"TARGETNAME_FROMALLSUBFOLDERS", "*and from all its subfolders"},
    {"TARGETNAME_FILESLACK", "*Wipe files slack for all the files from"},
    {"TARGETNAME_EMPTYRECYCLE", "*Empty Recycle Bin"},
    {"DEFINT_NOTDEFINED", "*NotDefined"},  // no English text given
    {"DEFINT_ENDOFPROGRAM", "*End of program"},  // no English text given
    {"DEFINT_USERAREA", "*UserArea"},  // no English text given
    {"EXEC_PREPROCDEF", "*Preprocessing definition files"},
    {"EXEC_TARGETFILENOTFOUND", "*Target file not found :"},
    {"EXEC_ERRORINTARGETFILE", "*Error in target file:"},
    {"EXEC_REPROTEDERROR", "*Reported error"},
    {"EXEC_ATLINE", "*at line"},
    {"EXEC_SEARCHING", "*Searching for files"},
    {"EXEC_WIPEFILES", "*Wipe files"},
    {"EXEC_DONE", "*Done."},
    {"EXEC_IDENTIFYING", "*Identifying targets"},
    {"EXEC_ERRORMODULEADDFREESPACE", "*Error in module : AddFreeSpace"},  // no English text given
    {"EXEC_ERRORMODULEWIPELIST", "*Error in module WipeList"},
    {"EXEC_ERRORMODULESINGLEFILESLACK", "*Error in module : Add Single File Slack"},
    {"EXEC_ERRORMODULEADDFILESLACK", "*Error in module : addFileSlack"},
    {"EXEC_ERRORMODULESEARCHFILES", "*Error in module : SearchFiles"},
    {"NTSYS_WIPINGDIRECTORYENTRIES", "*Wiping directory entries."},
    {"NTSYS_ERRORLOADINGBACKUP", "*Error loading \"backup.dll\""},
    {"NTSYS_NOSEBACKUP", "*No SeBackupPrivilege for this user!"},
    {"NTSYS_ERRORMODULEGETFILESIZE", "*Error in module : GetFileSize"},  // no English text given
    {"NTSYS_ERASINGFILEFOLDERNAMES", "*Erasing file and folder names."},
    {"NTSYS_REMOVINGTEMORARRYFILES", "*Removing Temporarry files..."},
    {"METHOD_CANTOPEN", "*Cannot open"},
    {"METHOD_FORMATERROR", "*Format error in file"},
    {"METHOD_ERRORCHECK", "* Error using switch : CHECK ."},
    {"METHOD_TOOMANYCHECK", "* Too many consecutive check. "},
    {"METHOD_CANTCOMPLEMENT", "*Cannot complement last pass . "},
    {"METHOD_ERRORCHGDIR", "* Error using switch : CHGDIR ."},
    {"METHOD_SYNTAXERROR", "* Syntax error"},
    {"METHOD_RANGEERROR", "* Range Error"},
    {"METHOD_MUSTCONTAINS1", "* Method must contain at least 1 pass! "},
    {"ERASE_END", "*End"},
    {"ERASE_ERASINGREGKEYS", "*Erasing registry keys"},
    {"ERASE_WIPINGSLACK", "*Wiping files slack"},
    {"ERASE_ERASINGFILES", "*Erasing files"},
    {"ERASE_WIPINGFREEON", "*Wiping free space on"},
    {"ERASE_DRIVE", "*drive"},
    {"ERASE_ALLOCATIONMFT", "*Allocating MFT records"},
    {"ERASE_WIPINGMFT", "*Wiping MFT records"},
    {"ERASE_ERASETMP", "*Erase temporary files "},
    {"ERASE_IDENTIFYING", "*Identifying directories"},
    {"ERASE_WIPINGDIRENTRY", "*Wiping directory entries"},
    {"ERASE_ERASINGFOLDERADS", "*Erasing folder data streams"},
    {"ERASE_RENAMING", "*Renaming inaccessible targets..."},
    {"ERASE_LOGFILE", "*-> File "},
    {"ERASE_LOGFILESLACK", "*-> File Slack "},
    {"ERASE_LOGFOLDER", "*-> Folder "},
    {"ERASE_LOGNOTCOMPLETED", "*Erase not completed"},
    {"ERASE_LOGSKIP", "*User decided to skip erasing this file/folder."},
    {"ERASE_NOTCOMPLETED", "*Erase not completed"},
    {"ERASE_LOGFREESPACE", "*-> Erasing the free space on drive "},
    {"ERASE_LOGOK", "*Erased OK"},
    {"ERASE_CANNOTOPENFOLDER", "*Cannot open folder  -  The system cannot find the folder specified."},
    {"ERASE_PLEASEWAIT", "*Please wait a few moments..."},
    {"ERASE_PREPROCESSING", "*Preprocessing system files."},
    {"ERASE_UNICODEDIR", "*-> Unicode directory name"},
    {"ERASE_UNICODEFILE", "*-> Unicode file name"},
    {"ERASE_ERRORMODULEFREESPACE", "*Error in module : Erase_FreeSpace"},
    {"ERASE_ERRORMODULESINGLEFILESLACK", "*Error in module : Erase Single File Slack"},
    {"ERASE_ERRORMODULEERASEFILESLACK", "*Error in module : EraseFileSlack"},
    // Not in the original table: an ordinary user cannot write the blocks a
    // volume keeps for the administrator, nor the administrator those the
    // file system holds back unless silent.ini allows it, and the log must
    // say so.
    {"ERASE_RESERVENOTWIPED", "*Free space reserved for the administrator or held back by the file system was not overwritten (run as administrator, with \"Fill file system reserve=1\" in silent.ini, to wipe it), bytes: "},
    {"SOFTID_DONOTRESTARTMSG", "WARNING: The selected files may contain sensitive data and that\r\ncan only be erased the next time your computer starts.\r\n\r\nAre you sure you don't want Velmar Purgo 2006 to erase the\r\nselected files beyond recovery the next time your computer starts?"},
    {"SOFTID_RESTART_WINDOWS_DIALOG_LABEL1", "*Some files could not be erased because they are in use."},  // no English text given
    {"SOFTID_RESTART_WINDOWS_DIALOG_LABEL3", "*Velmar Purgo 2006 will erase them beyond recovery the next time your computer starts."},  // no English text given
    {"SOFTID_CPT_FIRMA", "*Velmar Technologies"},
    {"SOFTID_CPT_APPNAME", "*Velmar Purgo 2006"},
    {"SOFTID_SOFTNAME", "*Velmar Purgo 2006"},
    {"SOFTID_APP_TITLE", "*Velmar Purgo 2006"},
    {"SOFTID_LOGHEADER1", "*Velmar Purgo 2006 Version 7.0"},
    {"SOFTID_LOGHEADER2", "*Copyright (c) Velmar Technologies. All rights reserved."},  // no English text given
    {"RESTOREKEEPER_PROTECTING", "*Protecting Restore Points "},
    {"AUTO_CAPTION", "*Automation Options"},
    {"AUTO_GROUPBOX1", "*If the process requires restart"},
    {"AUTO_RADIORESTARTNOW", "*Restart immediately"},
    {"AUTO_RADIORESTARTLATER", "*Don't restart immediately. I will restart later."},
    {"AUTO_RADIONORESTART", "*Ignore locked files and don't restart"},
    {"AUTO_RADIORESTARTDIALOG", "*Show Restart dialog"},
    {"AUTO_GROUPBOX2", "*If process does not require restart"},
    {"AUTO_RADIOSHUTDOWN", "*I want to have my PC shut down"},
    {"AUTO_CHECKBEFORERESTART", "*Shut down computer instead of restarting automatically"},
    {"AUTO_RADIOAUTOCLOSE", "*Don't shut down, just close the progress box"},
    {"AUTO_RADIONOTHING", "*Do nothing"},
    {"AUTO_LBLTOCHANGEAUTO", "*To change them for all processes, go to Erase Options > Automation Options."},
};

// Section "SILENT", keys this system adds after the named table: the log
// says where a file's data may survive overwriting in place, and which free
// room a fill cannot reach; the start names what an interrupted run left.
constexpr KeyDefault kExtraSilentKeys[] = {
    {"ERASE_EXTENTSCOW", "*This file is on a copy-on-write file system, which writes new data to new places; old copies may remain in free space: "},
    {"ERASE_EXTENTSMOVED", "*Data of this file was moved by the file system during overwriting; old copies may remain in free space: "},
    {"LEFTOVER_FINISHED", "*An interrupted run had cut this item to nothing and renamed it; it is now removed: "},
    {"LEFTOVER_NOTREMOVED", "*Left by an interrupted run and could not be removed: "},
    {"ERASE_FREEOUTOFREACH", "*Part of the free space is kept by the file system for its own records and cannot be written by any file; deleted data there may remain, bytes: "},
    {"ERASE_EXTENTSSHARED", "*Data of this file is shared with other files, stored encoded or not yet placed on the disk; overwriting may not reach every copy: "},
};

// Section "SILENT", said once at start when the language file could not be
// used: a lead-in, the file's path and, where there is one, the reason.
constexpr KeyDefault kLanguageKeys[] = {
    {"LANG_MISSING", "*No language file; the built-in texts are used:"},
    {"LANG_UNREADABLE", "*The language file cannot be read; the built-in texts are used:"},
    {"LANG_DAMAGED", "*The language file is damaged; the built-in texts are used:"},
    {"LANG_ERR_HEADER", "*it is too short to hold the size of its content"},
    {"LANG_ERR_SIZE", "*it announces more content than allowed or than its data can hold"},
    {"LANG_ERR_TRUNCATED", "*its compressed data ends early"},
    {"LANG_ERR_FLAG", "*its first byte is neither 0 nor 1"},
    {"LANG_ERR_TABLE", "*its table ends in the middle of an entry"},
    {"LANG_ERR_COUNT", "*it announces more entries than allowed or than its data can hold"},
    {"LANG_ERR_LENGTH", "*a name or text is longer than allowed or than the data left"},
    {"LANG_ERR_TOOBIG", "*it is larger than a language file may be"},
};

// The general dialog texts form a table of their own, apart from the SILENT section; every default
// here starts with two stars instead of one.
constexpr KeyDefault kGeneralKeys[] = {
    {"ButtonOK", "**OK"},
    {"ButtonCancel", "**Cancel"},
    {"ButtonYes", "**Yes"},
    {"ButtonNo", "**No"},
    {"ButtonIgnore", "**Ignore"},
    {"ButtonAll", "**All"},
    {"ButtonRetry", "**Retry"},
    {"ButtonYesToAll", "**Yes to All"},
    {"ButtonNoToAll", "**No to All"},
    {"ButtonAbort", "**Abort"},
    {"ButtonHelp", "**Help"},
    {"ButtonNext", "**&Next >"},
    {"ButtonBack", "**< &Back"},
    {"ButtonStart", "**&Start"},
    {"ButtonFinish", "**&Finish"},
    {"ButtonProperties", "**&Properties"},
    {"ButtonAdd", "**&Add..."},
    {"ButtonRemove", "**&Clear from list"},
    {"ButtonClose", "**&Close"},
    {"ButtonSubmit", "**Submit"},
    {"MsgBoxInformation", "**Information"},
    {"MsgBoxWarning", "**Warning"},
    {"MsgBoxConfirmation", "**Confirmation"},
    {"MsgBoxError", "**Error"},
};

// Defaults for the interpreter's error codes, one text for each code from kInterpErrorFirst to
// kInterpErrorLast with no gaps. The text for code c is at index c minus kInterpErrorFirst; with
// the codes noted beside the entries, code -1 is index 0 and code 6 is index 7. Removing or
// reordering an entry would give every later code its neighbour's text, so a text can only be
// changed in place.
constexpr std::string_view kInterpErrors[] = {
    "*Cannot open file",                              // -1
    "*No error.",                                     // 0
    "*Unrecognized command",                          // 1
    "*Area definition expected.",                     // 2
    "*Area name expected.",                           // 3
    "*Target definition expected",                    // 4
    "*Target name expected",                          // 5
    "*\")\" expected.",                               // 6
    "*Parameter expected but \"(\" found ",           // 7
    "*Invalid identificator",                         // 8
    "*Constant must be string! ",                     // 9
    "*Unterminated string",                           // 10
    "*\",\" expected.",                               // 11
    "*\"EndTarget\" expected.",                       // 12
    "*\"EndMain\" expected.",                         // 13
    "*\"EndArea\" expected.",                         // 14
    "*\"EndDescriptor\" expected.",                   // 15
    "*Unknown keyword in descriptor area.",           // 16
    "*Too many entries in descriptor area.",          // 17
    "*invalid format",                                // 18
    "*String expected.",                              // 19
    "*\":\" expected.",                               // 20
    "*\"EndCheck\" expected.",                        // 21
    "*\"EndRadio\" expected.",                        // 22
    "*Undeclared identifier.",                        // 23
    "*Syntax error.",                                 // 24
    "*Parameters expected.",                          // 25
    "*\"Switch\" expected.",                          // 26
    "*\"Case\" expected.",                            // 27
    "*Undeclared label.",                             // 28
    "*Undeclared target.",                            // 29
    "*undeclared area.",                              // 30
    "*\"EndSwitch\" expected.",                       // 31
    "*Undefined area.",                               // 32
    "*Invalid numeric format.",                       // 33
    "*\"End\" expected",                              // 34
    "*Too many descriptors associated to one area.",  // 35
    "*Undefined target",                              // 36
    "*Target type expected",                          // 37
    "*Cannot execute exported target from program.",  // 38
    "*Cannot execute area here.",                     // 39
    "*Program is terminated normally.",               // 40
    "*Wrong code.",                                   // 41
    "*Error in variable handling",                    // 42
    "*Too few parameters.",                           // 43
    "*Too many parameters.",                          // 44
    "*Error loading external component.",             // 45
};

// Defaults for the wipe error codes, looked up the same way: by the codes noted beside them, code
// -1 is index 0, code 0 index 1 and code 16 index 17.
constexpr std::string_view kWipeErrors[] = {
    "*Unclassified error",                              // -1
    "*Cannot open file",                                // 0
    "*Cannot open folder",                              // 1
    "*Cannot create file",                              // 2
    "*Cannot create folder",                            // 3
    "*Cannot find folder",                              // 4
    "*Cannot remove folder",                            // 5
    "*Cannot delete file",                              // 6
    "*Cannot write to file ",                           // 7
    "*Cannot truncate file",                            // 8
    "*Error loading DLL",                               // 9
    "*No Backup privilegies for current user",          // 10
    "*Cannot find the specified function in dll file",  // 11
    "*Cannot execute the exported function",            // 12
    "*Cannot open volume",                              // 13
    "*Cannot read from file",                           // 14
    "*Verify error",                                    // 15
    "*Cannot read volume",                              // 16
};

// Each count pins a table's length, so an entry added or dropped by mistake stops the build; a key
// added on purpose has to raise its count here as well.
static_assert(std::size(kSilentKeys) == 243);
// The added SILENT keys are counted apart from the main table, so a key moved between the two
// shows up as a changed count.
static_assert(std::size(kExtraSilentKeys) == 6);
// One count covers all three lead-ins and all the reason texts for an unusable language file.
static_assert(std::size(kLanguageKeys) == 11);
// The general texts are counted on their own, as they form their own section.
static_assert(std::size(kGeneralKeys) == 24);
// Ties the table to the code range: from -1 to 45 as the comments number them, 47 texts are
// needed; a code added to the range without a text, or a text without a code, fails to compile.
static_assert(std::size(kInterpErrors) == kInterpErrorLast - kInterpErrorFirst + 1);
// From -1 to 16, the wipe table must hold 18 texts.
static_assert(std::size(kWipeErrors) == kWipeErrorLast - kWipeErrorFirst + 1);

}  // namespace

// Each accessor returns a span over a constexpr table of this file, which lasts for the whole run,
// so a caller may keep the span; the entries come in table order.
std::span<const KeyDefault> silent_keys() { return kSilentKeys; }
std::span<const KeyDefault> extra_silent_keys() { return kExtraSilentKeys; }
std::span<const KeyDefault> language_keys() { return kLanguageKeys; }
std::span<const KeyDefault> general_keys() { return kGeneralKeys; }
// The span is indexed by code minus kInterpErrorFirst, not by the code itself, so code -1 reads
// index 0.
std::span<const std::string_view> interp_error_defaults() { return kInterpErrors; }
// Read in the same way, by code minus kWipeErrorFirst.
std::span<const std::string_view> wipe_error_defaults() { return kWipeErrors; }

}  // namespace vp
