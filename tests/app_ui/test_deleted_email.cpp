// SPDX-License-Identifier: GPL-3.0-or-later
// The deleted e-mail wizard, offscreen, over a Thunderbird profile of its
// own: the keyboard walks both pages (Enter moves on from the first, never
// finishes on the last), Finish has silent compact the local folders and
// then opens Erase Deleted Data; Cancel, Escape and Enter on the last page
// change nothing; the Trash stays unless it is ticked; a held profile is
// left whole and said; the texts fit in each language.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <unistd.h>

#include <set>

#include "app/exit_codes.h"
#include "app/ui/deleted_email.h"
#include "app/ui/erase_for_good.h"
#include "app/ui/good_texts.h"
#include "dialogs/language_scope.h"
#include "../support/mail_program_turn.h"
#include "main_window_fixture.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

namespace vp::purgo {
namespace {

using test::put;
using test::slurp;
namespace sfs = std::filesystem;

std::string message(const std::string& subject, const std::string& status) {
  return "From - Mon Dec 14 07:00:00 2026\nX-Mozilla-Status: " + status + "\nSubject: " + subject + "\n\nbody of " +
         subject + "\n\n";
}

// Tab until `target` has the focus; false when the chain never reaches it.
bool tab_to(QWidget* dialog, QWidget* target) {
  for (int i = 0; i < 16; ++i) {
    if (dialog->focusWidget() == target) return true;
    QWidget* at = dialog->focusWidget();
    QTest::keyClick(at != nullptr ? at : dialog, Qt::Key_Tab);
  }
  return dialog->focusWidget() == target;
}

void press(QWidget* dialog, QWidget* target) {
  ASSERT_TRUE(tab_to(dialog, target)) << "not reached by Tab";
  QTest::keyClick(target, Qt::Key_Space);
}

// Counts the modal windows of type T that come up while it lives and
// hands each to `act`; unlike a one-time wait it outlasts silent's run.
template <typename T>
class ModalWatch {
 public:
  explicit ModalWatch(std::function<void(T*)> act) {
    QObject::connect(&timer_, &QTimer::timeout, [this, act] {
      if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget()); d && d->isVisible()) {
        ++seen;
        act(d);
      }
    });
    timer_.start(5);
  }
  int seen = 0;

 private:
  QTimer timer_;
};

// Erase for Good windows, each cancelled.
struct GoodWindowWatch : ModalWatch<EraseForGoodWindow> {
  GoodWindowWatch() : ModalWatch([](EraseForGoodWindow* g) { g->cancel_button()->click(); }) {}
};

class DeletedEmailTest : public test::MainWindowTest {
 protected:
  void SetUp() override {
    test::MainWindowTest::SetUp();
    put(root() / "profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=ab.default\nDefault=1\n");
    put(local() / "Inbox", inbox());
    put(local() / "Inbox.msf", "(index)");
    put(local() / "Trash", trash());
  }

  MainWindow& open_mail(bool with_root = true) {
    MainWindow& w = open();
    std::vector<MailStore> stores;
    if (with_root) stores.push_back({MailClient::thunderbird, root().string()});
    w.set_mail_store_source([stores] { return stores; });
    w.set_volume_source([] { return std::vector<fs::LocalVolume>{}; });
    return w;
  }

  sfs::path root() const { return dir.path / "tb"; }
  sfs::path local() const { return root() / "ab.default" / "Mail" / "Local Folders"; }
  static std::string kept() { return message("kept", "0001"); }
  static std::string inbox() { return kept() + message("deleted", "0009"); }
  static std::string trash() { return message("in the trash", "0001"); }
};

// Page one: the one mail program chosen, the Trash left alone, Back off,
// Enter goes on. Page two: Finish, Erase Deleted Data ticked, Cancel the
// default. Tab and Space reach Back and Finish; silent compacts the Inbox, the index goes, and
// the Erase for Good window follows.
TEST_F(DeletedEmailTest, TheKeyboardWalksThroughAndFinishCompactsTheFolders) {
  open_mail();
  GoodWindowWatch good;
  on_modal<DeletedEmailWizard>([](DeletedEmailWizard* w) {
    EXPECT_EQ(w->page(), 0);
    EXPECT_EQ(w->client_view()->currentIndex().row(), 0);
    EXPECT_EQ(w->client_view()->currentIndex().data().toString(), QStringLiteral("Thunderbird"));
    EXPECT_TRUE(w->instructions()->toPlainText().contains(QStringLiteral("Step 1")));
    EXPECT_FALSE(w->trash_box()->isChecked());
    EXPECT_FALSE(w->back_button()->isEnabled());
    EXPECT_TRUE(w->next_button()->isDefault());
    EXPECT_TRUE(w->profiles_label()->text().contains(QStringLiteral("tb")));
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_EQ(w->page(), 1);
    EXPECT_TRUE(w->back_button()->isEnabled());
    EXPECT_EQ(ui::without_mnemonic(w->next_button()->text()), QStringLiteral("Finish"));
    EXPECT_TRUE(w->good_box()->isChecked());
    EXPECT_TRUE(w->cancel_button()->isDefault()) << "Enter never finishes";
    press(w, w->back_button());
    EXPECT_EQ(w->page(), 0) << "Back goes back";
    press(w, w->next_button());
    EXPECT_EQ(w->page(), 1);
    press(w, w->next_button());
  });
  EXPECT_EQ(window->erase_deleted_mail(), kExitOk);
  EXPECT_EQ(slurp(local() / "Inbox"), kept()) << "the kept message byte for byte, the deleted one gone";
  EXPECT_EQ(slurp(local() / "Trash"), trash()) << "the Trash was not ticked";
  EXPECT_FALSE(sfs::exists(local() / "Inbox.msf"));
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : sfs::directory_iterator(local())) ++files;
  EXPECT_EQ(files, 2u) << "no backup or working file is left";
  EXPECT_EQ(good.seen, 1);
  EXPECT_TRUE(window->isVisible());
}

