// SPDX-License-Identifier: GPL-3.0-or-later
// More desktop programs for the forensic test of the shipped definition
// files, one small case each: the desktop's list of recent files cleaned
// per application (written by GLib's GBookmarkFile, as every GTK program
// writes it),
// fish's history (fish itself on a terminal), Thunderbird's web storage,
// Audacity's and Kdenlive's recent lists in their documented layouts, and
// the pip and npm caches (npm itself adding a package).
#include "fs/fs_volume_fixture.h"
#include "guard_case.h"

namespace vp::guard::test {

namespace sfs = std::filesystem;

std::vector<GuardCase> desktop_cases(const sfs::path& scratch) {
  std::vector<GuardCase> out;
  auto M = marker;
  {
    GuardCase c;
    c.app = "recent-per-application";
    c.areas = {"RECENT_GTK_EVINCE", "RECENT_GTK_EOG"};
    // What Evince and Eye of GNOME opened goes; what gedit opened stays, a
    // document both Evince and gedit opened too (without Evince's record).
    c.real_trace({VP_XBEL_WRITER}, ".local/share/recently-used.xbel", M("RX", "EVINCE"));
    c.real_trace({VP_XBEL_WRITER}, ".local/share/recently-used.xbel", M("RX", "EOG"));
    c.kept_markers = {M("RX", "GEDIT"), M("RX", "SHARED")};
    c.cleaned = {".local/share/recently-used.xbel"};
    // GTK programs hand GLib their command line, which GLib quotes.
    c.real = [](const std::string& home, std::string& note) {
      const std::string evince = "evince %u", eog = "eog %U", gedit = "gedit %U";
      auto file = [](const std::string& m, const char* ext) { return "file:///srv/" + m + ext; };
      sfs::create_directories(home + "/.local/share");
      const int rc = fstest::run_tool({VP_XBEL_WRITER, home + "/.local/share/recently-used.xbel",
                                       file(marker("RX", "EVINCE"), ".pdf"), "Document Viewer", evince,
                                       file(marker("RX", "EOG"), ".png"), "Image Viewer", eog,
                                       file(marker("RX", "GEDIT"), ".txt"), "Text Editor", gedit,
                                       file(marker("RX", "SHARED"), ".pdf"), "Document Viewer", evince,
                                       file(marker("RX", "SHARED"), ".pdf"), "Text Editor", gedit});
      return rc == 0 ? true : (note = "GLib did not write the list", false);
    };
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "fish";
    c.areas = {"SHELL_FISH_HISTORY"};
    // fish makes completions from the man pages in the background at its
    // first start unless their folder is there; that work would go on
    // while the job runs.
    c.files = {{".local/share/fish/generated_completions/vp.fish", block(M("FI", "COMPLETIONS"))},
               {".config/fish/config.fish", block(M("FI", "CONFIG"))}};
    c.gone = {".local/share/fish/fish_history"};
    c.kept_markers = {M("FI", "COMPLETIONS"), M("FI", "CONFIG")};
    c.real_trace({"fish", "script"}, ".local/share/fish/fish_history", M("FI", "HISTORY"));
    // fish keeps its history only when it reads commands from a terminal.
    c.real = [scratch](const std::string& home, std::string& note) {
      (void)home;
      for (const char* tool : {"fish", "script"})
        if (!fstest::have_tool(tool)) return note = std::string(tool) + " not installed", false;
      return type_on_terminal(scratch, "fish", "fish", "#", "echo " + marker("FI", "HISTORY") + "\nexit\n")
                 ? true
                 : (note = "fish did not end", false);
    };
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "thunderbird-web";
    c.areas = {"THUNDERBIRD_COOKIES"};
    // A mail provider's sign-in page stored data; an add-on's stays.
    const std::string p = ".thunderbird/q9r8.default-release/";
    c.files = {{p + "webappsstore.sqlite",
                "CREATE TABLE webappsstore2 (originAttributes TEXT, originKey TEXT, scope TEXT, key TEXT, value TEXT);"
                "INSERT INTO webappsstore2 VALUES ('', 'moc.liam.:https:443', '', 'k', '" + M("TW", "WEBAPPS") + "');",
                true},
               {p + "storage/default/https+++login.mail.example/ls/data.sqlite", block(M("TW", "LOCALSTORAGE"))},
               {p + "storage/default/https+++login.mail.example/idb/1.sqlite", block(M("TW", "IDB"))},
               {p + "storage/default/moz-extension+++0a1b2c3d/idb/2.sqlite", block(M("TW", "ADDON"))},
               {p + "storage.sqlite",
                firefox_storage_sqlite("(0, 'persistent'), (1, 'temporary'), (2, 'default')",
                                       "INSERT INTO origin VALUES (2, '', 'mail.example', 'https://login.mail.example', '" +
                                           M("TW", "ORIGINROW") + "', 10, 1797223113508457, 20801, 1, 0);"),
                true},
               {p + "Mail/Local Folders/Inbox", block(M("TW", "INBOX"))}};
    c.gone = {p + "webappsstore.sqlite", p + "storage/default/https+++login.mail.example"};
    c.cleaned = {p + "storage.sqlite"};
    c.trace_markers = {M("TW", "WEBAPPS"), M("TW", "LOCALSTORAGE"), M("TW", "IDB"), M("TW", "ORIGINROW")};
    c.kept_markers = {M("TW", "ADDON"), M("TW", "INBOX")};
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "audio-video-editors";
    c.areas = {"AUDACITY_RECENT", "KDE_RECENT_LISTS"};
    auto cfg = [](const std::string& recent, const std::string& keep) {
      return "[Window]\nMaximized=0\n[RecentFiles]\n" + recent + "[Directories]\nDefault=" + keep + "\n";
    };
    auto kde = [](const std::string& recent, const std::string& keep) {
      return "[General]\nProfile=" + keep + "\n\n[Recent Files]\n" + recent + "[MainWindow]\nState=AAAA\n";
    };
    const std::string aud = "file1=/srv/" + M("AV", "AUDACITY") + ".aup3\n",
                      old_aud = "file1=/srv/" + M("AV", "AUDACITYOLD") + ".aup\n",
                      kd = "File1=file:///srv/" + M("AV", "KDENLIVE") + ".kdenlive\nName1=film\n\n";
    c.files = {{".config/audacity/audacity.cfg", cfg(aud, M("AV", "AUDKEEP"))},
               {".audacity-data/audacity.cfg", cfg(old_aud, "x")},
               {".config/kdenliverc", kde(kd, M("AV", "KDENKEEP"))}};
    c.edited = {{".config/audacity/audacity.cfg", cfg("", M("AV", "AUDKEEP"))},
                {".audacity-data/audacity.cfg", cfg("", "x")},
                {".config/kdenliverc", kde("", M("AV", "KDENKEEP"))}};
    c.trace_markers = {M("AV", "AUDACITY"), M("AV", "AUDACITYOLD"), M("AV", "KDENLIVE")};
    c.kept_markers = {M("AV", "AUDKEEP"), M("AV", "KDENKEEP")};
    out.push_back(c);
  }
  {
    GuardCase c;
    c.app = "download-caches";
    c.areas = {"DEV_CACHES"};
    c.files = {{".cache/pip/http-v2/a/b/c/d/e/0a1b2c3d", block(M("DC", "PIP"))},
               {".cache/pip/wheels/ab/cd/" + M("DC", "WHEEL") + "-1.0-py3-none-any.whl", block(M("DC", "WHEEL"))},
               {".npm/_cacache/index-v5/1a/2b/3c4d", block(M("DC", "NPMINDEX"))},
               {".npm/_cacache/content-v2/sha512/ab/cd/ef01", block(M("DC", "NPMCONTENT"))},
               {".npm/_logs/2026-12-14T10_00_00_000Z-debug-0.log", block(M("DC", "NPMLOG"))},
               {".npmrc", block(M("DC", "NPMRC"))},
               {".config/pip/pip.conf", block(M("DC", "PIPCONF"))}};
    c.gone = {".cache/pip/http-v2", ".cache/pip/wheels", ".npm/_cacache/index-v5", ".npm/_cacache/content-v2",
              ".npm/_logs/*"};
    c.emptied = {".cache/pip", ".npm/_cacache", ".npm/_logs"};
    c.trace_markers = {M("DC", "PIP"), M("DC", "WHEEL"), M("DC", "NPMINDEX"), M("DC", "NPMCONTENT"), M("DC", "NPMLOG")};
    c.kept_markers = {M("DC", "NPMRC"), M("DC", "PIPCONF")};
    // npm itself puts a package into its cache, without a network: the
    // index names the package (npm names are lower case).
    const std::string npm_name = "vpg-dc-npmreal-7f3a";
    c.real_trace({"npm"}, ".npm/_cacache/index-v5", npm_name);
    c.real = [scratch, npm_name](const std::string& home, std::string& note) {
      (void)home;
      if (!fstest::have_tool("npm")) return note = "npm not installed", false;
      const sfs::path package = scratch / "npm-package";
      put(package / "package.json", "{\"name\":\"" + npm_name + "\",\"version\":\"1.0.0\"}");
      const int rc = fstest::run_tool(
          {"bash", "-c",
           "cd \"$0\" && npm pack --silent --offline --no-update-notifier >/dev/null 2>&1 &&"
           " npm cache add --offline --no-update-notifier \"$0/$1-1.0.0.tgz\" >/dev/null 2>&1",
           package.string(), npm_name});
      return rc == 0 ? true : (note = "npm ended with " + std::to_string(rc), false);
    };
    out.push_back(c);
  }
  return out;
}

}  // namespace vp::guard::test
