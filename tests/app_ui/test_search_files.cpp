// SPDX-License-Identifier: GPL-3.0-or-later
// The file search, offscreen: masks split on blanks, commas and
// semicolons; the walk finds files by any mask, with or without
// subfolders, never a folder, never through a link and never on another
// volume mounted inside; Stop ends it; Search needs both texts; the
// history is remembered newest first and cleared on Yes only; Add hands
// the chosen files to the erase list by its rules (one row per path, the
// exception list for the rest).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>

#include "app/search_history.h"
#include "app/ui/main_dialogs.h"
#include "app/ui/search_files.h"
#include "main_window_fixture.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

namespace vp::purgo {
namespace {

using test::put;
namespace sfs = std::filesystem;

class SearchFilesTest : public test::MainWindowTest {
 protected:
  std::unique_ptr<SearchFilesDialog> dialog(std::function<void(std::vector<std::string>)> add = {}) {
    auto d = std::make_unique<SearchFilesDialog>(*registry, settings->history, std::move(add));
    d->show();
    QApplication::processEvents();
    return d;
  }

  // Searches and waits for the walk to end; the found paths, sorted.
  static std::vector<std::string> search(SearchFilesDialog& d, const std::string& masks, const sfs::path& folder,
                                         bool subfolders) {
    d.mask_box()->setEditText(QString::fromStdString(masks));
    d.folder_box()->setEditText(ui::from_bytes(folder.string()));
    d.subfolder_box()->setChecked(subfolders);
    EXPECT_TRUE(d.start_search());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d.searching(); }, 60000));
    return found(d);
  }

  static std::vector<std::string> found(const SearchFilesDialog& d) {
    std::vector<std::string> out;
    for (int r = 0; r < d.results()->rowCount(); ++r) out.push_back(d.results()->entry(r).full_path);
    std::sort(out.begin(), out.end());
    return out;
  }

  sfs::path root() const { return dir.path / "tree"; }
  std::string at(const std::string& rel) const { return (root() / rel).string(); }
};

TEST(SearchMasks, BlanksCommasAndSemicolonsEndAMask) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"*.tmp", {"*.tmp"}},
      {"*.tmp;*.bak", {"*.tmp", "*.bak"}},
      {"*.tmp, *.bak", {"*.tmp", "", "*.bak"}},
      {"a b,c;d", {"a", "b", "c", "d"}},
      {";;", {"", "", ""}},
  };
  for (const auto& [text, masks] : cases) EXPECT_EQ(split_masks(text), masks) << text;
}

// Two masks, any case; subfolders only when asked; a folder named like a
// match is never a result.
TEST_F(SearchFilesTest, FindsTheFilesOfAnyMaskAndNoFolder) {
  for (const char* f : {"a.tmp", "b.BAK", "c.txt", "sub/d.tmp", "sub/deeper/e.bak", "x.tmp/inside.txt"}) put(root() / f, "x");
  auto d = dialog();
  EXPECT_EQ(search(*d, "*.TMP;*.bak", root(), false), (std::vector<std::string>{at("a.tmp"), at("b.BAK")}));
  EXPECT_EQ(search(*d, "*.TMP;*.bak", root(), true),
            (std::vector<std::string>{at("a.tmp"), at("b.BAK"), at("sub/d.tmp"), at("sub/deeper/e.bak")}));
  // Two separators in a row make an empty mask, which matches nothing.
  EXPECT_EQ(search(*d, "c.txt,,", root(), false), (std::vector<std::string>{at("c.txt")}));
  EXPECT_EQ(d->status_label()->text(), QStringLiteral("1 file(s) found."));
}

