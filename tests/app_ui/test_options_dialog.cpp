// SPDX-License-Identifier: GPL-3.0-or-later
// purgo's options dialog, offscreen: a value changed on a page reaches the
// next job as the job line the settings map it to; Cancel leaves the store
// as it was; a store that cannot be written is said.
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "app/exit_codes.h"
#include "app/job_options.h"
#include "app/rights.h"
#include "platform/accounts.h"
#include "app/job_script.h"
#include "app/ui/method_editor.h"
#include "app/ui/security_level_window.h"
#include "app/ui/options_dialog.h"
#include "app/ui/options_texts.h"
#include "app/ui/method_texts.h"
#include "dialogs/language_scope.h"
#include "main_window_fixture.h"
#include "platform/password_hash.h"
#include "ui/message_dialog.h"

namespace vp::purgo {
namespace {

using test::MainWindowTest;
namespace sfs = std::filesystem;

// The job line of `keyword` as the script writer lays it out, with blank
// runs made one; empty when the block has none.
std::string job_line(const std::string& block, const std::string& keyword) {
  // Reads the block one line at a time and splits each line into whitespace-separated words. A
  // line matches only when its first word equals `keyword` exactly, so FILECONF never matches
  // FOLDERCONF. The rest of the words are joined back with single spaces. So "PRIORITY   REALTIME"
  // comes out as "PRIORITY REALTIME", and blank runs inside a quoted value collapse the same way.
  // Only the first matching line is returned.
  std::istringstream in(block);
  std::string line;
  while (std::getline(in, line)) {
    // Drops the carriage return a CRLF-written line ends with, so that the last word of such a
    // line compares equal to the expected text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string first, word, out;
    // Blank lines and lines led by any other word are skipped.
    if (!(words >> first) || first != keyword) continue;
    out = first;
    while (words >> word) out += " " + word;
    return out;
  }
  // No line starts with `keyword`, so the result is empty and compares unequal to any expected job
  // line.
  return {};
}

// Every value of every section as the store holds it.
std::map<std::string, std::string> store_dump(Registry& registry, Settings& settings) {
  // Reads the key of each section under the current user and keeps every raw value as
  // "key_path\name" mapped to its data. Sections whose key cannot be opened add nothing, so a
  // missing key and an empty one dump alike. Two dumps compare equal only if every name and every
  // byte of data match.
  std::map<std::string, std::string> out;
  for (SettingsSection* s : settings.all()) {
    RegKey key;
    if (registry.open_key(RegRoot::current_user, s->key_path(), key) != RegStatus::ok) continue;
    std::vector<RegValue> values;
    key.enum_values(values);
    for (const RegValue& v : values) out[s->key_path() + "\\" + v.name] = v.data;
  }
  return out;
}

// Answers every message box that opens with OK and keeps its text.
class BoxAnswer {
 public:
  // Polls every 5 ms rather than waiting for one event, because boxes open inside a click's nested
  // modal loop at no fixed moment. The timer keeps firing inside that loop. Polling ends when the
  // object goes out of scope and its timer is destroyed.
  BoxAnswer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      // Modal windows that are not message boxes, such as the method window, are left for other
      // handlers.
      if (auto* d = qobject_cast<ui::MessageDialog*>(QApplication::activeModalWidget())) {
        said.push_back(d->text_label()->text().toStdString());
        d->button(ui::kMsgOk)->click();
      }
    });
    timer_.start(5);
  }
  // Texts in the order the boxes appeared; tests check its size to prove exactly one box was
  // shown.
  std::vector<std::string> said;

 private:
  QTimer timer_;
};

