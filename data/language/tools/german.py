#!/usr/bin/env python3
# Writes german.txt from english.txt: every key of the English source, with
# the German texts below where there is one (the windows of silent, its log
# lines and the message dialog's buttons, the helper library's windows, the
# descriptor dialogs with the area editors, and the Privacy Guard window)
# and the English text elsewhere.
# Mnemonics ("&") are chosen per window: no two controls one window shows at
# once share a letter (the window tests check it in both languages).
# Run again after English texts were added: german.txt must hold every key.
import pathlib, re, sys

here = pathlib.Path(__file__).resolve().parent.parent
de = {
 ('General', 'ButtonOK'): 'OK', ('General', 'ButtonCancel'): 'Abbrechen', ('General', 'ButtonYes'): 'Ja',
 ('General', 'ButtonNo'): 'Nein', ('General', 'ButtonIgnore'): 'Ignorieren', ('General', 'ButtonAll'): 'Alle',
 ('General', 'ButtonRetry'): 'Wiederholen', ('General', 'ButtonYesToAll'): 'Ja, alle',
 ('General', 'ButtonNoToAll'): 'Nein, keine', ('General', 'ButtonAbort'): 'Abbrechen',
 ('General', 'ButtonHelp'): 'Hilfe', ('General', 'ButtonClose'): '&Schließen',
 ('General', 'MsgBoxInformation'): 'Information', ('General', 'MsgBoxWarning'): 'Warnung',
 ('General', 'MsgBoxConfirmation'): 'Bestätigung', ('General', 'MsgBoxError'): 'Fehler',
 'GENERIC_BTN_OK': 'OK', 'GENERIC_BTN_CLOSE': '&Schließen', 'GENERIC_BTN_CANCEL': 'Abbrechen',
 'GENERIC_BTN_STOP': '&Stopp', 'GENERIC_BTN_YES': '&Ja', 'GENERIC_BTN_YESTOALL': 'Ja, &alle',
 'GENERIC_BTN_NO': '&Nein', 'GENERIC_BTN_NOTOALL': 'Nein, &keine',
 'GENERIC_BTN_IGNORECONTINUE': '&Ignorieren und fortfahren', 'GENERIC_BTN_RETRY': '&Wiederholen',
 'GENERIC_BTN_ABORT': '&Abbrechen', 'GENERIC_DIRECTORY': 'Ordner', 'GENERIC_ARCHIVE': 'Archiv',
 'GENERIC_READONLY': 'Schreibgeschützt', 'GENERIC_HIDDEN': 'Versteckt', 'GENERIC_SYSFILE': 'Systemdatei',
 'GENERIC_NAME': 'Name', 'GENERIC_TYPE': 'Typ', 'GENERIC_SIZE': 'Größe', 'GENERIC_ATTR': 'Attribute',
 'GENERIC_CREATED': 'Erstellt', 'GENERIC_MODIFIED': 'Geändert', 'GENERIC_ACCESSED': 'Letzter Zugriff',
 'GENERIC_FULLPATH': 'Vollständiger Pfad', 'GENERIC_DOSNAME': 'DOS-Name', 'GENERIC_BYTE': 'Byte',
 'GENERIC_KBYTE': 'KByte', 'GENERIC_MBYTE': 'MByte', 'GENERIC_GBYTE': 'GByte',
 'GUI_NOOVERALLPROGRESS': 'Gesamtfortschritt ausgeschaltet', 'GUI_PNLSTATISTICSHEADER': 'Statistik',
 'GUI_NOSTAT': 'Keine Statistik', 'GUI_WIPETXT': 'Gelöschte Dateien:', 'GUI_REGTXT': 'Gelöschte Registry-Einträge:',
 'GUI_SCRAMBLETXT': 'Dateieigenschaften verwürfeln:', 'GUI_FREETXT': 'Freier Speicher gelöscht auf:',
 'GUI_KBDPSEC': 'Gelöschte KB/Sekunde:', 'GUI_ELAPSEDTXT': 'Verstrichene Zeit:',
 'GUI_AUTOCLOSE': 'A&utomatik ändern...', 'GUI_MINIMIZE': '&Minimieren', 'GUI_NOWERASING': 'Wird gelöscht',
 'GUI_SCURITYLEVEL': 'Sicherheitsstufe', 'GUI_NOTREQUIRED': 'nicht nötig', 'GUI_PENDING': 'ausstehend',
 'GUI_DONE': 'Fertig', 'GUI_DONE2': 'fertig', 'GUI_DRIVES': 'Laufwerk(e)',
 'GUI_ERASINGFILESLACK': 'Dateiende-Reste werden gelöscht', 'GUI_ERASINGFILESFOLDERS': 'Dateien und Ordner werden gelöscht',
 'GUI_ERASINGREGISTRYKEYS': 'Registry-Schlüssel werden gelöscht', 'GUI_ERASINGFREESPACE': 'Freier Speicher wird gelöscht',
 'GUI_SCRAMBLEFILEPROPERTIES': 'Dateieigenschaften werden verwürfelt', 'GUI_INPROGRESS': 'läuft',
 'GUI_YOUMAY': '  Sie können dieses Fenster jetzt mit Schließen beenden.',
 'GUI_WIPINGNOTCOMPLETED': 'Löschvorgang nicht vollständig.', 'GUI_WIPINGINTERRUPTED': 'Löschvorgang vom Benutzer abgebrochen.',
 'GUI_WIPINGCOMPLETED': 'Löschvorgang abgeschlossen.',
 'GUI_STOPCONFIRM': 'Wenn Sie den Löschvorgang jetzt beenden, werden die Daten der gerade bearbeiteten Datei womöglich nicht vollständig vernichtet.',
 'GUI_MSGWIPINGERROR': 'Beim Löschen der Datei bzw. des Ordners ist ein Fehler aufgetreten ',
 'CONFIRMATION_CAPTION': 'Bestätigung', 'CONFIRMATION_AM': 'AM', 'CONFIRMATION_PM': 'PM',
 'CONFIRMATION_FILECONFIRM': 'Möchten Sie die folgende Datei wirklich löschen?',
 'CONFIRMATION_FOLDERCONFIRM': 'Möchten Sie den folgenden Ordner mit allen Unterordnern und Dateien wirklich löschen?',
 'CONFIRMATION_EXITCONFIRM': 'Wenn Sie den Löschvorgang jetzt beenden, werden die Daten der gerade bearbeiteten Datei\nwomöglich nicht vollständig vernichtet.\n\nMöchten Sie den Löschvorgang wirklich beenden?',
 'ERRORDLG_CAPTION': 'Fehler',
 'ERRORDLG_TEXT': 'Um den Fehler zu übergehen und weiterzulöschen, klicken Sie auf „Ignorieren und fortfahren“. Um den fehlgeschlagenen Schritt zu wiederholen, klicken Sie auf „Wiederholen“. Um den Löschvorgang abzubrechen, klicken Sie auf „Abbrechen“.',
 'ERRORDLG_SHOWADVANCED': '&Erweiterte Optionen zeigen', 'ERRORDLG_DONTSHOW': 'Dieses Fenster nicht mehr zeigen (alle weiteren Fehler übergehen)',
 'RSTDLG_CAPTION': 'Einige Dateien wurden nicht gelöscht',
 'RSTDLG_UNABLETOERASE': 'Velmar Purgo 2006 konnte die folgenden Dateien/Ordner nicht unwiederbringlich löschen.',
 'RSTDLG_WINDOWSSWAPFILE': 'Eine dieser Dateien kann die Auslagerungsdatei sein. Sie enthält vertrauliche Daten, die ohne Ihr Wissen gesammelt wurden. Damit Velmar Purgo 2006 diese Dateien löschen kann, muss der Computer neu gestartet werden.',
 'RSTDLG_RESTARTNOWTEXT': 'Für größte Sicherheit empfehlen wir diese Möglichkeit: die Dateien werden sofort gelöscht.',
 'RSTDLG_RESTARTLATERTEXT': 'Wählen Sie dies, um weiterzuarbeiten. Die Dateien werden beim nächsten Start des Computers automatisch gelöscht.',
 'RSTDLG_INGNOREANDCONTINUE': 'Wählen Sie dies, um die genannten Dateien/Ordner nicht zu löschen und in der laufenden Sitzung weiterzuarbeiten.',
 'RSTDLG_RESTARTNOW': '&Neu starten und jetzt löschen!', 'RSTDLG_RESTARTLATER': '&Später neu starten',
 'RSTDLG_IGNOREANDCONTINUE': '&Ignorieren und fortfahren',
 'WAIT_LABEL1': 'Ein anderer Löschvorgang läuft bereits.',
 'WAIT_LABEL2': 'Dieser Löschvorgang beginnt, sobald der vorige endet. Bitte haben Sie Geduld, das kann einige Minuten dauern. ',
 'WAIT_LABEL3': 'Wenn Sie diesen Löschvorgang abbrechen möchten, klicken Sie unten auf „Abbrechen“.',
 'WAIT_BTNCANCEL': 'Diesen Vorgang &abbrechen!',
 'AUTO_CAPTION': 'Automatik', 'AUTO_GROUPBOX1': 'Wenn ein Neustart nötig ist',
 'AUTO_RADIORESTARTNOW': 'Sofort neu starten', 'AUTO_RADIORESTARTLATER': 'Nicht sofort neu starten, ich starte später neu.',
 'AUTO_RADIONORESTART': 'Gesperrte Dateien übergehen, nicht neu starten', 'AUTO_RADIORESTARTDIALOG': 'Neustart-Fenster zeigen',
 'AUTO_GROUPBOX2': 'Wenn kein Neustart nötig ist', 'AUTO_RADIOSHUTDOWN': 'Computer herunterfahren',
 'AUTO_CHECKBEFORERESTART': 'Computer herunterfahren statt automatisch neu zu starten',
 'AUTO_RADIOAUTOCLOSE': 'Nicht herunterfahren, nur das Fortschrittsfenster schließen', 'AUTO_RADIONOTHING': 'Nichts tun',
 'AUTO_LBLTOCHANGEAUTO': 'Für alle Vorgänge ändern Sie dies unter Löschoptionen > Automatik.',
 'SOFTID_DONOTRESTARTMSG': 'WARNUNG: Die gewählten Dateien können vertrauliche Daten enthalten, die\nerst beim nächsten Start des Computers gelöscht werden können.\n\nMöchten Sie wirklich, dass Velmar Purgo 2006 die gewählten Dateien\nbeim nächsten Start NICHT unwiederbringlich löscht?',
 'WIN_ERRORKIND': 'Fehler:', 'WIN_SYSTEMMESSAGE': 'Systemmeldung:', 'WIN_WAITCAPTION': 'warte...',
 'WIN_DISPLAYLOST': 'Die Anzeige ist während des Laufs verschwunden; der Lauf geht ohne Fenster weiter und nimmt die Antworten eines unbeaufsichtigten Laufs.',
 'WIN_NODISPLAY': 'Keine Anzeige verfügbar; der Lauf geht ohne Fenster weiter:', 'WIN_PAGEFILE': 'Auslagerungsdatei', 'WIN_FILETYPE': 'Datei',
 'EXEC_PREPROCDEF': 'Definitionsdateien werden vorbereitet', 'EXEC_SEARCHING': 'Dateien werden gesucht',
 'EXEC_WIPEFILES': 'Dateien löschen', 'EXEC_DONE': 'Fertig.', 'EXEC_IDENTIFYING': 'Ziele werden ermittelt',
 'ERASE_END': 'Ende', 'ERASE_ERASINGFILES': 'Dateien werden gelöscht', 'ERASE_RENAMING': 'Gesperrte Ziele werden umbenannt...',
 'ERASE_LOGFILE': '-> Datei ', 'ERASE_LOGFOLDER': '-> Ordner ', 'ERASE_LOGOK': 'Sicher gelöscht',
 'ERASE_LOGNOTCOMPLETED': 'Löschen nicht abgeschlossen', 'ERASE_NOTCOMPLETED': 'Löschen nicht abgeschlossen',
 'ERASE_LOGSKIP': 'Der Benutzer hat diese Datei bzw. diesen Ordner übersprungen.',
 'LOG_DECISION': 'Entscheidung:', 'LOG_ABORT': 'Abbrechen', 'LOG_IGNORE': 'Ignorieren', 'LOG_RETRY': 'Wiederholen',
 'LOG_USER_ABORT': 'Löschen vom Benutzer abgebrochen.', 'LOG_LOGFILE': 'Protokolldatei',
 'LOG_ERASEFINISHED': 'Löschen beendet am', 'LOG_AT': 'um', 'LOG_ERASEDSTARTED': 'Löschen begonnen am',
 'LOG_OPTIONS': 'Optionen : ', 'LOG_SECURITYLEVEL': 'Sicherheitsstufe:', 'LOG_DISKBUFFERSIZE': 'Puffergröße:',
 'LOG_USEISAAC': 'ISAAC-Zufallsgenerator verwenden:', 'LOG_WIPEFILE': 'Datei mit der gewählten Methode löschen:',
 'LOG_WIPECOMPRESSED': 'Komprimierte Dateien löschen:', 'LOG_WIPEFILESLACK': 'Dateiende-Reste löschen:',
 'LOG_RECYCLE': 'Papierkorb verwenden', 'LOG_SCRAMBLEPROPERTIES': 'Datei- und Ordnereigenschaften verwürfeln:',
 'LOG_SCRAMBLEADS': 'Alternative Datenströme verwürfeln:', 'LOG_ALLOWINTERRUPT': 'Abbruch erlauben:',
 'LOG_ENABLED': 'Ein', 'LOG_DISABLED': 'Aus', 'LOG_ACTION': 'Aktion :', 'LOG_ERASING': 'Löschen von',
 'LOG_NONE': 'Keine', 'LOG_FILECONTAINING': 'Datei(en) mit', 'LOG_SENSITIVEDATA': 'vertraulichen Daten',
 'LOG_REGISTRYENTRY': 'Registry-Eintrag/-Einträge',
}
# The helper library's windows (section PURGODLL).
de.update({('PURGODLL', k): v for k, v in {
 'DLL_GENERIC_OK': 'OK', 'DLL_GENERIC_CANCEL': 'Abbrechen', 'DLL_GENERIC_STOP': '&Stopp',
 'DLL_FIND_CAPTION': 'Speicherorte werden gesucht ...', 'DLL_MESSAGE_INFO': 'Information',
 'DLL_MESSAGE_ERROR': 'Fehler', 'DLL_MESSAGE_PLAIN': 'Meldung',
 'DLL_STREAMUTILS_ERRORLOADING': 'Fehler beim Laden von',
 'DLL_ADS_CAPTION': 'Suche nach alternativen Datenströmen',
 'DLL_ADS_CLICKTO': 'Klicken Sie unten in diesem Fenster auf "Nach alternativen Datenströmen suchen", um die Suche zu starten.',
 'DLL_ADS_THEFOLLOWING': 'Die folgenden Dateien enthalten alternative Datenströme. Wählen Sie die zu löschenden Dateien aus...',
 'DLL_ADS_WARNING': 'Warnung:', 'DLL_ADS_ERASING': 'Das Löschen der alternativen Datenströme kann die ganze Datei zerstören.',
 'DLL_ADS_LST0': 'Dateiname und Pfad', 'DLL_ADS_LST1': 'Anzahl ADS', 'DLL_ADS_LST2': 'Namen der alternativen Datenströme',
 'DLL_ADS_KEEP': '&Hauptdatei wenn möglich behalten', 'DLL_ADS_SEARCH': 'Nach alternativen Datenströmen &suchen',
 'DLL_ADS_FIND_CAPTION': 'Alternative Datenströme werden gesucht...', 'DLL_ADS_KEEP_CAPTION': 'Datei wird behalten...',
 'DLL_ADS_KEEP_STOPKEEPING': 'Behalten abbrechen', 'DLL_ADS_KEEP_LEAVEINTACT': 'Datei unverändert lassen',
 'DLL_ADS_KEEP_ERASEALL': 'Die ganze Datei löschen?', 'DLL_ADS_KEEP_DONTERASE': 'Die Datei unverändert lassen?',
 'DLL_ADS_KEEP_CANT': 'Datei kann nicht behalten werden:', 'DLL_ADS_KEEP_ERASE': 'Die ganze Datei löschen, ohne sie zu behalten?',
}.items()})

