// SPDX-License-Identifier: GPL-3.0-or-later
// Keeping a file's main data with its window: the two buttons, each
// confirmed, and the question after a copy that fails. The buttons go
// through ADS_FINDER_GET_FILE_TO_ERASE of the built library; the failing
// copy through this program's own copy of the finder, whose writes the
// fault seam can break.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/texts.h"
#include "helperlib/ads_finder.h"
#include "helperlib/ads_settings.h"
#include "helperlib/ui/library_windows.h"
#include "helperlib/ui/window_test_support.h"
#include "platform/sys_calls.h"
#include "support/temp_dir.h"

namespace vp {
namespace {

namespace sfs = std::filesystem;

std::string slurp(const sfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

size_t entries_in(const sfs::path& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : sfs::directory_iterator(dir)) ++n;
  return n;
}

std::string keep_settings(const std::vector<std::string>& paths) {
  helper::AdsSettings s;
  s.keep = true;
  for (const auto& p : paths) s.entries.push_back({true, p, 1, "x"});
  return helper::write_ads_settings(s);
}

enum class Press { kNothing, kStopKeepingYes, kLeaveIntactYes, kStopKeepingNo };

struct KeepCase {
  const char* name;
  Press press;
  enum { kSecondName, kThePath, kNothing } result;
};

TEST(KeepWindow, ButtonsAskFirstAndDecideWhatIsErased) {
  const auto& dll = test::dll_with_windows();
  VP_REQUIRE_PURGODLL();
  const KeepCase cases[] = {
      {"no button: the main data is kept", Press::kNothing, KeepCase::kSecondName},
      {"stop keeping, yes: the whole file", Press::kStopKeepingYes, KeepCase::kThePath},
      {"leave intact, yes: nothing", Press::kLeaveIntactYes, KeepCase::kNothing},
      {"stop keeping, no: the copy goes on", Press::kStopKeepingNo, KeepCase::kSecondName},
  };
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::TempDir tmp("vp-dll-keepwin");
    const sfs::path file = tmp.path / "doc.txt";
    const std::string content(300000, 'M');
    std::ofstream(file, std::ios::binary) << content;
    dll.call("ADS_FINDER_SETUP", {keep_settings({file.string()})});
    QString title;
    QStringList button_texts;
    bool asked = false, leave_has_focus = false;
    test::when_shown("KeepWindow", [&](QWidget* w) {
      title = w->windowTitle();
      auto* stop = w->findChild<QPushButton*>("stopkeeping");
      auto* leave = w->findChild<QPushButton*>("leaveintact");
      button_texts = {stop->text(), leave->text()};
      // The safe way out has the focus; Enter presses neither button.
      leave_has_focus = w->focusWidget() == leave && !stop->isDefault() && !leave->isDefault();
      if (c.press == Press::kNothing) return;
      test::when_box([&](QWidget* box) {
        asked = true;
        // Escape is No. Erasing the whole file takes its named button (Enter
        // is No there); leaving the file intact may take Enter.
        if (c.press == Press::kStopKeepingYes) {
          QPushButton* erase = test::button_named(box, test::helper_qtext("DLL_ADS_KEEP_ERASEBTN"));
          ASSERT_NE(erase, nullptr);
          EXPECT_FALSE(erase->isDefault());
          QTest::mouseClick(erase, Qt::LeftButton);
          return;
        }
        QTest::keyClick(box, c.press == Press::kStopKeepingNo ? Qt::Key_Escape : Qt::Key_Return);
      });
      QTest::mouseClick(c.press == Press::kLeaveIntactYes ? leave : stop, Qt::LeftButton);
    });
    const std::string got = dll.call("ADS_FINDER_GET_FILE_TO_ERASE", {});
    EXPECT_EQ(title, test::helper_qtext("DLL_ADS_KEEP_CAPTION"));
    EXPECT_EQ(test::mnemonics_of(button_texts).size(), 2) << button_texts.join("|").toStdString();
    EXPECT_EQ(asked, c.press != Press::kNothing);
    EXPECT_TRUE(leave_has_focus);
    EXPECT_EQ(slurp(file), content);
    switch (c.result) {
      case KeepCase::kSecondName:
        EXPECT_NE(got, file.string());
        EXPECT_EQ(sfs::path(got).parent_path(), tmp.path);
        EXPECT_EQ(slurp(got), content);
        EXPECT_EQ(entries_in(tmp.path), 2u);
        break;
      case KeepCase::kThePath:
        EXPECT_EQ(got, file.string());
        EXPECT_EQ(entries_in(tmp.path), 1u);  // the copy is gone
        break;
      case KeepCase::kNothing:
        EXPECT_EQ(got, "");
        EXPECT_EQ(entries_in(tmp.path), 1u);
        break;
    }
    EXPECT_EQ(dll.call("ADS_FINDER_GET_FILE_TO_ERASE", {}), "");
  }
}

// Every write fails with EIO while it lives.
class FailWrites {
 public:
  FailWrites() : saved_(sys::calls()) {
    sys::calls().pwrite = [](int, const void*, size_t, off_t) -> ssize_t {
      errno = EIO;
      return -1;
    };
    sys::calls().write = [](int, const void*, size_t) -> ssize_t {
      errno = EIO;
      return -1;
    };
  }
  ~FailWrites() { sys::calls() = saved_; }
  FailWrites(const FailWrites&) = delete;
  FailWrites& operator=(const FailWrites&) = delete;

