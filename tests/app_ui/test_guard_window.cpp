// SPDX-License-Identifier: GPL-3.0-or-later
// "purgo --privacy-guard" as a person meets it: the catalog started from a
// small shipped definition folder, the real wizard driven offscreen, and on
// Start the packed job written into the data folder and run by the built
// silent. silent is reached through a recorder beside it that keeps a copy
// of the job (silent destroys the job itself) and then becomes the real
// silent. Cancel, a refused right, the limited-account warning, nothing
// checked and a missing silent each end as they must.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "app/guard_window.h"
#include "app/exit_codes.h"
#include "app/purgo_texts.h"
#include "app/rights.h"
#include "app/settings.h"
#include "app/ui/guard_front.h"
#include "dialogs/modal_wait.h"
#include "exec_ui/qt_app.h"
#include "fs/fs_volume_fixture.h"
#include "guard/guard_texts.h"
#include "guard/ui/guard_wizard.h"
#include "guard/ui/wizard_texts.h"
#include "platform/accounts.h"
#include "platform/registry.h"
#include "support/scoped_env.h"
#include "support/silent_sandbox.h"
#include "support/temp_dir.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

namespace vp::purgo {
namespace {

namespace sfs = std::filesystem;
using guard::GuardWizard;
using ::vp::test::when_modal_is;

constexpr int kWindows = 0, kBrowsers = 1, kPeer2Peer = 3;

std::string slurp(const sfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const sfs::path& p, const std::string& data) {
  sfs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << data;
}

// The value of an option line of a job ("" when there is none).
std::string option_value(const std::string& job, const std::string& keyword) {
  std::size_t at = job.find("\n" + keyword + " ");
  if (at == std::string::npos) return {};
  at += keyword.size() + 1;
  const std::size_t end = job.find('\n', at);
  std::string v = job.substr(at, end - at);
  v.erase(0, v.find_first_not_of(' '));
  if (!v.empty() && v.back() == '\r') v.pop_back();
  return v;
}

// The text of one area, from its AREA line to its ENDAREA (lines end in
// CR LF as the writer writes them).
std::string area_text(const std::string& program, const std::string& name) {
  const std::size_t at = program.find("AREA " + name + "\r\n");
  if (at == std::string::npos) return {};
  return program.substr(at, program.find("ENDAREA", at) - at);
}

// One area over one file of `root`, with the standard descriptor that
// runs its target.
std::string area(const std::string& name, bool checked, const std::string& filter, const std::string& caption,
                 const std::string& file) {
  return "AREA " + name + "\n" + (checked ? "   CHECKED\n" : "") + "   FILTER " + filter + "\n   FULLNAME \"" +
         caption + "\"\n   USERTARGET SINGLEFILE \"" + file + "\"\nENDAREA\nDESCRIPTOR " + name +
         "\n   STANDARD\nDESCRIPTORMAIN\n   EXECEXPORTED\nENDDESCRIPTOR\n";
}

// Two checked areas in two groups and one unchecked.
std::string definition(const std::string& root) {
  return "FILEVERSION 1\n" + area("SECRETS", true, "WINDOWS", "Secret notes", root + "/notes/secret.txt") +
         area("BROWSED", true, "BROWSER", "Browser cache", root + "/cache/page.html") +
         area("KEPT", false, "WINDOWS", "Kept list", root + "/notes/kept.txt");
}

class GuardWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ::vp::test::qt_app();
    test_support::enter_silent_sandbox(dir.path, env);
    registry = std::make_unique<Registry>(RegistryLocation{(dir.path / "registry").string(), (dir.path / "registry").string()});
    settings = std::make_unique<Settings>(*registry);
    ASSERT_TRUE(settings->start());
    // Offscreen nobody closes silent's progress window: it closes itself.
    settings->configurations.set_string("AutoCloseProgressBox", "1");
    const sfs::path bin = dir.path / "bin";
    sfs::create_directories(bin);
    std::ofstream(bin / "silent") << "#!/bin/sh\ncp \"$1\" '" << seen_job().string() << "'\nprintf '%s\\n' \"$@\" > '"
                                  << (dir.path / "silent-args").string() << "'\nexec '" VP_BINARY_DIR "/bin/silent' \"$@\"\n";
    sfs::permissions(bin / "silent", sfs::perms::owner_all);
    places.program_folder = bin.string();
    places.folders.shipped_definitions = (dir.path / "shipped").string();
    places.folders.data_folder = data().string();
    sfs::create_directories(data());
    places.apps.application_folders = {(dir.path / "applications").string()};
    places.apps.dpkg_query = (dir.path / "no-dpkg-query").string();
  }