class OptionsDialogTest : public MainWindowTest {
 public:
  // Copies the method files from the source tree's data/methods only the first time for this test
  // directory. Later calls find the folder and return the same path without copying again.
  std::string methods_folder() {
    const sfs::path f = dir.path / "methods";
    if (!sfs::exists(f)) {
      sfs::create_directories(f);
      ::chmod(f.c_str(), 0700);
      for (const auto& e : sfs::directory_iterator(sfs::path(VP_SOURCE_DIR) / "data" / "methods"))
        sfs::copy_file(e.path(), f / e.path().filename());
    }
    return f.string();
  }
  std::unique_ptr<OptionsDialog> open_options(int page) {
    // The callback stands for the rewrite of the file-manager entries. It counts each call and
    // returns `shell_error`, which a test sets to make the rewrite report that text as its
    // failure.
    auto d = std::make_unique<OptionsDialog>(*settings, methods, methods_folder(), [this] {
      ++shell_writes;
      return shell_error;
    });
    // The page is chosen before showing, and events are processed once, so the page's controls are
    // shown and ready before a test clicks them.
    d->show_page(page);
    d->show();
    QApplication::processEvents();
    return d;
  }
  template <class W>
  W* find(OptionsDialog& d, int page, const char* name) {
    // Looks the control up by object name on the given page only. A missing name is recorded as a
    // failure that names the widget.
    W* w = d.page(page)->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // The options block the next job would carry, built from the values the current `settings`
  // object holds.
  std::string block() { return options_block(job_options_from_settings(*settings)); }

  // Counts the calls to the entries callback; a test expects 0 when no entry changed.
  int shell_writes = 0;
  std::string shell_error;
};

// One page under test: `name` labels failures through SCOPED_TRACE, and `change` acts on the
// opened dialog before OK.
struct PageCase {
  const char* name;
  int page;
  std::function<void(OptionsDialogTest&, OptionsDialog&)> change;
  std::vector<std::string> lines;  // expected in the next job, keyword first
};

TEST_F(OptionsDialogTest, AValueChangedOnEachPageReachesTheNextJob) {
  // The cases run in order against one store, so each case opens with the values the cases before
  // it saved.
  const PageCase cases[] = {
      {"actions", OptionsDialog::kActions,
       [](OptionsDialogTest& t, OptionsDialog& d) {
         t.find<QCheckBox>(d, OptionsDialog::kActions, "chkWipeFileSlack")->click();
         t.find<QCheckBox>(d, OptionsDialog::kActions, "chkScrambleAlternateData")->click();
       },
       {"WIPE_FILE_SLACK 0", "ALTERNATE_STEAMS 0", "LOW_LEVEL_WIPE 1"}},
      {"confirmations", OptionsDialog::kConfirmations,
       [](OptionsDialogTest& t, OptionsDialog& d) {
         t.find<QCheckBox>(d, OptionsDialog::kConfirmations, "chkFileErasing")->click();
         t.find<QCheckBox>(d, OptionsDialog::kConfirmations, "chkEraseInterrupt")->click();
       },
       {"FILECONF 1", "FOLDERCONF 0", "SHOWCONFIRMATIONS 1", "ERASE_INTERRUPT 0"}},
      {"policies", OptionsDialog::kPolicies,
       [](OptionsDialogTest& t, OptionsDialog& d) {
         t.find<QCheckBox>(d, OptionsDialog::kPolicies, "chkDataRetention")->click();
         t.find<QSpinBox>(d, OptionsDialog::kPolicies, "spnEraseOlderThen")->setValue(45);
         t.find<QCheckBox>(d, OptionsDialog::kPolicies, "chkExcludeFiles")->click();
         auto* mask = t.find<QLineEdit>(d, OptionsDialog::kPolicies, "edtMask");
         // Masks the job cannot carry or the run's mask reader refuses are
         // said and not taken.
         for (const char* bad : {"*[abc", "a;b"}) {
           // A fresh answerer for each bad mask, so `said` counts only that mask's boxes; it stops
           // polling at the end of the iteration.
           BoxAnswer box;
           mask->setText(QString::fromLatin1(bad));
           t.find<QPushButton>(d, OptionsDialog::kPolicies, "btnAddMask")->click();
           EXPECT_EQ(box.said.size(), 1u) << bad;
           // Empties the field so the next mask is typed from nothing.
           mask->clear();
         }
         // Return in the mask field adds the mask just as the button does. The expected EXCLUDE
         // line holds both masks in the order they were entered, joined by ';'.
         QTest::keyClicks(mask, QStringLiteral("*.keep"));
         QTest::keyClick(mask, Qt::Key_Return);
         QTest::keyClicks(mask, QStringLiteral("/srv/notes/*"));
         t.find<QPushButton>(d, OptionsDialog::kPolicies, "btnAddMask")->click();
       },
       {"ERASEOLDERTHEN 45", "EXCLUDE \"*.keep;/srv/notes/*\""}},
      {"preferences", OptionsDialog::kPreferences,
       [](OptionsDialogTest& t, OptionsDialog& d) {
         t.find<QCheckBox>(d, OptionsDialog::kPreferences, "chkUserLogFile")->click();
         auto* file = t.find<QLineEdit>(d, OptionsDialog::kPreferences, "edtLogFile");
         file->setText(QStringLiteral("/srv/logs/erase log.txt"));
         t.find<QCheckBox>(d, OptionsDialog::kPreferences, "chkLogErrorsOnly")->click();
         t.find<QCheckBox>(d, OptionsDialog::kPreferences, "chkShowStatistic")->click();
       },
       {"USE_LOG 1", "LOGFILE \"/srv/logs/erase log.txt\"", "LOG_ERRORS_ONLY 0", "SHOWSTATISTIC 0"}},
      {"security level", OptionsDialog::kSecurityLevel,
       [](OptionsDialogTest& t, OptionsDialog& d) {
         // Index 3 of the buffer list is expected to reach the job as BUFFER_SIZE 8192.
         t.find<QComboBox>(d, OptionsDialog::kSecurityLevel, "cmbDiskBuffer")->setCurrentIndex(3);
         t.find<QCheckBox>(d, OptionsDialog::kSecurityLevel, "chkUseIsaac")->click();
         t.find<QCheckBox>(d, OptionsDialog::kSecurityLevel, "chkNoBuffering")->click();
         // The method window: the row of Gutmann, then OK.
         QTimer::singleShot(0, [] {
           auto* c = qobject_cast<SecurityLevelWindow*>(QApplication::activeModalWidget());
           ASSERT_NE(c, nullptr);
           // The row is picked by file name; the job's METHOD line carries that name in upper
           // case.
           EXPECT_TRUE(c->select("gutmann.MET"));
           c->button("Securitylevel_OK")->click();
         });
         t.find<QPushButton>(d, OptionsDialog::kSecurityLevel, "btnChangeMethod")->click();
       },
       {"BUFFER_SIZE 8192", "ISACC 1", "NO_BUFFERING 0", "METHOD GUTMANN.MET"}},
      {"automation", OptionsDialog::kAutomation,
       [](OptionsDialogTest& t, OptionsDialog& d) {
         t.find<QRadioButton>(d, OptionsDialog::kAutomation, "RadioRestartNow")->click();
         t.find<QCheckBox>(d, OptionsDialog::kAutomation, "CheckBeforeRestart")->click();
         t.find<QRadioButton>(d, OptionsDialog::kAutomation, "RadioShutdown")->click();
       },
       {"AUTORESTART 1", "SHUTDOWNINSTEADRESTART 1", "SLFILES 0", "AUTOSHUTDOWN 1", "AUTOCLOSE 0"}},
      {"priority", OptionsDialog::kPriority,
       [](OptionsDialogTest& t, OptionsDialog& d) {
         t.find<QRadioButton>(d, OptionsDialog::kPriority, "rbRealtime")->click();
       },
       {"PRIORITY REALTIME"}},
  };
  // Each case gets its own dialog, opened on the case's page.
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = open_options(c.page);
    EXPECT_EQ(d->current_page(), c.page);
    c.change(*this, *d);
    // OK writes the changed values and closes the dialog.
    d->ok_button()->click();
    EXPECT_FALSE(d->isVisible());
    // What the store holds now, read afresh, makes the job.
    settings = std::make_unique<Settings>(*registry);
    ASSERT_TRUE(settings->start());
    const std::string b = block();
    for (const std::string& line : c.lines) {
      // The keyword is the text before the first space, and the whole normalised line must match.
      std::string keyword = line.substr(0, line.find(' '));
      EXPECT_EQ(job_line(b, keyword), line) << b;
    }
  }
}