# The descriptor dialogs, the standard area editor and the dialogs that add
# targets and areas (section SILENT), with the target descriptions their
# lists show: each description is its parts joined in this order, so the
# parts read as one German sentence.
de.update({
 'GENERIC_BTN_NEXT_NN': '&Weiter >', 'GENERIC_ADD': 'Hinzufügen', 'GENERIC_REMOVE': 'Entfernen',
 'ADDFILES_CAPTION': 'Dateien hinzufügen',
 'ADDFILES_SUBFOLDER': 'Ich möchte alle Dateien und Unterordner löschen',
 'ADDFILES_ALLFILES': 'Ich möchte alle Dateien löschen',
 'ADDFILES_FILES_MATCHING_FILTER': 'Ich möchte alle Dateien löschen, die zu diesem Filter passen:',
 'ADDFILES_FOLDER': 'Aus diesem Ordner:', 'ADDFILES_SUBFOLDERS': 'Und aus allen seinen Unterordnern',
 'ADDFILES_NOFOLDER': 'Bitte wählen Sie den Ordner, aus dem die Dateien gelöscht werden sollen.',
 'ADDREGISTRY_CAPTION': 'Registry-Eintrag hinzufügen', 'ADDREGISTRY_KEY': 'Registry-&Schlüssel:',
 'ADDREGISTRY_DELETEKEY': '&Ganzen Schlüssel mit allen Unterschlüsseln und Werten löschen',
 'ADDREGISTRY_DELETEVALUE': 'Nur den folgenden &Wert löschen:',
 'ADDREGISTRY_NOKEY': 'Bitte geben Sie den Registry-Schlüssel ein.',
 'ADDTARGET_CAPTION': 'Ziel hinzufügen', 'ADDTARGET_SINGLEFILE': 'Ich möchte eine einzelne &Datei löschen',
 'ADDTARGET_SOMEFILE': 'Ich möchte &einige oder alle Dateien eines Ordners löschen',
 'ADDTARGET_FOLDER': 'Ich möchte einen &Ordner mit allen Unterordnern und Dateien löschen',
 'ADDTARGET_REGISTRY': 'Ich möchte &Registry-Einträge löschen',
 'ADDTARGET_CANNOTWRITE': 'Dieser Name kann nicht in eine Definitionsdatei geschrieben werden:',
 'ADDAREA_CAPTION': 'Neuen sensiblen Bereich hinzufügen',
 'ADDAREA_ENTERNAME': 'Geben Sie den Namen des sensiblen Bereichs ein:',
 'ADDAREA_PLEASEENTER': 'Bitte geben Sie den Namen des sensiblen Bereichs ein',
 'STDEDIT_CAPTION': 'Sensiblen Bereich bearbeiten',
 'STDEDIT_TEXT': 'Beim Bereinigen dieses sensiblen Bereichs die folgenden Dateien und Ordner unwiederbringlich löschen:',
 'STDEDIT_BTN_ADD': '&Hinzufügen', 'STDEDIT_BTN_REMOVE': '&Entfernen',
 'TARGETNAME_THEFILE': 'Die Datei', 'TARGETNAME_FREESPACE': 'Freien Speicher löschen auf Laufwerk',
 'TARGETNAME_DELETEDFILESPROPERTIES': 'einschließlich der Eigenschaften gelöschter Dateien',
 'TARGETNAME_FILES': 'Alle Dateien wie', 'TARGETNAME_FROMFOLDER': 'aus dem Ordner',
 'TARGETNAME_FOLDER': 'Ganzer Ordner', 'TARGETNAME_ALLITSFILES': 'mit allen Dateien und Unterordnern',
 'TARGETNAME_REGKEY': 'Ganzer Registry-Schlüssel', 'TARGETNAME_THEVALUE': 'Der Wert',
 'TARGETNAME_FROMKEY': 'aus dem folgenden Registry-Schlüssel:',
 'TARGETNAME_ALLFILES': 'Alle Dateien und Unterordner des Ordners',
 'TARGETNAME_FROMALLSUBFOLDERS': 'und aus allen seinen Unterordnern',
 'TARGETNAME_FILESLACK': 'Dateiende-Reste aller Dateien löschen in', 'TARGETNAME_EMPTYRECYCLE': 'Papierkorb leeren',
})
# The Privacy Guard window and its catalog's messages (section PrivacyGuard).
# "Privacy Guard" is the feature's name and stays.
de.update({('PrivacyGuard', k): v for k, v in {
 'GUARD_DEFFILEERROR': 'Definitionsdatei ausgelassen, sie konnte nicht gelesen werden:', 'GUARD_LINE': 'Zeile',
 'GUARD_NOTHINGCHECKED': 'In den Definitionsdateien ist kein sensibler Bereich angehakt: nichts zu löschen.',
 'GUARD_SYNCSTOPPED': 'Die Definitionsdateien konnten nicht alle aktualisiert werden:',
 'GUARDWIZ_CAPTION': '%s Privacy Guard', 'GUARDWIZ_MODE_HEADER': 'Wie möchten Sie aufräumen?',
 'GUARDWIZ_BASIC': 'Ein&fach: die zuletzt angehakten Bereiche nach einem letzten Blick darauf löschen',
 'GUARDWIZ_ADVANCED': '&Erweitert: die zu löschenden Bereiche und ihre Optionen wählen',
 'GUARDWIZ_START_HEADER': 'Bevor Sie beginnen',
 'GUARDWIZ_START_TEXT': 'Der Privacy Guard löscht die Spuren, die Ihr System und Ihre Anwendungen hinterlassen: '
                        'Verläufe, Caches, Listen zuletzt benutzter Dateien und mehr. Haken Sie auf der nächsten Seite '
                        'die zu löschenden Bereiche an; „Eigenschaften“ zeigt die Optionen des gewählten Bereichs. '
                        'Alles wird unwiederbringlich gelöscht.',
 'GUARDWIZ_TABS_HEADER': 'Diese Gruppen von Bereichen zeigen:',
 'GUARDWIZ_AREAS_HEADER': 'Haken Sie die zu löschenden sensiblen Bereiche an',
 'GUARDWIZ_PROPERTIES': 'E&igenschaften...', 'GUARDWIZ_ADD': '&Hinzufügen...', 'GUARDWIZ_REMOVE': '&Entfernen',
 'GUARDWIZ_NOTINSTALLED': '(nicht installiert)', 'GUARDWIZ_FINISH_HEADER': 'Bereit zum Löschen',
 'GUARDWIZ_FINISH_TEXT': 'Klicken Sie auf „Starten“, um die angehakten Bereiche unwiederbringlich zu löschen.',
 'GUARDWIZ_CHECKEDCOUNT': 'Angehakte sensible Bereiche:',
 'GUARDWIZ_AUTORESTART': 'Computer automatisch neu starten und den Vorgang abschließen.',
 'GUARDWIZ_SCRAMBLE': 'Eigenschaften von Dateien und Ordnern verwürfeln (Name, Datum, Größe...)',
 'GUARDWIZ_BACK': '< &Zurück', 'GUARDWIZ_START': '&Starten',
 'GUARDWIZ_REMOVECONFIRM': 'Möchten Sie die gewählten sensiblen Bereiche wirklich endgültig aus der Liste entfernen?',
 'GUARDWIZ_SAVEFAILED': 'Diese Definitionsdateien konnten nicht gespeichert werden:',
 'GUARDWIZ_TAB_Windows': 'Betriebssystem', 'GUARDWIZ_TAB_Browsers': 'Browser', 'GUARDWIZ_TAB_Applications': 'Anwendungen',
 'GUARDWIZ_TAB_Peer2Peer': 'Peer2Peer', 'GUARDWIZ_TAB_NewsAndEmail': 'News- && E-Mail-Programme',
 'GUARDWIZ_TAB_Custom': 'Eigene',
 'PageWindowsText': 'Mit dieser Option entfernen Sie vertrauliche Daten, die das Betriebssystem ohne Ihr Wissen '
                    'oder Ihre Erlaubnis auf Ihrem Computer gespeichert hat.',
 'PageBrowserText': 'Mit dieser Option entfernen Sie, was Ihre Webbrowser aufbewahren: Verlauf, Cookies, Cache und '
                    'gespeicherte Formulardaten.',
 'PageApplicationText': 'Mit dieser Option entfernen Sie die Listen zuletzt benutzter Dateien und andere Spuren Ihrer '
                        'Anwendungen.',
 'PagePeer2PeerText': 'Mit dieser Option entfernen Sie die Spuren von Tauschbörsen-Programmen.',
 'PageNewsEmailText': 'Mit dieser Option entfernen Sie die Spuren Ihrer E-Mail- und News-Programme.',
 'PageCustomText': 'Ihre eigenen sensiblen Bereiche: Fügen Sie die zu löschenden Dateien, Ordner und '
                   'Registry-Einträge hinzu.',
}.items()})