  void ship(const std::string& root) { put(dir.path / "shipped" / "guard.def", definition(root)); }

  sfs::path data() const { return dir.path / "xdg" / "velmar-purgo"; }
  sfs::path seen_job() const { return dir.path / "job-seen.wjb"; }
  std::vector<std::string> jobs_left() const {
    std::vector<std::string> out;
    for (const auto& e : sfs::directory_iterator(data()))
      if (e.path().extension() == ".wjb") out.push_back(e.path().filename().string());
    return out;
  }

  int run(bool first_start = false) {
    QtGuardFront front;
    return run_guard_window(*registry, *settings, places, front, first_start);
  }

  // when_modal_is, for this test only: a watch still waiting when the test
  // ends (a window that never came) does nothing to the next test's windows.
  template <typename T>
  void on_modal(std::function<void(T*)> act) {
    std::weak_ptr<bool> mine = alive_;
    when_modal_is<T>([mine, act](T* d) {
      if (mine.lock()) act(d);
    });
  }

  bool wizard_shown() const {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<GuardWizard*>(w) != nullptr) return true;
    return false;
  }

  test_support::TempDir dir{"vp-guard-window"};
  test_support::ScopedEnv env;
  std::unique_ptr<Registry> registry;
  std::unique_ptr<Settings> settings;
  GuardWindowPlaces places;

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The files of one erase over a folder of the scratch folder (no image).
struct Files {
  sfs::path root;
  explicit Files(const sfs::path& r) : root(r) {
    put(root / "notes" / "secret.txt", "MARKER-SECRET");
    put(root / "notes" / "kept.txt", "MARKER-KEPT");
    put(root / "cache" / "page.html", "MARKER-PAGE");
  }
};

