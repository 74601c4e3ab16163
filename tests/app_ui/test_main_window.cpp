// SPDX-License-Identifier: GPL-3.0-or-later
// purgo's main window, offscreen: drops of real URI lists with odd names,
// the add rules (duplicates, vanished paths) and the exception list, header
// sorting, the keyboard paths, the confirmation with Cancel as its default,
// the job compared with its golden file, what the list shows after a run,
// a missing silent, the remembered layout, and a folder of 100,000 files
// filled without stopping the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include "app/exit_codes.h"
#include "app/purgo_texts.h"
#include "app/ui/main_dialogs.h"
#include "app/ui/main_texts.h"
#include "main_window_fixture.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

namespace vp::purgo {
namespace {

using test::file_uri;
using test::put;
using test::slurp;
namespace sfs = std::filesystem;

class MainWindowList : public test::MainWindowTest {};

// Names with blanks, quotes, a "%" and a byte that is not UTF-8, dropped as
// a file manager sends them: each row names its file by its real bytes,
// shows the odd byte as the replacement character, and a vanished path and
// a second drop of the same file land on the exception list.
TEST_F(MainWindowList, DroppedOddNamesAreListedByTheirBytes) {
  const std::string root = dir.path.string() + "/drop";
  const std::vector<std::string> names = {root + "/My Files/old plan.txt", root + "/\"quoted\" 'single'.txt",
                                          root + "/100% done.txt", root + "/caf\xE9.txt"};
  for (const std::string& n : names) put(n, "x");
  open();
  std::string list;
  for (const std::string& n : names) list += file_uri(n) + "\r\n";
  list += file_uri(root + "/gone.txt") + "\r\n";
  std::vector<std::pair<QString, QString>> refused;
  on_modal<ExceptionListDialog>([&](ExceptionListDialog* d) {
    for (int i = 0; i < d->list()->topLevelItemCount(); ++i)
      refused.emplace_back(d->list()->topLevelItem(i)->text(0), d->list()->topLevelItem(i)->text(1));
    d->ok_button()->click();
  });
  drop(list);
  std::vector<std::string> got = shown_paths();
  std::sort(got.begin(), got.end());
  std::vector<std::string> want = names;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].first, ui::from_bytes(root + "/gone.txt"));
  EXPECT_EQ(refused[0].second, QStringLiteral("File not found"));
  // The odd byte shows as the replacement character; the row keeps the byte.
  bool shown = false;
  for (int r = 0; r < window->model()->rowCount(); ++r) {
    const QModelIndex i = window->model()->index(r, EraseListModel::kPath);
    if (i.data(EraseListModel::kPathBytesRole).toByteArray().toStdString() == names[3]) {
      EXPECT_EQ(i.data().toString(), ui::from_bytes(root) + QStringLiteral("/caf\uFFFD.txt"));
      shown = true;
    }
  }
  EXPECT_TRUE(shown);

  refused.clear();
  on_modal<ExceptionListDialog>([&](ExceptionListDialog* d) {
    for (int i = 0; i < d->list()->topLevelItemCount(); ++i)
      refused.emplace_back(d->list()->topLevelItem(i)->text(0), d->list()->topLevelItem(i)->text(1));
    d->ok_button()->click();
  });
  drop(file_uri(names[0]) + "\r\n");
  EXPECT_EQ(window->model()->rowCount(), 4);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].second, QStringLiteral("Already in list"));
  EXPECT_EQ(window->objects_label()->text(), QStringLiteral("4 object(s)"));
}