// The pages without job lines: what OK stores is what the window and the
// file-manager entries read.
TEST_F(OptionsDialogTest, GeneralPasswordAndShellPagesStoreTheirValues) {
  {
    // The inner scope destroys the dialog before the stored values are checked.
    auto d = open_options(OptionsDialog::kGeneral);
    find<QCheckBox>(*d, OptionsDialog::kGeneral, "chkAlwaysOnTop")->click();
    find<QCheckBox>(*d, OptionsDialog::kGeneral, "chkWarnDuplicates")->click();
    // Changes on two pages of one dialog are kept together and stored by a single OK.
    d->show_page(OptionsDialog::kShell);
    find<QCheckBox>(*d, OptionsDialog::kShell, "chkAutoCloseFromShell")->click();
    d->ok_button()->click();
  }
  EXPECT_EQ(settings->configurations.get("AlwaysOnTop"), "1");
  EXPECT_EQ(settings->configurations.get("WarnDuplicates"), "0");
  EXPECT_EQ(settings->configurations.get("AutoCloseFromShell"), "0");
  EXPECT_EQ(shell_writes, 0);  // no entry changed: nothing rewritten
  {
    // Changing a file-manager entry calls the callback once, so the count moves from 0 to 1.
    auto d = open_options(OptionsDialog::kShell);
    find<QCheckBox>(*d, OptionsDialog::kShell, "chkContextFiles")->click();
    d->ok_button()->click();
  }
  EXPECT_EQ(settings->configurations.get("PurgoInContextFiles"), "0");
  EXPECT_EQ(settings->configurations.get("PurgoInContextFolders"), "0");
  EXPECT_EQ(shell_writes, 1);
  {
    // Entries that cannot be written are said.
    shell_error = "Permission denied";
    BoxAnswer boxes;
    auto d = open_options(OptionsDialog::kShell);
    find<QCheckBox>(*d, OptionsDialog::kShell, "chkContextFiles")->click();
    d->ok_button()->click();
    ASSERT_EQ(boxes.said.size(), 1u);
    EXPECT_NE(boxes.said[0].find("Permission denied"), std::string::npos) << boxes.said[0];
  }

  // Password: two different entries are refused and nothing is stored;
  // two equal ones store a salted hash of them, never the password.
  {
    // The box rejecting the mismatched entries is answered with OK. The dialog stays open so the
    // second entry can be corrected.
    BoxAnswer boxes;
    auto d = open_options(OptionsDialog::kPassword);
    find<QCheckBox>(*d, OptionsDialog::kPassword, "chkUsePassword")->click();
    find<QLineEdit>(*d, OptionsDialog::kPassword, "edtPassword")->setText(QStringLiteral("secret"));
    find<QLineEdit>(*d, OptionsDialog::kPassword, "edtPasswordAgain")->setText(QStringLiteral("secreT"));
    d->ok_button()->click();
    ASSERT_EQ(boxes.said.size(), 1u);
    EXPECT_NE(boxes.said[0].find("do not match"), std::string::npos);
    EXPECT_TRUE(d->isVisible());
    // Reserved20 holds the password hash; it is still empty after the refusal.
    EXPECT_EQ(settings->configurations.get("Reserved20"), "");
    find<QLineEdit>(*d, OptionsDialog::kPassword, "edtPasswordAgain")->setText(QStringLiteral("secret"));
    // With both entries equal, OK stores the hash and closes.
    d->ok_button()->click();
    EXPECT_FALSE(d->isVisible());
  }
  const std::string hash = settings->configurations.get("Reserved20");
  // The stored value must verify against the password and must not contain the password text
  // itself.
  EXPECT_TRUE(verify_password("secret", hash));
  EXPECT_EQ(hash.find("secret"), std::string::npos);
  {
    // Both empty keeps the password; switched off removes it.
    auto d = open_options(OptionsDialog::kPassword);
    // OK with both fields left empty keeps the same stored string, not a new hash.
    d->ok_button()->click();
    EXPECT_EQ(settings->configurations.get("Reserved20"), hash);
    d = open_options(OptionsDialog::kPassword);
    // Unchecking the box clears Reserved20 to an empty value.
    find<QCheckBox>(*d, OptionsDialog::kPassword, "chkUsePassword")->click();
    d->ok_button()->click();
    EXPECT_EQ(settings->configurations.get("Reserved20"), "");
  }
}

