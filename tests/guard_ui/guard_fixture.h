// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A catalog of definition files in a scratch folder: areas of several
// categories, one of an application that is not installed, one with an
// options dialog, and the user's own area in User.Def.
#include <string>

#include "dialogs/descriptor_fixture.h"
#include "support/temp_dir.h"

namespace vp::test {

// Two areas of the WINDOWS filter: RECENT is CHECKED and THUMBS is not, so a fresh load ticks the
// first row of that tab and leaves the second unticked, and only RECENT counts among the areas to
// erase.
inline const char* const kSystemDefinition = R"def(FILEVERSION 3
AREA RECENT
   CHECKED
   FILTER WINDOWS
   FULLNAME "Recent documents"
   USERTARGET SINGLEFILE "/srv/home/.local/share/recently-used.xbel"
ENDAREA
AREA THUMBS
   FILTER WINDOWS
   FULLNAME "Thumbnail cache"
   USERTARGET FILES&FOLDERS "/srv/home/.cache/thumbnails"
ENDAREA
)def";

// ALPHA's DESCRIPTOR gives it an options dialog titled "Alpha browser options", whose checkbox
// writes "YES" or "NO" into COOKIES, starting at "YES". ZETA has no descriptor, and the tests
// expect it to be listed after ALPHA, marked as not installed.
inline const char* const kBrowserDefinitions = R"def(FILEVERSION 3
AREA ZETA
   FILTER BROWSER
   FULLNAME "Zeta browser"
   DEFVAR APPFILTER_KEYS = "'DisplayName' : 'zeta'"
   DEFVAR APPFILTER_VISIBLE = "0"
   USERTARGET FOLDER "/srv/home/.zeta/cache"
ENDAREA
AREA ALPHA
   FILTER BROWSER
   FULLNAME "Alpha browser"
   DEFVAR COOKIES = "YES"
   USERTARGET FOLDER "/srv/home/.alpha/cache"
ENDAREA
DESCRIPTOR ALPHA
   TITLE "Alpha browser options"
   WIDTH 300
   HEIGHT 120
   CHECKBOX
      VARIABLE COOKIES
      TITLE "&Cookies"
      CHECKVAL "YES"
      UNCHECKVAL "NO"
      LEFT 10
      TOP 10
      WIDTH 200
      HEIGHT 22
   END
   OKBUTTON
      TITLE "OK"
      LEFT 120
      TOP 80
      WIDTH 80
      HEIGHT 28
   END
   CANCELBUTTON
      TITLE "Cancel"
      LEFT 210
      TOP 80
      WIDTH 80
      HEIGHT 28
   END
DESCRIPTORMAIN
   EXECEXPORTED
ENDDESCRIPTOR
)def";

// The user's own area: it has no FILTER line, is CHECKED, and its descriptor is STANDARD; the
// tests find it on the custom tab.
inline const char* const kUserDefinition = R"def(FILEVERSION 1
AREA USERAREA0000BEEF
   CHECKED
   FULLNAME "My drafts"
   USERTARGET FOLDER "/srv/data/drafts"
ENDAREA
DESCRIPTOR USERAREA0000BEEF
   STANDARD
DESCRIPTORMAIN
   EXECEXPORTED
ENDDESCRIPTOR
)def";

// Each instance owns a separate scratch folder, so tests that save or remove areas never see one
// another's files.
struct CatalogFolder {
  test_support::TempDir dir{"vp-guard-ui"};
  // The TempDir member is built before this body runs, so the three files are always written into
  // an existing folder.
  CatalogFolder() {
    write_text((dir.path / "system.def").string(), kSystemDefinition);
    write_text((dir.path / "browsers.def").string(), kBrowserDefinitions);
    write_text((dir.path / "User.Def").string(), kUserDefinition);
  }
  // The folder as a plain string, in the form Package::load takes.
  std::string path() const { return dir.path.string(); }
};

}  // namespace vp::test
