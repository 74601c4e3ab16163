// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A definition file whose area has a dialog with every kind of component,
// each bound to a variable of its own, and the handlers its buttons run.
// The tests and the screenshot gallery read it through the interpreter.
#include <fstream>
#include <string>

namespace vp::test {

// DEFVAR gives each variable its initial value, and DATA fills PARTS. The DEFAULTS target moves
// PROFILE and MODE. CLOSEOK sets NOTE, then runs FORM_OK. PICKED sets NOTE and is run by the
// checklist's EVENTHANDLER. CACHE starts as "MAYBE", which is neither CHECKVAL nor UNCHECKVAL.
// MYFILES uses STANDARD instead of a layout. The raw string keeps the registry path's backslash
// literal.
inline const char* const kBrowserDefinition = R"def(FILEVERSION 1
AREA BROWSER
   CHECKED
   FULLNAME "Example browser"
   DEFVAR PROFILE = "/srv/profiles/default"
   DEFVAR COOKIES = "YES"
   DEFVAR CACHE = "MAYBE"
   DEFVAR MODE = "ALL"
   DEFVAR DRIVE = "/srv"
   DEFVAR PARTS = ""
   DEFVAR NOTE = "initial"
   DATA PARTS
      01 "Form data" 00 "Saved passwords" 00 03 "Download list" 00
   END
   TARGET DEFAULTS
      MOVE PROFILE, "/srv/profiles/work"
      MOVE MODE, "OLD"
   ENDTARGET
   TARGET CLOSEOK
      MOVE NOTE, "closed by handler"
      FORM_OK
   ENDTARGET
   TARGET PICKED
      MOVE NOTE, "list changed"
   ENDTARGET
   TARGET HISTORY
      TARGETNAME "Browsing history"
      EXPORT
   ENDTARGET
   USERTARGET SINGLEFILE "/srv/profiles/default/places.sqlite"
ENDAREA
DESCRIPTOR BROWSER
   TITLE "Example browser options"
   WIDTH 440
   HEIGHT 460
   SCREENCENTER
   TEXTBOX
      TITLE "Choose what the clean-up erases from the browser's profile. Changes are kept with OK only."
      LEFT 10
      TOP 10
      WIDTH 420
      HEIGHT 36
   END
   EDITBOX
      VARIABLE PROFILE
      BROWSEDIR
      LEFT 10
      TOP 48
      WIDTH 392
      HEIGHT 24
   END
   CHECKBOX
      VARIABLE COOKIES
      TITLE "&Cookies"
      CHECKVAL "YES"
      UNCHECKVAL "NO"
      LEFT 10
      TOP 80
      WIDTH 200
      HEIGHT 22
   END
   CHECKBOX
      VARIABLE CACHE
      TITLE "C&ache"
      CHECKVAL "YES"
      UNCHECKVAL "NO"
      LEFT 220
      TOP 80
      WIDTH 200
      HEIGHT 22
   END
   RADIOGROUP
      VARIABLE MODE
      TITLE "History"
      ITEM "ALL" : "&All of it"
      ITEM "OLD" : "&Older than a week"
      LEFT 10
      TOP 108
      WIDTH 200
      HEIGHT 80
   END
   TEXTBOX
      TITLE "Free space of:"
      LEFT 220
      TOP 112
      WIDTH 210
      HEIGHT 20
   END
   DRIVECOMBO
      VARIABLE DRIVE
      LEFT 220
      TOP 134
      WIDTH 210
      HEIGHT 26
   END
   EXTERNAL
      XCLASS CHECKLIST
      VARIABLE PARTS
      EVENTHANDLER PICKED
      LEFT 10
      TOP 196
      WIDTH 420
      HEIGHT 90
   END
   TARGETEDITOR
      SETLIST
      LEFT 10
      TOP 294
      WIDTH 330
      HEIGHT 110
      SETADD
      LEFT 350
      TOP 294
      WIDTH 80
      HEIGHT 28
      SETREMOVE
      LEFT 350
      TOP 328
      WIDTH 80
      HEIGHT 28
   END
   BUTTON
      TITLE "&Defaults"
      EVENTHANDLER DEFAULTS
      LEFT 10
      TOP 420
      WIDTH 90
      HEIGHT 28
   END
   BUTTON
      TITLE "Do&ne"
      EVENTHANDLER CLOSEOK
      LEFT 110
      TOP 420
      WIDTH 90
      HEIGHT 28
   END
   OKBUTTON
      TITLE "OK"
      LEFT 260
      TOP 420
      WIDTH 80
      HEIGHT 28
   END
   CANCELBUTTON
      TITLE "Cancel"
      LEFT 350
      TOP 420
      WIDTH 80
      HEIGHT 28
   END
DESCRIPTORMAIN
   EXECEXPORTED
ENDDESCRIPTOR
AREA MYFILES
   FULLNAME "My own files"
   USERTARGET FOLDER "/srv/data/old letters"
   USERTARGET FILES "*.tmp" "/srv/data/scratch"
   USERTARGET REGVALUE "HKEY_CURRENT_USER\Software\Example" "LastFile"
ENDAREA
DESCRIPTOR MYFILES
   STANDARD
DESCRIPTORMAIN
   EXECEXPORTED
ENDDESCRIPTOR
)def";

// Binary mode writes the bytes without newline translation. The stream closes when the function
// returns, so the file is complete by then.
inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

}  // namespace vp::test
