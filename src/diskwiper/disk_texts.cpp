// SPDX-License-Identifier: GPL-3.0-or-later
#include "diskwiper/disk_texts.h"

#include <iterator>

#include "common/texts.h"

namespace vp::disk {

namespace {

// Texts of the screens, console, certificate and help, each entry a key with its English default.
// The unnamed namespace gives the array internal linkage, so it is reached only through the
// functions below. Keys take several forms: control captions ("cbQuickErase.Caption"), upper-case
// names, and suffixed variants ("lblTheSelected.Caption-Error",
// "Error_QueryForceDisMount_CONSOLE"), each a key of its own. The Error_ and ErrorX entries, and
// "Unknown error", have their own key as default text. Placeholders are printf-style (%s, %d,
// %02X, %llu, and %% for a literal percent sign).
constexpr KeyDefault kBlankoraKeys[] = {
    {"APPTITLE", "Velmar Purgo 2006 Diskora"},
    {"STDLOGFILE", "Diskora.log"},
    {"WIPING", "Wiping %s"},
    {"OVERALLPROGRESS", "Overall progress"},
    {"WIPECOMPLETED", "Wipe Completed."},
    {"lblTheSelected.Caption", "The selected operations were completed."},
    {"lblTheSelected.Caption-Error", "An error occurred when wiping data from the selecting drive(s)."},
    {"USERABORTMESSAGE", "Wipe aborted by the user."},
    {"CONFIRMATION_DRIVESTOWIPE", "Drives to wipe:"},
    {"CONFIRMATION_SIZE", "Size:"},
    {"CONFIRMATION_WIPEALGORITHM", "Wipe algorithm:"},
    {"mmTopText.Lines",
     "WARNING: All data on the drives listed below will be destroyed beyond recovery. This cannot be undone."},
    {"grpWipeOptions.Caption", "Wipe options"},
    {"cbAllowUserInterrupt.Caption", "Allow user abort"},
    {"cbWipeWithoutInterbention.Caption", "Wipe without requiring user intervention"},
    {"cbUseIsaac.Caption", "Use ISAAC"},
    {"cbNoBuffering.Caption", "No buffering"},
    {"lblOverwriteBuffer.Caption", "Overwrite buffer"},
    {"cbQuickErase.Caption", "Quick erase"},
    {"cbFormarpartitions.Caption", "Format partitions"},
    {"cbAskDlg.Caption", "Ask after every wipe"},
    {"ENABLED", "Enabled"},
    {"DISABLED", "Disabled"},
    {"KB", "KB"},
    {"DECISION", "Decision"},
    {"ERR_INVALIDPARAMETER", "Invalid Parameter"},
    {"Unknown error", "Unknown error"},
    {"Error_generic", "Error_generic"},
    {"Error_Write", "Error_Write"},
    {"Error_Read", "Error_Read"},
    {"Error_Verify", "Error_Verify"},
    {"Error_QueryForceDisMount", "Error_QueryForceDisMount"},
    {"Error_QueryWinFormat", "Error_QueryWinFormat"},
    {"Error_Detecting", "Error_Detecting"},
    {"Error_CDDVD_not_ready", "Error_CDDVD_not_ready"},
    {"Error_CDDVD_notEraseble", "Error_CDDVD_notEraseble"},
    {"Error_CDDVD_Blanking", "Error_CDDVD_Blanking"},
    {"mrNone_TEXT", "None"},
    {"mrOk_TEXT", "Ok"},
    {"mrCancel_TEXT", "Cancel"},
    {"mrAbort_TEXT", "Abort"},
    {"mrRetry_TEXT", "Retry"},
    {"mrIgnore_TEXT", "Ignore"},
    {"mrYes_TEXT", "Yes"},
    {"mrNo_TEXT", "No"},
    {"mrAll_TEXT", "All"},
    {"mrNoToAll_TEXT", "No to All"},
    {"mrYesToAll_TEXT", "Yes to All"},
    {"ErrorXAbort", "ErrorXAbort"},
    {"ErrorXDiskIO", "ErrorXDiskIO"},
    {"ErrorXDeviceIOControl", "ErrorXDeviceIOControl"},
    {"ErrorXDisMount", "ErrorXDisMount"},
    {"ErrorXlock", "ErrorXlock"},
    {"ErrorXReadOnly", "ErrorXReadOnly"},
    {"ErrorXDetecting", "ErrorXDetecting"},
    {"ErrorXNotOpened", "ErrorXNotOpened"},
    {"ErrorXUnLock", "ErrorXUnLock"},
    {"ErrorXCompatibility", "ErrorXCompatibility"},
    {"REPORT_CANNOTCREATE", "The report file cannot be created:"},
    {"CERT_PRODUCTNAME", "Velmar Purgo Diskora"},
    {"CERT_PRODUCT", "Product"},
    {"CERT_HOST", "Computer"},
    {"CERT_OPERATOR", "Operator"},
    {"CERT_STARTED", "Started"},
    {"CERT_ENDED", "Ended"},
    {"CERT_METHOD", "Method"},
    {"CERT_PASS", "Pass"},
    {"CERT_PATTERN", "pattern"},
    {"CERT_RANDOM", "random bytes"},
    {"CERT_RANDOMCHAR", "random characters"},
    {"CERT_COMPLEMENT", "complement of the pass before"},
    {"CERT_READBACK", "read back and compared"},
    {"CERT_READBACK_RANDOM", "read back (random data: every block readable, not compared)"},
    {"CERT_DEVICE", "Device"},
    {"CERT_MODEL", "Model"},
    {"CERT_SERIAL", "Serial number"},
    {"CERT_SIZE", "Size (bytes; sectors x sector size)"},
    {"CERT_RESULT", "Result"},
    {"CERT_WIPED", "wiped"},
    {"CERT_NOTWIPED", "not wiped as asked"},
    {"CERT_ABORTED", "aborted"},
    {"CERT_VERIFY", "Verification"},
    {"CERT_VERIFY_OK", "no difference found in the passes read back"},
    {"CERT_VERIFY_DIFF", "the read-back differs from what was written, first at byte"},
    {"CERT_VERIFY_NONE", "not asked by the method"},
    {"CERT_VERIFY_NOTREACHED", "not reached"},
    {"CERT_SKIPPED", "Blocks left unwritten or unread"},
    {"CERT_ANNEX", "The report as written"},
    {"CERT_UNKNOWN", "not known"},
    {"JSON_FAILED", "The JSON record of the run could not be written:"},
    {"CONSOLE_NEEDSROOT", "Writing to this device needs root (run blankora with sudo), refused:"},
    {"CONSOLE_HELP",
     "usage: blankora [--loop] [switches] [DEVICE...]\n"
     "       blankora --console [--yes] [--loop] [--pdf=FILE] [--json=FILE] [--method=NAME] [switches] DEVICE...\n"
     "       blankora --console --list [--loop]\n"
     "       blankora --help | /? | --version\n"
     "\n"
     "Without --console the wizard window opens (it needs a display); the devices named are ticked in it\n"
     "and it opens on its confirmation page.\n"
     "\n"
     "  --console      run on the terminal, without a window\n"
     "  --yes          the confirmation is given (for scripts)\n"
     "  --loop         offer loop devices too\n"
     "  --list         print the methods (with their /M numbers) and the devices that can be wiped\n"
     "  --pdf=FILE     a PDF certificate of a wipe that completed (needs /R)\n"
     "  --json=FILE    the run's facts as JSON, for every wipe begun, stopped ones too\n"
     "  /Mn            erase method n of --list (/M0, the default: one pass of zeros)\n"
     "  --method=NAME  the drive's own erase instead of overwriting: sanitize-crypto, sanitize-block,\n"
     "                 sanitize-overwrite, format-secure, ata-security-erase, discard or secure-discard;\n"
     "                 only where --list shows it for the device, never chosen for you\n"
     "  /Bn            overwrite buffer 1 to 512 KB for n = 0 to 10 (default 10)\n"
     "  /Rpath         write a report to path\n"
     "  /A             append to the report instead of replacing it\n"
     "  /D             DoD-style report (asks for the person responsible and the media)\n"
     "  /W             answer every question without asking\n"
     "  /I             random passes from ISAAC\n"
     "  /N             write past the page cache (the default)\n"
     "  /F             format partitions after the wipe (the default)\n"
     "  /U             neither Ctrl-C nor p stops or pauses the run\n"
     "  /K             after each device but the last, ask whether to go on\n"
     "  /Q             quick (minimal) erase of rewritable CDs and DVD-RWs\n"
     "  --help, /?     this text\n"
     "  --version      the program's name and version\n"
     "\n"
     "Exit codes: 0 every device wiped (and verified where the method asks), 1 a device failed, a block was skipped or a verification differed, 2 stopped by the user, 3 bad command line or a device refused (nothing written), 4 not confirmed (nothing written), 5 the method files could not be loaded.\n"
     "More: man blankora.\n"},
    {"CONSOLE_STORAGE", "Storage:"},
    {"CONSOLE_DRIVEERASE", "Drive's own erase:"},
    {"CONSOLE_DRIVEERASE_NONE", "none reported"},
    {"CONSOLE_DRIVEERASE_UNKNOWN", "not known:"},
    {"CONSOLE_DRIVEERASE_NOTRUN", "(choose one with --method=NAME; never chosen for you)"},
    {"CONSOLE_SECURITYFROZEN", "(ATA security frozen: a secure erase is refused until the drive is powered off and on)"},
    {"CONSOLE_SECURITYLOCKED", "(ATA security locked: a password is set and the drive refuses access)"},
    {"CONSOLE_SECURITYENABLED", "(ATA security enabled: a user password is set)"},
    {"STORAGEKIND_ROTATIONAL", "rotational hard disk"},
    {"STORAGEKIND_SSD", "solid-state drive (SSD)"},
    {"STORAGEKIND_NVME", "NVMe solid-state drive"},
    {"STORAGEKIND_USB", "behind a USB bridge (stick, card reader or external drive)"},
    {"STORAGEKIND_CARD", "memory card (SD, MMC)"},
    {"STORAGEKIND_LOOP", "loop device over an image file"},
    {"STORAGEKIND_VIRTUAL", "virtual disk"},
    {"STORAGEKIND_UNKNOWN", "not known"},
    {"STORAGEKIND_OPTICAL", "optical drive (CD, DVD, Blu-ray)"},
    {"PROPERTY_READSPEED", "Read speed:"},
    {"PROPERTY_WRITESPEED", "Write speed:"},
    {"PROPERTY_ERASEABLE", "Erasable:"},
    {"PROPERTY_YES", "yes"},
    {"PROPERTY_NO", "no"},
    {"PROPERTY_SESSIONS", "Sessions:"},
    {"PROPERTY_DISCKIND", "Disc:"},
    {"OPTICAL_NOTMMC", "Not a CD, DVD or Blu-ray drive:"},
    {"OPTICAL_NOTWRITER", "This drive cannot write rewritable discs:"},
    {"OPTICAL_NOTERASABLEDISC", "The drive reports the disc as not erasable."},
    {"OPTICAL_DRIVENOCDRW", "This drive cannot write CD-RW discs."},
    {"OPTICAL_DRIVENOPROFILE", "This drive does not report that it can write this kind of disc:"},
    {"OPTICAL_NOERASE", "No erase command for this kind of disc:"},
    {"OPTICAL_NOFORMATTYPE", "The drive offers no full format of type"},
    {"OPTICAL_TIMEOUT", "The time limit was reached and the drive was still busy; the disc is not known to be erased."},
    {"OPTICAL_FORMATSTOPPED", "The drive stopped formatting before the end."},
    {"OPTICAL_FORMATDONE", "The drive reports the format completed."},
    {"OPTICAL_NOTBLANK", "The drive reported the erase done, but the disc does not read as blank; disc status"},
    {"OPTICAL_BLANKDONE", "The drive reports the erase done and the disc reads as blank."},
    {"OPTICAL_STOPPEDWAITING", "Stopped waiting for the drive; it may still be erasing, and the disc is not known to be erased."},
    {"OPTICAL_NOTHINGSENT", "No erase command was sent."},
    {"CONSOLE_BLANKING", "%s: the drive is erasing the disc (%s), waited %s"},
    {"CONSOLE_OPTICALNOTE", "An optical disc is erased by its drive (quick: only the table of contents goes, the data stays readable with special tools; full: the whole disc). The erase method is not used for it."},
    {"CONSOLE_OPTICALQUICK", "quick erase (minimal blank) where the disc takes it"},
    {"CONSOLE_OPTICALFULL", "full erase of the whole disc"},
    {"CONSOLE_FLASHNOTE", "Flash storage keeps spare cells out of reach of any program: overwriting reaches every block the drive shows, not old copies in those cells. The drive's own sanitize or secure-erase command reaches them: choose it with --method=NAME where the drive reports it (see --list)."},
    {"CONSOLE_VIRTUALNOTE", "A virtual disk: whether old copies stay in the storage under it is up to the host; wipe there too."},
    {"CERT_STORAGE", "Storage"},
    {"METHOD_DRIVEERASE", "Drive's own erase:"},
    {"CONSOLE_DRIVEERASE_METHODS", "methods:"},
    {"CONSOLE_METHODBOTH", "Choose either /M or --method, not both:"},
    {"CONSOLE_DRIVEERASE_STOPPABLE", "It can be stopped between two steps; what is discarded by then stays discarded."},
    {"DRIVEERASE_CANNOTSTOP", "This command cannot be stopped once the drive has it: the drive goes on until it is done, also across a power cycle. Stopping blankora only stops following it."},
    {"DRIVEERASE_WHOLEDRIVE", "It erases the whole drive: every partition on it and, on NVMe, every namespace the command covers."},
    {"DRIVEERASE_MOUNTED", "A file system on the device is mounted: unmount it first (the drive's own erase never unmounts for you), refused:"},
    {"DRIVEERASE_OTHERNAMESPACES", "The drive shows further namespaces, which the command would erase too: blankora runs it only on a drive with one namespace, refused:"},
    {"DRIVEERASE_NAMESPACESUNKNOWN", "The drive did not tell how many namespaces it holds; a sanitize erases all of them, so none was started:"},
    {"DRIVEERASE_NOTOFFERED", "The drive does not report this command, refused:"},
    {"DRIVEERASE_PARTITION", "The drive's own erase takes the whole drive; name the whole disk, not a partition, refused:"},
    {"DRIVEERASE_FROZEN", "ATA security is frozen (the computer's firmware froze it at start-up): the drive refuses a secure erase until it is powered off and on again, for example by suspending the computer or plugging the drive in again. Nothing was sent."},
    {"DRIVEERASE_LOCKED", "ATA security is locked: a password is set and the drive refuses access. blankora does not guess passwords. Nothing was sent."},
    {"DRIVEERASE_PASSWORDSET", "A user password is already set on the drive (perhaps left by an interrupted secure erase). blankora does not guess it: remove it with the password you know and run again. Nothing was sent."},
    {"DRIVEERASE_BRIDGE", "The command did not reach the drive: the USB bridge or controller in between does not pass it on. The drive erased nothing."},
    {"DRIVEERASE_NOREGISTERS", "The drive's status does not come back through the bridge or controller in between: blankora could not follow the command and did not start it."},
    {"DRIVEERASE_NOREGISTERS_SHORT", "no status returned"},
    {"DRIVEERASE_PARTIALREGS", "only the low bytes of the drive's registers came back"},
    {"DRIVEERASE_FOLLOWEDCMD", "followed, not sent by this run:"},
    {"DRIVEERASE_NOSTATUS", "The drive's sanitize status could not be read:"},
    {"DRIVEERASE_NOTDELIVERED", "The command could not be sent:"},
    {"DRIVEERASE_REFUSED", "The drive refused the command or ended it with an error:"},
    {"DRIVEERASE_RUNNING", "A sanitize was already running on the drive: blankora followed it to its end and started none of its own."},
    {"DRIVEERASE_LASTFAILED", "The drive reported that its last sanitize failed; a new one was started."},
    {"DRIVEERASE_SANITIZEFAILED", "The drive reports that the sanitize failed. Until a sanitize completes, the drive may refuse access to its data; run it again."},
    {"DRIVEERASE_NOTSTARTED", "The drive reports no sanitize running after the command: it did not start one."},
    {"DRIVEERASE_TIMEOUT", "The drive did not finish within the time limit and may still be working. blankora stopped following it; run it again to follow the sanitize to its end."},
    {"DRIVEERASE_STOPPEDFOLLOWING", "Stopped following the sanitize. It cannot be stopped: the drive goes on until it is done."},
    {"DRIVEERASE_NONAMESPACE", "The device names no NVMe namespace."},
    {"DRIVEERASE_PASSWORDCLEARED", "The secure erase did not complete; the temporary password was removed from the drive again."},
    {"DRIVEERASE_PASSWORDLEFT", "The secure erase did not complete and the temporary password could not be removed: the drive will lock at its next start. The password was shown once on the terminal and is stored nowhere."},
    {"DRIVEERASE_ERASEDPASSWORDCLEARED", "The drive completed the secure erase but kept the temporary password; it was removed from the drive."},
    {"DRIVEERASE_ERASEDPASSWORDLEFT", "The drive completed the secure erase but kept the temporary password, and it could not be removed: the drive will lock at its next start. The password was shown once on the terminal and is stored nowhere."},
    {"DRIVEERASE_PASSWORDIS", "Temporary ATA user password left on the drive (32 bytes, hexadecimal), needed to unlock it:"},
    {"DRIVEERASE_NOSECURE", "The device does not support a secure discard. Nothing was discarded."},
    {"DRIVEERASE_NODISCARD", "The device does not support discard. Nothing was discarded."},
    {"DRIVEERASE_DISCARDFAILED", "The discard failed at byte"},
    {"DRIVEERASE_DISCARDSTOPPED", "Discard stopped by the user; discarded up to byte"},
    {"DRIVEERASE_DISCARDDONE", "the block layer accepted the discard of every byte"},
    {"DRIVEERASE_DIFFERS", "The read-back found data other than the zeros the command leaves, first at byte"},
    {"DRIVEERASE_DISCARDKEPT", "After the discard the device still returns data that is not a uniform pattern: on this device a discard does not erase."},
    {"DRIVEERASE_UNREADABLE", "The read-back could not read the device at byte"},
    {"DRIVEERASE_VERIFYSTOPPED", "The command completed; the read-back was stopped before its end."},
    {"DRIVEERASE_READINGBACK", "reading back"},
    {"FOUND_ZEROS", "all zeros"},
    {"FOUND_BYTE", "every byte %02Xh"},
    {"FOUND_MIXED", "no uniform pattern, %llu bytes not zero"},
    {"FOUND_BYTESREAD", "bytes read"},
    {"CONSOLE_DRIVEPROGRESS", "%s: %s, %s"},
    {"REPORT_DRIVECOMMAND", "Command:"},
    {"REPORT_DRIVESTATUS", "Drive status:"},
    {"REPORT_READBACK", "Read-back:"},
    {"READBACK_MATCHED", "as the command leaves the device:"},
    {"READBACK_DIFFERS", "not what the command leaves:"},
    {"READBACK_FOUND", "vendor-defined, reported (not a failure):"},
    {"READBACK_UNREADABLE", "could not be read:"},
    {"READBACK_NOTREACHED", "not reached"},
    {"CERT_DRIVECOMMAND", "Drive command"},
    {"CERT_DRIVESTATUS", "Drive status"},
    {"UNKNOWN_EXCEPTION", "Unknown exception :"},
    // The console front end, which the window-based product did not have.
    {"CONSOLE_TYPEYES", "Type yes to wipe these devices, anything else leaves them untouched: "},
    {"CONSOLE_NOTCONFIRMED", "Not confirmed: nothing was written."},
    {"CONSOLE_PROGRESS", "%s: pass %d of %d, %d%%, %s/s, %s left"},
    {"CONSOLE_ANSWERS", "Answer (%s): "},
    {"CONSOLE_NODEVICE", "No device given: name the devices to wipe (for example /dev/sdb)."},
    {"CONSOLE_NOTFOUND", "No such device:"},
    {"CONSOLE_NOTBLOCK", "Not a block device (a disk or partition), refused:"},
    {"CONSOLE_SYSTEMDISK", "Carries the running system (a mounted system folder or swap), refused:"},
    {"CONSOLE_LOOPOFF", "A loop device (disk image); loop devices are offered only with --loop:"},
    {"CONSOLE_READONLY", "Read-only device, refused:"},
    {"CONSOLE_HELD", "Another device is built on it (device mapper, RAID), refused:"},
    {"CONSOLE_UNLISTED", "Not a device the disk wiper offers:"},
    {"CONSOLE_MOUNTED", "Mounted file systems on it (unmounted only if you answer yes):"},
    {"CONSOLE_NOWINDOW", "No display for the wizard window (neither DISPLAY nor WAYLAND_DISPLAY is set); use --console to wipe on the terminal."},
    {"CONSOLE_DISKFAILED", "Not wiped as asked:"},
    {"CONSOLE_DISKDONE", "Wiped:"},
    {"CONSOLE_VERIFYAT", "The read-back differs from what was written, first at byte"},
    {"CONSOLE_SKIPPED", "Blocks left unwritten or unread:"},
    {"CERTIFICATE_TITLE", "Certificate of Data Sanitization"},
    {"CERTIFICATE_INTRO", "The media listed below were wiped by Velmar Purgo Diskora as recorded here and in the report that follows."},
    {"CERTIFICATE_FAILED", "The PDF certificate could not be written:"},
    {"CONSOLE_PDFNEEDSREPORT", "--pdf needs a report file (/R): the certificate carries the report's content."},
    {"FORMATTED", "File system after the wipe:"},
    {"NOTFORMATTED", "none: no formatter for the file system it had,"},
    {"Error_QueryForceDisMount_CONSOLE", "Unmount its file systems now (never lazily) so that it can be wiped?"},
    {"ASKDLGCAPTION", "Disk wiped"},
    {"ASKDLGTEXT", "Go on with the next disk, or abort the run?"},
    {"CONSOLE_KEYS", "Press p to pause the wipe and p again to go on; Ctrl-C stops it."},
    {"CONSOLE_PAUSED", "Paused: nothing is written until you press p again (Ctrl-C stops)."},
    {"CONSOLE_RESUMED", "Going on."},
    {"CONSOLE_STOPPED", "Stopped between two transfers: nothing is written until the process is continued (fg, or kill -CONT)."},
    {"CONSOLE_FORMATTING", "%s: making the file system %s"},
    {"CONSOLE_OPTIONSNOTSAVED", "The stored options could not be saved."},
    {"CONSOLE_CHANGED", "The device changed since it was listed (removed, replaced or another image), nothing written:"},
    {"CONSOLE_EXTENDED", "An extended partition holds the logical partitions named after it, and wiping it destroys them; wipe those, or the whole disk. Refused:"},
    {"CONSOLE_TABLEUNREAD", "The partition table of its disk cannot be read, so it cannot be told whether it holds other partitions. Refused:"},
    {"OUTPUT_REFUSED", "Refused as an output file, nothing was wiped:"},
    {"OUTPUT_LINK", "a symbolic link; output files are never written through a link"},
    {"OUTPUT_FOLDER", "a folder"},
    {"OUTPUT_SPECIAL", "a device, FIFO or socket; output files are regular files only"},
    {"OUTPUT_FOREIGN", "a file another account owns, or another name of a file, in a folder others can write to"},
    {"CERTIFICATE_NOTWRITTEN", "No certificate was written: the wipe did not complete (the report says what happened)."},
    // The wizard window, its drive list and the ask-after-wipe dialog.
    {"JvWizard.ButtonBack.Caption", "< &Back"},
    {"JvWizard.ButtonNext.Caption", "&Next >"},
    {"JvWizard.ButtonFinish.Caption", "&Finish"},
    {"JvWizard.ButtonCancel.Caption", "Cancel"},
    {"JvWIPWelcome.Title", "Welcome to the disk wiper"},
    {"JvWIPWelcome.Subtitle", "This wizard overwrites whole disks and partitions with an erase method, so that what they held cannot be recovered. Choose the drives, the method and the options; nothing is written before you confirm on the last page before the wipe."},
    {"JvWIPDataSelection.Title", "Select the drives to wipe"},
    {"JvWIPDataSelection.Subtitle", "Tick every drive to wipe. Devices the wiper never offers are listed greyed, with the reason."},
    {"lwDisksList.Caption", "Drives"},
    {"lwDisksList.Column0", "Name"},
    {"lwDisksList.Column1", "Size"},
    {"HARDDISKDRIVES", "Hard Disk Drives"},
    {"DEVICESWITHREMOVEABLE", "Devices with Removable Storage"},
    {"PHYSICALDRIVES", "Physical Drives"},
    {"NOTOFFERED", "Not offered"},
    {"BYTES", "byte(s)"},
    {"MB", "MB"},
    {"GB", "GB"},
    {"JvXPBarFunctions.Caption", "Functions"},
    {"REFRESHLIST", "Refresh List"},
    {"VIEWDISK", "View Disk"},
    {"JvXPBarDetails.Caption", "Details"},
    {"PROPERTY_NAME", "Name:"},
    {"PROPERTY_SIZE", "Size:"},
    {"PROPERTY_OWNER", "On disk:"},
    {"PROPERTY_FILESYSTEM", "File system:"},
    {"PROPERTY_SERIAL", "Serial number:"},
    {"JvWIPAlgorithmSelection.Title", "Erase method"},
    {"JvWIPAlgorithmSelection.Subtitle", "Choose how the drives are overwritten."},
    {"lblAlgorithm.Caption", "Method:"},
    {"JvWIPOptions.Title", "Options"},
    {"grpReportFile.Caption", "Report file"},
    {"cbGenerateReport.Caption", "Generate report"},
    {"cbUseDodReport.Caption", "DoD-style report"},
    {"cbAppendLog.Caption", "Append to the report file"},
    {"lblLogFile.Caption", "Log file:"},
    {"btnBrowseLog.Caption", "Browse..."},
    {"btnBrowseLog.Title", "Report file"},
    {"LOGFILEFILTER", "Text Files (*.txt);;All Files (*)"},
    {"JvWIPConfirmation.Title", "Confirmation"},
    {"cbConfirmWipe.Caption", "I want all data on these drives destroyed"},
    {"CONFIRM_WIPEBUTTON", "&Wipe"},
    {"JvWIPWipe.Title", "Wiping"},
    {"PAUSE", "Pause"},
    {"RESUME", "Resume"},
    {"btnAbort.Caption", "Abort"},
    {"ABORT_CONFIRM", "Are you sure you want to abort?"},
    {"JvWIPFinished.Title", "Finished"},
    {"lblTheSelected.Caption-Stopped", "The wipe was stopped before it completed: the drives are not wiped as asked."},
    {"rbRestartWizard.Caption", "Restart the wizard"},
    {"rbExitProgram.Caption", "Exit the program"},
    {"FINISHED_REPORT", "Report:"},
    {"FINISHED_CERTIFICATE", "Certificate:"},
    {"txtContinue", "Continue"},
    {"txtViewDisk", "View Disk"},
    {"txtAbort", "Abort"},
    {"DISKIOERROR", "DiskIO Creating Error."},
    {"JvWizard.ButtonHelp.Caption", "&Help"},
    {"HELP_JvWIPWelcome", "The wizard leads through six steps: choose the drives, the erase method and the options, read the confirmation and confirm, watch the wipe, and read how it ended. Nothing is written before you confirm. Next goes on, Back goes back, Cancel ends the program (during a wipe it asks whether to abort)."},
    {"HELP_JvWIPDataSelection", "Tick the disks and partitions to wipe. The list follows the system: a disk or stick plugged in or pulled out appears or leaves by itself, and your ticks stay on the devices still there. Devices the wiper never offers (the system disk, a device another one is built on) stand greyed at the end, with the reason. Refresh List reads the devices anew; View Disk shows the selected one block by block."},
    {"HELP_JvWIPAlgorithmSelection", "Choose how the drives are overwritten; the description below the list names the method's passes. A drive's own erase commands (sanitize, secure erase, discard) are offered only where every ticked device reports them."},
    {"HELP_JvWIPOptions", "The options of this wipe, kept for the next start. Allow user abort enables Pause and Abort while the wipe runs. Without user intervention every question is answered without asking. A report file records what was done; beside it a PDF certificate is written when the wipe completes."},
    {"HELP_JvWIPConfirmation", "Read the list: these drives are wiped with this method and these options, and what they hold is lost for good. Tick the confirmation, then press the Wipe button; Enter alone never starts it."},
    {"HELP_JvWIPWipe", "The upper bar shows the drive being wiped, the lower one the whole run. Pause holds the wipe between two writes and Resume goes on; Abort asks first, then stops the wipe and leaves the drive only partly overwritten."},
    {"HELP_JvWIPFinished", "The wipe has ended: the text says how, and where the report and the certificate are. Restart the wizard goes back to the drive list; Exit the program closes it."},
    {"HELP_MORE", "More in the manual page: man 8 blankora"},
    {"HELP_NOTEXT", "There is no help text for this page."},
    {"START_NOHOME", "(none: no home folder is known)"},
    {"START_SYSTEMMETHODS", "The erase methods are read from %s: your own methods folder %s cannot be made (no home folder, or one you may not write to)."},
    {"START_BUILTINMETHODS", "Only the built-in method (one pass of zeros) is offered: your own methods folder %s cannot be made and no shipped methods were found."},
    {"START_OPTIONSNOTKEPT", "The options cannot be saved and hold for this run only:"},
};

// Texts of the written wipe report. Multi-line entries such as REPORT00 and DOD_WARNING break with
// \r\n inside the literal, so their lines end in CR LF whatever the platform. STARS keeps a
// trailing space after its asterisks. DOD_BLOCKOF takes two %d numbers, so it cannot go through
// fill, which only replaces one %s.
constexpr KeyDefault kReportKeys[] = {
    {"REPORT00",
     "*******************************************************************************\r\n"
     "                      Velmar Purgo 2006 Diskora - WIPE REPORT\r\n"
     "*******************************************************************************"},
    {"PERFORMEDON", "SANITIZING PERFORMED on"},
    {"PERSONRESPONSIBLE", "PERSON RESPONSIBLE FOR SANITIZING:"},
    {"DESCRIPTIONOFMEDIA", "DESCRIPTION OF MEDIA THAT WAS WIPED:"},
    {"STARS", "******************************************************************************* "},
    {"TOTALNUMBEROFSECTORS", "Total number of sectors: "},
    {"SANITIZINGSTARTEDAT", "Sanitizing started at "},
    {"SANITIZECOMPLETEDAT", "WIPE COMPLETED at "},
    {"SANITIZESTOPPEDAT", "WIPE STOPPED before it completed at "},
    {"SANITIZEFAILEDAT", "WIPE FAILED (not completed) at "},
    {"LINES", "-------------------------------------------------------------------------------"},
    {"EQUALS", "==============================================================================="},
    {"DOD_WARNING",
     "WARNING: The following sector has not been wiped beyond recovery and may\r\nstill contain the original data:"},
    {"DOD_BLOCKOF", "Block %d of %d"},
    {"DOD_INTENDED", "The data this pass was to write there (not what the sector holds):"},
    {"DOD_RANDOMDATA", "The pass writes random data, which is not kept."},
    {"INPUT_RESPONSIBLE_CAPTION", "Responsible"},
    {"INPUT_RESPONSIBLE_TEXT", "Responsible for wipe:"},
    {"INPUT_MEDIA_CAPTION", "Media Description"},
    {"INPUT_MEDIA_TEXT", "Media Description:"},
    {"METHOD", "WIPE method:"},
    {"OPTIONS", "WIPE OPTIONS:"},
};

// Texts of the disk view: its caption, the block counter, the go-to prompt, the navigation buttons
// and two errors for bad input. BLOCKNUMBER and THENUMBEROFBLOCKENTER take %d numbers. The two
// NOTAVALID entries take one %s between escaped quotes, so fill("\"%s\" is not a valid number",
// "12x") gives "\"12x\" is not a valid number".
constexpr KeyDefault kDiskViewKeys[] = {
    {"Caption", "Disk View"},
    {"ERRORNOTRAD", "This drive is not a Random Accessed Disk."},
    {"BLOCKNUMBER", "Block %d of %d"},
    {"GOTOBLOCK", "Goto Block"},
    {"THENUMBEROFBLOCKENTER", "The number of total block is %d. Enter the number of block you want to view:"},
    {"NOTAVALIDNUMBER", "\"%s\" is not a valid number"},
    {"NOTAVALIDBLOCKNUMBER", "\"%s\" is not a valid block number"},
    {"btnBack", "< Back"},
    {"btnNext", "Next >"},
    {"btnGoto", "Goto..."},
    {"btnClose", "Close"},
};

}  // namespace

// Puts s in place of the first %s of pattern and returns the result. Because pattern is taken by
// value, the edit is made on the copy and the caller's text stays as it was. Example: fill("Wiping
// %s", "/dev/sdb") gives "Wiping /dev/sdb". With fill("%s: %s, %s", "a") the result is "a: %s,
// %s", so texts with several fields, or with %d, need a printf-style formatter instead.
std::string fill(std::string pattern, const std::string& s) {
  // The search runs once, before the insertion, so a %s that s itself contains is never replaced
  // in turn. With no %s in pattern the text comes back unchanged. An empty s just removes the two
  // characters: "Wiping %s" becomes "Wiping ". Other placeholders such as %d are left as written.
  if (const std::size_t at = pattern.find("%s"); at != std::string::npos) pattern.replace(at, 2, s);
  return pattern;
}

// Looks the key up in the screen and console table. table_text is given the table, the name
// "Blankora" and the key, which arrives as a string_view rather than an owned string.
std::string blankora_text(std::string_view key) { return table_text(kBlankoraKeys, "Blankora", key); }
// The same lookup in the report table under the name "report". A key such as "METHOD" or "STARS"
// appears only in this table of the three here, so it is asked through this function, not through
// blankora_text.
std::string report_text(std::string_view key) { return table_text(kReportKeys, "report", key); }
// The same lookup in the disk view table under the name "diskView". Its keys are short bare words
// ("Caption", "btnBack"), unlike the dotted control captions of the first table, and of the three
// tables here only this one holds them.
std::string disk_view_text(std::string_view key) { return table_text(kDiskViewKeys, "diskView", key); }
// Turns a storage kind into the text shown for it. Each kind maps to its own STORAGEKIND_ key, and
// the wording comes through blankora_text, so it follows whatever that lookup returns for the key.
std::string storage_kind_text(fs::StorageKind kind) {
  // Each named kind returns at once from its case. There is no default label, so the only case
  // that leaves the switch is unknown, by its break.
  switch (kind) {
    case fs::StorageKind::rotational: return blankora_text("STORAGEKIND_ROTATIONAL");
    case fs::StorageKind::solid_state: return blankora_text("STORAGEKIND_SSD");
    case fs::StorageKind::nvme: return blankora_text("STORAGEKIND_NVME");
    case fs::StorageKind::usb: return blankora_text("STORAGEKIND_USB");
    case fs::StorageKind::memory_card: return blankora_text("STORAGEKIND_CARD");
    case fs::StorageKind::loop: return blankora_text("STORAGEKIND_LOOP");
    case fs::StorageKind::virtual_disk: return blankora_text("STORAGEKIND_VIRTUAL");
    case fs::StorageKind::optical: return blankora_text("STORAGEKIND_OPTICAL");
    // unknown has no key of its own in the switch. It shares the fallback below with any value no
    // case names, for instance one made by casting an integer to the enum.
    case fs::StorageKind::unknown: break;
  }
  // Reached for unknown and for any unnamed value. Every path through the function returns a text,
  // so a caller never gets an empty result from a missing case, only "not known" by default.
  return blankora_text("STORAGEKIND_UNKNOWN");
}

// A copy of the screen and console table as a vector, in declaration order, for a caller that
// needs every key with its default. std::begin and std::end take the array's bounds, so an entry
// added to the table is included here with no further change.
std::vector<KeyDefault> blankora_text_keys() { return {std::begin(kBlankoraKeys), std::end(kBlankoraKeys)}; }
// The same for the report table. Each call builds a new vector, so a caller may reorder or change
// it without touching the constexpr array.
std::vector<KeyDefault> report_text_keys() { return {std::begin(kReportKeys), std::end(kReportKeys)}; }
// The same for the disk view table, again a fresh copy in declaration order on every call.
std::vector<KeyDefault> disk_view_text_keys() { return {std::begin(kDiskViewKeys), std::end(kDiskViewKeys)}; }

}  // namespace vp::disk