// Links are never followed (a link to a folder outside, a link to a file
// outside, a link loop), and a volume mounted inside the folder is not
// searched.
TEST_F(SearchFilesTest, NeverFollowsALinkOrLeavesTheVolume) {
  put(root() / "real.tmp", "x");
  put(dir.path / "outside" / "secret.tmp", "x");
  sfs::create_directory_symlink(dir.path / "outside", root() / "out");
  sfs::create_symlink(dir.path / "outside" / "secret.tmp", root() / "link.tmp");
  sfs::create_directory_symlink(".", root() / "loop");
  sfs::create_directories(root() / "mnt");
  const bool mounted = ::geteuid() == 0 && ::mount("vp-search", (root() / "mnt").c_str(), "tmpfs", 0, "size=1m") == 0;
  if (mounted) put(root() / "mnt" / "other-volume.tmp", "x");
  auto d = dialog();
  EXPECT_EQ(search(*d, "*.tmp", root(), true), (std::vector<std::string>{at("real.tmp")}));
  if (mounted) ::umount2((root() / "mnt").c_str(), MNT_DETACH);
  if (!mounted) GTEST_SKIP() << "links checked; a volume inside the folder needs root to mount one";
}

// Stop ends the walk where it is: fewer files than there are, the status
// says so, and Search can be pressed again.
TEST_F(SearchFilesTest, StopEndsTheWalk) {
  for (int f = 0; f < 40; ++f)
    for (int n = 0; n < 100; ++n) put(root() / ("f" + std::to_string(f)) / ("n" + std::to_string(n) + ".tmp"), "");
  auto d = dialog();
  d->mask_box()->setEditText(QStringLiteral("*.tmp"));
  d->folder_box()->setEditText(ui::from_bytes(root().string()));
  d->subfolder_box()->setChecked(true);
  ASSERT_TRUE(d->start_search());
  EXPECT_TRUE(d->stop_button()->isEnabled());
  EXPECT_FALSE(d->search_button()->isEnabled());
  d->stop_button()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !d->searching(); }, 60000));
  EXPECT_LT(d->results()->rowCount(), 4000);
  EXPECT_TRUE(d->status_label()->text().startsWith(QStringLiteral("Stopped:")));
  EXPECT_TRUE(d->search_button()->isEnabled());
  EXPECT_FALSE(d->stop_button()->isEnabled());
}

// Search needs a mask and a folder; a folder that cannot be searched is
// said. The texts searched for are remembered newest first with the
// subfolder switch; Clear History empties both lists on Yes only (No is
// the default).
TEST_F(SearchFilesTest, TheHistoryIsRememberedAndClearedOnYesOnly) {
  put(root() / "a.tmp", "x");
  {
    auto d = dialog();
    EXPECT_FALSE(d->search_button()->isEnabled());
    d->mask_box()->setEditText(QStringLiteral("*.tmp"));
    EXPECT_FALSE(d->search_button()->isEnabled());
    d->folder_box()->setEditText(ui::from_bytes((dir.path / "no such folder").string()));
    EXPECT_TRUE(d->search_button()->isEnabled());
    EXPECT_FALSE(d->start_search());
    EXPECT_TRUE(d->status_label()->text().contains(QStringLiteral("cannot be searched"))) << d->status_label()->text().toStdString();
    search(*d, "*.tmp", root(), false);
    search(*d, "*.bak *.old", root(), false);
    d->close_button()->click();
  }
  EXPECT_EQ(settings->history.get("SubDirectories"), "0");
  const SearchHistory h = load_search_history(*registry);
  EXPECT_EQ(h.masks, (std::vector<std::string>{"*.bak *.old", "*.tmp"}));
  EXPECT_EQ(h.folders, (std::vector<std::string>{root().string()}));

  auto d = dialog();
  EXPECT_EQ(d->mask_box()->currentText(), QStringLiteral("*.bak *.old"));
  EXPECT_EQ(d->mask_box()->count(), 2);
  EXPECT_FALSE(d->subfolder_box()->isChecked());
  EXPECT_TRUE(d->search_button()->isEnabled());
  bool no_default = false;
  on_modal<ui::MessageDialog>([&](ui::MessageDialog* q) {
    no_default = q->button(ui::kMsgNo)->isDefault();
    QTest::keyClick(q, Qt::Key_Return);
  });
  d->clear_button()->click();
  EXPECT_TRUE(no_default);
  EXPECT_EQ(d->mask_box()->count(), 2);
  on_modal<ui::MessageDialog>([](ui::MessageDialog* q) { q->button(ui::kMsgYes)->click(); });
  d->clear_button()->click();
  EXPECT_EQ(d->mask_box()->count(), 0);
  EXPECT_EQ(d->folder_box()->count(), 0);
  EXPECT_FALSE(d->search_button()->isEnabled());
  EXPECT_TRUE(load_search_history(*registry).masks.empty());
  EXPECT_TRUE(load_search_history(*registry).folders.empty());
}

