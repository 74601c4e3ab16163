// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSysInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <future>
#include <thread>

#include "app/exit_codes.h"
#include "app/job_options.h"
#include "app/job_script.h"
#include "app/launch.h"
#include "app/purgo_texts.h"
#include "app/rights.h"
#include "app/schedule.h"
#include "app/shell_integration.h"
#include "common/path_constants.h"
#include "app/settings.h"
#include "app/good_job.h"
#include "app/ui/deleted_email.h"
#include "app/ui/schedule_window.h"
#include "app/ui/erase_for_good.h"
#include "app/ui/erase_question.h"
#include "app/ui/good_texts.h"
#include "app/ui/main_dialogs.h"
#include "app/ui/search_files.h"
#include "app/ui/security_level_window.h"
#include "app/ui/main_texts.h"
#include "app/ui/options_dialog.h"
#include "app/purgo_run.h"
#include "app/ui/uri_list.h"
#include "exec/exit_codes.h"
#include "lang/normalize.h"
#include "platform/accounts.h"
#include "platform/fs_handle.h"
#include "platform/append_file.h"
#include "platform/durable_file.h"
#include "platform/folders.h"
#include "platform/process_id.h"
#include "platform/paths.h"
#include "ui/look.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"
#include "wipe/method_list.h"

namespace vp::purgo {

namespace {

// Looks the key up in the MainWindow table and turns its bytes into a QString; main_text throws
// UnknownTextKey for a key the table lacks, so a mistyped key fails at the call instead of showing
// an empty label.
QString mt(std::string_view key) { return ui::from_bytes(main_text(key)); }

// Gives the whole string as an int, or the fallback. Example: "120" gives 120; "120px" stops after
// 3 of 5 characters and gives the fallback; "" or a number past int range makes stoi throw and
// also gives the fallback.
int to_int(const std::string& s, int fallback) {
  try {
    std::size_t used = 0;
    const int v = std::stoi(s, &used);
    return used == s.size() ? v : fallback;
  } catch (...) {
    return fallback;
  }
}

// A folder the user chose is a drive row when it is a mount point (the
// root of a mounted volume): its contents are erased, the mount stays.
bool is_mount_point(const std::string& path) {
  // The root has no parent on another device to compare with, so it counts as a drive row without
  // opening anything.
  if (path == "/") return true;
  // Any folder that cannot be opened or examined, itself or its parent, yields false, so it is
  // added as a plain folder row.
  fs::Fd self, parent;
  fs::ItemInfo a, b;
  if (fs::open_folder(path, self) != 0 || fs::info_of(self.get(), a) != 0) return false;
  if (fs::open_folder(paths::parent(path), parent) != 0 || fs::info_of(parent.get(), b) != 0) return false;
  // A different device number than the parent's means a volume is mounted here; for example a
  // folder holding a mounted stick differs from its parent folder's device.
  return a.device != b.device;
}

// Turns the helper's exit code into the note a row shows. Three codes share the script reason, and
// any other code is named by its number through REASON_OTHER.
QString not_erased_reason(int code) {
  if (code == exit_code::items_not_erased) return mt("REASON_ITEMS");
  if (code == exit_code::aborted) return mt("REASON_STOPPED");
  if (code == exit_code::script_error || code == exit_code::bad_command_line || code == exit_code::method_file_error)
    return mt("REASON_SCRIPT");
  return ui::from_bytes(fill(main_text("REASON_OTHER"), {std::to_string(code)}));
}

// Index i of each table is the value the menus pass on: sort action i sorts column i (saved as
// SortType i+1), and view action i is passed to set_view_style as the style and found again by the
// same index.
constexpr const char* kSortKeys[] = {"SORT_NAME", "SORT_TYPE", "SORT_SIZE", "SORT_DATE", "SORT_ATTR", "SORT_FOLDER"};
constexpr const char* kViewKeys[] = {"VIEW_LARGE", "VIEW_SMALL", "VIEW_LIST", "VIEW_DETAILS"};

}  // namespace

// The construction order matters: build_body needs filler_ and add_ons_, build_menus needs the
// side buttons and views from build_body, and restore_layout needs the view and sort groups from
// build_menus.
MainWindow::MainWindow(MainContext context, QWidget* parent) : QMainWindow(parent), ctx_(std::move(context)) {
  setObjectName(QStringLiteral("TFMain"));
  setWindowTitle(ui::from_bytes(fill(main_text("MAIN_CAPTION"), {kProductTitle})));
  setWindowIcon(QIcon::fromTheme(QStringLiteral("velmar-purgo"), QIcon::fromTheme(QStringLiteral("edit-delete"))));
  setAcceptDrops(true);
  model_ = new EraseListModel(this);
  // Any value other than "0" turns association icons on; options_dialog changes are applied again
  // after OK in open_options.
  model_->set_association_icons(ctx_.settings.configurations.get("AssociationIcons") != "0");
  proxy_ = new EraseListProxy(this);
  proxy_->setSourceModel(model_);
  filler_ = new ListFiller(this);
  // Each batch the filler reports is appended to the model as it arrives, so rows appear while the
  // walk goes on.
  connect(filler_, &ListFiller::found, this, [this](std::shared_ptr<FoundRows> rows) { model_->add_rows(*rows); });
  connect(filler_, &ListFiller::progress, this, [this](qulonglong count, const QString& folder) {
    fill_label_->setText(ui::from_bytes(fill(main_text("FILL_PROGRESS"), {std::to_string(count), ui::to_bytes(folder)})));
  });
  // The end of a walk, finished or stopped, goes to on_filled, which clears filling_ and runs the
  // work queued behind it.
  connect(filler_, &ListFiller::finished, this, &MainWindow::on_filled);
  // The add-ons start programs: read once, and only from a file no other
  // account could have written.
  if (const std::string why = read_add_ons_file(paths::join(ctx_.folders.program, "AddOns.ini"), add_ons_); !why.empty())
    std::fprintf(stderr, "purgo: %s\n", why.c_str());
  build_body();
  build_menus();
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { update_commands(); });
  connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { update_commands(); });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { update_commands(); });
  restore_layout();
  update_commands();
}

// The walk is told to stop and then awaited, so it ends before the window's members are destroyed.
MainWindow::~MainWindow() {
  filler_->stop();
  filler_->wait();
}

// The key serves as label key, object name and lookup key: actions_ lets action(key) find the
// action later, and adding it to the window keeps its shortcut live.
QAction* MainWindow::make_action(const char* key, const QKeySequence& keys) {
  auto* a = new QAction(mt(key), this);
  a->setObjectName(QString::fromLatin1(key));
  if (!keys.isEmpty()) a->setShortcut(keys);
  actions_.emplace_back(key, a);
  addAction(a);  // shortcuts work with the menu bar hidden, too
  return a;
}

// Returns null for a key never given to make_action; every caller in this file checks the result
// except where the key is made in the same file.
QAction* MainWindow::action(const char* key) const {
  for (const auto& [k, a] : actions_)
    if (k == key) return a;
  return nullptr;
}

// Returns null for a key never given to make_side.
QPushButton* MainWindow::side_button(const char* key) const {
  for (const auto& [k, b] : sides_)
    if (k == key) return b;
  return nullptr;
}

// Side and header buttons are recorded in sides_ so that update_commands and build_menus can reach
// them by key.
QPushButton* MainWindow::make_side(const char* key, const char* icon) {
  auto* b = new QPushButton(QIcon::fromTheme(QString::fromLatin1(icon)), mt(key), this);
  b->setObjectName(QString::fromLatin1(key));
  b->setAutoDefault(false);
  sides_.emplace_back(key, b);
  return b;
}

