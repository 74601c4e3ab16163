// SPDX-License-Identifier: GPL-3.0-or-later
// What the progress window says at the end of a run that did not do all its
// work (stopped, an item left, every item declined), the readable figures
// during a run, and the answer Enter gives in every question that erases.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "common/texts.h"
#include "exec/run_state.h"
#include "exec/ui/automation_window.h"
#include "exec/ui/confirm_dialog.h"
#include "exec/ui/error_dialog.h"
#include "exec/ui/progress_window.h"
#include "exec/ui/restart_dialog.h"
#include "exec/ui/window_front_end.h"
#include "exec/window_texts.h"
#include "qt_app.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"
#include "ui/units.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace vp {
namespace {

QString st(const char* key) { return ui::from_bytes(silent_text(key)); }
QString wt(const char* key) { return ui::from_bytes(window_text(key)); }

template <typename T>
T* child(QWidget& w, const char* name) {
  T* found = w.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

ProgressReport at(uint32_t op, double item, double overall) {
  ProgressReport r;
  r.operation_code = op;
  r.stage_text = "Erasing";
  r.current_object = "/srv/big.bin";
  r.item_fraction = item;
  r.overall_fraction = overall;
  return r;
}

struct EndRun {
  ProgressWindow progress;
  ConfirmDialog confirm{&progress};
  ErrorDialog error{&progress};
  RestartDialog restart{&progress};
  AutomationWindow automation{&progress};
  WindowFrontEnd front{RunWindows{&progress, &confirm, &error, &restart, &automation}};
  RunStats stats;
  RunFlags flags;
  std::vector<DesktopNotification> notified;
  EndRun() {
    progress.notify = [this](const DesktopNotification& n) { notified.push_back(n); };
    progress.resize(600, 360);
    front.attach(&stats, &flags);
    front.JobStarted(JobOptions{});
  }
  bool mark_shown(const char* name) { return !child<QLabel>(progress, name)->isHidden(); }
};

TEST(ProgressEndState, StopKeepsTheBarsWhereTheWorkStoppedAndNeverSaysDone) {
  test::qt_app();
  EndRun run;
  JobOptions o;
  o.scramble_file_properties = true;
  run.progress.job_started(o, "Gutmann");
  run.stats.identified_files = 3;
  ProgressReport r = at(kOpFiles, 0.4, 0.3);
  r.stats = run.stats;
  ASSERT_TRUE(run.progress.refresh(r, 0));
  // Stop: the reports that follow carry the stop, then the idle report.
  run.flags.raise_stop();
  r.stopped = true;
  r.item_fraction = 1.0;
  r.overall_fraction = 1.0;
  run.progress.refresh(r, 200);
  ProgressReport idle = at(kOpIdle, 0, 1.0);
  idle.stopped = true;
  idle.stats = run.stats;
  run.progress.refresh(idle, 400);
  run.front.Finished(silent_text("GUI_WIPINGINTERRUPTED"));

  EXPECT_EQ(run.progress.end_state(), EndState::stopped);
  EXPECT_EQ(child<QProgressBar>(run.progress, "barOverall")->value(), 30);
  QProgressBar* item = child<QProgressBar>(run.progress, "barItem");
  EXPECT_FALSE(item->isHidden());
  EXPECT_EQ(item->value(), 40);
  const QString header = child<QLabel>(run.progress, "pnlNowErasing")->text();
  EXPECT_NE(header, st("GUI_DONE"));
  EXPECT_EQ(header, wt("WIN_STOPPED"));
  for (const char* mark : {"lblWipeMark", "lblRegMark", "lblScrambleMark", "lblFreeMark"})
    EXPECT_FALSE(run.mark_shown(mark)) << mark;
  // Work that was still to come says so.
  EXPECT_EQ(child<QLabel>(run.progress, "lblScrambleValue")->text(), wt("WIN_NOTDONE"));
  EXPECT_EQ(child<QPushButton>(run.progress, "btnStop")->text(), st("GENERIC_BTN_CLOSE"));
  // A report retried after the end paints nothing over it.
  ProgressReport late = at(kOpFiles, 0.9, 0.9);
  late.stats = run.stats;
  EXPECT_FALSE(run.progress.refresh(late, 5000));
  EXPECT_EQ(child<QProgressBar>(run.progress, "barOverall")->value(), 30);
}

TEST(ProgressEndState, AnItemLeftShowsNoDoneNoTickAndTheReasonInTheWindow) {
  test::qt_app();
  EndRun run;
  run.stats.identified_files = 3;
  run.stats.wiped_files = 2;
  run.stats.items_not_erased = 1;
  ProgressReport r = at(kOpFiles, 1.0, 0.9);
  r.stats = run.stats;
  run.progress.refresh(r, 0);
  ProgressReport idle = at(kOpIdle, 0, 1.0);
  idle.stats = run.stats;
  run.progress.refresh(idle, 500);
  // Even a caption that says completed does not make it so.
  run.front.Finished(silent_text("GUI_WIPINGCOMPLETED"));
  EXPECT_EQ(run.progress.end_state(), EndState::not_completed);
  EXPECT_NE(child<QLabel>(run.progress, "pnlNowErasing")->text(), st("GUI_DONE"));
  EXPECT_FALSE(run.mark_shown("lblWipeMark"));
  EXPECT_LT(child<QProgressBar>(run.progress, "barOverall")->value(), 100);
  EXPECT_TRUE(child<QProgressBar>(run.progress, "barItem")->isHidden());  // the notes say what stayed

  // A run so short that the bar was never drawn before its end still shows
  // the share it erased, not an empty bar and not a full one.
  EndRun quick;
  ProgressReport quick_idle = at(kOpIdle, 0, 1.0);
  quick_idle.stats = run.stats;
  quick.progress.refresh(quick_idle, 50);
  EXPECT_EQ(child<QProgressBar>(quick.progress, "barOverall")->value(), 66);

  RunEnd end;
  end.items_erased = 2;
  end.items_not_erased = 1;
  end.bytes = 3 * 1024 * 1024;
  end.elapsed_ms = 65'000;
  end.notes = {"Not erased: /srv/locked.bin - Permission denied",
               "Overwriting cannot guarantee that old data on this volume is gone: Volume: /srv"};
  run.progress.show_end(end);
  const QString notes = child<QLabel>(run.progress, "lblNotes")->toolTip();
  EXPECT_TRUE(notes.contains(QStringLiteral("/srv/locked.bin - Permission denied")));
  EXPECT_TRUE(notes.contains(QStringLiteral("Overwriting cannot guarantee")));
  const QString summary = child<QLabel>(run.progress, "lblSummary")->text();
  EXPECT_EQ(summary, wt("WIN_SUMMARY").arg(2).arg(ui::size_text(end.bytes)).arg(1).arg(QStringLiteral("1:05")));
  EXPECT_FALSE(child<QWidget>(run.progress, "pnlEnd")->isHidden());
  // No log file: no log line and no button that opens nothing.
  EXPECT_TRUE(child<QPushButton>(run.progress, "btnOpenLog")->isHidden());
}

// A note longer than the window is cut with "..." and keeps its full text
// as a tooltip; Open Log hands the log to the desktop, and where nothing can
// open it the window says where the log is.
TEST(ProgressEndState, CutNotesKeepTheirTextAndOpenLogOpensTheLog) {
  test::qt_app();
  EndRun run;
  const std::string dir = ::testing::TempDir() + "vp-openlog-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string log = dir + "/erase.log";
  std::ofstream(log) << "log\n";
  RunEnd end;
  end.items_erased = 1;
  const std::string storage =
      "Overwriting cannot guarantee that old data on this volume is gone: its storage may write new data to new "
      "places and keep the old copies out of reach of any program. To destroy them, wipe the whole device with the "
      "disk wiper. Volume: /srv (device with discard (trim) enabled vda)";
  end.notes = {"Not erased: /srv/a.bin - Permission denied", storage};
  end.log_path = log;
  run.progress.show();
  run.progress.show_end(end);
  auto* notes = child<QLabel>(run.progress, "lblNotes");
  const QStringList shown = notes->text().split(QChar('\n'));
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[0], QStringLiteral("Not erased: /srv/a.bin - Permission denied"));
  EXPECT_TRUE(shown[1].endsWith(QChar(0x2026))) << shown[1].toStdString();  // cut to the window
  EXPECT_TRUE(notes->toolTip().contains(QString::fromStdString(storage))) << notes->toolTip().toStdString();

  auto* open = child<QPushButton>(run.progress, "btnOpenLog");
  ASSERT_FALSE(open->isHidden());
  QStringList opened;
  run.progress.open_log = [&opened](const QString& path) {
    opened << path;
    return true;
  };
  QTest::mouseClick(open, Qt::LeftButton);
  EXPECT_EQ(opened, QStringList{QString::fromStdString(log)});
  // Nothing to open it with: a box names the log's place.
  run.progress.open_log = [](const QString&) { return false; };
  QString said;
  test::when_modal([&said](QWidget* modal) {
    auto* box = qobject_cast<ui::MessageDialog*>(modal);
    if (box == nullptr) return;
    said = box->text_label()->text();
    box->button(ui::kMsgOk)->click();
  });
  QTest::mouseClick(open, Qt::LeftButton);
  EXPECT_TRUE(said.contains(QString::fromStdString(log))) << said.toStdString();
  std::filesystem::remove_all(dir);
}

TEST(ProgressEndState, ACompleteRunIsDoneWithItsTicks) {
  test::qt_app();
  EndRun run;
  run.stats.identified_files = 2;
  run.stats.wiped_files = 2;
  ProgressReport idle = at(kOpIdle, 0, 1.0);
  idle.stats = run.stats;
  run.progress.refresh(idle, 0);
  run.front.Finished(silent_text("GUI_WIPINGCOMPLETED"));
  EXPECT_EQ(run.progress.end_state(), EndState::completed);
  EXPECT_EQ(child<QLabel>(run.progress, "pnlNowErasing")->text(), st("GUI_DONE"));
  EXPECT_TRUE(run.mark_shown("lblWipeMark"));
  EXPECT_EQ(child<QProgressBar>(run.progress, "barOverall")->value(), 100);
}

// A run that took a while and ended while its window was not in front tells
// the desktop how it ended; one watched to its end, or a short one, does not.
TEST(ProgressEndState, ALongRunEndingBehindOtherWindowsTellsTheDesktopHowItEnded) {
  test::qt_app();
  struct Case {
    const char* name;
    bool stop;
    int64_t elapsed_ms;
    bool in_front;
    bool told;
  };
  for (const Case& c : {Case{"short", false, 2000, false, false}, Case{"watched", false, 60000, true, false},
                        Case{"done behind", false, 60000, false, true}, Case{"stopped behind", true, 60000, false, true}}) {
    SCOPED_TRACE(c.name);
    EndRun run;
    if (c.in_front) {
      run.progress.show();
      run.progress.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&run.progress));
    }
    run.stats.identified_files = 2;
    run.stats.wiped_files = c.stop ? 1 : 2;
    if (c.stop) run.flags.raise_stop();
    ProgressReport idle = at(kOpIdle, 0, 1.0);
    idle.stats = run.stats;
    idle.stopped = c.stop;
    run.progress.refresh(idle, 0);
    run.front.Finished(silent_text(c.stop ? "GUI_WIPINGINTERRUPTED" : "GUI_WIPINGCOMPLETED"));
    RunEnd end;
    end.items_erased = run.stats.wiped_files;
    end.items_not_erased = 2 - run.stats.wiped_files;
    end.elapsed_ms = c.elapsed_ms;
    run.progress.show_end(end);
    ASSERT_EQ(run.notified.size(), c.told ? 1u : 0u);
    if (!c.told) continue;
    const DesktopNotification& n = run.notified[0];
    EXPECT_EQ(n.summary, c.stop ? window_text("WIN_STOPPED") : silent_text("GUI_WIPINGCOMPLETED"));
    EXPECT_EQ(n.critical, c.stop);
    EXPECT_EQ(QString::fromStdString(n.body), child<QLabel>(run.progress, "lblSummary")->text());
    EXPECT_EQ(n.desktop_entry, "velmar-purgo");
  }
}

