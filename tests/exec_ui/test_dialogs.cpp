// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs, driven by clicks: the confirmation with its remembered answers,
// the error dialog, the restart dialog's buttons, the automation window, the
// message dialog, the form translator, and a display that goes away.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <thread>

#include "common/string_table.h"
#include "common/texts.h"
#include "exec/run_sink.h"
#include "exec/ui/automation_window.h"
#include "exec/ui/confirm_dialog.h"
#include "exec/ui/error_dialog.h"
#include "exec/ui/progress_window.h"
#include "exec/ui/restart_dialog.h"
#include "exec/ui/wait_window.h"
#include "exec/ui/window_front_end.h"
#include "../dialogs/language_scope.h"
#include "qt_app.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"
#include "ui/translate.h"

namespace vp {
namespace {

// Looks up a text by key with silent_text and turns its bytes into a QString with ui::from_bytes,
// so it can be compared with widget texts.
QString st(const char* key) { return ui::from_bytes(silent_text(key)); }

// progress is declared first, so it exists before the dialogs are built with its address and is
// destroyed after them.
struct Windows {
  ProgressWindow progress;
  ConfirmDialog confirm{&progress};
  ErrorDialog error{&progress};
  RestartDialog restart{&progress};
  AutomationWindow automation{&progress};
  // The pointers in the returned RunWindows stay valid only while this Windows object lives.
  RunWindows all() { return RunWindows{&progress, &confirm, &error, &restart, &automation}; }
};

// Answers every confirmation with `answer` and counts how often it was asked.
void answer_confirmations(ConfirmDialog& dialog, int answer, int& asked) {
  // when_modal fires once for the next modal widget. If that widget is not this dialog, nothing is
  // clicked and nothing is armed again, so each call answers at most one question.
  test::when_modal([&dialog, answer, &asked](QWidget* modal) {
    if (modal != &dialog) return;
    ++asked;
    QTest::mouseClick(dialog.button(answer), Qt::LeftButton);
  });
}

// Checks that a Yes to All or No to All answer is remembered for the rest of the job. The first
// ConfirmErase opens the dialog and Yes to All comes back as kConfirmYes with asked at 1. The next
// two calls, the second for a folder (true), return kConfirmYes without showing the dialog, so
// asked stays at 1. begin_job forgets the answer, which is why the next job asks again.
TEST(ConfirmDialog, YesToAllIsNeverAskedAgainInTheRunAlsoNotForFolders) {
  test::qt_app();
  Windows w;
  WindowFrontEnd front(w.all());
  RunFlags flags;
  RunStats stats;
  RunSink sink(flags, stats, &front, nullptr);
  sink.begin_job(SinkOptions{});
  int asked = 0;
  // Armed before ConfirmErase because ConfirmErase blocks in the dialog's modal loop, and the
  // queued timer only runs inside that loop.
  answer_confirmations(w.confirm, kConfirmYesToAll, asked);
  EXPECT_EQ(sink.ConfirmErase("/srv/one.txt", false, false), kConfirmYes);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(sink.ConfirmErase("/srv/two.txt", false, false), kConfirmYes);
  EXPECT_EQ(sink.ConfirmErase("/srv/folder", true, false), kConfirmYes);
  EXPECT_EQ(asked, 1);
  // A new job asks again.
  sink.begin_job(SinkOptions{});
  answer_confirmations(w.confirm, kConfirmNoToAll, asked);
  EXPECT_EQ(sink.ConfirmErase("/srv/three.txt", false, false), kConfirmNo);
  EXPECT_EQ(sink.ConfirmErase("/srv/four", true, false), kConfirmNo);
  EXPECT_EQ(asked, 2);
  // Both refusals count: the one the dialog was asked for and the one answered from the remembered
  // No to All.
  EXPECT_EQ(stats.declined, 2u);
}

// Cancel on the confirmation asks whether to stop. No there leads back to the same confirmation,
// and its Yes becomes the result of the call.
TEST(ConfirmDialog, CancelThenNoReturnsToTheSameQuestion) {
  test::qt_app();
  Windows w;
  WindowFrontEnd front(w.all());
  RunFlags flags;
  RunStats stats;
  RunSink sink(flags, stats, &front, nullptr);
  sink.begin_job(SinkOptions{});
  std::vector<std::string> seen;
  // Cancel, No to "stop?", then Yes on the confirmation shown again.
  test::when_modal([&](QWidget* modal) {
    seen.push_back(modal->objectName().toStdString());
    QTest::mouseClick(w.confirm.button(kConfirmCancel), Qt::LeftButton);
    test::when_modal([&](QWidget* box) {
      seen.push_back(box->objectName().toStdString());
      auto* dialog = qobject_cast<ui::MessageDialog*>(box);
      ASSERT_NE(dialog, nullptr);
      QTest::mouseClick(dialog->button(ui::kMsgNo), Qt::LeftButton);
      test::when_modal([&](QWidget* again) {
        seen.push_back(again->objectName().toStdString());
        QTest::mouseClick(w.confirm.button(kConfirmYes), Qt::LeftButton);
      });
    });
  });
  EXPECT_EQ(sink.ConfirmErase("/srv/one.txt", false, false), kConfirmYes);
  // The object names show the order of the modal widgets: confirmation, then the stop question,
  // then the confirmation again.
  EXPECT_EQ(seen, (std::vector<std::string>{"TConfirmationDlg", "MessageDialog", "TConfirmationDlg"}));
  // Answering No to the stop question leaves no stop request in the run flags.
  EXPECT_FALSE(flags.any_stop());
}

TEST(ConfirmDialog, ShowsTheRowsAndFitsLongValues) {
  test::qt_app();
  ConfirmDialog d;
  ConfirmQuestion q;
  q.question = silent_text("CONFIRMATION_FILECONFIRM");
  // A 4000-character path and name test the fitting. The width check below shows that they do not
  // widen the dialog past 1600.
  q.path = "/srv/" + std::string(4000, 'x');
  q.rows = {{"Name", std::string(4000, 'x')}, {"Full Path", q.path}, {"Attributes", "Readonly, Hidden"}};
  d.fill(q);
  EXPECT_EQ(d.question_label()->text(), st("CONFIRMATION_FILECONFIRM"));
  EXPECT_EQ(d.table()->rowCount(), 3);
  // Never wider than the screen area a dialog may take.
  EXPECT_LT(d.width(), 1600);
  // Enter keeps the file: No is the default.
  EXPECT_TRUE(d.button(kConfirmNo)->isDefault());
  EXPECT_FALSE(d.button(kConfirmYes)->isDefault());
}

// Panel visibility, the remembered "don't show" tick, and how Escape behaves depending on the
// final ErrorQuestion flag.
TEST(ErrorDialog, AdvancedPanelDontShowAndCancelRules) {
  test::qt_app();
  Windows w;
  WindowFrontEnd front(w.all());
  ErrorDialog& d = w.error;
  // The last field is true here. The Escape cases below show that it governs the Abort button and
  // Escape, apart from the allowed decisions.
  d.fill(ErrorQuestion{"An error\r\n/srv/x", "Cannot open file", "Permission denied", kDecisionRetry | kDecisionAbort, true});
  EXPECT_TRUE(d.advanced_panel()->isHidden());
  QTest::mouseClick(d.advanced_button(), Qt::LeftButton);
  EXPECT_FALSE(d.advanced_panel()->isHidden());
  EXPECT_TRUE(d.retry_button()->isEnabled());

  // Through the front end: Retry chosen in the panel, the box ticked.
  front.error_text = "An error\r\n/srv/x";
  // ReportError takes its question from these public fields and puts its result in decision and
  // dont_show_again.
  front.allowed = kDecisionRetry | kDecisionAbort;
  front.abort_allowed = true;
  test::when_modal([&](QWidget*) {
    QTest::mouseClick(d.dont_show_box(), Qt::LeftButton);
    // The panel opened before stays open.
    EXPECT_FALSE(d.advanced_panel()->isHidden());
    QTest::mouseClick(d.retry_button(), Qt::LeftButton);
  });
  front.ReportError();
  EXPECT_EQ(front.decision, kDecisionRetry);
  EXPECT_TRUE(front.dont_show_again);

  // Escape while the job does not let the user interrupt: the dialog stays.
  d.fill(ErrorQuestion{"e", "k", "s", kDecisionIgnore, false});
  // Shown without a modal loop, so the key can be sent and the visibility read directly.
  d.show();
  QTest::keyClick(&d, Qt::Key_Escape);
  EXPECT_TRUE(d.isVisible());
  EXPECT_FALSE(d.abort_button()->isEnabled());
  // Filled again while visible with the last flag now true. Escape then closes the dialog with
  // kDecisionAbort, even though only Ignore is allowed.
  d.fill(ErrorQuestion{"e", "k", "s", kDecisionIgnore, true});
  QTest::keyClick(&d, Qt::Key_Escape);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.decision(), kDecisionAbort);
}

// One dialog serves every case. A list count of 2 after each ask shows that ask replaces the items
// instead of adding to them.
TEST(RestartDialog, EachButtonGivesItsAnswer) {
  test::qt_app();
  RestartDialog d;
  const std::vector<RestartItem> items = {{"/srv/locked.db", false}, {"/srv/" + std::string(4000, 'y'), false}};
  struct Case {
    const char* button;
    bool confirm_ignore;
    RestartAnswer expected;
  };
  for (const Case& c : {Case{"now", true, RestartAnswer::now}, Case{"later", true, RestartAnswer::later},
                        Case{"ignore", true, RestartAnswer::ignore}}) {
    int warned = 0;
    // Captures c by reference; it refers to a loop element that stays alive for the whole
    // iteration.
    d.confirm_ignore = [&warned, &c] {
      ++warned;
      return c.confirm_ignore;
    };
    test::when_modal([&d, &c](QWidget*) {
      QPushButton* b = std::string(c.button) == "now"     ? d.now_button()
                       : std::string(c.button) == "later" ? d.later_button()
                                                          : d.ignore_button();
      QTest::mouseClick(b, Qt::LeftButton);
    });
    EXPECT_EQ(d.ask(items), c.expected) << c.button;
    // confirm_ignore is consulted only for the ignore button, and only once.
    EXPECT_EQ(warned, std::string(c.button) == "ignore" ? 1 : 0) << c.button;
    EXPECT_EQ(d.list()->count(), 2);
  }
  // "Ignore and continue", then No to the warning: the dialog stays open as
  // it was; Restart Later then still works.
  int warned = 0;
  // Returning false vetoes Ignore, so the dialog must stay open.
  d.confirm_ignore = [&warned] {
    ++warned;
    return false;
  };
  test::when_modal([&d](QWidget*) {
    QTest::mouseClick(d.ignore_button(), Qt::LeftButton);
    EXPECT_TRUE(d.isVisible());
    QTest::mouseClick(d.later_button(), Qt::LeftButton);
  });
  EXPECT_EQ(d.ask(items), RestartAnswer::later);
  EXPECT_EQ(warned, 1);
  // Closing it otherwise leaves the items.
  test::when_modal([&d](QWidget*) { d.reject(); });
  EXPECT_EQ(d.ask(items), RestartAnswer::ignore);
}

// The "now" answer ends the session (the next log-on erases the items): in
// the shipped languages its button and the text beside it say so, and
// neither speaks of restarting the computer.
TEST(RestartDialog, ShippedLanguagesSayTheNowAnswerLogsOff) {
  test::qt_app();
  struct Case {
    const char* source;
    const char* button_says;
    const char* label_says;
    const char* never;  // lower case, in button and label alike
  };
  for (const Case& c : {Case{"english.txt", "Log Off", "logs you off", "restart"},
                        Case{"german.txt", "Abmelden", "Meldet Sie jetzt ab", "neu start"}}) {
    SCOPED_TRACE(c.source);
    // The dialog is built after each language is loaded, so its texts come from that language
    // file.
    test::LanguageScope language(c.source);
    RestartDialog d;
    d.fill({{"/srv/locked.db", false}});
    d.show();
    const QString button = ui::without_mnemonic(d.now_button()->text());
    const QString label = d.findChild<QLabel*>(QStringLiteral("lblRestartNow"))->text();
    EXPECT_TRUE(button.contains(QString::fromUtf8(c.button_says))) << button.toStdString();
    EXPECT_TRUE(label.contains(QString::fromUtf8(c.label_says), Qt::CaseInsensitive)) << label.toStdString();
    for (const QString& text : {button, label})
      EXPECT_FALSE(text.toLower().contains(QString::fromUtf8(c.never))) << text.toStdString();
    // text_problems gives an empty string when it finds nothing to report.
    EXPECT_EQ(test::text_problems(&d), "");
  }
}

TEST(AutomationWindow, ChoicesRoundTripAndLaterRowsWin) {
  test::qt_app();
  AutomationWindow a;
  struct Case {
    AutomationChoice in;
    AutomationChoice out;
  };
  // Fields are listed in declaration order. When the first three are all set, only the third comes
  // back. When the fifth and sixth are both set, only the sixth comes back. The fourth survives
  // beside the first. A default choice round-trips unchanged.
  const Case cases[] = {
      {{}, {}},
      {{true, false, false, false, false, false}, {true, false, false, false, false, false}},
      {{true, false, false, true, false, false}, {true, false, false, true, false, false}},
      {{false, true, false, false, false, false}, {false, true, false, false, false, false}},
      {{false, false, true, false, false, false}, {false, false, true, false, false, false}},
      {{true, true, true, false, false, false}, {false, false, true, false, false, false}},
      {{false, false, false, false, true, true}, {false, false, false, false, false, true}},
      {{false, false, false, false, true, false}, {false, false, false, false, true, false}},
  };
  for (const Case& c : cases) {
    a.load(c.in);
    const AutomationChoice got = a.choice();
    EXPECT_EQ(got.auto_restart, c.out.auto_restart);
    EXPECT_EQ(got.sl_files, c.out.sl_files);
    EXPECT_EQ(got.nsl_files, c.out.nsl_files);
    EXPECT_EQ(got.shutdown_instead_restart, c.out.shutdown_instead_restart);
    EXPECT_EQ(got.auto_shutdown, c.out.auto_shutdown);
    EXPECT_EQ(got.auto_close, c.out.auto_close);
  }
  // Through the progress window's button: OK applies to the running job only.
  Windows w;
  WindowFrontEnd front(w.all());
  JobOptions job;
  // JobStarted gives the front end the running job. The automation button then opens the window
  // modally, and the callback answers it.
  front.JobStarted(job);
  test::when_modal([&w](QWidget*) {
    QTest::mouseClick(w.automation.restart_later, Qt::LeftButton);
    QTest::mouseClick(w.automation.shutdown, Qt::LeftButton);
    w.automation.accept();
  });
  QTest::mouseClick(w.progress.findChild<QPushButton*>(QStringLiteral("btnAutomation")), Qt::LeftButton);
  // Each check starts from a fresh copy of job, so only the choice stored in the front end can
  // make a difference.
  JobOptions applied = job;
  front.ApplyAutomation(applied);
  EXPECT_TRUE(applied.sl_files);
  EXPECT_TRUE(applied.auto_shutdown);
  EXPECT_FALSE(applied.auto_restart);
  // Cancel changes nothing.
  test::when_modal([&w](QWidget*) {
    // A click before reject must not take effect. sl_files staying true shows that the earlier OK
    // still applies to the job.
    QTest::mouseClick(w.automation.restart_now, Qt::LeftButton);
    w.automation.reject();
  });
  QTest::mouseClick(w.progress.findChild<QPushButton*>(QStringLiteral("btnAutomation")), Qt::LeftButton);
  JobOptions again = job;
  front.ApplyAutomation(again);
  EXPECT_FALSE(again.auto_restart);
  EXPECT_TRUE(again.sl_files);
}

TEST(MessageDialog, ButtonsAnswerAndEscapeIsCancel) {
  test::qt_app();
  test::when_modal([](QWidget* m) {
    auto* d = qobject_cast<ui::MessageDialog*>(m);
    QTest::mouseClick(d->button(ui::kMsgRetry), Qt::LeftButton);
  });
  EXPECT_EQ(ui::message_box(nullptr, QStringLiteral("t"), ui::MsgKind::error, ui::kMsgRetry | ui::kMsgCancel),
            ui::kMsgRetry);
  // Escape on a Yes/No box returns kMsgNo, since the box has no Cancel button.
  test::when_modal([](QWidget* m) { QTest::keyClick(m, Qt::Key_Escape); });
  EXPECT_EQ(ui::message_box(nullptr, QStringLiteral("t"), ui::MsgKind::warning, ui::kMsgYes | ui::kMsgNo),
            ui::kMsgNo);
  // Every button answers to its own Alt+letter.
  ui::MessageDialog d(QString(5000, QChar('w')), ui::MsgKind::information,
                      ui::kMsgYes | ui::kMsgYesToAll | ui::kMsgNo | ui::kMsgNoToAll | ui::kMsgCancel);
  QStringList letters;
  for (ui::MsgButton b : {ui::kMsgYes, ui::kMsgYesToAll, ui::kMsgNo, ui::kMsgNoToAll, ui::kMsgCancel}) {
    const QString text = d.button(b)->text();
    // The letter after the first '&' is the accelerator. Lower-casing and then removing duplicates
    // leaves five entries only if all five letters differ.
    const qsizetype at = text.indexOf(QChar('&'));
    ASSERT_GE(at, 0) << text.toStdString();
    letters << text.mid(at + 1, 1).toLower();
  }
  letters.removeDuplicates();
  EXPECT_EQ(letters.size(), 5);
  EXPECT_LT(d.sizeHint().width(), 1600);  // a long text wraps
}

// Replaces the global string table for the test and restores the saved values and the sorted flag
// at the end. Only EXPECTs are used, so the restore always runs.
TEST(FormTranslation, KeyRuleNamesHintsAndKinds) {
  test::qt_app();
  TValueList& table = string_table();
  const std::vector<TValue> saved = table.values();
  const bool sorted = table.sorted();
  // Keys are the upper-case form name, a dot and the widget name, with a .HINT suffix for the tool
  // tip. The form's own name as the widget name sets the window title.
  table.assign(false, {{"TFORMAUTOCLOSE.TFORMAUTOCLOSE", "Automatik"},
                       {"TFORMAUTOCLOSE.RADIONOTHING", "Nichts tun"},
                       {"TFORMAUTOCLOSE.RADIONOTHING.HINT", "Tipp"},
                       {"TFORMAUTOCLOSE.CHECKBEFORERESTART", "Herunterfahren"},
                       {"TFORMAUTOCLOSE.GROUPBOX2", "Ohne Neustart"}});
  {
    AutomationWindow a;
    // Returns how many texts it set: five here, one for each table entry, the hint included.
    EXPECT_EQ(ui::translate_form(&a), 5);
    EXPECT_EQ(a.windowTitle(), QStringLiteral("Automatik"));
    EXPECT_EQ(a.nothing->text(), QStringLiteral("Nichts tun"));
    EXPECT_EQ(a.nothing->toolTip(), QStringLiteral("Tipp"));
    EXPECT_EQ(a.shutdown_instead->text(), QStringLiteral("Herunterfahren"));
    EXPECT_EQ(a.restart_now->text().isEmpty(), false);  // no key: unchanged
  }
  {
    AutomationWindow a;
    const QString check = a.shutdown_instead->text();
    ui::TranslateOptions o;
    o.include_hint = false;
    // Check boxes are left out of the kinds translated, and include_hint is off. The check box
    // keeps its text, no tool tip is set, and the radio button is still translated.
    o.supported = ui::kTrAll & ~ui::kTrCheckBox;
    ui::translate_form(&a, o);
    EXPECT_EQ(a.nothing->toolTip(), QString());
    EXPECT_EQ(a.shutdown_instead->text(), check);
    EXPECT_EQ(a.nothing->text(), QStringLiteral("Nichts tun"));
  }
  table.assign(sorted, saved);
}

// A worker thread blocks in Confirm waiting for the window thread. display_lost releases it with
// kConfirmNo, the answer used when nobody can answer.
TEST(WindowFrontEnd, DisplayLostReleasesAWaitingQuestionWithTheUnattendedAnswer) {
  test::qt_app();
  Windows w;
  WindowFrontEnd front(w.all());
  std::vector<std::string> notes;
  front.note = [&notes](const std::string& line) { notes.push_back(line); };
  EXPECT_TRUE(front.CanAsk());
  int answer = -1;
  std::thread run([&] {
    ConfirmQuestion q;
    q.path = "/srv/x";
    answer = front.Confirm(q);  // waits for the window thread
  });
  // The window thread never gets to it: the display is gone.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  front.display_lost();
  run.join();
  EXPECT_EQ(answer, kConfirmNo);
  EXPECT_FALSE(front.CanAsk());
  // After the loss every question gets its unattended answer: No to yes/no, Ignore for errors, and
  // no stop request.
  EXPECT_FALSE(front.AskYesNo("stop?"));
  front.ReportError();
  EXPECT_EQ(front.decision, kDecisionIgnore);
  EXPECT_EQ(front.take_stop(), StopRequest::none);
  // The loss is reported once through note, whatever was asked after it.
  ASSERT_EQ(notes.size(), 1u);  // said once, in the log
  // Processes the question still queued for the window thread; the test expects it to be dropped
  // without being shown.
  QApplication::processEvents();  // the stale question is dropped unseen
}

TEST(WaitWindow, CancelAndCloseStopWaitingButNotInNetworkMode) {
  test::qt_app();
  WaitWindowQt local(false);
  local.show();
  EXPECT_TRUE(local.keep_waiting());
  QTest::mouseClick(local.cancel_button(), Qt::LeftButton);
  EXPECT_FALSE(local.keep_waiting());
  WaitWindowQt closed(false);
  closed.show();
  closed.close();
  EXPECT_FALSE(closed.keep_waiting());
  // In network mode (true) Cancel is disabled, and closing the window does not end the wait.
  WaitWindowQt network(true);
  network.show();
  EXPECT_FALSE(network.cancel_button()->isEnabled());
  network.close();
  EXPECT_TRUE(network.keep_waiting());
}

}  // namespace
}  // namespace vp