# purgo's main window and the windows it opens (section MainWindow).
de.update({('MainWindow', k): v for k, v in {
 'MENU_FILE': '&Datei', 'MENU_ADDFILES': '&Dateien hinzufügen...', 'MENU_ADDFOLDERS': '&Ordner hinzufügen...',
 'MENU_ADDMASK': 'Nach &Maske hinzufügen...', 'MENU_SEARCH': 'Dateien &suchen...',
 'MENU_EXPLORER': 'Ziehen und Ablegen aus dem Dateima&nager', 'MENU_ERASE': 'Dateien und Ordner &löschen...',
 'MENU_ERASEALL': '&Alle löschen...', 'MENU_QUIT': '&Beenden', 'MENU_EDIT': '&Bearbeiten',
 'MENU_REMOVE': 'Auswahl &entfernen', 'MENU_CLEAR': 'Liste &leeren', 'MENU_SELECTALL': '&Alles auswählen',
 'MENU_REFRESH': 'A&ktualisieren', 'MENU_VIEW': '&Ansicht', 'VIEW_LARGE': '&Große Symbole', 'VIEW_SMALL': '&Kleine Symbole',
 'VIEW_LIST': '&Liste', 'VIEW_DETAILS': '&Details', 'VIEW_ARRANGE': 'Symbole &anordnen', 'SORT_NAME': 'Nach &Name',
 'SORT_TYPE': 'Nach &Typ', 'SORT_SIZE': 'Nach &Größe', 'SORT_DATE': 'Nach &Datum', 'SORT_ATTR': 'Nach &Attributen',
 'SORT_FOLDER': 'Nach &Ordner', 'VIEW_STATUSBAR': '&Statusleiste', 'MENU_ELIMINATE': '&Vernichten',
 'MENU_PRIVACYGUARD': '&Privacy Guard...', 'MENU_ERASEDELETED': 'Gelöschte &Daten löschen...',
 'MENU_RECYCLE': 'Papier&korb-Dateien', 'MENU_EMAIL': 'Gelöschte &E-Mails...', 'MENU_OPTIONS': 'Lösch&optionen...',
 'MENU_HELP': '&Hilfe', 'MENU_QUICKSTART': '&Schnellstart-Fenster...', 'SIDE_PRIVACYGUARD': 'Privacy Guard',
 'SIDE_ERASEDELETED': 'Gelöschte Daten löschen', 'SIDE_ADD': 'Dateien und Ordner hinzufügen',
 'SIDE_ERASE': 'Dateien und Ordner löschen', 'HDR_RECYCLE': 'Papierkorb-Dateien',
 'HDR_RECYCLE_HINT': 'Die Dateien im Papierkorb unwiederbringlich löschen', 'HDR_EMAIL': 'Gelöschte E-Mails',
 'HDR_EMAIL_HINT': 'Sorgen Sie dafür, dass niemand Ihre gelöschten E-Mails wiederherstellt',
 'HDR_SCHEDULER': 'Zeitplaner', 'HDR_SCHEDULER_HINT': 'Löschaufgaben automatisch ausführen lassen',
 'HDR_DISKORA': 'Diskora', 'HDR_DISKORA_HINT': 'Ganze Laufwerke sicher löschen',
 'NOT_AVAILABLE_HINT': '%s: in dieser Version noch nicht verfügbar.', 'COL_NAME': 'Name', 'COL_TYPE': 'Typ',
 'COL_SIZE': 'Größe', 'COL_MODIFIED': 'Geändert', 'COL_ATTR': 'Attr.', 'COL_PATH': 'Vollständiger Pfad',
 'TYPE_DRIVE': 'Laufwerk',
 'Statusbar_Objects': '%s Objekt(e)', 'Statusbar_SecurityLevel': 'Sicherheitsstufe: %s',
 'FILL_PROGRESS': 'Wird hinzugefügt... %s Objekt(e) gefunden; durchsucht wird %s', 'FILL_STOP': '&Stopp',
 'FILL_STOPPED': 'Hinzufügen gestoppt: %s Objekt(e) wurden hinzugefügt.', 'ROW_NOT_ERASED': 'Nicht gelöscht: %s',
 'REASON_ITEMS': 'das Löschmodul konnte es nicht löschen (sein Protokoll und sein Fenster nennen den Grund)',
 'REASON_STOPPED': 'der Löschvorgang wurde gestoppt', 'REASON_SCRIPT': 'der Auftrag konnte nicht ausgeführt werden',
 'REASON_OTHER': 'das Löschmodul endete mit Code %s',
 'STORE_FAILED': 'Ihre Einstellungen können nicht gespeichert werden (%s). Das Fenster arbeitet weiter; Änderungen gehen beim Schließen verloren.',
 'ADD_FILES_CAPTION': 'Dateien hinzufügen', 'ADD_FOLDER_CAPTION': 'Ordner suchen', 'MASK_CAPTION': 'Nach Maske hinzufügen',
 'MASK_FOLDER': '&Ordner:', 'MASK_BROWSE': '&Durchsuchen...', 'MASK_MASK': '&Maske:',
 'MASK_SUBFOLDERS': '&Unterordner einbeziehen', 'BTN_OK': 'OK', 'BTN_CANCEL': 'Abbrechen', 'BTN_CLOSE': '&Schließen',
 'EXCEPT_CAPTION': 'Die Hauptliste',
 'EXCEPT_TEXT': 'Die folgenden Dateien/Ordner wurden nicht in die Hauptliste aufgenommen, weil sie schon in der Liste standen oder beim Zugriff ein Fehler auftrat.',
 'EXCEPT_ALREADY': 'Schon in der Liste', 'EXCEPT_NOTFOUND': 'Datei nicht gefunden', 'EXCEPT_MEMORY': 'Speicherfehler',
 'EXCEPT_REFUSED': 'Abgelehnt: kein vollständiger Pfad, der Stammordner oder ein Pfad mit „..“, einem Zeilenumbruch oder zwei Backslashes',
 'EXCEPT_PATH': 'Datei/Ordner', 'EXCEPT_REASON': 'Grund', 'WELCOME_CAPTION': 'Schnellstart %s',
 'WELCOME_HEADER': 'Was möchten Sie tun?', 'WELCOME_GUARD': '&Privacy Guard',
 'WELCOME_GUARD_TEXT': 'Die Spuren löschen, die Ihr System und Ihre Anwendungen hinterlassen.',
 'WELCOME_DELETED': 'Gelöschte &Daten löschen',
 'WELCOME_DELETED_TEXT': 'Sicherstellen, dass niemand Ihre bereits gelöschten Dateien wiederherstellt.',
 'WELCOME_SPECIFIC': 'Bestimmte Dateien oder Ordner &löschen',
 'WELCOME_SPECIFIC_TEXT': 'Dateien oder Ordner auswählen und unwiederbringlich löschen.',
 'WELCOME_FILES': 'Bestimmte &Dateien', 'WELCOME_FOLDERS': 'Bestimmte &Ordner',
 'WELCOME_SHOW': 'Dieses Begrüßungsfenster beim Start &zeigen', 'PASSWORD_CAPTION': 'Zugangspasswort',
 'PASSWORD_TEXT': '%s ist durch ein Zugangspasswort geschützt.', 'PASSWORD_LABEL': '&Passwort:',
 'CONFIRM_CAPTION': 'Löschen von %d Objekt(en) bestätigen',
 'CONFIRM_TEXT': 'Möchten Sie die Objekte der Liste wirklich \nunwiederbringlich löschen?\n\n\nWarnung:\nBitte stellen Sie sicher, dass die Liste nur Dateien und Ordner enthält, die Sie \nvernichten möchten. Mit %s gelöschte Dateien/Ordner können nicht \nwiederhergestellt werden!',
 'CONFIRM_ERASE': 'Alle &löschen', 'CONFIRM_ALWAYS': 'Dieses Fenster &immer vor dem Löschen zeigen',
 'RETENTION_CAPTION': 'Aufbewahrungsfrist', 'RETENTION_ERASE': '&Jetzt löschen',
 'msg_DataRetention': 'Die Aufbewahrungsfrist ist auf %s Tag(e) eingestellt. Möchten Sie trotzdem jetzt löschen?',
}.items()})