TEST_F(DeletedEmailTest, TheTickedTrashIsEmptiedAndNoEraseForGoodWhenUnticked) {
  open_mail();
  GoodWindowWatch good;
  on_modal<DeletedEmailWizard>([](DeletedEmailWizard* w) {
    press(w, w->trash_box());
    EXPECT_TRUE(w->trash_box()->isChecked());
    QTest::keyClick(w, Qt::Key_Return);
    press(w, w->good_box());
    EXPECT_FALSE(w->good_box()->isChecked());
    press(w, w->next_button());
  });
  EXPECT_EQ(window->erase_deleted_mail(), kExitOk);
  EXPECT_EQ(slurp(local() / "Inbox"), kept());
  EXPECT_EQ(slurp(local() / "Trash"), "");
  EXPECT_EQ(good.seen, 0) << "Erase for Good was not asked for";
}

// Cancel on either page, Escape, and Enter on the last page: no job, no
// file touched, no further window.
TEST_F(DeletedEmailTest, CancelEscapeAndEnterChangeNothing) {
  open_mail();
  const std::function<void(DeletedEmailWizard*)> closers[] = {
      [](DeletedEmailWizard* w) { w->cancel_button()->click(); },
      [](DeletedEmailWizard* w) { QTest::keyClick(w, Qt::Key_Escape); },
      [](DeletedEmailWizard* w) {
        QTest::keyClick(w, Qt::Key_Return);
        QTest::keyClick(w, Qt::Key_Escape);
      },
      [](DeletedEmailWizard* w) {
        QTest::keyClick(w, Qt::Key_Return);
        QTest::keyClick(w, Qt::Key_Return);
      },
  };
  GoodWindowWatch good;
  for (const auto& closer : closers) {
    bool seen = false;
    on_modal<DeletedEmailWizard>([&](DeletedEmailWizard* w) {
      seen = true;
      closer(w);
    });
    EXPECT_EQ(window->erase_deleted_mail(), kExitOk);
    EXPECT_TRUE(seen);
  }
  EXPECT_FALSE(sfs::exists(seen_job()));
  EXPECT_TRUE(jobs_left().empty());
  EXPECT_EQ(slurp(local() / "Inbox"), inbox());
  EXPECT_TRUE(sfs::exists(local() / "Inbox.msf"));
  EXPECT_EQ(good.seen, 0);
}

// Thunderbird runs on the profile: the folders stay whole, the run's
// failure is said, and Erase Deleted Data does not follow.
TEST_F(DeletedEmailTest, AHeldProfileIsLeftWholeAndSaid) {
  sfs::create_symlink("127.0.0.1:+" + std::to_string(::getpid()), root() / "ab.default" / "lock");
  open_mail();
  QString said;
  ModalWatch<ui::MessageDialog> box([&](ui::MessageDialog* d) {
    said = d->text_label()->text();
    d->button(ui::kMsgOk)->click();
  });
  GoodWindowWatch good;
  on_modal<DeletedEmailWizard>([](DeletedEmailWizard* w) {
    w->next_button()->click();
    w->next_button()->click();
  });
  EXPECT_NE(window->erase_deleted_mail(), kExitOk);
  EXPECT_EQ(good.seen, 0) << "the mail job was not done: nothing follows";
  EXPECT_FALSE(said.isEmpty());
  EXPECT_EQ(slurp(local() / "Inbox"), inbox());
  EXPECT_TRUE(sfs::exists(local() / "Inbox.msf"));
}