// Advanced, Browsers switched off on the start page, every page in turn,
// Start: the job holds the checked area of the groups shown and not the
// switched-off group's, silent runs it (the marker's file is gone from the
// image), the switched-off group's area keeps its check mark in the file.
TEST_F(GuardWindow, StartWritesTheJobWithoutTheSwitchedOffGroupAndSilentErasesIt) {
  fstest::LoopVolume image(fstest::FsType::kExt4);
  if (const std::string why = image.create(); !why.empty()) GTEST_SKIP() << "ext4 loop image: " << why;
  const std::string secret = fstest::filled("VPGUARDWIN-SECRET-", 64 * 1024);
  const std::string kept = fstest::filled("VPGUARDWIN-KEPT-", 16 * 1024);
  const std::string page = fstest::filled("VPGUARDWIN-PAGE-", 16 * 1024);
  put(image / "notes/secret.txt", secret);
  put(image / "notes/kept.txt", kept);
  put(image / "cache/page.html", page);
  image.unmount();
  ASSERT_TRUE(fstest::raw_contains(image.raw(), "VPGUARDWIN-SECRET-")) << "the marker never reached the image";
  ASSERT_EQ(image.mount(), "");
  ship(image.mount_point());

  QStringList pages_seen;
  on_modal<GuardWizard>([&](GuardWizard* w) {
    EXPECT_EQ(w->windowTitle(), ui::from_bytes(fill(guard::wizard_text("GUARDWIZ_CAPTION"), {kProductTitle})));
    w->next();
    pages_seen << QString::number(w->page());
    w->tab_switch(kBrowsers)->setChecked(false);
    w->next();
    pages_seen << QString::number(w->page());
    EXPECT_EQ(w->list(kWindows)->item(1)->text(), QStringLiteral("Secret notes"));
    EXPECT_EQ(w->list(kWindows)->item(1)->checkState(), Qt::Checked);
    w->next();
    pages_seen << QString::number(w->page());
    EXPECT_EQ(w->next_button()->text(), ui::from_bytes(guard::wizard_text("GUARDWIZ_ERASE")));
    w->next();
  });
  const int code = run();
  EXPECT_EQ(pages_seen, (QStringList{"1", "2", "3"}));
  EXPECT_EQ(code, kExitOk);

  const std::string job = slurp(seen_job());
  ASSERT_FALSE(job.empty()) << "silent was not started";
  const std::string working = (data() / "deffiles" / "guard.def").string();
  EXPECT_NE(job.find(";$File " + working), std::string::npos) << job;
  EXPECT_NE(job.find("AREA SECRETS"), std::string::npos) << job;
  EXPECT_EQ(job.find("BROWSED"), std::string::npos) << "the switched-off group is in the job:\n" << job;
  EXPECT_NE(job.find("\nSELFDESTROY"), std::string::npos) << job;
  // The Privacy Guard's own scramble setting ("0" on a fresh profile), not
  // the erase list's ("1").
  EXPECT_EQ(option_value(job, "SCRAMBLE_FILE_PROPERTIES"), "0") << job;
  const std::string args = slurp(dir.path / "silent-args");
  EXPECT_EQ(args.find("/V"), std::string::npos) << args;
  EXPECT_NE(args.find(data().string() + "/Priv"), std::string::npos) << args;
  EXPECT_TRUE(jobs_left().empty()) << "silent did not destroy its job";

  EXPECT_FALSE(sfs::exists(image / "notes/secret.txt"));
  EXPECT_EQ(slurp(image / "notes/kept.txt"), kept);
  EXPECT_EQ(slurp(image / "cache/page.html"), page);
  image.unmount();
  const std::string raw = image.raw();
  EXPECT_FALSE(fstest::raw_contains(raw, "VPGUARDWIN-SECRET-")) << "the erased file's data is still on the image";
  EXPECT_TRUE(fstest::raw_contains(raw, "VPGUARDWIN-KEPT-"));

  // The start-up ran in full, and the group's switch and the check marks
  // are where the next start finds them.
  EXPECT_TRUE(sfs::exists(data() / "Applist.txt"));
  EXPECT_EQ(settings->privacy_guard_desktop.get("Browsers"), "0");
  EXPECT_EQ(settings->privacy_guard_desktop.get("LastOpenedTab"), "0");
  EXPECT_NE(area_text(slurp(working), "BROWSED").find("CHECKED"), std::string::npos) << slurp(working);
}

TEST_F(GuardWindow, CancelWritesNoJobStartsNothingAndKeepsTheSettings) {
  Files files(dir.path / "home");
  ship(files.root.string());
  on_modal<GuardWizard>([&](GuardWizard* w) {
    w->next();
    w->tab_switch(kPeer2Peer)->setChecked(false);
    w->next();
    w->tab_widget()->setCurrentIndex(kBrowsers);
    w->next();
    w->auto_restart_box()->setChecked(true);
    w->scramble_box()->setChecked(true);
    w->reject();
  });
  EXPECT_EQ(run(), kExitOk);
  EXPECT_FALSE(sfs::exists(seen_job())) << "silent was started";
  EXPECT_TRUE(jobs_left().empty());
  EXPECT_EQ(slurp(files.root / "notes" / "secret.txt"), "MARKER-SECRET");
  EXPECT_EQ(settings->privacy_guard_desktop.get("Peer2Peer"), "0");
  EXPECT_EQ(settings->privacy_guard_desktop.get("LastOpenedTab"), "1");
  EXPECT_EQ(settings->configurations.get("AutorRestart"), "1");
  EXPECT_EQ(settings->erase_options.get("ScrambleFilePropertiesPrivacy"), "1");
  // Written through to the store, not only kept in memory.
  Settings reread(*registry);
  ASSERT_TRUE(reread.start());
  EXPECT_EQ(reread.privacy_guard_desktop.get("Peer2Peer"), "0");
  EXPECT_EQ(reread.erase_options.get("ScrambleFilePropertiesPrivacy"), "1");

  // The window opens again as it was left.
  GuardWindowChoices shown;
  on_modal<GuardWizard>([&](GuardWizard* w) {
    shown.auto_restart = w->auto_restart_box()->isChecked();
    shown.scramble = w->scramble_box()->isChecked();
    shown.tabs[kPeer2Peer] = w->tab_switch(kPeer2Peer)->isChecked();
    shown.last_tab = w->tab_widget()->currentIndex();
    w->reject();
  });
  EXPECT_EQ(run(), kExitOk);
  EXPECT_TRUE(shown.auto_restart);
  EXPECT_TRUE(shown.scramble);
  EXPECT_FALSE(shown.tabs[kPeer2Peer]);
  EXPECT_EQ(shown.last_tab, kBrowsers);
}

