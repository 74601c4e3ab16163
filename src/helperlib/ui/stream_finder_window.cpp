// SPDX-License-Identifier: GPL-3.0-or-later
#include "helperlib/ui/stream_finder_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "helperlib/ads_finder.h"
#include "helperlib/drives.h"
#include "helperlib/helper_texts.h"
#include "helperlib/ui/gui_host.h"
#include "helperlib/ui/search_window.h"
#include "ui/look.h"
#include "ui/text_fit.h"

namespace vp::helper {

namespace {

QString text_of(const char* key) { return ui::from_bytes(helper_text(key)); }

// Collects the mount points of the usable drives that stream_drives keeps, in the order it returns
// them.
std::vector<std::string> stream_drive_roots() {
  std::vector<std::string> roots;
  for (const Drive& d : stream_drives(usable_drives())) roots.push_back(d.mount_point);
  return roots;
}

// Each row stores the index of its entry in settings_.entries, so a change to a check box can be
// written back to the right entry.
constexpr int kIndexRole = Qt::UserRole + 1;

}  // namespace

StreamFinderWindow::StreamFinderWindow(AdsSettings& settings, Roots roots, QWidget* parent)
    : QDialog(parent), settings_(settings), roots_(roots ? std::move(roots) : Roots(stream_drive_roots)) {
  setObjectName(QStringLiteral("TAlternateDataStreamRemover"));
  setWindowTitle(text_of("DLL_ADS_CAPTION"));
  auto* layout = new QVBoxLayout(this);

  intro_ = new QLabel(this);
  intro_->setObjectName(QStringLiteral("intro"));
  intro_->setWordWrap(true);
  layout->addWidget(intro_);

  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("files"));
  list_->setColumnCount(3);
  list_->setHeaderLabels({text_of("DLL_ADS_LST0"), text_of("DLL_ADS_LST1"), text_of("DLL_ADS_LST2")});
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  // A path too long for its column keeps its file name in sight.
  list_->setTextElideMode(Qt::ElideMiddle);
  list_->header()->setStretchLastSection(true);
  // Column 0 holds the path, column 1 the stream count and column 2 the names; the last column
  // stretches to the window's width.
  list_->setColumnWidth(0, 340);
  list_->setColumnWidth(1, 90);
  // Stretch factor 1 gives the list any extra height when the window is resized.
  layout->addWidget(list_, 1);

  auto* warning = new QHBoxLayout;
  auto* warning_head = new QLabel(text_of("DLL_ADS_WARNING"), this);
  QFont bold = warning_head->font();
  bold.setBold(true);
  warning_head->setFont(bold);
  auto* warning_text = new QLabel(text_of("DLL_ADS_ERASING"), this);
  warning_text->setWordWrap(true);
  warning->addWidget(warning_head);
  warning->addWidget(warning_text, 1);
  layout->addLayout(warning);

  keep_ = new QCheckBox(text_of("DLL_ADS_KEEP"), this);
  keep_->setObjectName(QStringLiteral("keep"));
  layout->addWidget(keep_);

  // The check box's Alt letter starts the taken set, so no button reuses it.
  QString taken = ui::mnemonic_of(keep_->text());
  auto* buttons = new QHBoxLayout;
  search_ = ui::make_button(ui::with_free_mnemonic(text_of("DLL_ADS_SEARCH"), taken), this);
  search_->setObjectName(QStringLiteral("search"));
  ok_ = ui::make_button(ui::with_free_mnemonic(text_of("DLL_GENERIC_OK"), taken), this);
  ok_->setObjectName(QStringLiteral("ok"));
  ok_->setDefault(true);
  cancel_ = ui::make_button(ui::with_free_mnemonic(text_of("DLL_GENERIC_CANCEL"), taken), this);
  cancel_->setObjectName(QStringLiteral("cancel"));
  buttons->addWidget(search_);
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  connect(search_, &QPushButton::clicked, this, [this] { search(); });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // The keep flag is written straight into the settings, so Cancel does not undo it.
  connect(keep_, &QCheckBox::toggled, this, [this](bool on) { settings_.keep = on; });
  // itemChanged also fires for the check states that add_row sets; filling_ filters those out, and
  // only column 0 carries a check box.
  connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (filling_ || column != 0) return;
    const size_t i = item->data(0, kIndexRole).toULongLong();
    // The bounds check covers a row whose index lies outside the current entries.
    if (i < settings_.entries.size()) settings_.entries[i].checked = item->checkState(0) == Qt::Checked;
  });

  resize(720, 440);
  fill();
  list_->setFocus();
}

void StreamFinderWindow::fill() {
  // This emits toggled only when the state changes, and then it writes the same value back into
  // settings_.keep.
  keep_->setChecked(settings_.keep);
  list_->clear();
  for (size_t i = 0; i < settings_.entries.size(); ++i) add_row(settings_.entries[i], i);
  // The first row becomes current so the keyboard starts on it.
  if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
  show_intro();
}

void StreamFinderWindow::show_intro() {
  // An empty list shows the text that invites a search; otherwise it shows the text that
  // introduces the found files.
  intro_->setText(text_of(settings_.entries.empty() ? "DLL_ADS_CLICKTO" : "DLL_ADS_THEFOLLOWING"));
}

void StreamFinderWindow::add_row(const AdsEntry& entry, size_t index) {
  // filling_ stays true while the item's check state is set, so itemChanged ignores it.
  filling_ = true;
  auto* item = new QTreeWidgetItem(list_);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setText(0, ui::from_bytes(entry.path));
  item->setToolTip(0, ui::from_bytes(entry.path));
  item->setText(1, QString::number(entry.stream_count));
  item->setText(2, ui::from_bytes(entry.names));
  item->setToolTip(2, ui::from_bytes(entry.names));
  item->setCheckState(0, entry.checked ? Qt::Checked : Qt::Unchecked);
  item->setData(0, kIndexRole, static_cast<qulonglong>(index));
  filling_ = false;
}

void StreamFinderWindow::search() {
  // Earlier results and their check marks are dropped before the search starts, even if Stop is
  // pressed at once.
  settings_.entries.clear();
  list_->clear();
  show_intro();
  SearchWindow window(text_of("DLL_ADS_FIND_CAPTION"), this);
  // Window modality blocks only this dialog while the search runs in this button handler on the
  // window thread.
  window.setWindowModality(Qt::WindowModal);
  window.show();
  StreamSearchWatch watch;
  watch.searching = [&](const std::string& folder) {
    window.set_folder(folder);
    // Because the search runs on the window thread, processing events here is what lets the folder
    // label repaint and the Stop click arrive.
    let_windows_work();
    return window.stopped();
  };
  watch.found = [&](const AdsEntry& entry) {
    settings_.entries.push_back(entry);
    // The row's index is the position of the new entry; for example, the third file found gets
    // index 2.
    add_row(entry, settings_.entries.size() - 1);
    // The first file found selects its row and switches the intro away from the empty-list text.
    if (list_->topLevelItemCount() == 1) {
      list_->setCurrentItem(list_->topLevelItem(0));
      show_intro();
    }
  };
  // The roots are fetched again for every search, so the drive list reflects the moment of the
  // click.
  search_stream_files(roots_(), watch);
  // The search window is hidden here and destroyed when it goes out of scope at the end of this
  // function.
  window.hide();
  list_->setFocus();
}

}  // namespace vp::helper