// A controller's abort ends the run and closes its window; a run that
// ended on its own keeps the window for Close.
TEST(ProgressEndState, AControllersAbortClosesTheWindow) {
  test::qt_app();
  for (bool external_abort : {false, true}) {
    EndRun run;
    int closed = 0;
    run.front.on_closed = [&closed] { ++closed; };
    run.progress.show();
    if (external_abort) {
      run.flags.raise_stop();
      run.flags.close_requested = true;
    }
    run.front.Finished(silent_text(external_abort ? "GUI_WIPINGINTERRUPTED" : "GUI_WIPINGCOMPLETED"));
    run.front.run_ended();
    EXPECT_EQ(closed, external_abort ? 1 : 0) << external_abort;
    run.progress.hide();
  }
}

TEST(ProgressEndState, ScrambleIsNotDoneWhenEveryItemWasDeclined) {
  test::qt_app();
  EndRun run;
  JobOptions o;
  o.scramble_file_properties = true;
  run.progress.job_started(o, "");
  run.stats.identified_files = 2;
  run.stats.declined = 2;
  ProgressReport idle = at(kOpIdle, 0, 1.0);
  idle.stats = run.stats;
  run.progress.refresh(idle, 0);
  EXPECT_NE(child<QLabel>(run.progress, "lblScrambleValue")->text(), st("GUI_DONE2"));
  EXPECT_FALSE(run.mark_shown("lblScrambleMark"));
}

