// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped definition files at work: for each application, its files as
// the real program makes them (Firefox, Chromium, the shells, the Python
// prompt, less, Vim, nano and the SQLite shell, where they are installed;
// what they wrote is checked before the job) or as their documented formats
// lay them out, in a home folder on a loop-mounted ext4 image; the Privacy
// Guard job run through the real silent; then every trace must be gone from
// the folder listing and, after unmounting, from the raw image, while every
// other file of the home is byte for byte what it was.
#include <fnmatch.h>
#include <cerrno>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "fs/fs_volume_fixture.h"
#include "guard/guard_run.h"
#include "guard_case.h"
#include "support/scoped_env.h"
#include "support/silent_sandbox.h"
#include "support/temp_dir.h"

namespace vp::guard {
namespace {

namespace sfs = std::filesystem;
using fstest::filled;

using test::File;
using test::GuardCase;
using test::marker;
using test::put;

// Every regular file below `home` with its content, except the product's
// own data folder (silent keeps its method files and records there).
std::map<std::string, std::string> snapshot(const sfs::path& home) {
  std::map<std::string, std::string> out;
  for (auto it = sfs::recursive_directory_iterator(home); it != sfs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && it->path().filename() == "velmar-purgo") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && !it->is_symlink()) out[sfs::relative(it->path(), home).string()] = fstest::read_file(it->path());
  }
  return out;
}

// The names of the files that differ between two snapshots.
std::string differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  std::string out;
  for (const auto& [rel, text] : a)
    if (!b.count(rel) || b.at(rel) != text) out += rel + (b.count(rel) ? " changed\n" : " went\n");
  for (const auto& [rel, text] : b)
    if (!a.count(rel)) out += rel + " appeared\n";
  return out;
}

// `rel` is `top` or lies below it; a "*" in `top` stands for one name (a
// profile folder whose name the real program drew).
bool below(const std::string& rel, const std::string& top) {
  if (top.find('*') != std::string::npos)
    return ::fnmatch(top.c_str(), rel.c_str(), FNM_PATHNAME) == 0 || ::fnmatch((top + "/*").c_str(), rel.c_str(), 0) == 0;
  return rel == top || rel.rfind(top + "/", 0) == 0;
}
bool below_any(const std::string& rel, const std::vector<std::string>& tops) {
  return std::any_of(tops.begin(), tops.end(), [&](const std::string& t) { return below(rel, t); });
}

// The shipped definition files in the user's data folder, with only
// `areas` checked.
void check_only(const GuardFolders& folders, const std::vector<std::string>& areas, std::set<std::string>* covered) {
  Package package;
  ASSERT_TRUE(package.load(folders.working_definitions(), nullptr, false).empty());
  int checked = 0;
  for (DefEntry& d : package.definitions())
    for (t_area& a : d.program->program().areas) {
      a.checked = std::find(areas.begin(), areas.end(), a.name) != areas.end();
      checked += a.checked;
      if (a.checked && covered) covered->insert(a.name);
    }
  ASSERT_EQ(checked, static_cast<int>(areas.size()));
  ASSERT_TRUE(package.save_all().empty());
}

GuardRun run_job(const GuardFolders& folders, const std::string& log_file) {
  GuardRunSettings s;
  s.folders = folders;
  s.silent = std::string(VP_BINARY_DIR) + "/bin/silent";
  s.stealth = true;
  s.synchronize = false;
  s.options.use_log = true;
  s.options.log_errors_only = false;
  s.options.log_file = log_file;
  return run_privacy_guard(s);
}

// The user's environment for one home: the XDG folders where the case
// puts them, else at their usual places; no window anywhere, as purgo /P
// runs the job.
void enter_home(test_support::ScopedEnv& env, const std::string& home, const std::map<std::string, std::string>& xdg) {
  env.set("HOME", home);
  env.set("DISPLAY", "");
  env.set("WAYLAND_DISPLAY", "");
  const std::pair<const char*, const char*> usual[] = {{"XDG_DATA_HOME", "/.local/share"},
                                                       {"XDG_CONFIG_HOME", "/.config"},
                                                       {"XDG_CACHE_HOME", "/.cache"},
                                                       {"XDG_STATE_HOME", "/.local/state"}};
  for (const auto& [name, folder] : usual) {
    const auto it = xdg.find(name);
    const std::string v = it == xdg.end() ? folder : it->second;
    env.set(name, v.front() == '/' ? home + v : v);
  }
}