// The hint is NOT_AVAILABLE_HINT filled with the command's label stripped of its mnemonic marker;
// either pointer may be null, and only the given widgets are disabled.
void MainWindow::disable_with_hint(QAction* action, QPushButton* button, const char* key) {
  const QString hint = ui::from_bytes(fill(main_text("NOT_AVAILABLE_HINT"), {ui::to_bytes(ui::without_mnemonic(mt(key)))}));
  if (action) {
    action->setEnabled(false);
    action->setToolTip(hint);
    action->setStatusTip(hint);
  }
  if (button) {
    button->setEnabled(false);
    button->setToolTip(hint);
  }
}

// Builds the header buttons, the side buttons, the two stacked views sharing one proxy, and the
// status bar widgets.
void MainWindow::build_body() {
  auto* central = new QWidget(this);
  auto* outer = new QVBoxLayout(central);
  // Header buttons: the other ways to erase.
  auto* header = new QHBoxLayout;
  // One row per header button: label key, tooltip key and theme icon name.
  struct Hdr {
    const char* key;
    const char* hint;
    const char* icon;
  } hdrs[] = {{"HDR_RECYCLE", "HDR_RECYCLE_HINT", "user-trash"},
              {"HDR_EMAIL", "HDR_EMAIL_HINT", "mail-message"},
              {"HDR_SCHEDULER", "HDR_SCHEDULER_HINT", "appointment-new"},
              {"HDR_DISKORA", "HDR_DISKORA_HINT", "drive-harddisk"}};
  for (const Hdr& h : hdrs) {
    QPushButton* b = make_side(h.key, h.icon);
    b->setFlat(true);
    // The recycle button is wired only when the context supplies erase_trash; otherwise it falls
    // through to the disabled branch below.
    if (std::string_view(h.key) == "HDR_RECYCLE" && ctx_.erase_trash) {
      connect(b, &QPushButton::clicked, this, [this] { ctx_.erase_trash(); });
      b->setToolTip(mt(h.hint));
    } else if (std::string_view(h.key) == "HDR_EMAIL") {
      connect(b, &QPushButton::clicked, this, [this] { erase_deleted_mail(); });
      b->setToolTip(mt(h.hint));
    } else if (std::string_view(h.key) == "HDR_SCHEDULER") {
      connect(b, &QPushButton::clicked, this, [this] { show_schedules(); });
      b->setToolTip(mt(h.hint));
    } else if (const AddOn* diskora = add_on_named("Diskora"); std::string_view(h.key) == "HDR_DISKORA" && diskora) {
      connect(b, &QPushButton::clicked, this, [this, a = *diskora] { run_tool(a); });
      b->setToolTip(mt(h.hint));
    } else {
      // Not built yet in this version: shown, disabled, saying so.
      disable_with_hint(nullptr, b, h.key);
      // disable_with_hint has just set the not-available tooltip, so the result reads the button's
      // own hint first and that line beneath it.
      b->setToolTip(mt(h.hint) + QStringLiteral("\n") + b->toolTip());
    }
    header->addWidget(b);
  }
  header->addStretch(1);
  outer->addLayout(header);

  auto* body = new QHBoxLayout;
  auto* side = new QVBoxLayout;
  QPushButton* guard = make_side("SIDE_PRIVACYGUARD", "security-high");
  QPushButton* deleted = make_side("SIDE_ERASEDELETED", "edit-clear");
  QPushButton* add = make_side("SIDE_ADD", "list-add");
  QPushButton* erase = make_side("SIDE_ERASE", "edit-delete");
  for (QPushButton* b : {guard, deleted, add, erase}) {
    // Doubling the natural height makes the four side buttons large targets while keeping their
    // width from the layout.
    b->setMinimumHeight(b->sizeHint().height() * 2);
    side->addWidget(b);
  }
  side->addStretch(1);
  body->addLayout(side);
  // Without a privacy guard in the context the button stays, disabled with the hint.
  if (ctx_.privacy_guard) connect(guard, &QPushButton::clicked, this, [this] { ctx_.privacy_guard(); });
  else disable_with_hint(nullptr, guard, "SIDE_PRIVACYGUARD");
  connect(deleted, &QPushButton::clicked, this, [this] { erase_deleted_data(); });
  connect(erase, &QPushButton::clicked, this, [this] { erase_all(); });

  stack_ = new QStackedWidget(this);
  icons_ = new QListView(this);
  icons_->setObjectName(QStringLiteral("ListIcons"));
  details_ = new QTreeView(this);
  details_->setObjectName(QStringLiteral("ListDetails"));
  // Both views show the same proxy and sit as pages of the stack; only one is visible at a time,
  // chosen by set_view_style.
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(icons_), static_cast<QAbstractItemView*>(details_)}) {
    v->setModel(proxy_);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->setAccessibleName(mt("COL_PATH"));
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    stack_->addWidget(v);
  }
  // One selection for both views: switching the view keeps what was chosen.
  icons_->setSelectionModel(details_->selectionModel());
  // Icon and list modes show only the name column of each row.
  icons_->setModelColumn(EraseListModel::kName);
  // Names differ in length: each item gets the room its name needs.
  icons_->setUniformItemSizes(false);
  icons_->setTextElideMode(Qt::ElideMiddle);
  // Batched layout places items 500 at a time while events are still processed, so a very long
  // list does not block the window while it is laid out.
  icons_->setLayoutMode(QListView::Batched);
  icons_->setBatchSize(500);
  icons_->setResizeMode(QListView::Adjust);
  icons_->setWordWrap(true);
  details_->setRootIsDecorated(false);
  details_->setUniformRowHeights(true);
  details_->setAllColumnsShowFocus(true);
  // The view's own sorting stays off; a header click goes to the proxy's click_column, and the
  // indicator is then set from the proxy's direction.
  details_->setSortingEnabled(false);
  details_->header()->setSectionsClickable(true);
  details_->header()->setSortIndicatorShown(true);
  // The note column starts hidden; update_commands shows it only once some row carries a note.
  details_->header()->setSectionHidden(EraseListModel::kNote, true);
  // Why a row stayed matters more than where it lies: next to its name.
  details_->header()->moveSection(EraseListModel::kNote, EraseListModel::kName + 1);
  connect(details_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    proxy_->click_column(column);
    details_->header()->setSortIndicator(column, proxy_->descending(column) ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The sort menu holds six actions, one per column 0 to 5, so only those columns can have their
    // menu entry checked.
    if (column < 6) sort_group_->actions().at(column)->setChecked(true);
  });
  // Remove depends on having a selection, so each change of it rechecks the commands.
  connect(details_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { update_commands(); });
  body->addWidget(stack_, 1);
  outer->addLayout(body, 1);
  setCentralWidget(central);

  objects_ = new QLabel(this);
  level_ = new QLabel(this);
  fill_label_ = new QLabel(this);
  // The stop button and the progress label are hidden until add_items starts a walk.
  stop_ = ui::make_button(mt("FILL_STOP"), this);
  stop_->setVisible(false);
  fill_label_->setVisible(false);
  // Stop goes straight to the filler; its finished signal then reaches on_filled with stopped set.
  connect(stop_, &QPushButton::clicked, filler_, &ListFiller::stop);
  statusBar()->addWidget(objects_);
  statusBar()->addWidget(level_);
  statusBar()->addWidget(fill_label_, 1);
  statusBar()->addPermanentWidget(stop_);
  update_status();
}