// The areas' check marks as the window shows them, by caption.
std::map<std::string, bool> ticks(GuardWizard* w) {
  std::map<std::string, bool> out;
  for (int tab : {kWindows, kBrowsers})
    for (int i = 0; i < w->list(tab)->count(); ++i)
      out[w->list(tab)->item(i)->text().toStdString()] = w->list(tab)->item(i)->checkState() == Qt::Checked;
  return out;
}

// Accepts the next modal dialog above `wizard` (an area's options, which
// ticking it opens); gives up after `tries` turns of the event loop.
void accept_dialog_above(QWidget* wizard, int tries = 20000) {
  QTimer::singleShot(0, [wizard, tries] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (d != nullptr && d != wizard && d->isVisible()) {
      d->accept();
      return;
    }
    if (tries > 0) accept_dialog_above(wizard, tries - 1);
  });
}

// purgo's first start: the shipped definitions tick two areas, the window
// ticks none; what the person ticks then is what the next start shows, and
// Basic on a first start has nothing to erase.
TEST_F(GuardWindow, AFirstStartTicksNothingAndTheNextStartShowsWhatThePersonTicked) {
  Files files(dir.path / "home");
  ship(files.root.string());
  std::map<std::string, bool> first, second;
  on_modal<GuardWizard>([&](GuardWizard* w) {
    w->next();
    w->next();
    first = ticks(w);
    for (int i = 0; i < w->list(kBrowsers)->count(); ++i)
      if (w->list(kBrowsers)->item(i)->text() == QStringLiteral("Browser cache")) {
        accept_dialog_above(w);
        w->list(kBrowsers)->item(i)->setCheckState(Qt::Checked);
      }
    w->reject();
  });
  EXPECT_EQ(run(true), kExitOk);
  const std::map<std::string, bool> none = {{"Secret notes", false}, {"Browser cache", false}, {"Kept list", false}};
  EXPECT_EQ(first, none);
  EXPECT_FALSE(sfs::exists(seen_job()));

  on_modal<GuardWizard>([&](GuardWizard* w) {
    w->next();
    w->next();
    second = ticks(w);
    w->reject();
  });
  EXPECT_EQ(run(false), kExitOk);
  const std::map<std::string, bool> chosen = {{"Secret notes", false}, {"Browser cache", true}, {"Kept list", false}};
  EXPECT_EQ(second, chosen);
  // Nothing was erased on the way.
  EXPECT_EQ(slurp(files.root / "notes" / "secret.txt"), "MARKER-SECRET");
  EXPECT_EQ(slurp(files.root / "cache" / "page.html"), "MARKER-PAGE");
}