// A relative folder is refused, even one that exists below the current
// folder: nothing is searched, nothing remembered, and the window says that
// a full path is wanted.
TEST_F(SearchFilesTest, ARelativeFolderIsRefused) {
  put(root() / "a.tmp", "x");
  const sfs::path was = sfs::current_path();
  sfs::current_path(dir.path);
  auto d = dialog();
  for (const char* folder : {"tree", "./tree", " tree/ "}) {
    d->mask_box()->setEditText(QStringLiteral("*.tmp"));
    d->folder_box()->setEditText(QString::fromUtf8(folder));
    EXPECT_FALSE(d->start_search()) << folder;
    EXPECT_FALSE(d->searching());
    EXPECT_EQ(d->results()->rowCount(), 0) << folder;
    EXPECT_TRUE(d->status_label()->text().contains(QStringLiteral("is not a full path")))
        << d->status_label()->text().toStdString();
  }
  sfs::current_path(was);
  EXPECT_EQ(d->folder_box()->count(), 0);
  EXPECT_EQ(search(*d, "*.tmp", root(), false), (std::vector<std::string>{at("a.tmp")}));
}

// From the main window's menu: Add hands the chosen results to the list;
// a path that is there already goes to the exception list instead.
TEST_F(SearchFilesTest, AddPutsTheChosenFilesOnTheEraseList) {
  for (const char* f : {"a.tmp", "b.tmp", "c.tmp"}) put(root() / f, "x");
  open();
  add({at("a.tmp")});
  QAction* menu = window->action("MENU_SEARCH");
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->isEnabled());
  std::vector<std::pair<QString, QString>> refused;
  bool add_enabled_before_choice = true;
  on_modal<SearchFilesDialog>([&](SearchFilesDialog* d) {
    EXPECT_EQ(d->objectName(), QStringLiteral("TFSearchFiles"));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Search for files to erase"));
    search(*d, "*.tmp", root(), false);
    add_enabled_before_choice = d->add_button()->isEnabled();
    // a.tmp (listed already) and b.tmp; c.tmp is not chosen.
    auto* sel = d->results_view()->selectionModel();
    for (int r = 0; r < d->results_view()->model()->rowCount(); ++r) {
      const QModelIndex i = d->results_view()->model()->index(r, 0);
      const std::string path = i.data(EraseListModel::kPathBytesRole).toByteArray().toStdString();
      if (path != at("c.tmp")) sel->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    on_modal<ExceptionListDialog>([&, d](ExceptionListDialog* e) {
      for (int i = 0; i < e->list()->topLevelItemCount(); ++i)
        refused.emplace_back(e->list()->topLevelItem(i)->text(0), e->list()->topLevelItem(i)->text(1));
      e->ok_button()->click();
      QTimer::singleShot(0, d, [d] { d->close_button()->click(); });
    });
    ASSERT_TRUE(d->add_button()->isEnabled());
    d->add_button()->click();
    EXPECT_EQ(d->results()->rowCount(), 1);
  });
  menu->trigger();
  window->wait_for_fill();
  EXPECT_FALSE(add_enabled_before_choice);
  std::vector<std::string> listed = shown_paths();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{at("a.tmp"), at("b.tmp")}));
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].first, ui::from_bytes(at("a.tmp")));
  EXPECT_EQ(refused[0].second, QStringLiteral("Already in list"));
}

}  // namespace
}  // namespace vp::purgo
