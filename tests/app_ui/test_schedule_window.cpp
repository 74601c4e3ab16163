// SPDX-License-Identifier: GPL-3.0-or-later
// The window of scheduled runs, opened by the "Scheduler" header button and
// driven offscreen by keyboard: it lists purgo's own units only; Add
// writes the service and timer for Privacy Guard, Erase for Good on the
// volume chosen, or a copy of the erase list; Remove takes the chosen one
// away; without a systemd user manager nothing is written and the crontab
// line is shown to be copied; the texts fit in each language.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include "app/ui/good_texts.h"
#include "app/ui/schedule_window.h"
#include "dialogs/language_scope.h"
#include "main_window_fixture.h"
#include "ui/text_fit.h"

namespace vp::purgo {
namespace {

using test::put;
using test::slurp;
namespace sfs = std::filesystem;

// Presses Tab from whichever widget holds focus (or from the dialog when none does) until `target`
// has focus, at most 24 times, and returns whether it got there. The cap ends the loop when
// `target` is not in the tab chain. The last check counts the focus left by the 24th press.
bool tab_to(QWidget* dialog, QWidget* target) {
  for (int i = 0; i < 24; ++i) {
    if (dialog->focusWidget() == target) return true;
    QWidget* at = dialog->focusWidget();
    QTest::keyClick(at != nullptr ? at : dialog, Qt::Key_Tab);
  }
  return dialog->focusWidget() == target;
}

// Picks row `row` of a combo box with the keyboard.
void choose(QWidget* dialog, QComboBox* box, int row) {
  ASSERT_TRUE(tab_to(dialog, box)) << box->objectName().toStdString() << " is not reached by Tab";
  // Home first so the Down presses count from row 0 whatever was chosen before; row 2, for
  // example, is Home and then two Downs.
  QTest::keyClick(box, Qt::Key_Home);
  for (int i = 0; i < row; ++i) QTest::keyClick(box, Qt::Key_Down);
  // Fails if a row was skipped or the box has fewer rows than asked for.
  ASSERT_EQ(box->currentIndex(), row);
}

void press(QWidget* dialog, QPushButton* b) {
  ASSERT_TRUE(tab_to(dialog, b)) << "not reached by Tab";
  // Space presses the focused button the way a user would. Reaching it by Tab first makes a button
  // that is outside the tab order fail the test.
  QTest::keyClick(b, Qt::Key_Space);
}

class ScheduleWindowTest : public test::MainWindowTest {
 protected:
  void SetUp() override {
    test::MainWindowTest::SetUp();
    // Points the user's StartUp folder into the test directory, under the same xdg folder as the
    // unit folder that units() checks.
    folders.user_shell["StartUp"] = (dir.path / "xdg" / "autostart").string();
  }

  MainWindow& open_schedules() {
    MainWindow& w = open();
    // The fake systemctl records every argument list in `calls`. It answers 0 while `manager` is
    // true and 1 otherwise, and a test sets `manager` to false to reach the crontab path.
    w.set_systemctl([this](const std::vector<std::string>& args) {
      calls.push_back(args);
      return manager ? 0 : 1;
    });
    w.set_volume_source([this] {
      fs::LocalVolume v;
      // The mount point holds quotes, a blank and a percent sign, so AddAndRemoveByKeyboard can
      // check how the volume is escaped in ExecStart.
      v.mount_point = (dir.path / "my \"usb\" 100%").string();
      return std::vector<fs::LocalVolume>{v};
    });
    return w;
  }

  // Opens the window from the header button and hands it to `act`.
  void with_window(const std::function<void(ScheduleWindow*)>& act) {
    bool seen = false;
    // Registered before the click, because the handler runs while the window is open and `seen` is
    // checked only after the click returns.
    on_modal<ScheduleWindow>([&](ScheduleWindow* w) {
      seen = true;
      act(w);
      // Escape closes a window that `act` left open, so the click at the header button can return.
      if (w->isVisible()) QTest::keyClick(w, Qt::Key_Escape);
    });
    QPushButton* b = window->side_button("HDR_SCHEDULER");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(seen);
  }