# What purgo's windows say of the run (section PURGO); its command-line
# texts stay English.
de.update({('PURGO', k): v for k, v in {
 'PASSWORD_WRONG': 'Falsches Passwort.',
 'PASSWORD_OLD_FORM': 'Das Zugangspasswort ist in einer alten, unsicheren Form gespeichert, die nicht mehr angenommen wird; legen Sie es neu fest.',
 'SILENT_MISSING': 'Das Löschmodul fehlt: %s. Bitte installieren Sie %s neu.',
 'SCRIPT_NOT_WRITTEN': 'Der Löschauftrag kann nicht in %s geschrieben werden: %s',
}.items()})

# Window texts of the honest end state, the named erase buttons, the
# restart dialog of the next log-on, the helper library's cookie and
# messenger dialogs and the boxes of the Privacy Guard window.
de.update({
 'WIN_OVERALLBAR': 'Gesamtfortschritt',
 'WIN_ITEMBAR': 'Dieses Element',
 'WIN_PASS': 'Durchgang %1 von %2',
 'WIN_TIMELEFT': 'Restzeit:',
 'WIN_STOPPED': 'Angehalten - nicht vollständig',
 'WIN_NOTCOMPLETED': 'Nicht vollständig - einige Elemente wurden nicht gelöscht',
 'WIN_NOTDONE': 'nicht erledigt',
 'WIN_SUMMARY': 'Gelöscht: %1 Element(e) (%2). Nicht gelöscht: %3. Zeit: %4.',
 'WIN_MORENOTES': '... und %1 weitere Zeilen im Protokoll.',
 'WIN_LOGAT': 'Protokoll: %1',
 'WIN_OPENLOG': 'Protokoll öffnen',
 'WIN_ERASE': '&Löschen',
 'WIN_ERASEALL': '&Alle löschen',
 'WIN_HIDEADVANCED': 'Erweiterte &Optionen ausblenden',
 'WIN_HELDBY': 'geöffnet von %1',
 'GENERIC_KBYTE': 'KB',
 'GENERIC_MBYTE': 'MB',
 'GENERIC_GBYTE': 'GB',
 'GUI_KBDPSEC': 'Geschwindigkeit:',
 'RSTDLG_THISISBECAUSE': 'Ein anderes Programm hält diese Dateien/Ordner geöffnet.',
 'RSTDLG_WINDOWSSWAPFILE': 'Ein anderes Programm hält diese Dateien noch geöffnet, daher können sie jetzt nicht unwiederbringlich gelöscht werden. Velmar Purgo 2006 löscht sie bei Ihrer nächsten Anmeldung, bevor die Programme, die sie halten, wieder starten.',
 'RSTDLG_RESTARTNOWTEXT': 'Meldet Sie jetzt ab; die Dateien werden gelöscht, sobald Sie sich wieder anmelden. Sichern Sie vorher Ihre Arbeit in anderen Programmen.',
 'RSTDLG_RESTARTLATERTEXT': 'Wählen Sie dies, um weiterzuarbeiten. Die Dateien werden bei Ihrer nächsten Anmeldung automatisch gelöscht.',
 'RSTDLG_RESTARTNOW': 'Ab&melden und jetzt löschen!',
 'RSTDLG_RESTARTLATER': 'Bei nächster &Anmeldung löschen',
 ('PURGODLL', 'DLL_ADS_KEEP_ERASEBTN'): 'Ganze Datei &löschen',
 ('PURGODLL', 'DLL_COOKIES_CAPTION'): 'Zu schützende Cookies',
 ('PURGODLL', 'DLL_COOKIES_LABEL1'): 'Die folgenden Cookies haben Internet Explorer/AOL/MSN auf Ihrem Computer gespeichert.',
 ('PURGODLL', 'DLL_COOKIES_LABEL2'): 'Zum Schutz Ihrer Privatsphäre werden sie standardmäßig alle gelöscht.',
 ('PURGODLL', 'DLL_COOKIES_LABEL3'): 'Wählen Sie unten die Cookies, die auf Ihrem Computer bleiben sollen:',
 ('PURGODLL', 'DLL_COOKIES_SERVER'): 'Server',
 ('PURGODLL', 'DLL_COOKIES_USER'): 'Benutzer',
 ('PURGODLL', 'DLL_COOKIES_COOKIE'): 'Cookie',
 ('PURGODLL', 'DLL_COOKIES_STATICTEXT'): 'Sie können auch Internet-Domains angeben, die Cookies auf Ihrem Computer hinterlassen dürfen. Cookies dieser Domains werden nie gelöscht. Geben Sie eine Domain pro Zeile ein:',
 ('PURGODLL', 'DLL_NCOOKIES_LABEL1'): 'Die folgenden Cookies hat Netscape auf Ihrem Computer gespeichert.',
 ('PURGODLL', 'DLL_COOKIES_LABEL1_GENERIC'): 'Die folgenden Cookies sind auf Ihrem Computer gespeichert von ',
 ('PURGODLL', 'DLL_NCOOKIES_COOKIENAME'): 'Cookie-Name',
 ('PURGODLL', 'DLL_AOL_CAPTION'): 'Löscheinstellungen für AOL Messenger',
 ('PURGODLL', 'DLL_AOL_USERS'): 'Benutzer',
 ('PURGODLL', 'DLL_AOL_OPTIONS'): 'Optionen',
 ('PURGODLL', 'DLL_AOL_OPTIONSFORUSERS'): 'Optionen für Benutzer',
 ('PURGODLL', 'DLL_AOL_NOUSERS'): 'Keine Benutzer gefunden!',
 ('PURGODLL', 'DLL_AOL_OPT1'): 'Anmeldedaten löschen',
 ('PURGODLL', 'DLL_AOL_OPT2'): 'Cache-Daten und URLs löschen',
 ('PURGODLL', 'DLL_AOL_OPT3'): 'Kontaktliste löschen',
 ('PURGODLL', 'DLL_AOL_OPT4'): 'Download-Ordner löschen',
 ('PURGODLL', 'DLL_AOL_OPT5'): 'Upload-Ordner löschen',
 ('PURGODLL', 'DLL_AOL_OPT6'): 'Zuletzt verwendete Anzeigenamen löschen',
 ('PURGODLL', 'DLL_AOL55_OPT1'): 'Anmeldedaten löschen',
 ('PURGODLL', 'DLL_AOL55_OPT2'): 'Cache-Daten und URLs löschen',
 ('PURGODLL', 'DLL_AOL55_OPT3'): 'Kontaktliste löschen',
 ('PURGODLL', 'DLL_AOL55_OPT4'): 'Download-Ordner löschen',
 ('PURGODLL', 'DLL_AOL55_OPT5'): 'Freigabeordner löschen',
 ('PURGODLL', 'DLL_AOL55_OPT6'): 'Zuletzt verwendete Anzeigenamen löschen',
 ('PURGODLL', 'DLL_AOL55_OPT7'): 'Benutzerprofil löschen',
 ('MESSAGES', 'UserHaveNoPermission'): 'Sie haben keine Berechtigung für diese Funktion',
 ('PrivacyGuard', 'GUARDWIZ_FINISH_TEXT'): 'Klicken Sie auf „Löschen“, um die unten aufgeführten Bereiche unwiederbringlich zu löschen.',
 ('PrivacyGuard', 'GUARDWIZ_ERASE'): '&Löschen',
 ('PrivacyGuard', 'GUARDWIZ_ERASELIST'): 'Was gelöscht wird',
 ('PrivacyGuard', 'GUARDWIZ_NOTHINGCHECKED'): 'Kein Bereich ist angehakt: es wird nichts gelöscht.',
 ('PrivacyGuard', 'GUARDWIZ_FOUND'): '%1 Dateien, %2',
 ('PrivacyGuard', 'GUARDWIZ_FOUNDONE'): '1 Datei, %1',
 ('PrivacyGuard', 'GUARDWIZ_FOUNDROWS'): 'Einträge in Datenbanken: %1',
 ('PrivacyGuard', 'GUARDWIZ_ROWS'): '%2 von %3: %1, in %4',
 ('PrivacyGuard', 'GUARDWIZ_ROWS_COOKIES'): 'Cookies',
 ('PrivacyGuard', 'GUARDWIZ_ROWS_HISTORY'): 'Verlaufseinträge',
 ('PrivacyGuard', 'GUARDWIZ_ROWS_FORMS'): 'Formulareinträge',
 ('PrivacyGuard', 'GUARDWIZ_MOREFILES'): '... und %1 weitere Dateien',
 ('PrivacyGuard', 'GUARDWIZ_NOTHINGFOUND'): 'derzeit nichts vorhanden',
 ('MESSAGES', 'msg_PrivacyWarning'): 'Sie führen %s mit einem eingeschränkten Benutzerkonto aus.\n\nEinige vertrauliche Bereiche liegen an Orten, die nur ein Administrator ändern darf: ihre Elemente werden von diesem Konto aus eventuell nicht gelöscht. Dateien, die jetzt nicht gelöscht werden können, werden als gesperrte Dateien vorgemerkt und bei der nächsten Anmeldung gelöscht.',
})

