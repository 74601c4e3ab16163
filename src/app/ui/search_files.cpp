// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/search_files.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/purgo_texts.h"
#include "app/settings.h"
#include "app/ui/erase_list_model.h"
#include "app/ui/good_texts.h"
#include "app/ui/list_filler.h"
#include "platform/fs_handle.h"
#include "ui/look.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"

namespace vp::purgo {

namespace {

// Looks up a text of this dialog by its key and turns its bytes into a QString.
QString st(std::string_view key) { return ui::from_bytes(search_files_text(key)); }

// Collects every entry of the box from the top down, so the stored history keeps the order the box
// shows, the most recent first.
QStringList items_of(const QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

std::vector<std::string> bytes_of(const QStringList& list) {
  std::vector<std::string> out;
  for (const QString& s : list) out.push_back(ui::to_bytes(s));
  return out;
}

// The box stays editable but never inserts on Enter: remember() alone puts a text into the list,
// so each text appears once and the newest sits at the top. The first stored entry becomes the
// box's text.
QComboBox* history_box(const std::vector<std::string>& entries, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  box->setMinimumContentsLength(40);
  for (const std::string& e : entries) box->addItem(ui::from_bytes(e));
  if (box->count() > 0) box->setCurrentIndex(0);
  return box;
}

}  // namespace

// Each separator ends the mask before it, and the text after the last separator is always kept,
// even when empty. For example "*.txt, *.doc" gives "*.txt", "" and "*.doc", because the comma and
// the blank each end a mask. An empty text gives a single empty mask.
std::vector<std::string> split_masks(const std::string& text) {
  std::vector<std::string> out;
  std::string current;
  for (char c : text) {
    if (c == ' ' || c == ',' || c == ';') {
      out.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  out.push_back(current);
  return out;
}

SearchFilesDialog::SearchFilesDialog(Registry& registry, SettingsSection& history,
                                     std::function<void(std::vector<std::string> paths)> add, QWidget* parent)
    : QDialog(parent), registry_(registry), history_(history), hand_over_(std::move(add)) {
  setObjectName(QStringLiteral("TFSearchFiles"));
  setWindowTitle(st("SearchFiles_Caption"));
  setSizeGripEnabled(true);
  // The stored masks and folders are read once and fill the two history boxes. The subfolder check
  // comes from the history section instead.
  const SearchHistory stored = load_search_history(registry_);

  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  auto* mask_label = new QLabel(st("SearchFiles_Masks"), this);
  masks_ = history_box(stored.masks, this);
  mask_label->setBuddy(masks_);
  auto* folder_label = new QLabel(st("SearchFiles_Folders"), this);
  folders_ = history_box(stored.folders, this);
  folder_label->setBuddy(folders_);
  browse_ = ui::make_button(st("SearchFiles_Browse"), this);
  subfolders_ = new QCheckBox(st("SearchFiles_Subfolders"), this);
  subfolders_->setChecked(history_.is_on("SubDirectories"));
  clear_ = ui::make_button(st("SearchFiles_ClearHistory"), this);
  grid->addWidget(mask_label, 0, 0, 1, 2);
  grid->addWidget(masks_, 1, 0);
  grid->addWidget(folder_label, 2, 0, 1, 2);
  grid->addWidget(folders_, 3, 0);
  grid->addWidget(browse_, 3, 1);
  grid->addWidget(subfolders_, 4, 0);
  grid->addWidget(clear_, 4, 1);
  // Only the column of the boxes grows, so Browse and Clear History keep their natural width.
  grid->setColumnStretch(0, 1);
  layout->addLayout(grid);

  // The view shows the proxy's order, not the model's. Any row taken from the view must be mapped
  // back to the model before it is used.
  model_ = new EraseListModel(this);
  proxy_ = new EraseListProxy(this);
  proxy_->setSourceModel(model_);
  results_ = new QTreeView(this);
  results_->setObjectName(QStringLiteral("Results"));
  results_->setModel(proxy_);
  results_->setAccessibleName(st("SearchFiles_Results"));
  results_->setRootIsDecorated(false);
  results_->setUniformRowHeights(true);
  results_->setAllColumnsShowFocus(true);
  // The end of a long path names the file: the middle gives way.
  results_->setTextElideMode(Qt::ElideMiddle);
  results_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  results_->header()->setSectionsClickable(true);
  results_->header()->setSortIndicatorShown(true);
  // No column is sorted at first, so rows show in the order the walk found them.
  results_->header()->setSortIndicator(-1, Qt::AscendingOrder);
  for (int c : {EraseListModel::kAttr, EraseListModel::kNote}) results_->header()->setSectionHidden(c, true);
  // The column widths and the status width are counted in average character widths, so they scale
  // with the font.
  const int em = fontMetrics().averageCharWidth();
  results_->header()->resizeSection(EraseListModel::kName, em * 24);
  results_->header()->resizeSection(EraseListModel::kType, em * 18);
  results_->header()->resizeSection(EraseListModel::kSize, em * 10);
  results_->header()->resizeSection(EraseListModel::kModified, em * 22);
  results_->setMinimumHeight(fontMetrics().height() * 10);
  // The proxy decides the direction of the clicked column, and the header's indicator is set to
  // match it.
  connect(results_->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    proxy_->click_column(column);
    results_->header()->setSortIndicator(column, proxy_->descending(column) ? Qt::DescendingOrder : Qt::AscendingOrder);
  });
  layout->addWidget(results_, 1);

  status_ = new QLabel(st("SearchFiles_Ready"), this);
  status_->setTextFormat(Qt::PlainText);
  status_->setMinimumWidth(em * 40);
  layout->addWidget(status_);

  auto* buttons = new QHBoxLayout;
  search_ = ui::make_button(st("SearchFiles_Search"), this);
  stop_ = ui::make_button(st("SearchFiles_Stop"), this);
  add_ = ui::make_button(st("SearchFiles_Add"), this);
  close_ = ui::make_button(st("SearchFiles_Close"), this);
  search_->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
  add_->setIcon(QIcon::fromTheme(QStringLiteral("list-add")));
  buttons->addWidget(search_);
  buttons->addWidget(stop_);
  buttons->addStretch(1);
  buttons->addWidget(add_);
  buttons->addWidget(close_);
  layout->addLayout(buttons);
  // Enter searches: a search only lists, it never erases or adds.
  search_->setDefault(true);
  for (QPushButton* b : {browse_, clear_, stop_, add_, close_}) b->setAutoDefault(false);

  filler_ = new ListFiller(this);
  connect(filler_, &ListFiller::found, this, [this](std::shared_ptr<FoundRows> rows) {
    // Only the files found are results; what the walk passed by (another
    // volume mounted inside the folder) is not the person's concern here.
    rows->refused.clear();
    model_->add_rows(*rows);
    model_->clear_refusals();
  });
  // Each progress report shows how many files have been found so far and the folder being walked.
  connect(filler_, &ListFiller::progress, this, [this](qulonglong count, const QString& folder) {
    status_->setText(ui::from_bytes(fill(search_files_text("SearchFiles_Searching"),
                                         {std::to_string(count), ui::to_bytes(folder)})));
  });
  connect(filler_, &ListFiller::finished, this, &SearchFilesDialog::on_finished);

  // Buttons are recomputed whenever the typed texts, the selection or the rows change, including
  // when the model is cleared at the start of a new search.
  connect(masks_, &QComboBox::editTextChanged, this, &SearchFilesDialog::update_buttons);
  connect(folders_, &QComboBox::editTextChanged, this, &SearchFilesDialog::update_buttons);
  connect(results_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &SearchFilesDialog::update_buttons);
  connect(model_, &QAbstractItemModel::rowsInserted, this, &SearchFilesDialog::update_buttons);
  connect(model_, &QAbstractItemModel::modelReset, this, &SearchFilesDialog::update_buttons);
  connect(search_, &QPushButton::clicked, this, [this] { start_search(); });
  // Stop only asks the filler to end. Its finished signal, with stopped set, is what clears
  // searching_.
  connect(stop_, &QPushButton::clicked, filler_, &ListFiller::stop);
  connect(add_, &QPushButton::clicked, this, &SearchFilesDialog::add_chosen);
  connect(clear_, &QPushButton::clicked, this, &SearchFilesDialog::clear_history);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  choose_folder = [this](const QString& start) {
    return QFileDialog::getExistingDirectory(this, st("SearchFiles_BrowseCaption"), start);
  };
  // Browsing starts in the typed folder, or in the home folder when the box is empty. A cancelled
  // browse leaves the box as it was, while a chosen folder goes to the top of the folder list.
  connect(browse_, &QPushButton::clicked, this, [this] {
    const QString start = folders_->currentText().isEmpty() ? QDir::homePath() : folders_->currentText();
    const QString chosen = choose_folder ? choose_folder(start) : QString();
    if (chosen.isEmpty()) return;
    remember(folders_, chosen);
  });
  update_buttons();
  // Wide enough for the columns up to the path, and for some rows.
  resize(std::max(sizeHint().width(), em * 110), sizeHint().height() + fontMetrics().height() * 8);
  masks_->setFocus();
}

// The walk is stopped and waited for, so that no search is still reporting to this dialog while
// its members are destroyed.
SearchFilesDialog::~SearchFilesDialog() {
  filler_->stop();
  filler_->wait();
}

void SearchFilesDialog::update_buttons() {
  // Search needs both boxes to hold something besides blanks and no search already running. Add
  // needs a selection and a finished search. The inputs are locked for as long as a search runs.
  const bool both = !masks_->currentText().trimmed().isEmpty() && !folders_->currentText().trimmed().isEmpty();
  search_->setEnabled(both && !searching_);
  stop_->setEnabled(searching_);
  add_->setEnabled(!searching_ && results_->selectionModel()->hasSelection());
  for (QWidget* w : {static_cast<QWidget*>(masks_), static_cast<QWidget*>(folders_), static_cast<QWidget*>(browse_),
                     static_cast<QWidget*>(subfolders_), static_cast<QWidget*>(clear_)})
    w->setEnabled(!searching_);
}

// The text goes to the top of its list (once) and stays the box's text.
void SearchFilesDialog::remember(QComboBox* box, const QString& text) {
  // Example: with the list [a, b, c] and the text b, b is removed from the second place and put
  // first, giving [b, a, c]. A text that is already first moves nothing.
  if (box->count() == 0 || box->itemText(0) != text) {
    const int at = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0) box->removeItem(at);
    box->insertItem(0, text);
  }
  box->setCurrentIndex(0);
  box->setEditText(text);
}

bool SearchFilesDialog::start_search() {
  // Each refusal returns false and leaves the results, the history and the searching state as they
  // were.
  if (searching_) return false;
  const QString mask_text = masks_->currentText();
  QString folder_text = folders_->currentText().trimmed();
  if (mask_text.trimmed().isEmpty() || folder_text.isEmpty()) return false;
  // The folder is turned into the bytes of a local file name. The check below can read its first
  // byte because the trimmed text is not empty.
  std::string folder = QFile::encodeName(folder_text).toStdString();
  // A relative folder would be searched wherever this program happens to
  // stand, and its finds would reach the erase list as relative paths.
  if (folder.front() != '/') {
    status_->setText(ui::from_bytes(fill(search_files_text("SearchFiles_NotFullPath"), {folder})));
    return false;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  fs::Fd dir;
  if (const int err = fs::open_folder(folder, dir); err != 0) {
    status_->setText(ui::from_bytes(fill(search_files_text("SearchFiles_NotFolder"), {folder, fs::error_message(err)})));
    return false;
  }
  // Texts join the history only once the folder has opened. The folder box keeps the text as
  // typed, not the form with its trailing slashes dropped.
  remember(masks_, mask_text);
  remember(folders_, folder_text);
  model_->clear();
  // searching_ is set before update_buttons so that the controls lock at once, and the status
  // starts at zero finds.
  searching_ = true;
  update_buttons();
  status_->setText(ui::from_bytes(fill(search_files_text("SearchFiles_Searching"), {"0", folder})));
  filler_->start_search(folder, split_masks(ui::to_bytes(mask_text)), subfolders_->isChecked());
  return true;
}

void SearchFilesDialog::on_finished(bool stopped) {
  searching_ = false;
  const std::string count = std::to_string(model_->rowCount());
  status_->setText(ui::from_bytes(fill(search_files_text(stopped ? "SearchFiles_Stopped" : "SearchFiles_Found"), {count})));
  // Rows added during the walk arrive in found order, so a sort column chosen earlier is applied
  // again to the whole list.
  if (proxy_->sortColumn() >= 0) proxy_->sort_column(proxy_->sortColumn());
  update_buttons();
  if (model_->rowCount() > 0) results_->setFocus();
}

void SearchFilesDialog::add_chosen() {
  if (searching_) return;
  // In the order the list shows them.
  std::vector<int> rows;
  // Example: when the view shows model rows 5, 2 and 7 in that order and the first two are
  // selected, rows becomes {5, 2}, and the paths are handed over in that order.
  for (int r = 0; r < proxy_->rowCount(); ++r)
    if (results_->selectionModel()->isRowSelected(r, {})) rows.push_back(proxy_->mapToSource(proxy_->index(r, 0)).row());
  if (rows.empty()) return;
  std::vector<std::string> paths;
  for (int r : rows) paths.push_back(model_->entry(r).full_path);
  // The count is shown before the rows are removed and handed over. The hand-over is skipped when
  // no function was given.
  status_->setText(ui::from_bytes(fill(search_files_text("SearchFiles_Added"), {std::to_string(paths.size())})));
  // Handed over rows leave the results: a second Add does not offer them again.
  model_->remove_rows(rows);
  if (hand_over_) hand_over_(std::move(paths));
  update_buttons();
}

void SearchFilesDialog::clear_history() {
  // No is the default answer; No and Cancel both leave the history untouched.
  ui::MessageDialog question(ui::from_bytes(message_text("msg_SearchforFiles_ClearHistoryConfirm")),
                             ui::MsgKind::confirmation, ui::kMsgYes | ui::kMsgNo | ui::kMsgCancel, this);
  question.set_default(ui::kMsgNo);
  question.exec();
  if (question.pressed() != ui::kMsgYes) return;
  // Both boxes and the stored history are emptied. The subfolder setting is kept.
  masks_->clear();
  folders_->clear();
  clear_search_history(registry_);
  update_buttons();
}

void SearchFilesDialog::done(int result) {
  // The walk ends before the history is stored, whichever way the dialog closes.
  filler_->stop();
  filler_->wait();
  // stored_ makes the history be written once, even if done runs more than once. The subfolder
  // choice is stored as "1" or "0".
  if (!stored_) {
    stored_ = true;
    store_search_history(registry_, {bytes_of(items_of(masks_)), bytes_of(items_of(folders_))});
    history_.set_string("SubDirectories", subfolders_->isChecked() ? "1" : "0");
  }
  QDialog::done(result);
}

}  // namespace vp::purgo