  sfs::path units() const { return dir.path / "xdg" / "systemd" / "user"; }
  // Every argument list passed to systemctl, in the order of the calls.
  std::vector<std::vector<std::string>> calls;
  bool manager = true;
};

TEST_F(ScheduleWindowTest, ListsOnlyPurgosOwnUnits) {
  put(units() / "velmar-purgo-4.service",
      "# Velmar Purgo schedule, written by \"purgo --schedule add\"\n[Unit]\nDescription=Velmar Purgo: Privacy Guard, "
      "at log-on\n\n[Service]\nExecStart=\"/usr/bin/purgo\" \"/B\" \"/P\"\n");
  // This unit lacks the "written by" header line and purgo's description, so only unit 4 is
  // listed. The Number column is taken from the file name.
  put(units() / "velmar-purgo-5.service", "[Unit]\nDescription=not ours\n");
  open_schedules();
  with_window([](ScheduleWindow* w) {
    ASSERT_EQ(w->model()->rowCount(), 1);
    EXPECT_EQ(w->model()->index(0, ScheduleListModel::kNumber).data().toString(), QStringLiteral("4"));
    EXPECT_EQ(w->model()->index(0, ScheduleListModel::kWhen).data().toString(), QStringLiteral("At log-on"));
    EXPECT_EQ(w->model()->index(0, ScheduleListModel::kWhat).data().toString(), QStringLiteral("Privacy Guard"));
    EXPECT_FALSE(w->remove_button()->isEnabled()) << "nothing chosen yet";
    EXPECT_FALSE(w->volume_box()->isEnabled()) << "a volume belongs to Erase for Good only";
    EXPECT_TRUE(w->close_button()->isDefault()) << "Enter adds nothing";
  });
}

// Privacy Guard weekly, then Erase for Good daily on the volume, both by
// keyboard; then the first removed again.
TEST_F(ScheduleWindowTest, AddAndRemoveByKeyboard) {
  open_schedules();
  with_window([&](ScheduleWindow* w) {
    // In the what box, row 1 is Privacy Guard, whose service carries "/P". In the when box, row 1
    // is Weekly.
    choose(w, w->what_box(), 1);
    EXPECT_FALSE(w->volume_box()->isEnabled());
    choose(w, w->when_box(), 1);
    press(w, w->add_button());
    ASSERT_EQ(w->model()->rowCount(), 1) << w->status_label()->text().toStdString();
    EXPECT_EQ(w->model()->index(0, ScheduleListModel::kWhen).data().toString(), QStringLiteral("Weekly"));
    EXPECT_TRUE(slurp(units() / "velmar-purgo-1.timer").find("OnCalendar=weekly") != std::string::npos);
    EXPECT_TRUE(slurp(units() / "velmar-purgo-1.service").find("\"/P\"") != std::string::npos);

    // Row 2 of the what box is Erase for Good, the only choice that enables the volume box. Row 0
    // of the when box is daily.
    choose(w, w->what_box(), 2);
    EXPECT_TRUE(w->volume_box()->isEnabled());
    choose(w, w->when_box(), 0);
    press(w, w->add_button());
    ASSERT_EQ(w->model()->rowCount(), 2) << w->status_label()->text().toStdString();
    EXPECT_EQ(w->model()->index(1, ScheduleListModel::kWhat).data().toString(),
              QStringLiteral("Erase Deleted Data on a volume: ") + ui::from_bytes((dir.path / "my \"usb\" 100%").string()));
    const std::string good = slurp(units() / "velmar-purgo-2.service");
    // In the service file, each quote becomes \" and each % becomes %%, and the argument closes
    // with a quote.
    EXPECT_NE(good.find("/GFS=" + dir.path.string() + "/my \\\"usb\\\" 100%%\""), std::string::npos)
        << "the volume as systemd hands it over unchanged: " << good;
    EXPECT_TRUE(slurp(units() / "velmar-purgo-2.timer").find("OnCalendar=daily") != std::string::npos);

    ASSERT_TRUE(tab_to(w, w->list_view()));
    // Home moves to the first row and Space chooses it, which enables Remove.
    QTest::keyClick(w->list_view(), Qt::Key_Home);
    QTest::keyClick(w->list_view(), Qt::Key_Space);
    EXPECT_TRUE(w->remove_button()->isEnabled());
    press(w, w->remove_button());
    ASSERT_EQ(w->model()->rowCount(), 1);
    // The entry that is left keeps number 2; removing a schedule does not renumber the others.
    EXPECT_EQ(w->model()->entry(0).id, 2);
  });
  EXPECT_FALSE(sfs::exists(units() / "velmar-purgo-1.service"));
  EXPECT_FALSE(sfs::exists(units() / "velmar-purgo-1.timer"));
  EXPECT_TRUE(sfs::exists(units() / "velmar-purgo-2.timer"));
  // Adding a schedule asked systemctl to enable and start the first timer.
  EXPECT_NE(std::find(calls.begin(), calls.end(), std::vector<std::string>{"enable", "--now", "velmar-purgo-1.timer"}),
            calls.end());
}

// The erase list: refused while empty; else the list as it is now is
// copied for the schedule and the hand-over file goes again.
TEST_F(ScheduleWindowTest, TheEraseListIsCopiedAsItIsNow) {
  put(dir.path / "files" / "a.txt", "a");
  open_schedules();
  with_window([&](ScheduleWindow* w) {
    // Row 0 of the what box is the erase list. With nothing listed, Add only sets the ListEmpty
    // status and writes nothing.
    choose(w, w->what_box(), 0);
    press(w, w->add_button());
    EXPECT_EQ(w->status_label()->text(), ui::from_bytes(schedule_window_text("Schedules_ListEmpty")));
    EXPECT_EQ(w->model()->rowCount(), 0);
  });
  // Puts the file on the main window's erase list between the two openings of the window.
  add({(dir.path / "files" / "a.txt").string()});
  with_window([&](ScheduleWindow* w) {
    choose(w, w->what_box(), 0);
    // Row 2 of the when box is the log-on run, which gets a service but no timer.
    choose(w, w->when_box(), 2);
    press(w, w->add_button());
    ASSERT_EQ(w->model()->rowCount(), 1) << w->status_label()->text().toStdString();
  });
  // The copy lies under data()/schedules, named after the unit number, with one path per line.
  EXPECT_EQ(slurp(data() / "schedules" / "velmar-purgo-1.list"), (dir.path / "files" / "a.txt").string() + "\n");
  EXPECT_FALSE(sfs::exists(units() / "velmar-purgo-1.timer")) << "a log-on run has no timer";
  for (const auto& e : sfs::directory_iterator(data()))
    EXPECT_FALSE(e.path().extension() == ".list") << e.path() << " was only for the hand-over";
}

// No user manager: nothing is written; the crontab line is there to copy,
// and a log-on run, which cron does not know, says so.
TEST_F(ScheduleWindowTest, WithoutAUserManagerTheCrontabLineIsShown) {
  manager = false;
  open_schedules();
  with_window([&](ScheduleWindow* w) {
    // Hidden until an Add finds no user manager.
    EXPECT_FALSE(w->crontab_line()->isVisible());
    choose(w, w->what_box(), 1);
    choose(w, w->when_box(), 0);
    press(w, w->add_button());
    EXPECT_TRUE(w->crontab_line()->isVisible());
    EXPECT_TRUE(w->crontab_line()->isReadOnly());
    EXPECT_TRUE(w->crontab_line()->text().contains(QStringLiteral("/P"))) << w->crontab_line()->text().toStdString();
    EXPECT_TRUE(tab_to(w, w->crontab_line())) << "the line can be reached to copy it";
    EXPECT_TRUE(w->status_label()->text().contains(QStringLiteral("systemctl --user")));
    // A log-on run cannot be put in a crontab, so the line is hidden again and nothing is listed.
    choose(w, w->when_box(), 2);
    press(w, w->add_button());
    EXPECT_FALSE(w->crontab_line()->isVisible());
    EXPECT_EQ(w->model()->rowCount(), 0);
  });
  // The unit folder is never even created.
  EXPECT_FALSE(sfs::exists(units()));
}

class ScheduleWindowInLanguage : public ScheduleWindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ScheduleWindowInLanguage, TextsFitWithOneLetterPerControl) {
  const ::vp::test::LanguageScope language(GetParam());
  ScheduleStore store(units().string(), (data() / "schedules").string(), "/usr/bin/purgo",
                      [](const std::vector<std::string>&) { return 1; });
  ScheduleWindow w(store, "/usr/bin/purgo", {"/", "/media/usb"}, {});
  w.show();
  // A few event passes let the layout settle before text_problems measures it; an empty string
  // means no text was found that does not fit.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(::vp::test::text_problems(&w), "");
  // Row 1, Privacy Guard, needs neither a volume nor an erase list, so Add gets as far as
  // systemctl.
  w.what_box()->setCurrentIndex(1);
  w.add_button()->click();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(::vp::test::text_problems(&w), "") << "with the crontab line";
}

INSTANTIATE_TEST_SUITE_P(Shipped, ScheduleWindowInLanguage, ::testing::ValuesIn(::vp::test::kLanguageSources),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           // The test's name is the file name up to its first dot: "german.txt"
                           // becomes "german".
                           return std::string(p.param).substr(0, std::string(p.param).find('.'));
                         });

TEST(ScheduleWindowTexts, EveryTextHasItsGermanTranslation) {
  std::vector<std::string> names;
  // Each key is checked as "section.key". still_english returns an empty string when every name
  // has a translation.
  for (const KeyDefault& k : schedule_window_text_keys())
    if (k.key != std::string_view("Schedules_Guard"))  // the feature's name stays
      names.push_back(std::string(kSchedulesSection) + "." + std::string(k.key));
  EXPECT_EQ(::vp::test::still_english(names), "") << "(data/language/tools/german.py writes german.txt)";
}

}  // namespace
}  // namespace vp::purgo