# The names of the features in the box that refuses one to this account.
de.update({('FRIGHTFRAME', k): v for k, v in {
 'PagePermission_Constans_FileEraseing': 'Dateien löschen',
 'PagePermission_Constans_PrivacyGuard': 'Privacy Guard',
 'PagePermission_Constans_EraseBeyondRecovery': 'Gelöschte Daten löschen',
 'PagePermission_Constans_ShellIntegration': 'Kontextmenü',
 'PagePermission_Constans_OptionsMenu': 'Optionen',
 'PagePermission_Constans_Scheduler': 'Zeitplaner',
}.items()})

# The Privacy Guard without a window: the preview, the list of areas and
# their check marks (sections PrivacyGuard and PURGO).
de.update({('PrivacyGuard', k): v for k, v in {
 'GUARD_UNKNOWN_AREA': 'Kein Bereich hat die Kennung %s (purgo /P --list listet die Bereiche auf): es wurde nichts ausgeführt.',
 'GUARD_AREA_REFUSED': 'Der Bereich %s lässt sich nicht anhaken: es wurde nichts ausgeführt.',
}.items()})
de.update({('PURGO', k): v for k, v in {
 'CL_GUARD_NO_AREA': '%s braucht eine oder mehrere Bereichskennungen, durch Kommas getrennt (purgo /P --list listet sie auf)',
 'CL_GUARD_NEEDS_P': '--preview, --list, --areas, --check und --uncheck gehören zum Privacy Guard: verwenden Sie sie mit /P',
 'CL_GUARD_LOOK_ALONE': '--preview und --list sehen nur nach: sie lassen sich nicht mit einem anderen Auftrag oder /KV verbinden',
 'CL_GUARD_LIST_ALONE': '--list listet nur die Bereiche auf: es lässt sich nicht mit --preview oder --areas verbinden',
 'CL_GUARD_UNKNOWN_AREA': 'Kein Bereich hat die Kennung %s (purgo /P --list listet die Bereiche auf): kein Haken wurde geändert.',
 'GUARD_PREVIEW_HEAD': 'Vorschau: es wurde nichts gelöscht. Ein Lauf des Privacy Guard würde löschen:',
 'GUARD_PREVIEW_AREA': '%s (%s): %s Dateien, %s Ordner, %s, %s Einträge in Datenbanken',
 'GUARD_PREVIEW_ROWS': '%s %s von %s in %s',
 'GUARD_PREVIEW_FILE': 'Datei %s (%s)',
 'GUARD_PREVIEW_FOLDER': 'Ordner %s',
 'GUARD_PREVIEW_OTHER': 'anderes Ziel %s',
 'GUARD_PREVIEW_TOTAL': 'Insgesamt: %s Bereiche, %s Dateien, %s Ordner, %s, %s Einträge in Datenbanken.',
 'GUARD_PREVIEW_TOLD': 'Der Lauf würde melden: %s',
 'GUARD_PREVIEW_PROBLEM': 'Der Lauf würde übergehen oder melden: %s',
 'GUARD_PREVIEW_REFUSED': 'In der Vorschau nicht aufgerufen (die Funktion würde etwas ändern; was sie ändert, ist nicht mitgezählt): %s',
 'GUARD_PREVIEW_JOBREFUSED': 'Der Lauf würde diesen Auftrag als Ganzes ablehnen und nichts davon löschen.',
 'GUARD_LIST_ID': 'Kennung',
 'GUARD_LIST_CHECKED': 'Angehakt',
 'GUARD_LIST_INSTALLED': 'Installiert',
 'GUARD_LIST_NAME': 'Name',
 'GUARD_LIST_YES': 'ja',
 'GUARD_LIST_NO': 'nein',
 'GUARD_MARKS_NOT_WRITTEN': 'Die Haken konnten nicht gespeichert werden: %s',
 'GUARD_MARK_REFUSED': 'Der Bereich %s lässt sich nicht anhaken.',
 'GUARD_MARK_CHECKED': '%s: angehakt',
 'GUARD_MARK_UNCHECKED': '%s: nicht angehakt',
}.items()})

