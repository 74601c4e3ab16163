// SPDX-License-Identifier: GPL-3.0-or-later
// Shows each window of the helper library with realistic contents on the
// current display and saves a picture of each into a folder: the search
// window, the stream finder (before and after a search), the keeping window
// and its question, the three kinds of message box and the checklist
// component in a dialog. scripts/window-shots.sh runs it.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QVBoxLayout>
#include <cstdio>
#include <string>

#include "common/language_load.h"
#include "common/string_table.h"
#include "helperlib/ads_settings.h"
#include "helperlib/helper_texts.h"
#include "helperlib/ui/aol_dialog.h"
#include "helperlib/ui/checklist_control.h"
#include "helperlib/ui/cookie_dialogs.h"
#include "helperlib/ui/keep_window.h"
#include "helperlib/ui/library_windows.h"
#include "helperlib/ui/search_window.h"
#include "helperlib/ui/stream_finder_window.h"
#include "ui/look.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"
#include "support/gallery.h"

namespace {

// Turns the helper library's text for `key` from its stored bytes into a QString, as the window
// captions need.
QString text_of(const char* key) { return vp::ui::from_bytes(vp::helper::helper_text(key)); }

}  // namespace

int main(int argc, char** argv) {
  // When usage_ok rejects the arguments, the program ends with 2 before any QApplication exists.
  if (!vp::test::Gallery::usage_ok(argc, "helper_window_gallery")) return 2;
  QApplication app(argc, argv);
  const vp::test::Gallery gallery(app, argc, argv);
  using namespace vp::helper;
  // At 41 + 60 + 17 = 118 characters, this path is reused below in the search window, a stream
  // entry and the keeping window, so the shots show how a path too long for a line is laid out.
  const std::string deep = "/srv/data/projects/2026/customer-archive/" + std::string(60, 'q') + "/scans/originals/";

  SearchWindow find(text_of("DLL_FIND_CAPTION"));
  find.set_folder(deep);
  gallery.shot(find, "find-window");
  SearchWindow stream_search(text_of("DLL_ADS_FIND_CAPTION"));
  stream_search.set_folder("/srv/data/mail/");
  gallery.shot(stream_search, "stream-search-window");

  AdsSettings empty;
  // Empty settings and a callback that finds nothing give the finder as it looks before any
  // search.
  StreamFinderWindow before(empty, [] { return std::vector<std::string>{}; });
  gallery.shot(before, "stream-finder-empty");
  AdsSettings found;
  found.keep = true;
  // Four entries, the third under the long path; each entry's number matches the count of names in
  // its last text.
  found.entries = {{true, "/srv/data/downloads/setup-tool.run", 1, "Zone.Identifier"},
                   {false, "/srv/data/photos/2026/holiday/IMG_0412.jpg", 3, "thumbnail, comment, rating"},
                   {true, deep + "contract-signed.pdf", 1, "Zone.Identifier"},
                   {false, "/srv/data/notes.txt", 2, "backup, xdg.origin.url"}};
  StreamFinderWindow after(found, [] { return std::vector<std::string>{}; });
  gallery.shot(after, "stream-finder");

  KeepWindow keep(deep + "contract-signed.pdf");
  // A value of 40 puts the keeping window partway through.
  keep.set_percent(40);
  gallery.shot(keep, "keep-window");
  gallery.shot(*make_cannot_keep_box(deep + "contract-signed.pdf"), "keep-question");

  gallery.shot(*make_message_box(MessageKind::kInformation, "The bins were emptied."), "message-info");
  gallery.shot(*make_message_box(MessageKind::kError, "The profile folder /srv/data/profiles/default cannot be read."),
               "message-error");
  gallery.shot(*make_message_box(MessageKind::kPlain, "Close the browser before you go on."), "message-plain");

  QDialog host;
  host.setWindowTitle(QStringLiteral("CHECKLIST"));
  // The layout's parent is `host`, and addWidget reparents the list to `host`, so Qt frees both
  // with the dialog.
  auto* layout = new QVBoxLayout(&host);
  // `{}` zeroes every field; only size and font size are set.
  vp::XClassComponentData data{};
  data.width = 300;
  data.height = 160;
  data.font_size = 9;
  // With no callback and no context, the control reports nothing.
  ChecklistControl* list = new ChecklistControl(&data, nullptr, nullptr);
  using namespace std::string_literals;
  // Each item ends in a zero byte, and a leading \x01 or \x03 flags it (\x03 checked and
  // selected). The literal is split after \x03 because "\x03C" would read as a single hex escape.
  list->set_value("\x01History\0\x03"s "Cookies\0Cache\0\x01Recent documents\0Saved form data\0"s);
  // The fixed size matches the width and height in the component data.
  list->setFixedSize(300, 160);
  layout->addWidget(list);
  gallery.shot(host, "checklist");

  const std::string ie = "/srv/windows/Documents and Settings/anna/Cookies/";
  IeCookies ie_cookies;
  // The last two rows carry an empty first text and an empty second text, so those cases appear in
  // the shot.
  ie_cookies.rows = {{"www.example.com/", "anna", ie + "anna@example[1].txt", true},
                     {"ads.doubleclick.net/", "anna", ie + "anna@ads.doubleclick[2].txt", false},
                     {"mail.provider.example/account/", "anna", ie + "anna@mail.provider[1].txt", true},
                     {"", "anna", ie + "anna@unreadable[1].txt", false},
                     {"tracker.io/", "", ie + "tracker[1].txt", false}};
  ie_cookies.domain_lines = {"example.com", "www.bank.example"};
  CookiesDialog ie_dialog(ie_cookies);
  gallery.shot(ie_dialog, "cookies-dialog");

  NetscapeCookies jar;
  jar.rows = {{".example.com", "sid", true},     {".example.com", "pref", false}, {"ads.net", "id", false},
              {"keep.org", "p", true},           {"shop.example", "cart", false}, {"tracker.io", "uid", false},
              {"www.news.example", "consent", false}};
  jar.domain_lines = {"keep.org"};
  // A null browser gives the plain first line, and a named browser gives the generic line with
  // that name.
  NetscapeCookiesDialog netscape(jar, netscape_first_line(nullptr));
  gallery.shot(netscape, "netscape-cookies-dialog");
  const std::string browser = "Pale Moon";
  NetscapeCookiesDialog custom(jar, netscape_first_line(&browser));
  gallery.shot(custom, "custom-cookies-dialog");

  std::vector<AolUser> aim = {aol_default_user("anna.example", AolFamily::kAol),
                              aol_default_user("bob1987", AolFamily::kAol),
                              aol_default_user("CarlAtWork", AolFamily::kAol)};
  // With Bob not cleaned, one user in the list shows unchecked.
  aim[1].cleaned = false;
  AolDialog aol(aim, AolFamily::kAol);
  gallery.shot(aol, "aol-dialog");
  std::vector<AolUser> aim55 = {aol_default_user("anna.example", AolFamily::kAol55)};
  // Index 6 is a seventh option, which only the AOL55 family lists.
  aim55[0].options[6] = true;
  AolDialog aol55(aim55, AolFamily::kAol55);
  gallery.shot(aol55, "aol55-dialog");
  gallery.shot(*make_message_box(MessageKind::kInformation, helper_text("DLL_AOL_NOUSERS")), "aol-no-users");
  return 0;
}