// Cancel (and Escape) after changes on every page: the store is byte for
// byte what it was; so is OK with nothing changed.
TEST_F(OptionsDialogTest, CancelLeavesTheStoreAsItWas) {
  // Snapshot of every stored value before any dialog is opened.
  const auto before = store_dump(*registry, *settings);
  for (bool escape : {false, true}) {
    auto d = open_options(OptionsDialog::kActions);
    // On every page each enabled check box is flipped, each unchecked radio button is clicked, and
    // each list is set to its first entry. So most pages end with values different from the store.
    for (int page = 0; page < OptionsDialog::kPageCount; ++page) {
      d->show_page(page);
      for (QCheckBox* c : d->page(page)->findChildren<QCheckBox*>())
        if (c->isEnabled()) c->click();
      for (QRadioButton* r : d->page(page)->findChildren<QRadioButton*>())
        if (!r->isChecked()) r->click();
      for (QComboBox* c : d->page(page)->findChildren<QComboBox*>()) c->setCurrentIndex(0);
    }
    // Escape on the dialog must act exactly like the Cancel button.
    if (escape) QTest::keyClick(d.get(), Qt::Key_Escape);
    else d->cancel_button()->click();
    EXPECT_FALSE(d->isVisible());
    // The exact dump comparison proves that no value was added, removed or changed.
    EXPECT_EQ(store_dump(*registry, *settings), before);
  }
  // OK with nothing changed must also leave the dump identical, so OK adds and rewrites nothing.
  auto d = open_options(OptionsDialog::kSecurityLevel);
  d->ok_button()->click();
  EXPECT_EQ(store_dump(*registry, *settings), before);
}