// The window takes a file manager's drag: text/uri-list is accepted on
// entering and added on the drop; plain text is not taken.
TEST_F(MainWindowList, TheWindowAcceptsUriListDragsOnly) {
  put(dir.path / "dnd" / "a b.txt", "x");
  open();
  QMimeData uris;
  const std::string list = file_uri((dir.path / "dnd" / "a b.txt").string()) + "\r\n";
  uris.setData(QStringLiteral("text/uri-list"), QByteArray::fromStdString(list));
  QMimeData plain;
  plain.setText(QStringLiteral("/etc/passwd"));
  const QPoint at = window->rect().center();
  QDragEnterEvent refused(at, Qt::CopyAction, &plain, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &refused);
  EXPECT_FALSE(refused.isAccepted());
  QDragEnterEvent enter(at, Qt::CopyAction, &uris, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent dropped(QPointF(at), Qt::CopyAction, &uris, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &dropped);
  window->wait_for_fill();
  EXPECT_EQ(shown_paths(), std::vector<std::string>{(dir.path / "dnd" / "a b.txt").string()});
}

// The columns a row shows: a folder's type from the MIME database, a
// drive row for a mount point, and the root folder refused.
TEST_F(MainWindowList, RowsShowTheirTypeSizeAndAttributes) {
  put(dir.path / "cols" / "report.txt", std::string(2048, 'r'));
  sfs::create_directories(dir.path / "cols" / "Old Projects");
  open();
  on_modal<ExceptionListDialog>([](ExceptionListDialog* d) { d->ok_button()->click(); });
  add({(dir.path / "cols" / "report.txt").string(), (dir.path / "cols" / "Old Projects").string(), "/"});
  EraseListModel* m = window->model();
  ASSERT_EQ(m->rowCount(), 2);
  auto cell = [m](int row, int col) { return m->index(row, col).data().toString(); };
  EXPECT_EQ(cell(0, EraseListModel::kName), QStringLiteral("report"));
  EXPECT_EQ(cell(0, EraseListModel::kType), QStringLiteral("plain text document"));
  EXPECT_EQ(cell(0, EraseListModel::kSize), QLocale().formattedDataSize(2048, 1, QLocale::DataSizeTraditionalFormat));
  EXPECT_EQ(cell(0, EraseListModel::kAttr), QStringLiteral("a"));
  EXPECT_EQ(cell(1, EraseListModel::kName), QStringLiteral("Old Projects"));
  EXPECT_EQ(cell(1, EraseListModel::kType), QStringLiteral("folder"));
  EXPECT_EQ(cell(1, EraseListModel::kAttr), QStringLiteral("DIR"));
  EXPECT_TRUE(cell(1, EraseListModel::kSize).isEmpty());
  EXPECT_FALSE(m->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
}

// Add Folders on a mount point gives a drive row (its contents are what an
// erase takes; the mount stays); on a plain folder a folder row.
TEST_F(MainWindowList, AddFoldersOnAMountPointGivesADriveRow) {
  sfs::create_directories(dir.path / "plain");
  open();
  for (const std::string& chosen : {std::string("/proc"), (dir.path / "plain").string()}) {
    on_modal<QFileDialog>([chosen](QFileDialog* d) {
      d->setDirectory(QString::fromStdString(chosen));
      d->selectFile(QString::fromStdString(chosen));
      static_cast<QDialog*>(d)->accept();  // as its Choose button does
    });
    window->open_add_folders();
    window->wait_for_fill();
  }
  ASSERT_EQ(window->model()->rowCount(), 2);
  EXPECT_EQ(window->model()->entry(0).full_path, "/proc");
  EXPECT_EQ(window->model()->entry(0).type, "Drive");
  EXPECT_EQ(window->model()->index(0, EraseListModel::kType).data().toString(), QStringLiteral("Drive"));
  EXPECT_EQ(window->model()->entry(1).attr, "DIR");
}

// Size clicked twice: ascending, then descending; Modified puts the newer
// first; Name compares without regard to case.
TEST_F(MainWindowList, HeaderClicksSortEachColumnInItsOwnDirection) {
  const sfs::path d = dir.path / "sort";
  put(d / "b-big.txt", std::string(3000, 'b'));
  put(d / "A-small.txt", std::string(10, 'a'));
  put(d / "c-mid.txt", std::string(500, 'c'));
  sfs::last_write_time(d / "b-big.txt", sfs::file_time_type::clock::now() - std::chrono::hours(48));
  sfs::last_write_time(d / "A-small.txt", sfs::file_time_type::clock::now() - std::chrono::hours(24));
  sfs::last_write_time(d / "c-mid.txt", sfs::file_time_type::clock::now());
  open();
  add({(d / "c-mid.txt").string(), (d / "b-big.txt").string(), (d / "A-small.txt").string()});
  QHeaderView* header = window->details_view()->header();
  auto names = [this] {
    QStringList out;
    for (int r : window->rows_in_view_order()) out << ui::from_bytes(window->model()->entry(r).name);
    return out;
  };
  auto click = [header](int column) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
  };
  click(EraseListModel::kSize);
  EXPECT_EQ(names(), (QStringList{"A-small", "c-mid", "b-big"}));
  click(EraseListModel::kSize);
  EXPECT_EQ(names(), (QStringList{"b-big", "c-mid", "A-small"}));
  click(EraseListModel::kModified);
  EXPECT_EQ(names(), (QStringList{"c-mid", "A-small", "b-big"}));
  click(EraseListModel::kName);
  EXPECT_EQ(names(), (QStringList{"A-small", "b-big", "c-mid"}));
  // The View menu sorts by a column in the direction last chosen for it.
  window->action("SORT_SIZE")->trigger();
  EXPECT_EQ(names(), (QStringList{"b-big", "c-mid", "A-small"}));
  EXPECT_TRUE(window->action("SORT_SIZE")->isChecked());
}

// Ctrl+A, Delete, F5, and the commands that need rows.
TEST_F(MainWindowList, KeyboardSelectsRemovesAndRefreshes) {
  const sfs::path d = dir.path / "keys";
  for (const char* n : {"one.txt", "two.txt", "three.txt"}) put(d / n, n);
  open();
  EXPECT_FALSE(window->side_button("SIDE_ERASE")->isEnabled());
  EXPECT_FALSE(window->action("MENU_ERASEALL")->isEnabled());
  add({(d / "one.txt").string(), (d / "two.txt").string(), (d / "three.txt").string()});
  EXPECT_TRUE(window->side_button("SIDE_ERASE")->isEnabled());
  QWidget* view = window->details_view();
  view->setFocus();
  window->details_view()->setCurrentIndex(window->proxy()->index(0, 0));
  QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(window->details_view()->selectionModel()->selectedRows().size(), 3);
  // One row: Delete removes it alone.
  window->details_view()->selectionModel()->select(window->proxy()->index(0, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  const std::string first = window->model()->entry(window->rows_in_view_order()[0]).full_path;
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(window->model()->rowCount(), 2);
  for (const std::string& p : shown_paths()) EXPECT_NE(p, first);
  // A file gone meanwhile leaves the list on F5.
  sfs::remove(shown_paths()[0]);
  on_modal<ExceptionListDialog>([](ExceptionListDialog* d) { d->ok_button()->click(); });
  QTest::keyClick(view, Qt::Key_F5);
  window->wait_for_fill();
  EXPECT_EQ(window->model()->rowCount(), 1);
  window->action("MENU_CLEAR")->trigger();
  EXPECT_EQ(window->model()->rowCount(), 0);
  EXPECT_FALSE(window->side_button("SIDE_ERASE")->isEnabled());
  EXPECT_EQ(window->objects_label()->text(), QStringLiteral("0 object(s)"));
}

// AddOns.ini: a Tools menu before Help with one entry per add-on; a
// program is started by its path alone, a message shown, a missing
// program said; "Diskora" is also the header button's.
TEST_F(MainWindowList, AddOnsAreOfferedInTheToolsMenu) {
  const sfs::path bin(folders.program);
  const sfs::path flag = dir.path / "ran";
  put(bin / "disk tool; touch x", "#!/bin/sh\necho \"$#\" >> '" + flag.string() + "'\n");
  sfs::permissions(bin / "disk tool; touch x", sfs::perms::owner_all);
  put(bin / "AddOns.ini",
      "[Diskora]\nCommand={app}/disk tool; touch x\nDisplayName=&Diskora\nAddOnType=Command\n"
      "[Note]\nCommand=x\nDisplayName=&Note\nAddOnType=Message\nMessage1=Line one\n"
      "[Gone]\nCommand={app}/no such tool\nDisplayName=&Gone\nAddOnType=Command\n");
  open();
  auto* tools = window->findChild<QMenu*>(QStringLiteral("ToolsMenu"));
  ASSERT_NE(tools, nullptr);
  const QList<QAction*> bar = window->menuBar()->actions();
  ASSERT_GE(bar.size(), 2);
  EXPECT_EQ(bar.at(bar.size() - 2), tools->menuAction());
  const QList<QAction*> items = tools->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text(), QStringLiteral("&Diskora"));
  items[0]->trigger();
  QTest::mouseClick(window->side_button("HDR_DISKORA"), Qt::LeftButton);
  for (int i = 0; i < 200 && slurp(flag) != "0\n0\n"; ++i) QTest::qWait(20);
  EXPECT_EQ(slurp(flag), "0\n0\n");
  EXPECT_FALSE(sfs::exists(bin / "x"));
  QString said;
  auto take = [&said](ui::MessageDialog* d) {
    said = d->text_label()->text();
    d->button(ui::kMsgOk)->click();
  };
  on_modal<ui::MessageDialog>(take);
  items[1]->trigger();
  EXPECT_TRUE(said.startsWith(QStringLiteral("Line one"))) << said.toStdString();
  on_modal<ui::MessageDialog>(take);
  items[2]->trigger();
  EXPECT_TRUE(said.contains(QStringLiteral("Cannot run Addon 'Gone'"))) << said.toStdString();
}

// Without add-ons there is no Tools menu.
TEST_F(MainWindowList, NoAddOnsNoToolsMenu) {
  open();
  EXPECT_EQ(window->findChild<QMenu*>(QStringLiteral("ToolsMenu")), nullptr);
}

// The buttons of windows this version does not have are disabled and say
// why; none is a dead click.
TEST_F(MainWindowList, ButtonsOfMissingWindowsAreDisabledWithAHint) {
  open();
  for (const char* key : {"HDR_RECYCLE", "HDR_DISKORA"}) {
    SCOPED_TRACE(key);
    QPushButton* b = window->side_button(key);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->isEnabled());
    EXPECT_NE(b->toolTip().indexOf(QStringLiteral("not available")), -1) << b->toolTip().toStdString();
  }
  for (const char* key : {"MENU_RECYCLE"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(window->action(key)->isEnabled());
    EXPECT_NE(window->action(key)->toolTip().indexOf(QStringLiteral("not available")), -1);
  }
  // No Privacy Guard hook: its button too; with one, it opens it.
  EXPECT_FALSE(window->side_button("SIDE_PRIVACYGUARD")->isEnabled());
  window->close();
  int opened = 0;
  guard_hook = [&opened] { ++opened; };
  open();
  QTest::mouseClick(window->side_button("SIDE_PRIVACYGUARD"), Qt::LeftButton);
  window->action("MENU_PRIVACYGUARD")->trigger();
  EXPECT_EQ(opened, 2);
  // With a Trash hook, the header button and the menu entry empty it.
  window->close();
  int emptied = 0;
  trash_hook = [&emptied] { ++emptied; };
  open();
  EXPECT_TRUE(window->side_button("HDR_RECYCLE")->isEnabled());
  EXPECT_EQ(window->side_button("HDR_RECYCLE")->toolTip().indexOf(QStringLiteral("not available")), -1);
  QTest::mouseClick(window->side_button("HDR_RECYCLE"), Qt::LeftButton);
  window->action("MENU_RECYCLE")->trigger();
  EXPECT_EQ(emptied, 2);
}

// View style, sort, column widths and the status bar come back at the
// next start; a store without them gives the defaults.
TEST_F(MainWindowList, LayoutIsRememberedAndMissingValuesFallBack) {
  open();
  EXPECT_EQ(window->view_style(), MainWindow::kDetails);
  window->action("VIEW_LIST")->trigger();
  window->proxy()->click_column(EraseListModel::kSize);
  window->details_view()->header()->resizeSection(EraseListModel::kPath, 333);
  window->action("VIEW_STATUSBAR")->trigger();
  window->close();
  Settings reread(*registry);
  ASSERT_TRUE(reread.start());
  EXPECT_EQ(reread.desktop.get("ViewStyle"), "2");
  EXPECT_EQ(reread.desktop.get("SortType"), "3");
  EXPECT_EQ(reread.desktop.get("ViewStatusBar"), "0");
  settings->desktop.load();
  open();
  EXPECT_EQ(window->view_style(), MainWindow::kListView);
  EXPECT_TRUE(window->action("VIEW_LIST")->isChecked());
  EXPECT_EQ(window->proxy()->sorted_column(), EraseListModel::kSize);
  EXPECT_EQ(window->details_view()->header()->sectionSize(EraseListModel::kPath), 333);
  EXPECT_FALSE(window->action("VIEW_STATUSBAR")->isChecked());
  window->close();
  // An older store: no widths, an odd view style.
  settings->desktop.set_string("ColumnWidths", "");
  settings->desktop.set_string("ViewStyle", "seven");
  settings->desktop.set_string("SortType", "");
  open();
  EXPECT_EQ(window->view_style(), MainWindow::kDetails);
  EXPECT_GT(window->details_view()->header()->sectionSize(EraseListModel::kPath), 100);
  EXPECT_EQ(window->proxy()->sorted_column(), -1);
}

// 100,000 files under one folder: the walk runs beside the window, whose
// loop goes on (a timer fires while the rows come in), and Stop ends it
// with what was found so far; a second walk fills all of them.
TEST_F(MainWindowList, AHundredThousandFilesFillWithoutStoppingTheWindow) {
  const sfs::path big = dir.path / "big";
  sfs::create_directories(big / "sub");
  for (int i = 0; i < 100000; ++i) {
    std::ofstream(big / (i < 50000 ? "" : "sub") / ("f" + std::to_string(i) + ".dat"));
  }
  open();
  int ticks_while_filling = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (window->stop_button()->isVisible()) ++ticks_while_filling;
  });
  tick.start(1);
  bool stop_pressed = false;
  // Heard on the window's thread, as the window hears it.
  const QMetaObject::Connection pressing =
      QObject::connect(window->filler(), &ListFiller::progress, window.get(), [&](qulonglong count, const QString&) {
    if (!stop_pressed && count >= 1000) {
      stop_pressed = true;
      QTest::mouseClick(window->stop_button(), Qt::LeftButton);
    }
  });
  window->add_items({{big.string() + "/*.dat", false, {}}});
  window->wait_for_fill();
  tick.stop();
  ASSERT_TRUE(stop_pressed);
  EXPECT_GT(ticks_while_filling, 0) << "the window's loop stood still while the list filled";
  const int after_stop = window->model()->rowCount();
  EXPECT_GT(after_stop, 0);
  EXPECT_LT(after_stop, 100000);
  EXPECT_NE(window->fill_label()->text().indexOf(QStringLiteral("stopped")), -1) << window->fill_label()->text().toStdString();
  window->action("MENU_CLEAR")->trigger();
  QObject::disconnect(pressing);
  window->add_items({{big.string() + "/*.dat", false, {}}});
  window->wait_for_fill();
  EXPECT_EQ(window->model()->rowCount(), 100000);
  EXPECT_EQ(window->objects_label()->text(), QStringLiteral("100000 object(s)"));
}