TEST(ProgressFigures, PassTimeLeftAndARateInReadableUnits) {
  test::qt_app();
  EndRun run;
  ProgressReport r = at(kOpFiles, 0.5, 0.25);
  r.pass_number = 2;
  r.pass_count = 35;
  r.byte_count = 0;
  run.progress.refresh(r, 1000);
  r.byte_count = 412ull * 1024 * 1024 * 2;  // two seconds later
  run.progress.refresh(r, 3002);
  r.byte_count = 412ull * 1024 * 1024 * 4;
  run.progress.refresh(r, 5004);
  EXPECT_EQ(child<QLabel>(run.progress, "lblItemBar")->text(),
            wt("WIN_ITEMBAR") + QStringLiteral(" - ") + wt("WIN_PASS").arg(2).arg(35));
  EXPECT_TRUE(child<QLabel>(run.progress, "valKbps")->text().endsWith(QStringLiteral("/s")));
  EXPECT_TRUE(child<QLabel>(run.progress, "valKbps")->text().contains(st("GENERIC_MBYTE")));
  // A quarter done after four seconds: twelve seconds to go.
  EXPECT_EQ(child<QLabel>(run.progress, "valTimeLeft")->text(), QStringLiteral("0:12"));
}

TEST(Units, SizesRatesAndDurationsInOneFormat) {
  test::qt_app();
  QLocale::setDefault(QLocale::c());
  struct Case {
    uint64_t bytes;
    QString text;
  } cases[] = {
      {0, QStringLiteral("0 ") + st("GENERIC_BYTE")},
      {17, QStringLiteral("17 ") + st("GENERIC_BYTE")},
      {1023, QStringLiteral("1023 ") + st("GENERIC_BYTE")},
      {1536, QStringLiteral("1.5 ") + st("GENERIC_KBYTE")},
      {3ull << 20, QStringLiteral("3.0 ") + st("GENERIC_MBYTE")},
      {5ull << 40, QStringLiteral("5120.0 ") + st("GENERIC_GBYTE")},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::size_text(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(ui::rate_text(412ull << 20), QStringLiteral("412.0 ") + st("GENERIC_MBYTE") + QStringLiteral("/s"));
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(ui::size_text(1536), QStringLiteral("1,5 ") + st("GENERIC_KBYTE"));
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(ui::duration_text(0), QStringLiteral("0:00"));
  EXPECT_EQ(ui::duration_text(65), QStringLiteral("1:05"));
  EXPECT_EQ(ui::duration_text(3723), QStringLiteral("1:02:03"));
}

// Enter on a question that erases keeps everything: the default is the safe
// answer, and the button that erases says so.
TEST(SafeDefaults, EnterNeverErases) {
  test::qt_app();
  {
    ConfirmDialog d;
    ConfirmQuestion q;
    q.question = "Are you sure you want to erase the following file?";
    q.path = "/srv/a.txt";
    q.rows = {{"Name", "a.txt"}, {silent_text("GENERIC_DOSNAME"), "A~1.TXT"}};
    test::when_modal([&d](QWidget*) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &d, Qt::Key_Return); });
    EXPECT_EQ(d.ask(q), kConfirmNo);
    EXPECT_TRUE(d.button(kConfirmNo)->isDefault());
    EXPECT_FALSE(d.button(kConfirmYes)->isDefault());
    EXPECT_EQ(d.button(kConfirmYes)->text(), wt("WIN_ERASE"));
    EXPECT_EQ(d.table()->rowCount(), 1);  // no "DOS name" row on this system
  }
  {
    ErrorDialog d;
    d.fill(ErrorQuestion{"An error\r\n/srv/x", "Cannot open file", "Permission denied", kDecisionIgnore | kDecisionRetry, true});
    d.show();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &d, Qt::Key_Return);
    // Enter chose nothing: the question is still open, no button is the default.
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.ignore_button()->isDefault());
    d.hide();
  }
  {
    RestartDialog d;
    test::when_modal([&d](QWidget*) { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &d, Qt::Key_Return); });
    EXPECT_EQ(d.ask({RestartItem{"/srv/in-use.log", false}}), RestartAnswer::later);
  }
}