// A store that cannot be written (its folder is a file): OK says so in a
// box; the values hold in memory for the next job of this session.
TEST_F(OptionsDialogTest, AStoreThatCannotBeWrittenIsSaid) {
  // A plain file sits where the registry folder would have to be created, so both registry
  // locations below it cannot be written.
  test::put(dir.path / "not-a-folder", "x");
  const std::string bad = (dir.path / "not-a-folder" / "registry").string();
  registry = std::make_unique<Registry>(RegistryLocation{bad, bad});
  settings = std::make_unique<Settings>(*registry);
  // start() reports false because the store cannot be read or written there.
  EXPECT_FALSE(settings->start());
  BoxAnswer boxes;
  auto d = open_options(OptionsDialog::kPriority);
  find<QRadioButton>(*d, OptionsDialog::kPriority, "rbIdle")->click();
  d->ok_button()->click();
  ASSERT_EQ(boxes.said.size(), 1u);
  // One box, and it carries the "cannot be saved" text.
  EXPECT_NE(boxes.said[0].find("cannot be saved"), std::string::npos) << boxes.said[0];
  // The same settings object, not a fresh one, still carries IDLE into the next job's block.
  EXPECT_EQ(job_line(block(), "PRIORITY"), "PRIORITY IDLE");
}

// The main window's Options menu opens the dialog.
TEST_F(OptionsDialogTest, TheOptionsMenuOpensTheDialog) {
  // Opens the fixture's main window, whose actions are looked up by name.
  open();
  QAction* a = window->action("MENU_OPTIONS");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->isEnabled());
  bool seen = false;
  // Queued before the trigger so it runs inside the dialog's modal loop. It records that the
  // dialog opened and cancels it, so trigger() returns.
  QTimer::singleShot(0, [&seen] {
    auto* d = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget());
    seen = d != nullptr;
    if (d) d->cancel_button()->click();
  });
  a->trigger();
  EXPECT_TRUE(seen);
}