// Menus use widgets made by build_body: the SIDE_ADD button is used without a null check, and both
// views get the context menu.
void MainWindow::build_menus() {
  QMenu* file = menuBar()->addMenu(mt("MENU_FILE"));
  // Insert adds files, as a shortcut live even with the menu bar hidden.
  QAction* add_files = make_action("MENU_ADDFILES", QKeySequence(Qt::Key_Insert));
  QAction* add_folders = make_action("MENU_ADDFOLDERS");
  QAction* add_mask = make_action("MENU_ADDMASK");
  QAction* search = make_action("MENU_SEARCH");
  QAction* explorer = make_action("MENU_EXPLORER");
  connect(add_files, &QAction::triggered, this, &MainWindow::open_add_files);
  connect(add_folders, &QAction::triggered, this, &MainWindow::open_add_folders);
  connect(add_mask, &QAction::triggered, this, &MainWindow::open_add_mask);
  connect(search, &QAction::triggered, this, &MainWindow::open_search);
  // Opens the user's home folder in the desktop's file manager.
  connect(explorer, &QAction::triggered, this, [] { QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::homePath())); });
  file->addActions({add_files, add_folders, add_mask, search, explorer});
  file->addSeparator();
  // Both entries run erase_all, which erases every row in the list.
  QAction* erase = make_action("MENU_ERASE");
  QAction* erase_all_action = make_action("MENU_ERASEALL");
  connect(erase, &QAction::triggered, this, [this] { erase_all(); });
  connect(erase_all_action, &QAction::triggered, this, [this] { erase_all(); });
  file->addActions({erase, erase_all_action});
  file->addSeparator();
  // Quit closes the window, so closeEvent stops any walk and saves the layout.
  QAction* quit = make_action("MENU_QUIT", QKeySequence::Quit);
  connect(quit, &QAction::triggered, this, &QWidget::close);
  file->addAction(quit);

  QMenu* edit = menuBar()->addMenu(mt("MENU_EDIT"));
  // The Delete key removes the selected rows from the list only; no file is touched.
  QAction* remove = make_action("MENU_REMOVE", QKeySequence(QKeySequence::Delete));
  QAction* clear = make_action("MENU_CLEAR");
  QAction* all = make_action("MENU_SELECTALL", QKeySequence::SelectAll);
  QAction* refresh_action = make_action("MENU_REFRESH", QKeySequence(Qt::Key_F5));
  connect(remove, &QAction::triggered, this, &MainWindow::remove_selected);
  // Clear is disabled by update_commands while a walk is running.
  connect(clear, &QAction::triggered, this, [this] { model_->clear(); });
  // Selecting in the shown view selects in both, as they share one selection model.
  connect(all, &QAction::triggered, this, [this] { current_view()->selectAll(); });
  connect(refresh_action, &QAction::triggered, this, &MainWindow::refresh);
  edit->addActions({remove, clear, all, refresh_action});

  QMenu* view = menuBar()->addMenu(mt("MENU_VIEW"));
  view_group_ = new QActionGroup(this);
  // Four view styles, one checkable action each; the group keeps exactly one checked.
  for (int i = 0; i < 4; ++i) {
    QAction* a = make_action(kViewKeys[i]);
    a->setCheckable(true);
    view_group_->addAction(a);
    connect(a, &QAction::triggered, this, [this, i] { set_view_style(i); });
    view->addAction(a);
  }
  view->addSeparator();
  QMenu* arrange = view->addMenu(mt("VIEW_ARRANGE"));
  sort_group_ = new QActionGroup(this);
  // The six sort entries live in the Arrange submenu; choosing one sorts through the proxy and
  // moves the header indicator to match.
  for (int i = 0; i < 6; ++i) {
    QAction* a = make_action(kSortKeys[i]);
    a->setCheckable(true);
    sort_group_->addAction(a);
    connect(a, &QAction::triggered, this, [this, i] {
      proxy_->sort_column(i);
      details_->header()->setSortIndicator(i, proxy_->descending(i) ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
    arrange->addAction(a);
  }
  view->addSeparator();
  QAction* status = make_action("VIEW_STATUSBAR");
  status->setCheckable(true);
  status->setChecked(true);
  // toggled drives the status bar's visibility; restore_layout sets the checked state from the
  // stored setting.
  connect(status, &QAction::toggled, statusBar(), &QWidget::setVisible);
  view->addAction(status);

  QMenu* eliminate = menuBar()->addMenu(mt("MENU_ELIMINATE"));
  QAction* guard = make_action("MENU_PRIVACYGUARD");
  if (ctx_.privacy_guard) connect(guard, &QAction::triggered, this, [this] { ctx_.privacy_guard(); });
  else disable_with_hint(guard, nullptr, "MENU_PRIVACYGUARD");
  // Ctrl+G opens Erase Deleted Data.
  QAction* deleted = make_action("MENU_ERASEDELETED", QKeySequence(Qt::CTRL | Qt::Key_G));
  connect(deleted, &QAction::triggered, this, [this] { erase_deleted_data(); });
  QAction* recycle = make_action("MENU_RECYCLE");
  if (ctx_.erase_trash) connect(recycle, &QAction::triggered, this, [this] { ctx_.erase_trash(); });
  QAction* email = make_action("MENU_EMAIL");
  connect(email, &QAction::triggered, this, [this] { erase_deleted_mail(); });
  QAction* options = make_action("MENU_OPTIONS");
  connect(options, &QAction::triggered, this, [this] { open_options(); });
  // Recycle is connected only when erase_trash exists and disabled with the hint otherwise.
  if (!ctx_.erase_trash) disable_with_hint(recycle, nullptr, "MENU_RECYCLE");
  eliminate->addActions({guard, deleted, recycle, email});
  eliminate->addSeparator();
  eliminate->addAction(options);
  // Tooltips are shown in these menus so the not-available hints on disabled entries can be read.
  eliminate->setToolTipsVisible(true);
  file->setToolTipsVisible(true);

  // One entry per add-on, before Help; no menu when there are none.
  if (!add_ons_.empty()) {
    QMenu* tools = menuBar()->addMenu(mt("MENU_TOOLS"));
    tools->setObjectName(QStringLiteral("ToolsMenu"));
    for (const AddOn& a : add_ons_) {
      // A display name of "!" means the add-on's own name is shown instead.
      QAction* item = tools->addAction(ui::from_bytes(a.display_name == "!" ? a.name : a.display_name));
      // The lambda holds its own copy of the add-on, taken when the menu is built.
      connect(item, &QAction::triggered, this, [this, a] { run_tool(a); });
    }
  }

  QMenu* help = menuBar()->addMenu(mt("MENU_HELP"));
  QAction* quick = make_action("MENU_QUICKSTART");
  connect(quick, &QAction::triggered, this, &MainWindow::show_welcome);
  help->addAction(quick);

  // The side button's pop-up: the four ways to add.
  auto* add_menu = new QMenu(this);
  add_menu->addActions({add_files, add_folders, add_mask, search});
  // SIDE_ADD was made in build_body, so the lookup finds it here.
  QPushButton* add_button = side_button("SIDE_ADD");
  add_button->setMenu(add_menu);
  // The button must fit its label without mnemonic, its icon and 48 pixels more, so the label is
  // not cut when the menu arrow is added.
  add_button->setMinimumWidth(add_button->fontMetrics().horizontalAdvance(ui::without_mnemonic(add_button->text())) +
                              add_button->iconSize().width() + 48);

  // The list's own menu.
  auto context = [this, add_files, add_folders, search, remove, clear, erase_all_action, all](const QPoint& at) {
    QMenu menu(this);
    menu.addActions({add_files, add_folders, search});
    menu.addSeparator();
    menu.addActions({remove, clear, all});
    menu.addSeparator();
    menu.addAction(erase_all_action);
    menu.exec(current_view()->viewport()->mapToGlobal(at));
  };
  connect(icons_, &QWidget::customContextMenuRequested, this, context);
  connect(details_, &QWidget::customContextMenuRequested, this, context);
}

// Every style other than kDetails shows the list view.
QAbstractItemView* MainWindow::current_view() const {
  return view_style_ == kDetails ? static_cast<QAbstractItemView*>(details_) : static_cast<QAbstractItemView*>(icons_);
}

// A style outside kLargeIcons..kDetails, such as a damaged stored value of 7, becomes the details
// view.
void MainWindow::set_view_style(int style) {
  if (style < kLargeIcons || style > kDetails) style = kDetails;
  view_style_ = style;
  if (style == kDetails) {
    stack_->setCurrentWidget(details_);
  } else {
    // Large icons are 48 pixels, small and list icons 16.
    const int side = style == kLargeIcons ? 48 : 16;
    icons_->setViewMode(style == kLargeIcons ? QListView::IconMode : QListView::ListMode);
    icons_->setFlow(style == kListView ? QListView::TopToBottom : QListView::LeftToRight);
    icons_->setWrapping(true);
    icons_->setMovement(QListView::Static);
    icons_->setIconSize(QSize(side, side));
    // A large-icon cell is 16 average characters wide but at least twice the icon, and tall enough
    // for the icon plus three text lines; with 7-pixel characters that is 112 pixels wide. The
    // other modes clear the grid with an empty size.
    const int cell = icons_->fontMetrics().averageCharWidth() * 16;
    icons_->setGridSize(style == kLargeIcons ? QSize(std::max(cell, side * 2), side + icons_->fontMetrics().height() * 3)
                                             : QSize());
    icons_->setSpacing(style == kLargeIcons ? 4 : 2);
    stack_->setCurrentWidget(icons_);
  }
  // The checked action is found by the same index as the style, matching the order the view
  // actions were made.
  view_group_->actions().at(style)->setChecked(true);
}

// The proxy's row order is what the user sees, so the job erases items in that order; each proxy
// row is mapped back to its model row.
std::vector<int> MainWindow::rows_in_view_order() const {
  std::vector<int> out;
  out.reserve(static_cast<std::size_t>(proxy_->rowCount()));
  for (int r = 0; r < proxy_->rowCount(); ++r) out.push_back(proxy_->mapToSource(proxy_->index(r, 0)).row());
  return out;
}

// Erase, Clear and Select All need rows and no running walk; Remove also needs a selection.
void MainWindow::update_commands() {
  const bool rows = model_->rowCount() > 0;
  for (const char* key : {"MENU_ERASE", "MENU_ERASEALL", "MENU_CLEAR", "MENU_SELECTALL"})
    if (QAction* a = action(key)) a->setEnabled(rows && !filling_);
  if (QPushButton* b = side_button("SIDE_ERASE")) b->setEnabled(rows && !filling_);
  if (QAction* a = action("MENU_REMOVE"))
    a->setEnabled(!filling_ && details_->selectionModel() != nullptr && details_->selectionModel()->hasSelection());
  // The note column is shown exactly when some row has a note.
  details_->header()->setSectionHidden(EraseListModel::kNote, !model_->any_note());
  update_status();
}

// The object count and the current security level's name, both filled into their status texts.
void MainWindow::update_status() {
  objects_->setText(ui::from_bytes(fill(main_text("Statusbar_Objects"), {std::to_string(model_->rowCount())})));
  level_->setText(ui::from_bytes(fill(main_text("Statusbar_SecurityLevel"), {level_name()})));
}

// Does nothing during a walk; selected proxy rows are mapped to model rows before removal, since
// the model knows nothing of the proxy's order.
void MainWindow::remove_selected() {
  if (filling_) return;
  std::vector<int> rows;
  for (const QModelIndex& i : details_->selectionModel()->selectedRows()) rows.push_back(proxy_->mapToSource(i).row());
  model_->remove_rows(std::move(rows));
}

// Every row is taken out and put back through a new walk from its stored path, its drive flag
// (type "Drive") and its name.
void MainWindow::refresh() {
  // Rows whose item went away meanwhile are dropped, the rest read again.
  if (filling_) return;
  std::vector<int> gone;
  std::vector<AddItem> again;
  for (int r = 0; r < model_->rowCount(); ++r) {
    const EraseListEntry& e = model_->entry(r);
    gone.push_back(r);
    again.push_back({e.full_path, e.type == "Drive", e.name});
  }
  model_->remove_rows(std::move(gone));
  add_items(std::move(again));
}

// A then callback runs after this walk ends. Empty input goes straight to on_filled, so then runs
// at once. During a running walk the items are queued at the front of after_fill_, ahead of the
// then pushed just before, so that then still runs after its own items are added.
void MainWindow::add_items(std::vector<AddItem> items, std::function<void()> then) {
  if (then) after_fill_.push_back(std::move(then));
  if (items.empty()) {
    on_filled(false);
    return;
  }
  if (filling_) {
    // One walk at a time: the next starts when this one is done.
    auto shared = std::make_shared<std::vector<AddItem>>(std::move(items));
    after_fill_.insert(after_fill_.begin(), [this, shared] { add_items(std::move(*shared)); });
    return;
  }
  filling_ = true;
  fill_label_->setText({});
  fill_label_->setVisible(true);
  stop_->setVisible(true);
  // Sorting each batch into 100,000 rows costs more than once at the end.
  proxy_->setDynamicSortFilter(false);
  update_commands();
  // From here on filling_ stays true until the filler reports its end.
  filler_->start(std::move(items));
}

// Ends a walk: shows how many rows were kept if it was stopped, sorts once by the current column,
// reports refusals, then runs the queued callbacks.
void MainWindow::on_filled(bool stopped) {
  filling_ = false;
  stop_->setVisible(false);
  if (stopped) {
    fill_label_->setText(ui::from_bytes(fill(main_text("FILL_STOPPED"), {std::to_string(model_->rowCount())})));
  } else {
    fill_label_->setVisible(false);
  }
  proxy_->setDynamicSortFilter(true);
  if (proxy_->sortColumn() >= 0) proxy_->sort_column(proxy_->sortColumn());
  update_commands();
  show_exceptions();
  // The queue is taken out first because callbacks may queue more through add_items while the loop
  // runs.
  auto pending = std::move(after_fill_);
  after_fill_.clear();
  for (std::size_t i = 0; i < pending.size(); ++i) {
    // A callback that starts a walk sets filling_ again, which the next check sees.
    pending[i]();
    if (filling_) {
      // A queued walk started: the rest waits for it.
      for (std::size_t j = i + 1; j < pending.size(); ++j) after_fill_.push_back(std::move(pending[j]));
      // Callbacks moved back wait for on_filled of the new walk.
      return;
    }
  }
}

// Runs the event loop in 20-millisecond slices until the walk is over, so the filler's signals are
// still delivered while the caller waits for a complete list.
void MainWindow::wait_for_fill() {
  QEventLoop loop;
  while (filling_) {
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

// Only text/uri-list is taken. This machine's host name goes to the parser with the list; what it
// refuses becomes refusal rows marked not found, and the rest is added through a walk.
bool MainWindow::drop(const QMimeData* data) {
  if (data == nullptr || !data->hasFormat(QStringLiteral("text/uri-list"))) return false;
  const QByteArray raw = data->data(QStringLiteral("text/uri-list"));
  const std::string host = QSysInfo::machineHostName().toStdString();
  const DroppedPaths dropped = parse_uri_list(std::string_view(raw.constData(), static_cast<std::size_t>(raw.size())), host);
  std::vector<AddItem> items;
  for (const std::string& p : dropped.paths) items.push_back({p, false, {}});
  auto refused = std::make_shared<FoundRows>();
  for (const std::string& u : dropped.refused) refused->refused.push_back({u, AddRefusal::not_found});
  // The refusals go in before the walk starts, so show_exceptions lists them with any found by the
  // walk when it ends.
  model_->add_rows(*refused);
  add_items(std::move(items));
  // True only when at least one path was accepted, so a drop made only of refused entries is not
  // accepted.
  return !dropped.paths.empty();
}

// A drag is accepted only if it carries a URI list, the one format drop reads.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (drop(event->mimeData())) event->acceptProposedAction();
}

// Each refusal is written to standard error; the dialog appears only when WarnDuplicates is not
// "0" and the window is visible. Refusals are cleared either way, so each is reported once.
void MainWindow::show_exceptions() {
  if (model_->refusals().empty()) return;
  for (const EraseListModel::Refusal& r : model_->refusals())
    std::fprintf(stderr, "purgo: %s: %s\n", r.path.c_str(), ui::to_bytes(r.reason).c_str());
  if (ctx_.settings.configurations.get("WarnDuplicates") != "0" && isVisible()) {
    ExceptionListDialog d(model_->refusals(), this);
    d.exec();
  }
  model_->clear_refusals();
}

// The dialog opens in the folder stored from the last time; the folder of the last chosen file is
// stored for next time.
void MainWindow::open_add_files() {
  const QString start = ui::from_bytes(ctx_.settings.desktop.get("LastAddFileFolder"));
  const QStringList chosen = QFileDialog::getOpenFileNames(this, mt("ADD_FILES_CAPTION"), start);
  if (chosen.isEmpty()) return;
  std::vector<AddItem> items;
  // encodeName gives the local file-name bytes, so names outside ASCII reach the list as the file
  // system spells them.
  for (const QString& f : chosen) items.push_back({QFile::encodeName(f).toStdString(), false, {}});
  ctx_.settings.desktop.set_string("LastAddFileFolder", paths::parent(items.back().text));
  // Reports a settings write failure once, right after the store.
  say_store_problem();
  add_items(std::move(items));
}

// Trailing slashes are trimmed but "/" is kept whole, so "/mnt/data/" becomes "/mnt/data". A mount
// point becomes a drive row named after its last component.
void MainWindow::open_add_folders() {
  const QString chosen = QFileDialog::getExistingDirectory(this, mt("ADD_FOLDER_CAPTION"), QDir::homePath());
  if (chosen.isEmpty()) return;
  std::string path = QFile::encodeName(chosen).toStdString();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const bool drive = is_mount_point(path);
  add_items({{path, drive, drive ? paths::last_component(path) : std::string()}});
}

// The mask is added as one item as typed; an empty mask adds nothing.
void MainWindow::open_add_mask() {
  MaskDialog d(QDir::homePath(), this);
  if (d.exec() != QDialog::Accepted) return;
  const std::string mask = d.mask_text();
  if (!mask.empty()) add_items({{mask, false, {}}});
}

// The welcome box starts with the stored ShowTipOfDay state; the box's choice is stored as "1" or
// "0" however it was closed.
void MainWindow::show_welcome() {
  WelcomeDialog d(ctx_.settings.configurations.is_on("ShowTipOfDay"), static_cast<bool>(ctx_.privacy_guard), this);
  d.exec();
  ctx_.settings.configurations.set_string("ShowTipOfDay", d.show_at_start() ? "1" : "0");
  say_store_problem();
  // Each choice opens the matching command; the privacy guard choice does nothing without a guard
  // in the context.
  switch (d.choice()) {
    case WelcomeDialog::kPrivacyGuard:
      if (ctx_.privacy_guard) ctx_.privacy_guard();
      break;
    case WelcomeDialog::kEraseDeleted: erase_deleted_data(); break;
    case WelcomeDialog::kFiles: open_add_files(); break;
    case WelcomeDialog::kFolders: open_add_folders(); break;
    default: break;
  }
}

// The text also goes to standard error; with the window hidden the box has no parent, so it still
// appears.
void MainWindow::message(const std::string& text, int kind) {
  std::fprintf(stderr, "purgo: %s\n", text.c_str());
  ui::message_box(isVisible() ? this : nullptr, ui::from_bytes(text), static_cast<ui::MsgKind>(kind), ui::kMsgOk);
}

// A settings write failure is shown once per window; later calls return early after the first
// non-empty error.
void MainWindow::say_store_problem() {
  if (store_problem_said_) return;
  const std::string error = ctx_.settings.error();
  if (error.empty()) return;
  store_problem_said_ = true;
  message(fill(main_text("STORE_FAILED"), {error}), static_cast<int>(ui::MsgKind::warning));
}

// Returns kExitRefusedRight when the account may not change options, else kExitOk whether the
// dialog was accepted or not.
int MainWindow::open_options(int page) {
  Rights rights(ctx_.registry);
  if (const std::string refusal = current_account_refusal(rights, kRightOptions); !refusal.empty()) {
    message(refusal, static_cast<int>(ui::MsgKind::information));
    return kExitRefusedRight;
  }
  OptionsDialog dialog(ctx_.settings, ctx_.methods, ctx_.folders.user_methods_folder(false),
                       [this] { return write_shell_entries(ctx_.settings, ctx_.folders); }, isVisible() ? this : nullptr);
  dialog.show_page(page);
  if (dialog.exec() == QDialog::Accepted) {
    // After OK the icon choice and the level name in the status bar may have changed, so both are
    // applied again.
    model_->set_association_icons(ctx_.settings.configurations.get("AssociationIcons") != "0");
    update_status();
  }
  return kExitOk;
}

// Does nothing during a walk or with an empty list. Otherwise: rights check, optional
// confirmation, optional retention question, helper check, script, run, then the list is cleared
// or the rows that stayed are marked.
int MainWindow::erase_all(bool from_shell) {
  if (filling_ || model_->rowCount() == 0) return kExitOk;
  Settings& s = ctx_.settings;
  Rights rights(ctx_.registry);
  if (const std::string refusal = current_account_refusal(rights, kRightFileErasing); !refusal.empty()) {
    message(refusal, static_cast<int>(ui::MsgKind::information));
    return kExitRefusedRight;
  }
  QWidget* parent = isVisible() ? this : nullptr;
  const int count = model_->rowCount();
  if (s.erase_options.get("EraseLaunch") != "0") {
    QString caption = mt("CONFIRM_CAPTION");
    // "%d" in the caption becomes the row count, e.g. 12 for twelve rows.
    caption.replace(QStringLiteral("%d"), QString::number(count));
    EraseQuestion q(caption, ui::from_bytes(fill(main_text("CONFIRM_TEXT"), {"Purgo"})), mt("CONFIRM_ERASE"),
                    mt("CONFIRM_ALWAYS"), true, parent);
    const bool yes = q.exec() == QDialog::Accepted;
    // The box's state is stored whatever the answer: checked stores "1", so the question comes
    // again next time.
    s.erase_options.set_string("EraseLaunch", q.box()->isChecked() ? "1" : "0");
    say_store_problem();
    if (!yes) return kExitOk;
  }
  OptionChoices choices;
  // The retention question appears only when both DataRetention and ConfirmDataRetention are on;
  // its text names the stored ERASEOLDERTHEN value, and accepting sets delete_now.
  if (s.erase_options.is_on("DataRetention") && s.erase_options.is_on("ConfirmDataRetention")) {
    EraseQuestion q(mt("RETENTION_CAPTION"), ui::from_bytes(fill(main_text("msg_DataRetention"), {s.erase_options.get("ERASEOLDERTHEN")})),
                    mt("RETENTION_ERASE"), {}, false, parent);
    if (q.exec() != QDialog::Accepted) return kExitOk;
    choices.delete_now = true;
  }
  // The helper's presence is checked only after the questions, and its absence is reported by
  // silent_present.
  if (!silent_present()) return kExitNoSilent;
  JobOptions op = job_options_from_settings(s, choices);
  // AutoCloseFromShell applies only when the erase came from the shell.
  if (from_shell && s.configurations.is_on("AutoCloseFromShell")) op.auto_close = true;
  std::vector<ScriptEntry> entries;
  for (int r : rows_in_view_order()) {
    const EraseListEntry& e = model_->entry(r);
    // A row of type "Drive" is a drive entry, attribute "DIR" a folder, anything else a file.
    const EntryKind k = e.type == "Drive" ? EntryKind::drive : e.attr == "DIR" ? EntryKind::folder : EntryKind::file;
    entries.push_back({k, e.full_path});
  }
  const std::string method = s.erase_options.get("CurrentMethod");
  const std::string script =
      write_job("Main", [&](const std::string& path) { return main_script(path, method, entries, op); });
  // write_job has already shown why the script could not be written.
  if (script.empty()) return kExitStore;
  const bool stealth = s.erase_options.is_on("StealthMode");
  const bool was_visible = isVisible();
  // silent's lines are kept (and passed on to our standard error) so that
  // each row that stays can say the reason silent gave for it.
  const LaunchReport r = run_job(script, stealth, script + ".out");
  // In stealth mode a successful run closes the window and returns the helper's exit code.
  if (stealth && !r.failed()) {
    close();
    return r.exit_code;
  }
  // run_job hid the window; it comes back only if it was visible before.
  if (was_visible) show();
  if (r.exit_code == kExitNoSilent) {
    message(r.message, static_cast<int>(ui::MsgKind::error));
    return r.exit_code;
  }
  // Every named item was erased (a drive row's volume stays, emptied):
  // the rows leave. Otherwise the rows whose item is gone leave, and the
  // rest say why they stayed.
  if (r.exit_code == kExitOk) {
    // Exit code kExitOk means every row's item is gone, so the whole list is emptied.
    model_->clear();
  } else {
    mark_stayed(r.output, r.exit_code);
  }
  update_commands();
  return r.exit_code;
}

// The non-throwing form of is_regular_file is used, so a path that cannot be examined counts as
// missing.
bool MainWindow::silent_present() {
  const std::string silent = paths::join(ctx_.folders.program, "silent");
  std::error_code ec;
  if (std::filesystem::is_regular_file(silent, ec)) return true;
  message(fill(text("SILENT_MISSING"), {silent, kProductTitle}), static_cast<int>(ui::MsgKind::error));
  return false;
}

// Returns the new script's path, or an empty string after showing the reason: a line break or
// backslash problem in a name, or a failure to write into the data folder.
std::string MainWindow::write_job(std::string_view kind, const std::function<std::string(const std::string&)>& text_for) {
  try {
    return write_new_script(ctx_.folders.data_folder(), kind, text_for, draw_script_number);
  } catch (const ScriptTextError& e) {
    message(fill(text(e.kind() == ScriptTextError::kLineBreak ? "CL_LINE_BREAK" : "CL_BACKSLASHES"), {e.text()}),
            static_cast<int>(ui::MsgKind::error));
  } catch (const std::exception& e) {
    message(fill(text("SCRIPT_NOT_WRITTEN"), {ctx_.folders.data_folder(), e.what()}), static_cast<int>(ui::MsgKind::error));
  }
  return {};
}

// The window hides and the launch runs on another thread; the event loop is run in 100-millisecond
// slices until the result is ready. The lambda refers to this call's arguments, which outlive the
// loop because the loop ends only when the task is done.
LaunchReport MainWindow::run_job(const std::string& script, bool stealth, const std::string& keep_output) {
  hide();
  // silent shows its own progress; this window waits for it without
  // freezing (the event loop goes on while the launch waits).
  auto running = std::async(std::launch::async,
                            [&] { return launch_job(ctx_.folders.program, script, stealth, keep_output); });
  QEventLoop loop;
  while (running.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
  }
  const LaunchReport r = running.get();
  // The helper's output and the launch message are passed on to standard error.
  std::fwrite(r.output.data(), 1, r.output.size(), stderr);
  std::fprintf(stderr, "purgo: %s\n", r.message.c_str());
  return r;
}

// Shows the method's display name, or the stored key itself when the method is unknown or has no
// name.
std::string MainWindow::level_name() const {
  const std::string current = ctx_.settings.erase_options.get("CurrentMethod");
  const method* m = ctx_.methods.lookup(current);
  return m != nullptr && !m->name.empty() ? m->name : current;
}

void MainWindow::open_security_levels() {
  Rights rights(ctx_.registry);
  if (const std::string refusal = current_account_refusal(rights, kRightOptions); !refusal.empty()) {
    message(refusal, static_cast<int>(ui::MsgKind::information));
    return;
  }
  // An open modal window, such as Erase Deleted Data calling through its hook, becomes the parent
  // so the levels window stays above it.
  QWidget* parent = QApplication::activeModalWidget() != nullptr ? QApplication::activeModalWidget()
                                                                  : (isVisible() ? this : nullptr);
  SecurityLevelWindow levels(ctx_.folders.user_methods_folder(false), ctx_.settings.erase_options.get("CurrentMethod"),
                             parent);
  // Cancel or an empty choice keeps the current method.
  if (levels.exec() != QDialog::Accepted || levels.chosen().empty()) return;
  ctx_.settings.erase_options.set_string("CurrentMethod", levels.chosen());
  say_store_problem();
  update_status();
}

// Returns a pointer into add_ons_, or null; the shown code fills add_ons_ only in the constructor.
const AddOn* MainWindow::add_on_named(const std::string& name) const {
  for (const AddOn& a : add_ons_)
    if (a.name == name) return &a;
  return nullptr;
}

// A "Message" add-on only shows its text and returns it. Others have their command expanded with
// the folders and run; the return is the refusal text, empty when it ran.
std::string MainWindow::run_tool(const AddOn& a) {
  if (a.type == "Message") {
    message(a.message, static_cast<int>(ui::MsgKind::information));
    return a.message;
  }
  const std::string refusal = run_add_on(a, TExpand(ctx_.folders).expand(a.command));
  if (!refusal.empty()) message(refusal, static_cast<int>(ui::MsgKind::error));
  return refusal;
}

// Returns the reason shown when schedules cannot be opened, empty otherwise.
std::string MainWindow::show_schedules() {
  Rights rights(ctx_.registry);
  if (const std::string refusal = current_account_refusal(rights, kRightScheduler); !refusal.empty()) {
    message(refusal, static_cast<int>(ui::MsgKind::information));
    return refusal;
  }
  const std::string autostart = ctx_.folders.folder("StartUp");
  const std::string data = ctx_.folders.data_folder();
  // Both folders must be absolute, as the unit and schedule folders are built from them.
  if (!paths::is_absolute(autostart) || !paths::is_absolute(data)) {
    const std::string why = fill(text("SCHEDULE_NOT_WRITTEN"), {autostart, "no configuration folder"});
    message(why, static_cast<int>(ui::MsgKind::error));
    return why;
  }
  // Units go to "systemd/user" beside the StartUp folder's parent: a StartUp of
  // /home/u/.config/autostart gives /home/u/.config/systemd/user. A systemctl_ given to the window
  // replaces the system one.
  ScheduleStore store(paths::join(paths::parent(autostart), "systemd/user"), paths::join(data, "schedules"),
                      paths::join(ctx_.folders.program, "purgo"), systemctl_ ? systemctl_ : system_systemctl());
  std::vector<std::string> volumes;
  for (const fs::LocalVolume& v : volume_source_ ? volume_source_() : fs::local_volumes())
    volumes.push_back(v.mount_point);
  // The erase list as it is now, one path a line, for the store to copy;
  // this file goes again once the schedule has its own copy.
  std::string written;
  // The schedule window calls this when it wants the current list. Each call removes the file of
  // the previous call, writes schedule-<process id>.list (e.g. schedule-4242.list) with mode 0600,
  // and returns its path, or an empty string with why set.
  auto main_list = [&](std::string* why) -> std::string {
    if (model_->rowCount() == 0) {
      *why = schedule_window_text("Schedules_ListEmpty");
      return {};
    }
    std::string lines;
    for (int r = 0; r < model_->rowCount(); ++r) {
      const std::string& p = model_->entry(r).full_path;
      // A line break would make one name two entries of the list.
      if (p.find_first_of("\r\n") != std::string::npos) {
        *why = fill(schedule_window_text("Schedules_ListNotWritten"), {p, fs::error_message(EINVAL)});
        return {};
      }
      lines += p + "\n";
    }
    // Only one list file exists at a time, whatever number of calls the window makes.
    if (!written.empty()) remove_regular_file(written);
    written = paths::join(data, "schedule-" + std::to_string(current_process_id()) + ".list");
    // Any file already at that name is removed before the new one is created.
    remove_regular_file(written);
    if (const int e = create_file_durably(written, lines, 0600); e != 0) {
      *why = fill(schedule_window_text("Schedules_ListNotWritten"), {written, fs::error_message(e)});
      written.clear();
      return {};
    }
    return written;
  };
  {
    ScheduleWindow w(store, paths::join(ctx_.folders.program, "purgo"), std::move(volumes), main_list,
                     isVisible() ? this : nullptr);
    w.exec();
  }
  if (!written.empty()) remove_regular_file(written);
  return {};
}

// Returns kExitRefusedRight, kExitBadInput when a chosen volume is gone, kExitNoSilent,
// kExitStore, or the helper's exit code; a cancel or nothing to do gives kExitOk.
int MainWindow::erase_deleted_data() {
  Rights rights(ctx_.registry);
  if (const std::string refusal = current_account_refusal(rights, kRightEraseDeletedData); !refusal.empty()) {
    message(refusal, static_cast<int>(ui::MsgKind::information));
    return kExitRefusedRight;
  }
  Settings& s = ctx_.settings;
  // Volumes are read from the injected source when set, else from the system, each time this is
  // called.
  auto volumes = [this] { return volume_source_ ? volume_source_() : fs::local_volumes(); };
  const RecycleLines offered_bins = trash_lines(s);
  EraseForGoodWindow::Hooks hooks;
  // The hook holds a reference to offered_bins, which lives until this method returns, after the
  // window is gone.
  hooks.trash_empty = [&offered_bins] { return trash_empty(offered_bins); };
  hooks.erasure_settings = [this] { open_security_levels(); };
  hooks.priority_settings = [this] { open_options(OptionsDialog::kPriority); };
  hooks.level = [this] { return level_name(); };
  QWidget* parent = isVisible() ? this : nullptr;
  bool recycle_box = false;
  {
    // The window writes its choices into the erase_for_good section; the job below is built from
    // that section, not from the window.
    EraseForGoodWindow w(s.erase_for_good, volumes(), hooks, parent);
    const bool start = w.exec() == QDialog::Accepted;
    say_store_problem();
    if (!start) return kExitOk;
    // The box is read before the window is destroyed at the end of the block.
    recycle_box = w.recycle_box()->isChecked();
  }
  // The job is made of the choice as stored.
  SettingsSection& g = s.erase_for_good;
  GoodChoices c = good_choices(g);
  // Volumes matter only when deleted-file information is chosen along with slack, free space or
  // properties.
  if (c.deleted_info && (c.slack || c.free_space || c.properties)) {
    // A volume unmounted (or mounted read-only) since the window listed it
    // is not wiped in the dark: the run is not started.
    const std::vector<fs::LocalVolume> now = volumes();
    // Each stored drive must still be mounted now; a single missing one stops the whole run.
    for (const std::string& v : stored_good_drives(g.get("EraseForGoodDrives"))) {
      const bool offered = std::any_of(now.begin(), now.end(), [&](const fs::LocalVolume& l) { return l.mount_point == v; });
      if (!offered) {
        message(fill(good_text("EraseForGood_Gone"), {v}), static_cast<int>(ui::MsgKind::error));
        return kExitBadInput;
      }
      c.volumes.push_back(v);
    }
    // The injected check is used when set; otherwise the current account is looked up, and an
    // unknown account counts as not administrator.
    const bool administrator = administrator_ ? administrator_() : [] {
      const std::optional<std::string> account = current_account_name();
      return account && is_administrator(*account);
    }();
    // Without administrator rights a warning is shown, but the run goes on.
    if (!administrator && !c.volumes.empty())
      message(fill(message_text("msg_EraseForGoodWarning"), {kProductTitle}), static_cast<int>(ui::MsgKind::warning));
  }
  // The bin lines are read again, as the settings may have changed while the window was open.
  c.recycle_lines = trash_lines(s);
  // The question is asked only when the box is checked, destroying the bins is on and some bin
  // holds items; a No leaves recycle false and is logged.
  if (recycle_box && g.is_on("EraseForGoodDestroyRecycle") && !trash_empty(c.recycle_lines)) {
    auto question = make_erase_question(fill(message_text("msg_RecycleWarning"), {kProductTitle, kProductTitle}), parent);
    question->exec();
    c.recycle = question->pressed() == ui::kMsgYes;
    if (!c.recycle) std::fprintf(stderr, "purgo: %s\n", text("RECYCLE_DECLINED").c_str());
  } else if (g.is_on("EraseForGoodDestroyRecycle")) {
    message(text("RECYCLE_EMPTY"), static_cast<int>(ui::MsgKind::information));
  }
  // Nothing chosen to wipe means no script is written.
  if (!c.recycle && c.volumes.empty()) return kExitOk;
  if (!silent_present()) return kExitNoSilent;
  const JobOptions op = job_options_from_settings(s, OptionChoices{false, false});
  const std::string method = s.erase_options.get("CurrentMethod");
  const std::string script =
      write_job("Good", [&](const std::string& path) { return good_script(path, method, c, op); });
  if (script.empty()) return kExitStore;
  const bool stealth = s.erase_options.is_on("StealthMode");
  const bool was_visible = isVisible();
  // No output file is kept for this job.
  const LaunchReport r = run_job(script, stealth, {});
  if (was_visible) show();
  if (r.failed()) message(r.message, static_cast<int>(ui::MsgKind::error));
  return r.exit_code;
}

int MainWindow::erase_deleted_mail() {
  // The injected source is used when set, else stores found from the folder inputs.
  std::vector<MailStore> stores = mail_store_source_ ? mail_store_source_() : find_mail_stores(read_folder_inputs());
  bool compact = false, empty_trash = false, good = false;
  MailStore store;
  {
    DeletedEmailWizard w(std::move(stores), isVisible() ? this : nullptr);
    if (w.exec() != QDialog::Accepted) return kExitOk;
    compact = w.compact_mail();
    store = w.chosen();
    empty_trash = w.empty_trash();
    good = w.run_erase_for_good();
  }
  // Only compacting runs a job here; the wizard's erase-for-good choice is handled after it.
  if (compact) {
    if (!silent_present()) return kExitNoSilent;
    Settings& s = ctx_.settings;
    const JobOptions op = job_options_from_settings(s, OptionChoices{false, false});
    const std::string method = s.erase_options.get("CurrentMethod");
    const std::string script = write_job("Mail", [&](const std::string& path) {
      return mail_script(path, method, MailChoices{store.client, store.root, empty_trash}, op);
    });
    if (script.empty()) return kExitStore;
    const bool was_visible = isVisible();
    // The wizard's empty-trash choice goes into the mail job with the store's client and root.
    const LaunchReport r = run_job(script, s.erase_options.is_on("StealthMode"), {});
    if (was_visible) show();
    // A folder left whole (a store its program holds, a file that is no
    // mbox) is said, and nothing more runs: wiping free space would not
    // reach the messages that stayed.
    if (r.failed()) {
      message(r.message, static_cast<int>(ui::MsgKind::error));
      return r.exit_code;
    }
  }
  // The old bytes of every mail file the job rewrote before lie in free
  // space: Erase Deleted Data wipes them.
  return good ? erase_deleted_data() : kExitOk;
}

// Each list of paths the dialog hands back is added as ordinary items through a walk.
void MainWindow::open_search() {
  SearchFilesDialog d(ctx_.registry, ctx_.settings.history,
                      [this](std::vector<std::string> paths) {
                        std::vector<AddItem> items;
                        for (std::string& p : paths) items.push_back({std::move(p), false, {}});
                        add_items(std::move(items));
                      },
                      isVisible() ? this : nullptr);
  d.exec();
  say_store_problem();
}

// Each row still present gets a note: the helper's own reason for its path when its output has a
// non-empty one, else the run's reason from the exit code. last keeps the note made for the last
// such row.
void MainWindow::mark_stayed(const std::string& silent_output, int exit_code) {
  const std::string general = ui::to_bytes(not_erased_reason(exit_code));
  QString last;
  model_->drop_missing([&](const std::string& path) {
    const std::optional<std::string> own = not_erased_reason_for(silent_output, path);
    last = ui::from_bytes(fill(main_text("ROW_NOT_ERASED"), {own && !own->empty() ? *own : general}));
    return last;
  });
  update_commands();
  if (model_->rowCount() == 0) return;
  // The note column is widened to its longest note.
  details_->resizeColumnToContents(EraseListModel::kNote);
  // One row: its own reason; more: the run's.
  fill_label_->setText(model_->rowCount() == 1 ? last
                                               : ui::from_bytes(fill(main_text("ROW_NOT_ERASED"), {general})));
  fill_label_->setVisible(true);
}

// Same as the other form, but every row that stays gets the one given note.
void MainWindow::mark_stayed(const QString& note) {
  model_->drop_missing(note);
  update_commands();
  if (model_->rowCount() == 0) return;
  details_->resizeColumnToContents(EraseListModel::kNote);
  fill_label_->setText(note);
  fill_label_->setVisible(true);
}

void MainWindow::restore_layout() {
  SettingsSection& d = ctx_.settings.desktop;
  // Without a primary screen a 1280×800 area is assumed.
  const QRect screen = QApplication::primaryScreen() != nullptr ? QApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1280, 800);
  const int w = to_int(d.get("Width"), 0), h = to_int(d.get("Height"), 0);
  // A stored width of at least 400 and height of at least 300 are kept, cut to the screen; smaller
  // or missing values give 900×600, also cut. Example: 2500 on a 1920-wide screen gives 1920; 300
  // gives 900.
  const QSize want(w >= 400 ? std::min(w, screen.width()) : std::min(900, screen.width()),
                   h >= 300 ? std::min(h, screen.height()) : std::min(600, screen.height()));
  resize(want);
  // On the first run, or with no stored position, the window is centred.
  if (d.get("RunCount") == "1" || d.get("Top").empty()) {
    move(screen.center() - QPoint(want.width() / 2, want.height() / 2));
  } else {
    const QPoint at(to_int(d.get("Left"), 50), to_int(d.get("Top"), 50));
    // A position from another screen layout would put the window out of sight.
    if (screen.intersects(QRect(at, want))) move(at);
  }
  // 0 means maximized and 1 minimized, as save_layout writes them; the default 2 and any other
  // value leave the window normal.
  const int state = to_int(d.get("WindowState"), 2);
  if (state == 0) setWindowState(Qt::WindowMaximized);
  else if (state == 1) setWindowState(Qt::WindowMinimized);
  if (ctx_.settings.configurations.is_on("AlwaysOnTop")) setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // Needs view_group_, so it must run after build_menus.
  set_view_style(to_int(d.get("ViewStyle"), kDetails));
  const int sort = to_int(d.get("SortType"), 0);
  // SortType 1 to 6 selects column 0 to 5 ascending; 0 or any other value leaves the list unsorted
  // with no indicator.
  if (sort >= 1 && sort <= 6) {
    proxy_->sort_column(sort - 1);
    details_->header()->setSortIndicator(sort - 1, Qt::AscendingOrder);
    sort_group_->actions().at(sort - 1)->setChecked(true);
  } else {
    details_->header()->setSortIndicator(-1, Qt::AscendingOrder);
  }
  const bool status = d.get("ViewStatusBar") != "0";
  statusBar()->setVisible(status);
  if (QAction* a = action("VIEW_STATUSBAR")) a->setChecked(status);
  // Column widths: one number per column; a missing or odd value leaves
  // the column at its natural width.
  const QStringList widths = QString::fromStdString(d.get("ColumnWidths")).split(QLatin1Char(','));
  // Natural widths are given in average character widths: with 7-pixel characters the first column
  // is 182 pixels.
  const int em = fontMetrics().averageCharWidth();
  const int natural[] = {em * 26, em * 22, em * 11, em * 24, em * 6, em * 50};
  for (int c = 0; c < 6; ++c) {
    bool ok = false;
    const int v = c < widths.size() ? widths[c].toInt(&ok) : 0;
    // A stored width is used only when it parses and lies between 16 and 4000 pixels.
    details_->header()->resizeSection(c, ok && v >= 16 && v <= 4000 ? v : natural[c]);
  }
}

// Writes window place, size, state, view, sort column, status bar and column widths to the desktop
// section, in the form restore_layout reads.
void MainWindow::save_layout() {
  SettingsSection& d = ctx_.settings.desktop;
  // The section's write-through mode is restored at the end, so the change to it holds only while
  // the layout is stored.
  const bool through = d.write_through();
  // Without SaveOnExit the layout stays in memory for this run only.
  d.set_write_through(ctx_.settings.configurations.get("SaveOnExit") != "0");
  // The normal geometry keeps a maximized window's restored size and place; an invalid one falls
  // back to the current geometry.
  const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
  d.set_string("Top", std::to_string(g.top()));
  d.set_string("Left", std::to_string(g.left()));
  d.set_string("Height", std::to_string(g.height()));
  d.set_string("Width", std::to_string(g.width()));
  d.set_string("WindowState", isMaximized() ? "0" : isMinimized() ? "1" : "2");
  d.set_string("ViewStyle", std::to_string(view_style_));
  const int sorted = proxy_->sortColumn();
  // The sort column is stored one higher, with 0 meaning unsorted.
  d.set_string("SortType", sorted >= 0 && sorted < 6 ? std::to_string(sorted + 1) : "0");
  d.set_string("ViewStatusBar", statusBar()->isVisible() ? "1" : "0");
  std::string widths;
  // Six widths joined by commas, e.g. "182,154,77,168,42,350".
  for (int c = 0; c < 6; ++c) widths += (c ? "," : "") + std::to_string(details_->header()->sectionSize(c));
  d.set_string("ColumnWidths", widths);
  d.set_write_through(through);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The walk is stopped and awaited before the layout is saved, so no rows arrive while the window
  // closes.
  filler_->stop();
  filler_->wait();
  save_layout();
  // A failure in saving the layout is reported before the window goes.
  say_store_problem();
  event->accept();
}

}  // namespace vp::purgo