void make_files(const std::string& home, const std::vector<File>& files) {
  for (const File& f : files) {
    if (f.sqlite) {
      ASSERT_TRUE(test::put_sqlite(sfs::path(home) / f.rel, f.text)) << f.rel;
    } else {
      put(sfs::path(home) / f.rel, f.text);
    }
  }
}

TEST(GuardForensic, EveryShippedDefinitionErasesItsTracesAndKeepsTheRest) {
  fstest::LoopVolume vol(fstest::FsType::kExt4);
  if (std::string why = vol.create(320); !why.empty()) GTEST_SKIP() << "no loop-mounted ext4 volume: " << why;
  const std::string silent = std::string(VP_BINARY_DIR) + "/bin/silent";
  ASSERT_TRUE(sfs::exists(silent)) << silent;
  test_support::TempDir scratch("vp-guard-forensic");
  test_support::ScopedEnv env;
  test_support::enter_silent_sandbox(scratch.path / "sandbox", env);

  GuardFolders folders{(sfs::path(VP_SOURCE_DIR) / "data" / "deffiles").string(), (scratch.path / "data").string()};
  const SyncReport sync = synchronize_definition_files(folders.shipped_definitions, folders.working_definitions());
  ASSERT_EQ(sync.error, "");
  ASSERT_FALSE(sync.copied.empty());

  std::vector<GuardCase> all = test::browser_cases(scratch.path);
  for (auto more : {test::application_cases(scratch.path), test::editor_player_and_chat_cases(scratch.path),
                    test::desktop_cases(scratch.path), test::family_cases()})
    all.insert(all.end(), more.begin(), more.end());
  struct FreeCopies {
    std::set<uint64_t> offsets;  // every copy in the image before the job
    size_t count = 0;            // how many of them lay outside the live files
  };
  std::map<std::string, FreeCopies> free_copies;
  std::set<std::string> covered;
  for (size_t n = 0; n < all.size(); ++n) {
    GuardCase& c = all[n];
    SCOPED_TRACE(c.app);
    const std::string home = vol / ("home-" + c.app);
    sfs::create_directories(home);
    enter_home(env, home, c.xdg);
    make_files(home, c.files);
    if (c.real) {
      std::string note;
      if (!c.real(home, note)) std::cout << c.app << ": not every real program ran here (" << note << ")\n";
    }
    const auto before = snapshot(home);
    // What the real programs wrote is there before the job, or the test
    // would prove nothing about it.
    for (const test::RealTrace& t : c.real_traces) {
      const auto absent = std::find_if_not(t.tools.begin(), t.tools.end(), fstest::have_tool);
      if (absent != t.tools.end()) {
        std::cout << c.app << ": " << *absent << " is not installed, so " << t.tools.front() << " did not write "
                  << t.rel << " here: skipped, the documented files are checked\n";
        continue;
      }
      std::string holders;
      bool written = false;
      for (const auto& [rel, text] : before)
        if (text.find(t.marker) != std::string::npos) {
          holders += " " + rel;
          written = written || below(rel, t.rel);
        }
      EXPECT_TRUE(written) << t.tools.front() << " wrote no " << t.marker << " into " << t.rel
                           << " (files holding it:" << (holders.empty() ? " none" : holders) << ")";
    }
    if (c.real) {
      // A program deletes files of its own (journals, old copies) while it
      // runs; their blocks are free space before the job starts, out of
      // reach of any erase of files. Those copies are counted here, so that
      // what the job left can be told from what it never had.
      vol.unmount();
      const std::string raw = vol.raw();
      ASSERT_EQ(vol.mount(), "");
      for (const std::string& m : c.trace_markers) {
        size_t live = 0;
        for (const auto& [rel, text] : before)
          for (size_t at = text.find(m); at != std::string::npos; at = text.find(m, at + 1)) ++live;
        std::set<uint64_t> offsets;
        for (const ByteMatch& hit : find_all(raw, {m})) offsets.insert(hit.offset);
        if (offsets.size() > live) {
          free_copies[m] = {offsets, offsets.size() - live};
          std::cout << c.app << ": " << m << " already in free space " << offsets.size() - live
                    << " time(s) before the job (left by the program itself)\n";
        }
      }
    }
    auto edited = [&](const std::string& rel) -> const File* {
      for (const File& e : c.edited)
        if (e.rel == rel) return &e;
      return nullptr;
    };
    // Every file the program wrote a trace marker into must be one the
    // definition erases or cleans: otherwise a trace would stay behind.
    for (const auto& [rel, text] : before)
      for (const std::string& m : c.trace_markers)
        if (text.find(m) != std::string::npos) {
          EXPECT_TRUE(below_any(rel, c.gone) || below_any(rel, c.cleaned) || edited(rel)) << rel << " holds " << m << " and is kept";
        }

    check_only(folders, c.areas, &covered);
    const std::string log_file = (scratch.path / ("erase-" + c.app + ".log")).string();
    const GuardRun run = run_job(folders, log_file);
    const std::string log = fstest::read_file(log_file);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.areas, static_cast<int>(c.areas.size()));
    EXPECT_EQ(run.exit_code, 0) << log;
    EXPECT_FALSE(run.job_path.empty());
    EXPECT_FALSE(sfs::exists(run.job_path)) << "the job erases itself at its end";

    const auto after = snapshot(home);
    for (const auto& [rel, text] : before) {
      const auto it = after.find(rel);
      if (below_any(rel, c.gone)) {
        EXPECT_TRUE(it == after.end()) << rel << " was not erased\n" << log;
      } else if (const File* e = edited(rel)) {
        EXPECT_TRUE(it != after.end() && it->second == e->text) << rel << " is not as expected after the run:\n"
                                                                << (it == after.end() ? "(gone)" : it->second);
      } else if (below_any(rel, c.cleaned)) {
        EXPECT_TRUE(it != after.end()) << rel << " should stay, cleaned\n" << log;
      } else {
        EXPECT_TRUE(it != after.end() && it->second == text) << rel << " changed or went\n" << log;
      }
    }
    // No working file or old copy of a rewritten file is left behind.
    for (const auto& [rel, text] : after) EXPECT_TRUE(before.count(rel)) << rel << " appeared during the run";
    for (const std::string& g : c.gone) {
      const bool was_folder = std::any_of(c.emptied.begin(), c.emptied.end(), [&](const std::string& e) { return e == g; });
      if (!was_folder) {
        EXPECT_FALSE(sfs::exists(sfs::path(home) / g) && !sfs::is_directory(sfs::path(home) / g)) << g;
      }
    }
    for (const std::string& e : c.emptied) {
      EXPECT_TRUE(sfs::is_directory(sfs::path(home) / e)) << e << " should stay";
      EXPECT_TRUE(sfs::is_empty(sfs::path(home) / e)) << e << " should be empty";
    }
  }

  // Every shipped area was run by some case.
  Package all_areas;
  all_areas.load(folders.working_definitions(), nullptr, false);
  for (const DefEntry& d : all_areas.definitions())
    for (const t_area& a : d.program->program().areas) EXPECT_TRUE(covered.count(a.name)) << a.name << " has no forensic case";

  vol.unmount();
  const std::string raw = vol.raw();
  for (const GuardCase& c : all) {
    for (const std::string& m : c.trace_markers) {
      const auto hits = find_all(raw, {m});
      const auto known = free_copies.find(m);
      if (known == free_copies.end()) {
        EXPECT_TRUE(hits.empty()) << c.app << ": " << m << " is still in the image at offset " << hits.front().offset;
        continue;
      }
      // Only copies the program had left in free space may remain, where
      // they were, and no more of them than lay outside its files.
      EXPECT_LE(hits.size(), known->second.count) << c.app << ": " << m;
      for (const ByteMatch& hit : hits)
        EXPECT_TRUE(known->second.offsets.count(hit.offset)) << c.app << ": " << m << " at " << hit.offset;
    }
    for (const std::string& m : c.kept_markers) EXPECT_NE(fstest::raw_find(raw, m), -1) << c.app << ": " << m << " is gone";
  }
}

