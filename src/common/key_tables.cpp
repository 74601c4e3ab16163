#include "common/key_tables.h"

namespace vp {
namespace {

// Section "SILENT": the mark "*" shows an untranslated text; the restart
// warning alone goes out unmarked.
constexpr KeyDefault kSilentKeys[] = {
    {"GENERIC_BTN_OK", "*OK"},
    {"GENERIC_BTN_CLOSE", "*&Close"},
    {"GENERIC_BTN_CANCEL", "*GENERIC_BTN_CANCEL"},
    {"GENERIC_BTN_STOP", "*&Stop"},
    {"GENERIC_BTN_NEXT_NN", "*GENERIC_BTN_NEXT_NN"},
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
    {"LOG_DECISION", "*LOG_DECISION"},
    {"LOG_ABORT", "*LOG_ABORT"},
    {"LOG_IGNORE", "*LOG_IGNORE"},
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
    {"LOG_WINDOWSERROR", "*LOG_WINDOWSERROR"},
    {"GUI_NOOVERALLPROGRESS", "*Overall progress indicator disabled"},
    {"GUI_PNLSTATISTICSHEADER", "*Statistics"},
    {"GUI_NOSTAT", "*No statistics"},
    {"GUI_WIPETXT", "*Wiped files:"},
    {"GUI_REGTXT", "*Wiped registry entries:"},
    {"GUI_SCRAMBLETXT", "*Scramble files properties:"},
    {"GUI_FREETXT", "*Wiped free space on:"},
    {"GUI_KBDPSEC", "*Wiped KB/Second:"},
    {"GUI_ELAPSEDTXT", "*Elapsed time:"},
    {"GUI_AUTOCLOSE", "*GUI_AUTOCLOSE"},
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
    {"GUI_EXITNOW", "*GUI_EXITNOW"},
    {"GUI_WIPINGNOTCOMPLETED", "*Wiping process not completed."},
    {"GUI_WIPINGINTERRUPTED", "*Wiping process interrupted by user."},
    {"GUI_WIPINGCOMPLETED", "*Wiping process completed."},
    {"GUI_STOPCONFIRM", "*If you stop the erase process now, the file data that is currently being erased may not be completely destroyed."},
    {"GUI_MSGWIPINGERROR", "*An error occured while erasing/wiping the file/folder "},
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
    {"CONFIRMATION_EXITCONFIRM", "*If you stop the erase process now, the file data that is currently being erased"},
    {"ERRORDLG_CAPTION", "*Error"},
    {"ERRORDLG_TEXT", "*To ignore the error and continue erasing the file/folder, click Ignore and Continue. To retry the operation that failed, click Retry. To abort the erasing process, click Abort."},
    {"ERRORDLG_SHOWADVANCED", "*&Show advanced options"},
    {"ERRORDLG_DONTSHOW", "*Do not show this box again (ignore all future errors)"},
    {"ADDAREA_CAPTION", "*Add a new Sensitive Area"},
    {"ADDAREA_ENTERNAME", "*Enter the name of the Sensitive Area:"},
    {"ADDAREA_PLEASEENTER", "*Please enter the name of the Sensitive Area"},
    {"RSTDLG_CAPTION", "*Some files could not be erased"},
    {"RSTDLG_UNABLETOERASE", "*Velmar Purgo 2006 was unable to erase the following files/folders beyond recovery."},
    {"RSTDLG_THISISBECAUSE", "*RSTDLG_THISISBECAUSE"},
    {"RSTDLG_WINDOWSSWAPFILE", "*One of these files may be the Windows swap file. This file contains sensitive information collected without your knowledge or approval. It is necessary to restart your computer for Velmar Purgo 2006 to erase these files."},
    {"RSTDLG_RESTARTNOWTEXT", "*To ensure maximum security, we recommend utilizing this option to erase files immediately."},
    {"RSTDLG_RESTARTLATERTEXT", "*Select this option to continue working. These files will be automatically erased the next time you start your computer."},
    {"RSTDLG_INGNOREANDCONTINUE", "*Select this option to ignore wiping the above mentioned files/folders and continue with current Windows session."},
    {"RSTDLG_RESTARTNOW", "*&Restart and Erase now!"},
    {"RSTDLG_RESTARTLATER", "*Restart &Later"},
    {"RSTDLG_IGNOREANDCONTINUE", "*&Ignore and continue"},
    {"STDEDIT_CAPTION", "*STDEDIT_CAPTION"},
    {"STDEDIT_TEXT", "*When cleaning this sensitive area, erase the following files and folders beyond recovery:"},
    {"STDEDIT_BTN_ADD", "*STDEDIT_BTN_ADD"},
    {"STDEDIT_BTN_REMOVE", "*STDEDIT_BTN_REMOVE"},
    {"WAIT_LABEL1", "*Another wiping process is already running."},
    {"WAIT_LABEL2", "*This wiping process will start once the previous process ends. Please be patient, this may take several minutes. "},
    {"WAIT_LABEL3", "*If you wish to abort this wiping process please click the Cancel button below."},
    {"WAIT_BTNCANCEL", "*&Cancel this process!"},
    {"TARGETNAME_THEFILE", "*TARGETNAME_THEFILE"},
    {"TARGETNAME_FREESPACE", "*TARGETNAME_FREESPACE"},
    {"TARGETNAME_DELETEDFILESPROPERTIES", "*TARGETNAME_DELETEDFILESPROPERTIES"},
    {"TARGETNAME_FILES", "*TARGETNAME_FILES"},
    {"TARGETNAME_FROMFOLDER", "*TARGETNAME_FROMFOLDER"},
    {"TARGETNAME_FOLDER", "*TARGETNAME_FOLDER"},
    {"TARGETNAME_ALLITSFILES", "*TARGETNAME_ALLITSFILES"},
    {"TARGETNAME_REGKEY", "*TARGETNAME_REGKEY"},
    {"TARGETNAME_THEVALUE", "*TARGETNAME_THEVALUE"},
    {"TARGETNAME_FROMKEY", "*TARGETNAME_FROMKEY"},
    {"TARGETNAME_ALLFILES", "*TARGETNAME_ALLFILES"},
    {"TARGETNAME_FROMALLSUBFOLDERS", "*TARGETNAME_FROMALLSUBFOLDERS"},
    {"TARGETNAME_FILESLACK", "*TARGETNAME_FILESLACK"},
    {"TARGETNAME_EMPTYRECYCLE", "*TARGETNAME_EMPTYRECYCLE"},
    {"DEFINT_NOTDEFINED", "*DEFINT_NOTDEFINED"},
    {"DEFINT_ENDOFPROGRAM", "*DEFINT_ENDOFPROGRAM"},
    {"DEFINT_USERAREA", "*DEFINT_USERAREA"},
    {"EXEC_PREPROCDEF", "*Preprocessing definition files"},
    {"EXEC_TARGETFILENOTFOUND", "*Target file not found :"},
    {"EXEC_ERRORINTARGETFILE", "*Error in target file:"},
    {"EXEC_REPROTEDERROR", "*Reported error"},
    {"EXEC_ATLINE", "*at line"},
    {"EXEC_SEARCHING", "*EXEC_SEARCHING"},
    {"EXEC_WIPEFILES", "*EXEC_WIPEFILES"},
    {"EXEC_DONE", "*Done."},
    {"EXEC_IDENTIFYING", "*Identifying targets"},
    {"EXEC_ERRORMODULEADDFREESPACE", "*EXEC_ERRORMODULEADDFREESPACE"},
    {"EXEC_ERRORMODULEWIPELIST", "*EXEC_ERRORMODULEWIPELIST"},
    {"EXEC_ERRORMODULESINGLEFILESLACK", "*EXEC_ERRORMODULESINGLEFILESLACK"},
    {"EXEC_ERRORMODULEADDFILESLACK", "*EXEC_ERRORMODULEADDFILESLACK"},
    {"EXEC_ERRORMODULESEARCHFILES", "*EXEC_ERRORMODULESEARCHFILES"},
    {"NTSYS_WIPINGDIRECTORYENTRIES", "*Wiping directory entries."},
    {"NTSYS_ERRORLOADINGBACKUP", "*NTSYS_ERRORLOADINGBACKUP"},
    {"NTSYS_NOSEBACKUP", "*NTSYS_NOSEBACKUP"},
    {"NTSYS_ERRORMODULEGETFILESIZE", "*NTSYS_ERRORMODULEGETFILESIZE"},
    {"NTSYS_ERASINGFILEFOLDERNAMES", "*Erasing file and folder names."},
    {"NTSYS_REMOVINGTEMORARRYFILES", "*Removing Temporarry files..."},
    {"METHOD_CANTOPEN", "*METHOD_CANTOPEN"},
    {"METHOD_FORMATERROR", "*METHOD_FORMATERROR"},
    {"METHOD_ERRORCHECK", "*METHOD_ERRORCHECK"},
    {"METHOD_TOOMANYCHECK", "*METHOD_TOOMANYCHECK"},
    {"METHOD_CANTCOMPLEMENT", "*METHOD_CANTCOMPLEMENT"},
    {"METHOD_ERRORCHGDIR", "*METHOD_ERRORCHGDIR"},
    {"METHOD_SYNTAXERROR", "*METHOD_SYNTAXERROR"},
    {"METHOD_RANGEERROR", "*METHOD_RANGEERROR"},
    {"METHOD_MUSTCONTAINS1", "*METHOD_MUSTCONTAINS1"},
    {"ERASE_END", "*End"},
    {"ERASE_ERASINGREGKEYS", "*Erasing registry keys"},
    {"ERASE_WIPINGSLACK", "*Wiping files slack"},
    {"ERASE_ERASINGFILES", "*Erasing files"},
    {"ERASE_WIPINGFREEON", "*Wiping free space on"},
    {"ERASE_DRIVE", "*ERASE_DRIVE"},
    {"ERASE_ALLOCATIONMFT", "*ERASE_ALLOCATIONMFT"},
    {"ERASE_WIPINGMFT", "*ERASE_WIPINGMFT"},
    {"ERASE_ERASETMP", "*ERASE_ERASETMP"},
    {"ERASE_IDENTIFYING", "*ERASE_IDENTIFYING"},
    {"ERASE_WIPINGDIRENTRY", "*ERASE_WIPINGDIRENTRY"},
    {"ERASE_ERASINGFOLDERADS", "*ERASE_ERASINGFOLDERADS"},
    {"ERASE_RENAMING", "*Renaming inaccesible targets..."},
    {"ERASE_LOGFILE", "*ERASE_LOGFILE"},
    {"ERASE_LOGFILESLACK", "*ERASE_LOGFILESLACK"},
    {"ERASE_LOGFOLDER", "*ERASE_LOGFOLDER"},
    {"ERASE_LOGNOTCOMPLETED", "*ERASE_LOGNOTCOMPLETED"},
    {"ERASE_LOGSKIP", "*ERASE_LOGSKIP"},
    {"ERASE_NOTCOMPLETED", "*ERASE_NOTCOMPLETED"},
    {"ERASE_LOGFREESPACE", "*ERASE_LOGFREESPACE"},
    {"ERASE_LOGOK", "*ERASE_LOGOK"},
    {"ERASE_CANNOTOPENFOLDER", "*ERASE_CANNOTOPENFOLDER"},
    {"ERASE_PLEASEWAIT", "*ERASE_PLEASEWAIT"},
    {"ERASE_PREPROCESSING", "*ERASE_PREPROCESSING"},
    {"ERASE_UNICODEDIR", "*ERASE_UNICODEDIR"},
    {"ERASE_UNICODEFILE", "*ERASE_UNICODEFILE"},
    {"ERASE_ERRORMODULEFREESPACE", "*ERASE_ERRORMODULEFREESPACE"},
    {"ERASE_ERRORMODULESINGLEFILESLACK", "*ERASE_ERRORMODULESINGLEFILESLACK"},
    {"ERASE_ERRORMODULEERASEFILESLACK", "*ERASE_ERRORMODULEERASEFILESLACK"},
    {"SOFTID_DONOTRESTARTMSG", "*WARNING: The selected files may contain sensitive data and that"},
    {"SOFTID_RESTART_WINDOWS_DIALOG_LABEL1", "*SOFTID_RESTART_WINDOWS_DIALOG_LABEL1"},
    {"SOFTID_RESTART_WINDOWS_DIALOG_LABEL3", "*SOFTID_RESTART_WINDOWS_DIALOG_LABEL3"},
    {"SOFTID_CPT_FIRMA", "*SOFTID_CPT_FIRMA"},
    {"SOFTID_CPT_APPNAME", "*SOFTID_CPT_APPNAME"},
    {"SOFTID_SOFTNAME", "*SOFTID_SOFTNAME"},
    {"SOFTID_APP_TITLE", "*SOFTID_APP_TITLE"},
    {"SOFTID_LOGHEADER1", "*Velmar Purgo 2006 Version 7.0"},
    {"SOFTID_LOGHEADER2", "*SOFTID_LOGHEADER2"},
    {"RESTOREKEEPER_PROTECTING", "*RESTOREKEEPER_PROTECTING"},
    {"AUTO_CAPTION", "*Automation Options"},
    {"AUTO_GROUPBOX1", "*If the process requires restart"},
    {"AUTO_RADIORESTARTNOW", "*Restart immediately"},
    {"AUTO_RADIORESTARTLATER", "*Don't restart immediately. I will restart later."},
    {"AUTO_RADIONORESTART", "*Ignore locked files and don't restart"},
    {"AUTO_RADIORESTARTDIALOG", "*Show Restart dialog"},
    {"AUTO_GROUPBOX2", "*If process does not require restart"},
    {"AUTO_RADIOSHUTDOWN", "*I want to have my PC shut down"},
    {"AUTO_CHECKBEFORERESTART", "*Shut down computer instead of restarting automatically"},
    {"AUTO_RADIOAUTOCLOSE", "*Don't shut down, just close the progess box"},
    {"AUTO_RADIONOTHING", "*Do nothing"},
    {"AUTO_LBLTOCHANGEAUTO", "*AUTO_LBLTOCHANGEAUTO"},
};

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

static_assert(std::size(kSilentKeys) == 242);
static_assert(std::size(kGeneralKeys) == 24);
static_assert(std::size(kInterpErrors) == kInterpErrorLast - kInterpErrorFirst + 1);
static_assert(std::size(kWipeErrors) == kWipeErrorLast - kWipeErrorFirst + 1);

}  // namespace

std::span<const KeyDefault> silent_keys() { return kSilentKeys; }
std::span<const KeyDefault> general_keys() { return kGeneralKeys; }
std::span<const std::string_view> interp_error_defaults() { return kInterpErrors; }
std::span<const std::string_view> wipe_error_defaults() { return kWipeErrors; }

}  // namespace vp