src = (here / 'english.txt').read_text(encoding='utf-8')
out = []
section = None
pos = 0
head_end = src.index('{General}')
out.append('German texts of Velmar Purgo, written by data/language/tools/german.py\n'
           'from english.txt: every key, German where a text was translated.\n'
           'Form as in english.txt. Build it into a language file with\n'
           'make_language german.txt language.lng and put that beside the programs.\n\n')
token = re.compile(r'\{([^}]*)\}|\[([^\]]*)\]\[((?:[^\]]|\]\])*)\]', re.S)
done = set()
for m in token.finditer(src, head_end):
    if m.group(1) is not None:
        section = m.group(1)
        out.append('\n{%s}\n' % section)
        continue
    key, value = m.group(2), m.group(3)
    own = section in ('General', 'PURGODLL', 'PrivacyGuard', 'MainWindow', 'PURGO', 'MESSAGES', 'FRIGHTFRAME')
    t = de.get((section, key)) if own else de.get(key) if section == 'SILENT' else None
    if t is not None:
        done.add((section, key) if own else key)
        value = t.replace(']', ']]')
    out.append('[%s][%s]\n' % (key, value))
missing = [k for k in de if k not in done]
if missing:
    sys.exit('german.py: no English key for %s' % missing)
(here / 'german.txt').write_text(''.join(out), encoding='utf-8')