TEST(ConfirmRows, TimesFollowTheLocaleAndSizesTheOneFormat) {
  test::qt_app();
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  ConfirmDialog d;
  ConfirmQuestion q;
  q.question = "Are you sure?";
  q.path = "/srv/a.txt";
  q.rows = {{"Size", "17 Byte"}, {"Modified", "2026/1/2 1:02:03 PM"}, {"Name", "a.txt"}};
  q.row_bytes[0] = 17;
  const int64_t when = 1767355323;  // 2 January 2026, 12:02:03 UTC
  q.row_times[1] = when;
  d.fill(q);
  EXPECT_EQ(d.table()->item(0, 1)->text(), ui::size_text(17));
  EXPECT_FALSE(d.table()->item(0, 1)->text().contains(QStringLiteral(".00")));
  const QString time = d.table()->item(1, 1)->text();
  EXPECT_EQ(time, QLocale().toString(QDateTime::fromSecsSinceEpoch(when), QLocale::ShortFormat));
  EXPECT_FALSE(time.contains(QStringLiteral("PM")));
  EXPECT_TRUE(time.contains(QStringLiteral("02.01.")));
  EXPECT_EQ(d.table()->item(2, 1)->text(), QStringLiteral("a.txt"));
  QLocale::setDefault(QLocale::c());
}