// A store that cannot be written (its folder is a file): said once, in a
// box, and the window goes on adding rows and keeping its layout in memory.
TEST_F(MainWindowList, AStoreThatCannotBeWrittenIsSaidOnceAndTheWindowWorks) {
  put(dir.path / "not-a-folder", "x");
  const std::string bad = (dir.path / "not-a-folder" / "registry").string();
  registry = std::make_unique<Registry>(RegistryLocation{bad, bad});
  settings = std::make_unique<Settings>(*registry);
  EXPECT_FALSE(settings->start());
  put(dir.path / "s" / "a.txt", "A");
  int boxes = 0;
  QString said;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* d = qobject_cast<ui::MessageDialog*>(QApplication::activeModalWidget())) {
      ++boxes;
      said = d->text_label()->text();
      d->button(ui::kMsgOk)->click();
    }
  });
  answer.start(5);
  open();
  window->say_store_problem();
  window->action("VIEW_LIST")->trigger();
  window->say_store_problem();
  add({(dir.path / "s" / "a.txt").string()});
  EXPECT_EQ(window->model()->rowCount(), 1);
  window->close();
  QApplication::processEvents();
  answer.stop();
  EXPECT_EQ(boxes, 1);
  EXPECT_NE(said.indexOf(QStringLiteral("cannot be saved")), -1) << said.toStdString();
  EXPECT_EQ(settings->desktop.get("ViewStyle"), "2");
}

}  // namespace
}  // namespace vp::purgo