 private:
  sys::CallTable saved_;
};

TEST(KeepWindow, ACopyThatFailsAsksYesNoOrRetry) {
  test::qt_app();
  helper::load_helper_language();
  test_support::TempDir tmp("vp-dll-keepfail");
  const std::string a = (tmp.path / "a.txt").string(), b = (tmp.path / "b.txt").string();
  for (const auto& p : {a, b}) std::ofstream(p) << std::string(1000, 'k');
  helper::library_ads_finder().setup(keep_settings({a, b}));

  // a: Retry, then No (left alone); b: the named erase button (erased whole).
  std::vector<QString> questions;
  const std::vector<QString> answers = {ui::from_bytes(general_text("ButtonRetry")),
                                        ui::from_bytes(general_text("ButtonNo")),
                                        test::helper_qtext("DLL_ADS_KEEP_ERASEBTN")};
  bool no_is_default = true;
  std::function<void(size_t)> answer = [&](size_t i) {
    if (i >= answers.size()) return;
    test::when_box([&, i](QWidget* box) {
      for (QLabel* l : box->findChildren<QLabel*>())
        if (l->pixmap().isNull() && !l->text().isEmpty()) questions.push_back(l->text());
      answer(i + 1);
      // Enter leaves the file: No is the default, the erase is a named button.
      QPushButton* no = test::button_named(box, ui::from_bytes(general_text("ButtonNo")));
      no_is_default = no_is_default && no != nullptr && no->isDefault();
      QPushButton* chosen = test::button_named(box, answers[i]);
      ASSERT_NE(chosen, nullptr) << answers[i].toStdString();
      QTest::mouseClick(chosen, Qt::LeftButton);
    });
  };
  answer(0);
  std::string got;
  {
    FailWrites fail;
    got = helper::next_stream_file_with_window();
  }
  EXPECT_EQ(got, b);
  EXPECT_TRUE(no_is_default);
  ASSERT_EQ(questions.size(), 3u);
  const QString expected = test::helper_qtext("DLL_ADS_KEEP_CANT") + " \"" + QString::fromStdString(a) + "\". " +
                           test::helper_qtext("DLL_ADS_KEEP_ERASE");
  EXPECT_EQ(questions[0], expected);
  EXPECT_TRUE(questions[2].contains(QString::fromStdString(b)));
  EXPECT_EQ(entries_in(tmp.path), 2u);  // no copy left behind
  EXPECT_EQ(helper::next_stream_file_with_window(), "");
}

}  // namespace
}  // namespace vp