// The restart question names the program that holds the file open.
TEST(RestartDialogHolder, NamesTheProgramThatHoldsTheFile) {
  test::qt_app();
  const std::string dir = ::testing::TempDir() + "vp-holder-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string file = dir + "/in-use.log";
  std::ofstream(file) << "in use\n";
  // A program of its own holds it: sleep with the file open on descriptor 3.
  ASSERT_EQ(std::system(("bash -c 'exec 3>>\"" + file + "\"; exec sleep 30' & echo $! > \"" + dir + "/pid\"").c_str()), 0);
  std::string pid;
  for (int i = 0; i < 50 && pid.empty(); ++i) {
    std::ifstream(dir + "/pid") >> pid;
    QTest::qWait(20);
  }
  QTest::qWait(200);  // the shell has become sleep, holding the file
  RestartDialog d;
  QString row;
  test::when_modal([&d, &row](QWidget*) {
    row = d.findChild<QListWidget*>(QStringLiteral("lstFiles"))->item(0)->text();
    d.reject();
  });
  d.ask({RestartItem{file, false}});
  std::system(("kill " + pid).c_str());
  std::filesystem::remove_all(dir);
  EXPECT_TRUE(row.startsWith(QString::fromStdString(file))) << row.toStdString();
  EXPECT_TRUE(row.contains(wt("WIN_HELDBY").arg(QStringLiteral("sleep")))) << row.toStdString();
}

TEST(ErrorDialogAdvanced, RememberedAndItsTextToggles) {
  test::qt_app();
  ErrorDialog d;
  d.fill(ErrorQuestion{"e", "k", "s", kDecisionRetry, true});
  EXPECT_EQ(d.advanced_button()->text(), st("ERRORDLG_SHOWADVANCED"));
  QTest::mouseClick(d.advanced_button(), Qt::LeftButton);
  EXPECT_EQ(d.advanced_button()->text(), wt("WIN_HIDEADVANCED"));
  d.fill(ErrorQuestion{"e2", "k", "s", kDecisionRetry, true});
  EXPECT_FALSE(d.advanced_panel()->isHidden());
  EXPECT_EQ(d.advanced_button()->text(), wt("WIN_HIDEADVANCED"));
}

}  // namespace
}  // namespace vp