// Without a profile nothing is offered to change; Finish leads to Erase
// Deleted Data alone.
TEST_F(DeletedEmailTest, WithoutAProfileOnlyEraseForGoodFollows) {
  open_mail(false);
  GoodWindowWatch good;
  on_modal<DeletedEmailWizard>([](DeletedEmailWizard* w) {
    EXPECT_FALSE(w->trash_box()->isEnabled());
    EXPECT_EQ(w->profiles_label()->text(), ui::from_bytes(deleted_email_text("DeletedEmail_NoProfile")));
    w->next_button()->click();
    w->next_button()->click();
  });
  EXPECT_EQ(window->erase_deleted_mail(), kExitOk);
  EXPECT_EQ(good.seen, 1);
  EXPECT_FALSE(sfs::exists(seen_job()));
}

// The menu entry and the header button both open it.
TEST_F(DeletedEmailTest, TheMenuEntryAndTheHeaderButtonOpenTheWizard) {
  open_mail();
  QAction* a = window->action("MENU_EMAIL");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->isEnabled());
  QPushButton* b = window->side_button("HDR_EMAIL");
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->isEnabled());
  EXPECT_EQ(b->toolTip().indexOf(QStringLiteral("not available")), -1) << b->toolTip().toStdString();
  int opened = 0;
  auto cancel = [&](DeletedEmailWizard* w) {
    ++opened;
    w->cancel_button()->click();
  };
  on_modal<DeletedEmailWizard>(cancel);
  a->trigger();
  on_modal<DeletedEmailWizard>(cancel);
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(opened, 2);
}

// Every store found is offered, in its own words; the one chosen is the
// one whose deleted messages go.
TEST_F(DeletedEmailTest, EachStoreFoundIsOfferedAndTheChosenOneCleaned) {
  const sfs::path kmail = dir.path / "local-mail";
  put(kmail / "inbox" / "cur" / "1.R1.host:2,S", "kept");
  put(kmail / "inbox" / "cur" / "2.R2.host:2,ST", "deleted");
  MainWindow& w = open();
  const std::vector<MailStore> stores = {{MailClient::thunderbird, root().string()}, {MailClient::kmail, kmail.string()}};
  w.set_mail_store_source([stores] { return stores; });
  GoodWindowWatch good;
  on_modal<DeletedEmailWizard>([&](DeletedEmailWizard* d) {
    ASSERT_EQ(d->client_view()->model()->rowCount(), 2);
    EXPECT_EQ(d->client_view()->model()->index(1, 0).data().toString(), QStringLiteral("KMail"));
    d->client_view()->setFocus();
    QTest::keyClick(d->client_view(), Qt::Key_Down);
    EXPECT_TRUE(d->instructions()->toPlainText().startsWith(QStringLiteral("KMail"))) << d->instructions()->toPlainText().toStdString();
    EXPECT_TRUE(d->profiles_label()->text().contains(ui::from_bytes(kmail.string())));
    EXPECT_EQ(d->chosen().client, MailClient::kmail);
    QTest::keyClick(d, Qt::Key_Return);
    press(d, d->good_box());
    press(d, d->next_button());
  });
  {
    const test_support::MailProgramTurn turn(test_support::MailProgramTurn::shared);
    EXPECT_EQ(window->erase_deleted_mail(), kExitOk);
  }
  EXPECT_FALSE(sfs::exists(kmail / "inbox" / "cur" / "2.R2.host:2,ST"));
  EXPECT_EQ(slurp(kmail / "inbox" / "cur" / "1.R1.host:2,S"), "kept");
  EXPECT_EQ(slurp(local() / "Inbox"), inbox()) << "Thunderbird was not the one chosen";
  EXPECT_EQ(good.seen, 0);
}

class DeletedEmailInLanguage : public DeletedEmailTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DeletedEmailInLanguage, TextsFitWithOneLetterPerControl) {
  const ::vp::test::LanguageScope language(GetParam());
  DeletedEmailWizard w({{MailClient::thunderbird, root().string()}, {MailClient::claws, root().string()}});
  w.show();
  for (int page = 0; page < 2; ++page) {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(::vp::test::text_problems(&w), "") << "page " << page;
    w.next_button()->click();
  }
}

INSTANTIATE_TEST_SUITE_P(Shipped, DeletedEmailInLanguage, ::testing::ValuesIn(::vp::test::kLanguageSources),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param).substr(0, std::string(p.param).find('.'));
                         });

TEST(DeletedEmailTexts, EveryTextHasItsGermanTranslation) {
  std::vector<std::string> names;
  // The programs' names are the same in every language.
  const std::set<std::string_view> names_of_programs = {"DeletedEmail_Thunderbird", "DeletedEmail_Evolution",
                                                        "DeletedEmail_KMail", "DeletedEmail_Claws"};
  for (const KeyDefault& k : deleted_email_text_keys())
    if (names_of_programs.count(k.key) == 0)
      names.push_back(std::string(kDeletedEmailSection) + "." + std::string(k.key));
  EXPECT_EQ(::vp::test::still_english(names), "") << "(data/language/tools/german.py writes german.txt)";
}

}  // namespace
}  // namespace vp::purgo