// Permissions on, and the account may erase files but not open the Privacy
// Guard: the refusal in its own words, no window, nothing written.
TEST_F(GuardWindow, ARefusedRightShowsTheRefusalAndWritesNothing) {
  Files files(dir.path / "home");
  ship(files.root.string());
  const std::string account = current_account_name().value_or("");
  ASSERT_FALSE(account.empty());
  Rights rights(*registry);
  ASSERT_TRUE(rights.set_permissions_on(true));
  ASSERT_TRUE(rights.add_new_user(account, "", std::to_string(kRightFileErasing)));
  QString said;
  bool wizard = false;
  on_modal<ui::MessageDialog>([&](ui::MessageDialog* d) {
    said = d->text_label()->text();
    wizard = wizard_shown();
    d->button(ui::kMsgOk)->click();
  });
  EXPECT_EQ(run(), kExitRefusedRight);
  EXPECT_EQ(said, ui::from_bytes(refusal_text(kRightPrivacyGuard)));
  EXPECT_NE(said.indexOf(QStringLiteral("Privacy Guard")), -1) << said.toStdString();
  EXPECT_FALSE(wizard);
  EXPECT_FALSE(wizard_shown());
  EXPECT_FALSE(sfs::exists(seen_job()));
  EXPECT_FALSE(sfs::exists(data() / "deffiles"));
  EXPECT_FALSE(sfs::exists(data() / "Applist.txt"));
  EXPECT_TRUE(jobs_left().empty());
}

// Basic on an account that is not an administrator: the warning, then the
// job of the areas checked last time runs all the same.
TEST_F(GuardWindow, ALimitedAccountIsWarnedAndTheJobRuns) {
  Files files(dir.path / "home");
  ship(files.root.string());
  places.administrator = false;
  QString warned;
  on_modal<GuardWizard>([&](GuardWizard* w) {
    on_modal<ui::MessageDialog>([&](ui::MessageDialog* d) {
      warned = d->text_label()->text();
      d->button(ui::kMsgOk)->click();
    });
    w->basic_choice()->setChecked(true);
    w->next();  // Basic shows what it will erase first
    w->next();
  });
  EXPECT_EQ(run(), kExitOk);
  EXPECT_EQ(warned, ui::from_bytes(fill(message_text("msg_PrivacyWarning"), {kProductTitle})));
  EXPECT_NE(warned.indexOf(QStringLiteral("You are running Velmar Purgo 2006 on a limited user account.")), -1)
      << warned.toStdString();
  EXPECT_FALSE(sfs::exists(files.root / "notes" / "secret.txt"));
  EXPECT_FALSE(sfs::exists(files.root / "cache" / "page.html"));
  EXPECT_EQ(slurp(files.root / "notes" / "kept.txt"), "MARKER-KEPT");
}

// Start with nothing left to erase, and Start with silent missing: said in
// a box, an exit code that is not success, and no job left behind.
TEST_F(GuardWindow, NothingCheckedOrNoSilentIsSaidAndLeavesNoJob) {
  Files files(dir.path / "home");
  ship(files.root.string());
  struct Case {
    const char* name;
    bool untick;  // clear the only checked area left in the groups shown
    bool no_silent;
    int code;
    std::string says;
  } cases[] = {
      {"nothing checked", true, false, kExitBadInput, guard::guard_text("GUARD_NOTHINGCHECKED")},
      {"no silent", false, true, kExitNoSilent, "The execution module is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.no_silent) places.program_folder = (dir.path / "empty-bin").string();
    QString said;
    on_modal<GuardWizard>([&](GuardWizard* w) {
      on_modal<ui::MessageDialog>([&](ui::MessageDialog* d) {
        said = d->text_label()->text();
        d->button(ui::kMsgOk)->click();
      });
      w->next();
      w->tab_switch(kBrowsers)->setChecked(false);
      w->next();
      if (c.untick) w->list(kWindows)->item(1)->setCheckState(Qt::Unchecked);
      w->next();
      w->next();
    });
    EXPECT_EQ(run(), c.code);
    EXPECT_NE(said.indexOf(ui::from_bytes(c.says)), -1) << said.toStdString();
    EXPECT_FALSE(sfs::exists(seen_job()));
    EXPECT_TRUE(jobs_left().empty());
    EXPECT_EQ(slurp(files.root / "notes" / "secret.txt"), "MARKER-SECRET");
    // Put back for the next case.
    settings->privacy_guard_desktop.set_string("Browsers", "1");
    ship(files.root.string());
    sfs::remove_all(data() / "deffiles");
  }
}

}  // namespace
}  // namespace vp::purgo