// A text of the shipped English language file, as silent and the helper
// library write it.
std::string english(const std::string& key) {
  std::ifstream in(std::string(VP_SOURCE_DIR) + "/data/language/english.txt");
  const std::string head = "[" + key + "][";
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(head, 0) == 0 && line.back() == ']') return line.substr(head.size(), line.size() - head.size() - 1);
  }
  ADD_FAILURE() << key << " is not in english.txt";
  return key;
}

// While a program holds its profile (Firefox: its lock link names a running
// process; Chromium: SingletonLock in the user-data folder names this
// machine and a running process; LibreOffice: its .lock file) the stores
// are not touched and nothing is erased around them, the saved sessions
// the browser rewrites, the sites' stored data and the caches included:
// the area says which profile it left and why, the log names each item
// left, and silent ends with "items not erased" (3), not with success.
TEST(GuardStores, AProfileTheBrowserHoldsIsReportedAndLeftWhole) {
  const std::string pid = std::to_string(::getpid());  // this test's process stands in for the browser
  const std::string host = fstest::read_file("/proc/sys/kernel/hostname");
  struct Row {
    const char* browser;
    std::string profile;
    std::vector<File> stores;
    std::string lock, lock_target;
    std::vector<std::string> areas;
    std::string said;  // the start of each report, then "its <what> were not erased"
    std::vector<std::string> what;
    std::vector<std::string> left;  // the stores the log names as left
  } rows[] = {
      {"firefox",
       ".config/mozilla/firefox/x1y2z3.default-esr",
       {{"places.sqlite", "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT, title TEXT);"
                          "INSERT INTO moz_places VALUES (1, 'https://visited.example/', 'page');", true},
        {"cookies.sqlite", "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, name TEXT, value TEXT, host TEXT);"
                           "INSERT INTO moz_cookies (name, value, host) VALUES ('sid', 'v', '.shop.example');", true},
        {"formhistory.sqlite", "CREATE TABLE moz_formhistory (id INTEGER PRIMARY KEY, fieldname TEXT, value TEXT);"
                               "INSERT INTO moz_formhistory (fieldname, value) VALUES ('q', 'typed');", true},
        {"sessionstore.jsonlz4", "tabs"},
        {"sessionstore-backups/recovery.jsonlz4", "tabs"},
        {"webappsstore.sqlite", "CREATE TABLE webappsstore2 (originKey TEXT, key TEXT, value TEXT);"
                                "INSERT INTO webappsstore2 VALUES ('elpmaxe.pohs.:https:443', 'cart', 'v');", true},
        {"storage/default/https+++shop.example/ls/data.sqlite", "stored"},
        {"storage/permanent/https+++old.example/idb/1.sqlite", "stored"},
        {"storage/ls-archive.sqlite", "stored"},
        {"storage.sqlite", "CREATE TABLE repository (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
                           "CREATE TABLE origin (repository_id INTEGER NOT NULL, origin TEXT NOT NULL);"
                           "INSERT INTO repository VALUES (2, 'default');"
                           "INSERT INTO origin VALUES (2, 'https://shop.example');", true},
        {"serviceworker.txt", "https://shop.example/"},
        {"../../../../.cache/mozilla/firefox/x1y2z3.default-esr/cache2/entries/0A1B", "cached"}},
       "lock",
       "127.0.0.1:+" + pid,
       {"FIREFOX_HISTORY", "FIREFOX_COOKIES", "FIREFOX_FORMS", "FIREFOX_SESSION", "FIREFOX_CACHE"},
       "Firefox is using the profile ",
       {"history entries were not erased. Quit Firefox", "cookies were not erased. Quit Firefox",
        "form entries were not erased. Quit Firefox", "record of sites (storage.sqlite) was not erased. Quit Firefox"},
       {"places.sqlite", "cookies.sqlite", "formhistory.sqlite", "sessionstore.jsonlz4", "sessionstore-backups",
        "webappsstore.sqlite", "storage/ls-archive.sqlite", "storage/default", "storage/permanent", "storage.sqlite",
        "serviceworker.txt", "~/.cache/mozilla/firefox/x1y2z3.default-esr"}},
      {"chromium",
       ".config/chromium/Default",
       {{"History", "CREATE TABLE urls (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR);"
                    "INSERT INTO urls VALUES (1, 'https://visited.example/', 'page');", true},
        {"Visited Links", "links"},
        {"Network/Cookies", "CREATE TABLE cookies (host_key TEXT, name TEXT, value TEXT);"
                            "INSERT INTO cookies VALUES ('.shop.example', 'sid', 'v');", true},
        {"Web Data", "CREATE TABLE autofill (name VARCHAR, value VARCHAR);"
                     "INSERT INTO autofill VALUES ('q', 'typed');", true},
        {"../segmentation_platform/ukm_db", "addresses"},
        {"Current Session", "tabs"},
        {"Sessions/Session_13350000000000000", "tabs"},
        {"Sessions_Encrypted/Session_13350000000000000", "tabs"},
        {"Local Storage/leveldb/000003.log", "stored"},
        {"IndexedDB/https_shop.example_0.indexeddb.leveldb/000003.log", "stored"},
        {"Preferences", R"({"profile":{"content_settings":{"exceptions":{"site_engagement":{"https://shop.example:443,*":{}}}}}})"},
        {"Service Worker/CacheStorage/6d4c/0a1b/f5a1_0", "cached by a site"},
        {"File System/000/t/00/00000000", "stored"},
        {"WebStorage/QuotaManager", "sites"},
        {"Site Characteristics Database/000003.log", "sites"},
        {"Network/Network Persistent State", "hosts"},
        {"Network/TransportSecurity", "hosts"},
        {"Network/Reporting and NEL", "hosts"},
        {"Shared Dictionary/db", "sites"},
        {"GPUCache/data_1", "shaders"},
        {"../../../.cache/chromium/Default/Cache/Cache_Data/f_000001", "cached"}},
       "../SingletonLock",
       host.substr(0, host.find('\n')) + "-" + pid,
       {"CHROMIUM_HISTORY", "CHROMIUM_COOKIES", "CHROMIUM_FORMS", "CHROMIUM_SESSION", "CHROMIUM_CACHE"},
       "The browser is using the profile ",
       {"history was not erased. Quit the browser", "cookies were not erased. Quit the browser",
        "form entries were not erased. Quit the browser",
        "records of the sites visited (Preferences) were not erased. Quit the browser"},
       {"History", "Network/Cookies", "Web Data", "Current Session", "Sessions", "Sessions_Encrypted", "Local Storage",
        "IndexedDB", "Preferences", "Service Worker", "File System", "WebStorage", "Site Characteristics Database",
        "Network/Network Persistent State", "Network/TransportSecurity", "Network/Reporting and NEL",
        "Shared Dictionary", "GPUCache", "~/.cache/chromium"}},
      {"thunderbird",
       ".thunderbird/t5u6.default-release",
       {{"cookies.sqlite", "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, name TEXT, value TEXT, host TEXT);"
                           "INSERT INTO moz_cookies (name, value, host) VALUES ('sid', 'v', '.mail.example');", true},
        {"webappsstore.sqlite", "stored"},
        {"storage/default/https+++login.mail.example/ls/data.sqlite", "stored"},
        {"storage.sqlite", "CREATE TABLE repository (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
                           "CREATE TABLE origin (repository_id INTEGER NOT NULL, origin TEXT NOT NULL);"
                           "INSERT INTO repository VALUES (2, 'default');"
                           "INSERT INTO origin VALUES (2, 'https://login.mail.example');", true},
        {"../../.cache/thunderbird/t5u6.default-release/cache2/entries/0A1B", "cached"}},
       "lock",
       "127.0.0.1:+" + pid,
       {"THUNDERBIRD_COOKIES", "THUNDERBIRD_CACHE"},
       "Thunderbird is using the profile ",
       {"cookies were not erased. Quit Thunderbird", "record of sites (storage.sqlite) was not erased. Quit Thunderbird"},
       {"cookies.sqlite", "webappsstore.sqlite", "storage/default", "storage.sqlite",
        "~/.cache/thunderbird/t5u6.default-release"}},
      // LibreOffice keeps a plain ".lock" file in its user installation
      // while it runs.
      {"libreoffice",
       ".config/libreoffice/4",
       {{".lock", "[Lockdata]\nUser=me\nHost=" + host.substr(0, host.find('\n')) + "\nIPCServer=true\n"},
        {"user/backup/report_0.bak", "backup"},
        {"user/temp/lu12345.tmp/x", "temporary"},
        {"user/registrymodifications.xcu",
         "<item oor:path=\"/org.openoffice.Office.Histories/Histories/x\"><value>file:///srv/report.odt</value></item>\n"}},
       "",
       "",
       {"LIBREOFFICE_BACKUP", "LIBREOFFICE_TEMP", "LIBREOFFICE_RECENT"},
       "LibreOffice is running: its recent documents in ",
       {},
       {"user/backup", "user/temp", "user/registrymodifications.xcu"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.browser);
    test_support::TempDir scratch("vp-guard-locked");
    test_support::ScopedEnv env;
    test_support::enter_silent_sandbox(scratch.path / "sandbox", env);
    const std::string home = (scratch.path / "home").string();
    enter_home(env, home, {});
    GuardFolders folders{(sfs::path(VP_SOURCE_DIR) / "data" / "deffiles").string(), (scratch.path / "data").string()};
    ASSERT_EQ(synchronize_definition_files(folders.shipped_definitions, folders.working_definitions()).error, "");
    std::vector<File> files;
    for (const File& f : r.stores) files.push_back({r.profile + "/" + f.rel, f.text, f.sqlite});
    make_files(home, files);
    if (!r.lock.empty()) sfs::create_symlink(r.lock_target, sfs::path(home) / r.profile / r.lock);
    const auto before = snapshot(home);

    check_only(folders, r.areas, nullptr);
    testing::internal::CaptureStderr();
    const GuardRun run = run_job(folders, (scratch.path / "erase.log").string());
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string log = fstest::read_file((scratch.path / "erase.log").string());
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.areas, static_cast<int>(r.areas.size()));
    EXPECT_EQ(run.exit_code, 3) << "items not erased\n" << log;
    EXPECT_EQ(differences(before, snapshot(home)), "") << "the profile in use must stay as it was";
    for (const std::string& what : r.what) {
      const std::string line = r.said + home + "/" + r.profile + ": its " + what + " and run the Privacy Guard again.";
      EXPECT_NE(said.find(line), std::string::npos) << line << "\nnot in:\n" << said;
    }
    for (const std::string& store : r.left) {
      const std::string item = store.rfind("~/", 0) == 0 ? home + store.substr(1) : home + "/" + r.profile + "/" + store;
      const std::string line = english("E_ERRORS_0") + "  -  " + item + ": " +
                               english("DLL_STORE_LOCKED") + ": " + std::system_category().message(EBUSY);
      EXPECT_NE(log.find(line), std::string::npos) << line << "\nnot in:\n" << log;
    }
    if (r.what.empty()) {
      EXPECT_NE(said.find(r.said), std::string::npos) << r.said << "\nnot in:\n" << said;
    }
    EXPECT_NE(log.find(english("RUN_ITEMSNOTERASED") + " " + std::to_string(r.left.size())), std::string::npos) << log;
    // The areas ran (and said why they left the profile): not "selected none".
    EXPECT_EQ(log.find(english("RUN_NOTHINGSELECTED")), std::string::npos) << log;
  }
}


// Folders of profiles that are not the home owner's own: a profile that is a
// link to another user's home, a Flatpak application folder another user
// owns, and a Wine user's Temp folder that is a link to another user's. Nothing is erased there, in this home or the other; the log names
// each folder left and why, and silent ends with "items not erased".
TEST(GuardStores, AFolderOfAnotherUserOrALinkToOneIsReportedAndLeftWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "making files of another user needs root";
  constexpr uid_t kOther = 4242;
  struct Row {
    const char* what;
    std::vector<File> mine;    // in the home
    std::vector<File> theirs;  // in the other user's home, owned by them
    std::vector<std::pair<std::string, std::string>> links;  // in the home: link -> the other home's folder
    std::vector<std::string> areas;
    std::vector<std::pair<std::string, std::string>> left;  // folder (in the home), text key
  } rows[] = {
      {"a Chromium profile linked to another user's",
       {{".config/chromium/Local State", "{}"}},
       {{".config/chromium/Default/Current Session", "their tabs"},
        {".config/chromium/Default/Local Storage/leveldb/000003.log", "their data"}},
       {{".config/chromium/Default", ".config/chromium/Default"}},
       {"CHROMIUM_SESSION", "CHROMIUM_COOKIES"},
       {{".config/chromium/Default", "DLL_FOLDER_LINK"}, {".config/chromium/Default", "DLL_FOLDER_LINK"}}},
      {"a Flatpak Firefox folder another user owns",
       {},
       {{".var/app/org.mozilla.firefox/.mozilla/firefox/a1.default/sessionstore.jsonlz4", "their tabs"},
        {".var/app/org.mozilla.firefox/cache/mozilla/firefox/a1.default/cache2/entries/0A", "their cache"}},
       {},
       {"FIREFOX_SESSION", "FIREFOX_CACHE"},
       {{".var/app/org.mozilla.firefox/.mozilla/firefox", "DLL_FOLDER_FOREIGN"},
        {".var/app/org.mozilla.firefox/cache/mozilla/firefox", "DLL_FOLDER_FOREIGN"}}},
      {"a Flatpak Chromium folder that leads into another user's home",
       {},
       {{".var/app/org.chromium.Chromium/config/chromium/Default/Last Tabs", "their tabs"}},
       {{".var/app/org.chromium.Chromium", ".var/app/org.chromium.Chromium"}},
       {"CHROMIUM_SESSION"},
       {{".var/app/org.chromium.Chromium/config/chromium", "DLL_FOLDER_FOREIGN"}}},
      // Wine links a user's folders of the prefix to the home's; a Temp
      // that leads elsewhere is not emptied.
      {"a Wine user's Temp linked to another user's folder",
       {{".wine/drive_c/users/ann/AppData/Roaming/App/settings.ini", "settings"}},
       {{"tmp/their.tmp", "their temporary file"}},
       {{".wine/drive_c/users/ann/Temp", "tmp"}},
       {"WINE_TEMP"},
       {{".wine/drive_c/users/ann/Temp", "DLL_FOLDER_LINK"}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    test_support::TempDir scratch("vp-guard-foreign");
    test_support::ScopedEnv env;
    test_support::enter_silent_sandbox(scratch.path / "sandbox", env);
    const std::string home = (scratch.path / "home").string(), other = (scratch.path / "other").string();
    sfs::create_directories(home);
    sfs::create_directories(other);
    enter_home(env, home, {});
    GuardFolders folders{(sfs::path(VP_SOURCE_DIR) / "data" / "deffiles").string(), (scratch.path / "data").string()};
    ASSERT_EQ(synchronize_definition_files(folders.shipped_definitions, folders.working_definitions()).error, "");
    make_files(home, r.mine);
    if (r.links.empty()) {
      make_files(home, r.theirs);
    } else {
      make_files(other, r.theirs);
      for (const auto& [link, target] : r.links) {
        sfs::create_directories((sfs::path(home) / link).parent_path());
        sfs::create_symlink(sfs::path(other) / target, sfs::path(home) / link);
      }
    }
    // Everything the other user has is theirs, down from the folder the
    // home's files lead into.
    const sfs::path top = r.links.empty() ? sfs::path(home) / ".var/app/org.mozilla.firefox" : sfs::path(other);
    ASSERT_EQ(::lchown(top.c_str(), kOther, kOther), 0);
    for (const auto& e : sfs::recursive_directory_iterator(top))
      ASSERT_EQ(::lchown(e.path().c_str(), kOther, kOther), 0) << e.path();
    const auto before = snapshot(home), before_other = snapshot(other);

    check_only(folders, r.areas, nullptr);
    const GuardRun run = run_job(folders, (scratch.path / "erase.log").string());
    const std::string log = fstest::read_file((scratch.path / "erase.log").string());
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.exit_code, 3) << "items not erased\n" << log;
    EXPECT_EQ(differences(before, snapshot(home)), "");
    EXPECT_EQ(differences(before_other, snapshot(other)), "");
    for (const auto& [folder, key] : r.left) {
      const std::string line = english("E_ERRORS_0") + "  -  " + home + "/" + folder + ": " + english(key) + ": " +
                               std::system_category().message(key == std::string("DLL_FOLDER_LINK") ? ELOOP : EPERM);
      EXPECT_NE(log.find(line), std::string::npos) << line << "\nnot in:\n" << log;
    }
    EXPECT_NE(log.find(english("RUN_ITEMSNOTERASED") + " " + std::to_string(r.left.size())), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace vp::guard