// Permissions on, and the account may erase files but not change options:
// the refusal in its own words, and no options dialog.
TEST_F(OptionsDialogTest, ARefusedRightOpensNoDialog) {
  // The test needs the name of the account running it; without one it stops here.
  const std::string account = current_account_name().value_or("");
  ASSERT_FALSE(account.empty());
  Rights rights(*registry);
  // With permissions on, the account is given only the file-erasing right, written as its decimal
  // string.
  ASSERT_TRUE(rights.set_permissions_on(true));
  ASSERT_TRUE(rights.add_new_user(account, "", std::to_string(kRightFileErasing)));
  open();
  QString said;
  bool dialog = false;
  // The refusal box is answered with OK and its text is kept for the comparison below.
  on_modal<ui::MessageDialog>([&](ui::MessageDialog* d) {
    said = d->text_label()->text();
    d->button(ui::kMsgOk)->click();
  });
  // Were the dialog to open, this closes it (and the test fails).
  QTimer watch;
  // Polls every 5 ms for the options dialog; any sighting is recorded, so the expectation at the
  // end fails.
  QObject::connect(&watch, &QTimer::timeout, [&dialog] {
    if (auto* d = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget())) {
      dialog = true;
      d->cancel_button()->click();
    }
  });
  watch.start(5);
  // The refusal is returned as kExitRefusedRight instead of the dialog opening.
  EXPECT_EQ(window->open_options(), kExitRefusedRight);
  watch.stop();
  // The box shows refusal_text for the options right, converted the same way the UI converts its
  // byte texts.
  EXPECT_EQ(said, ui::from_bytes(refusal_text(kRightOptions)));
  EXPECT_FALSE(dialog);
}

// The parameter is one shipped language source, named as a file.
class OptionsInLanguage : public OptionsDialogTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OptionsInLanguage, EveryPageFitsItsTextsWithOneLetterPerControl) {
  // The chosen language stays in force until the scope object is destroyed at the end of the test.
  const ::vp::test::LanguageScope language(GetParam());
  // Stores a password hash in Reserved20; if hashing returns nothing, the plain "x" is stored in
  // its place.
  settings->configurations.set_string("Reserved20", hash_password("x").value_or("x"));
  auto d = open_options(OptionsDialog::kActions);
  for (int page = 0; page < OptionsDialog::kPageCount; ++page) {
    d->show_page(page);
    // Several rounds of events let the page finish its layout before its texts are measured.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    // text_problems returns an empty string when it finds nothing to report on that page.
    EXPECT_EQ(::vp::test::text_problems(d.get()), "") << "page " << page;
  }
  auto check = [](QWidget& w, const char* what) {
    w.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(::vp::test::text_problems(&w), "") << what;
    w.hide();
  };
  // The method window is opened on the copied methods folder with DOD.MET as its starting method.
  SecurityLevelWindow levels(methods_folder(), "DOD.MET");
  check(levels, "security levels");
  EditMethod m = new_edit_method("New", "none");
  m.passes.push_back(EditPass{PassKind::random_char, true, {}, 65, 90});
  MethodEditor editor(m);
  check(editor, "editor, name tab");
  // Tab 1 is the passes tab of the editor.
  editor.tabs()->setCurrentIndex(1);
  check(editor, "editor, passes tab");
  CharTable table(65);
  check(table, "character table");
}

// Each instance is named after its language file up to the first dot, so "german.txt" gives
// "german".
INSTANTIATE_TEST_SUITE_P(Shipped, OptionsInLanguage, ::testing::ValuesIn(::vp::test::kLanguageSources),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param).substr(0, std::string(p.param).find('.'));
                         });

TEST(OptionsTexts, EveryTextHasItsGermanTranslation) {
  // Keys whose text is the same in both languages, left out because they would otherwise be
  // reported as still English.
  const std::set<std::string_view> same = {"OPT_OK",  "PRIO_NORMAL",          "SEC_KB",    "Securitylevel_OK",
                                           "OK",      "Securitylevel_Normal", "PageMethod_Table", "PageNameDescription_Name"};
  std::vector<std::string> names;
  for (const KeyDefault& k : options_text_keys())
    if (!same.count(k.key)) names.push_back(std::string(kOptionsSection) + "." + std::string(k.key));
  for (const KeyDefault& k : security_text_keys())
    if (!same.count(k.key)) names.push_back(std::string(kSecurityLevelSection) + "." + std::string(k.key));
  for (const KeyDefault& k : new_method_text_keys())
    if (!same.count(k.key)) names.push_back(std::string(kNewMethodSection) + "." + std::string(k.key));
  // Every remaining key of the three sections must have a German text; an empty result means
  // still_english found none left in English.
  EXPECT_EQ(::vp::test::still_english(names), "") << "(data/language/tools/german.py writes german.txt)";
}

}  // namespace
}  // namespace vp::purgo
