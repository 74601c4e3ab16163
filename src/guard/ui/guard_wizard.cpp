// SPDX-License-Identifier: GPL-3.0-or-later
#include "guard/ui/guard_wizard.h"

#include "guard/guard_preview.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>

#include "common/texts.h"
#include "dialogs/area_targets.h"
#include "dialogs/descriptor_dialog.h"
#include "dialogs/target_dialogs.h"
#include "guard/ui/wizard_texts.h"
#include "job/target_entry.h"
#include "lang/interp.h"
#include "ui/look.h"
#include "ui/message_dialog.h"
#include "ui/text_fit.h"
#include "ui/units.h"

namespace vp::guard {

namespace {

// Looks a key up in the Privacy Guard table and turns its bytes into a QString. A key the table
// does not hold throws UnknownTextKey, so every key used in this file must be in kWizardKeys.
QString wt(const std::string& key) { return ui::from_bytes(wizard_text(key)); }
// The generic Next and Cancel captions come from silent_text's table, not from the Privacy Guard
// table.
QString st(const char* key) { return ui::from_bytes(silent_text(key)); }

// This is the index of Custom in categories() and in tabs_, the sixth of six. add_button() and
// remove_button() read tabs_.back(), so they find the Custom buttons only while Custom stays last.
constexpr int kCustom = 5;  // the Custom tab: the user's own areas

// Files listed under an area on the finish page; the rest are counted.
constexpr size_t kFilesShown = 200;

// Plain text format makes captions with "<" or "&" show as written instead of being read as rich
// text.
QLabel* wrapped(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  return l;
}

}  // namespace

GuardWizard::GuardWizard(Package& package, const GuardWindowSettings& settings, dialogs::DialogEnv env,
                         const std::string& product_title, QWidget* parent)
    : QDialog(parent), package_(package), settings_(settings), env_(std::move(env)) {
  setObjectName(QStringLiteral("GuardWizard"));
  // Puts the product title in place of the "%s" in the caption text.
  setWindowTitle(wt("GUARDWIZ_CAPTION").replace(QStringLiteral("%s"), ui::from_bytes(product_title)));
  pages_ = new QStackedWidget(this);
  // Clears the marks before the areas page is built, because fill() copies each area's check state
  // into its list row.
  uncheck_unchosen(settings_.first_start);
  pages_->addWidget(make_mode_page());
  pages_->addWidget(make_start_page());
  pages_->addWidget(make_areas_page());
  pages_->addWidget(make_finish_page());

  back_ = ui::make_button(wt("GUARDWIZ_BACK"), this);
  next_ = ui::make_button(st("GENERIC_BTN_NEXT_NN"), this);
  cancel_ = ui::make_button(st("GENERIC_BTN_CANCEL"), this);
  // Enter presses Next. The other buttons have autoDefault off, so they do not take the default
  // when they get focus.
  next_->setDefault(true);
  back_->setAutoDefault(false);
  cancel_->setAutoDefault(false);
  connect(back_, &QPushButton::clicked, this, [this] { back(); });
  connect(next_, &QPushButton::clicked, this, [this] { next(); });
  // A Cancel still goes through done(), which saves the settings and every definition file just as
  // accepting does.
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(back_);
  buttons->addWidget(next_);
  buttons->addSpacing(12);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_, 1);
  layout->addLayout(buttons);

  // Runs after all pages exist, because switch_tab uses tab_widget_ and switches_. If the saved
  // settings have every tab off, the first call finds no other visible group, so tab 0 is forced
  // on and the rest stay off.
  for (size_t c = 0; c < tabs_.size(); ++c) switch_tab(static_cast<int>(c), settings_.tabs[c]);
  // The saved tab is restored only when it is in range and visible. Otherwise the tab widget keeps
  // the current tab it already has.
  if (settings_.last_tab >= 0 && settings_.last_tab < tab_widget_->count() &&
      tab_widget_->isTabVisible(settings_.last_tab))
    tab_widget_->setCurrentIndex(settings_.last_tab);
  // show_page sets the Back, Next and default-button states, so the window opens in a consistent
  // state.
  show_page(kModePage);
  // The window is at least 680 by 500, and larger when the layout asks for more, for example for
  // wide tab captions with no scroll arrows.
  resize(QSize(680, 500).expandedTo(sizeHint()));
}

QWidget* GuardWizard::make_mode_page() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(ui::make_header(wt("GUARDWIZ_MODE_HEADER"), page));
  basic_ = new QRadioButton(wt("GUARDWIZ_BASIC"), page);
  advanced_ = new QRadioButton(wt("GUARDWIZ_ADVANCED"), page);
  // Advanced is preselected. next() skips to the finish page only when Basic is checked as the
  // mode page is left.
  advanced_->setChecked(true);
  layout->addWidget(basic_);
  layout->addWidget(advanced_);
  layout->addStretch(1);
  return page;
}

QWidget* GuardWizard::make_start_page() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(ui::make_header(wt("GUARDWIZ_START_HEADER"), page));
  layout->addWidget(wrapped(wt("GUARDWIZ_START_TEXT"), page));
  layout->addSpacing(8);
  layout->addWidget(new QLabel(wt("GUARDWIZ_TABS_HEADER"), page));
  const auto& cats = categories();
  for (size_t c = 0; c < cats.size(); ++c) {
    // The tab's caption; its "&&" shows one "&" here too.
    auto* box = new QCheckBox(wt("GUARDWIZ_TAB_" + std::string(cats[c].setting_key)), page);
    // The box is set before its toggled signal is connected, so no switch_tab runs here. The tab
    // widget is only built later, in make_areas_page.
    box->setChecked(settings_.tabs[c]);
    connect(box, &QCheckBox::toggled, this, [this, c](bool on) { switch_tab(static_cast<int>(c), on); });
    // switch_tab keeps this pointer so it can turn the box back on when the last visible group
    // would be hidden.
    switches_[c] = box;
    layout->addWidget(box);
  }
  layout->addStretch(1);
  return page;
}

QWidget* GuardWizard::make_areas_page() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(ui::make_header(wt("GUARDWIZ_AREAS_HEADER"), page));
  tab_widget_ = new QTabWidget(page);
  // Every tab readable at once: the window grows with the tabs' texts
  // (font, language) instead of hiding some behind scroll arrows.
  tab_widget_->setUsesScrollButtons(false);
  tab_widget_->tabBar()->setElideMode(Qt::ElideNone);
  layout->addWidget(tab_widget_, 1);
  const auto& cats = categories();
  for (size_t c = 0; c < cats.size(); ++c) {
    Tab& t = tabs_[c];
    t.page = new QWidget(tab_widget_);
    auto* tl = new QVBoxLayout(t.page);
    tl->addWidget(wrapped(wt(std::string(cats[c].description_key)), t.page));
    t.list = new QListWidget(t.page);
    t.list->setSelectionMode(QAbstractItemView::SingleSelection);
    tl->addWidget(t.list, 1);
    auto* row = new QHBoxLayout;
    t.properties = ui::make_button(wt("GUARDWIZ_PROPERTIES"), t.page);
    t.properties->setAutoDefault(false);
    row->addWidget(t.properties);
    // Only the Custom tab gets Add and Remove buttons. On the other tabs t.add and t.remove stay
    // null.
    if (static_cast<int>(c) == kCustom) {
      t.add = ui::make_button(wt("GUARDWIZ_ADD"), t.page);
      t.remove = ui::make_button(wt("GUARDWIZ_REMOVE"), t.page);
      t.add->setAutoDefault(false);
      t.remove->setAutoDefault(false);
      row->addWidget(t.add);
      row->addWidget(t.remove);
      connect(t.add, &QPushButton::clicked, this, [this] { add_custom_area(); });
      connect(t.remove, &QPushButton::clicked, this, [this] { remove_custom_area(); });
    }
    row->addStretch(1);
    tl->addLayout(row);
    const int ci = static_cast<int>(c);
    connect(t.properties, &QPushButton::clicked, this, [this, ci] { properties(ci); });
    connect(t.list, &QListWidget::itemDoubleClicked, this, [this, ci] { properties(ci); });
    // itemChanged also fires when fill() or item_changed() set a check state themselves. The
    // filling_ flag makes item_changed ignore those.
    connect(t.list, &QListWidget::itemChanged, this, [this, ci](QListWidgetItem* r) { item_changed(ci, r); });
    // "&&" in the text is one "&" on the tab.
    tab_widget_->addTab(t.page, wt("GUARDWIZ_TAB_" + std::string(cats[c].setting_key)));
    // Filled after the signals are connected; fill() sets filling_ so building the rows does not
    // tick or clear any area.
    fill(ci);
  }
  return page;
}

QWidget* GuardWizard::make_finish_page() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(ui::make_header(wt("GUARDWIZ_FINISH_HEADER"), page));
  layout->addWidget(wrapped(wt("GUARDWIZ_FINISH_TEXT"), page));
  checked_count_ = new QLabel(page);
  layout->addWidget(checked_count_);
  erase_list_ = new QTreeWidget(page);
  erase_list_->setObjectName(QStringLiteral("lstEraseList"));
  erase_list_->setHeaderHidden(true);
  erase_list_->setRootIsDecorated(true);
  // The erase list is for display only, so its rows cannot be selected.
  erase_list_->setSelectionMode(QAbstractItemView::NoSelection);
  erase_list_->setAccessibleName(wt("GUARDWIZ_ERASELIST"));
  layout->addWidget(erase_list_, 1);
  layout->addSpacing(8);
  auto_restart_ = new QCheckBox(wt("GUARDWIZ_AUTORESTART"), page);
  scramble_ = new QCheckBox(wt("GUARDWIZ_SCRAMBLE"), page);
  auto_restart_->setChecked(settings_.auto_restart);
  scramble_->setChecked(settings_.scramble);
  layout->addWidget(auto_restart_);
  layout->addWidget(scramble_);
  return page;
}

// With everything true (first start), every checked area is cleared. Otherwise only checked areas
// not shown as installed are cleared. Areas already clear are not touched.
void GuardWizard::uncheck_unchosen(bool everything) {
  // An area that is not installed has nothing to erase and is never ticked
  // when the window opens; on a first start nothing is.
  for (const auto& cat : categories()) {
    for (const AreaItem& item : package_.list_category(cat.filter)) {
      if (!package_.area_of(item).checked) continue;
      if (everything || !item.shown_as_installed) package_.set_checked(item, false);
    }
  }
}

// Lists only tabs that are on, and only the checked areas in each. A group heading is made with
// its first checked area, so a category with none gets no heading.
void GuardWizard::fill_erase_list() {
  erase_list_->clear();
  // The same look as "purgo /P --preview": the job the run would get, run
  // with erasing off, so the list shows what the run would find now.
  last_preview_ = preview_package(package_, preview_options_, excluded_categories(), preview_stages_);
  const GuardPreview& preview = last_preview_;
  const auto& cats = categories();
  for (size_t c = 0; c < cats.size(); ++c) {
    if (!settings_.tabs[c]) continue;
    QTreeWidgetItem* group = nullptr;
    for (const AreaItem& item : package_.list_category(cats[c].filter)) {
      if (!package_.area_of(item).checked) continue;
      if (group == nullptr) {
        // The heading uses the tab caption with "&&" turned into a single "&", in bold.
        group = new QTreeWidgetItem(erase_list_, {ui::without_mnemonic(wt("GUARDWIZ_TAB_" + std::string(cats[c].setting_key)).replace(QStringLiteral("&&"), QStringLiteral("&")))});
        QFont bold = group->font(0);
        bold.setBold(true);
        group->setFont(0, bold);
      }
      auto* area_row = new QTreeWidgetItem(group, {ui::from_bytes(item.caption)});
      const AreaPreview* found = nullptr;
      // The preview is matched to the area by name. If more than one preview entry has the name,
      // the last one is used, because the loop does not stop at the first.
      for (const AreaPreview& a : preview.areas)
        if (a.name == package_.area_of(item).name) found = &a;
      // An area the preview does not report keeps its caption row, with nothing under it.
      if (found == nullptr) continue;
      // What the run would find now: the count of files, their size and
      // the store rows first, then each store's rows and each file with its
      // size.
      QString summary = found->files.empty() && found->rows.empty()
                            ? wt("GUARDWIZ_NOTHINGFOUND")
                        : found->files.size() == 1
                            ? wt("GUARDWIZ_FOUNDONE").arg(ui::size_text(found->bytes()))
                            : wt("GUARDWIZ_FOUND").arg(found->files.size()).arg(ui::size_text(found->bytes()));
      // The store-row total is appended only when there is at least one row.
      if (found->row_count() > 0) summary += QStringLiteral(", ") + wt("GUARDWIZ_FOUNDROWS").arg(found->row_count());
      new QTreeWidgetItem(area_row, {summary});
      // Each store gets one line. Its arg() calls fill %1 with the count, %2 with the kind, %3
      // with the key and %4 with the store. Any kind other than "cookies" or "history" is shown as
      // form entries.
      for (const PreviewRows& r : found->rows)
        new QTreeWidgetItem(area_row, {wt("GUARDWIZ_ROWS")
                                           .arg(r.count)
                                           .arg(wt(r.what == "cookies"    ? "GUARDWIZ_ROWS_COOKIES"
                                                   : r.what == "history" ? "GUARDWIZ_ROWS_HISTORY"
                                                                         : "GUARDWIZ_ROWS_FORMS"))
                                           .arg(ui::from_bytes(r.key))
                                           .arg(ui::from_bytes(r.store))});
      size_t shown = 0;
      for (const PreviewFile& f : found->files) {
        // shown is tested before it is incremented. With 250 files, files 1 to 200 are listed; at
        // the 201st the test sees 200 and adds "... and 50 more files", then stops. With exactly
        // 200 files, no such line is added.
        if (shown++ == kFilesShown) {
          new QTreeWidgetItem(area_row, {wt("GUARDWIZ_MOREFILES").arg(found->files.size() - kFilesShown)});
          break;
        }
        new QTreeWidgetItem(area_row, {ui::from_bytes(f.path) + QStringLiteral(" (") + ui::size_text(f.bytes) + QStringLiteral(")")});
      }
    }
  }
  erase_list_->expandAll();
  // There are no top-level rows only when no visible tab has a checked area, because each checked
  // area adds a row even without preview data.
  if (erase_list_->topLevelItemCount() == 0) new QTreeWidgetItem(erase_list_, {wt("GUARDWIZ_NOTHINGCHECKED")});
}

// Rebuilds one tab from the package. Row i of the list always stands for t.items[i], which
// selected_row and item_changed rely on.
void GuardWizard::fill(int category) {
  Tab& t = tabs_[static_cast<size_t>(category)];
  filling_ = true;
  t.list->clear();
  t.items = package_.list_category(categories()[static_cast<size_t>(category)].filter);
  const QString missing = wt("GUARDWIZ_NOTINSTALLED");
  for (const AreaItem& item : t.items) {
    QString text = ui::from_bytes(item.caption);
    // An area not installed stays checkable. It is only marked with a suffix and drawn in the
    // disabled text colour.
    if (!item.shown_as_installed) text += QStringLiteral(" ") + missing;
    auto* row = new QListWidgetItem(text, t.list);
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    row->setCheckState(package_.area_of(item).checked ? Qt::Checked : Qt::Unchecked);
    if (!item.shown_as_installed) row->setForeground(t.list->palette().color(QPalette::Disabled, QPalette::Text));
  }
  // The first row is selected so that Properties has a target without a click.
  if (t.list->count() > 0) t.list->setCurrentRow(0);
  filling_ = false;
}

int GuardWizard::selected_row(int category) const {
  const Tab& t = tabs_[static_cast<size_t>(category)];
  const int row = t.list->currentRow();
  // Returns -1 when no row is current, or when the current row has no matching item.
  return row >= 0 && static_cast<size_t>(row) < t.items.size() ? row : -1;
}

// Turns a click on a check box into a call to set_checked, then shows the state the area ends up
// in.
void GuardWizard::item_changed(int category, QListWidgetItem* row) {
  // This skips the changes made by fill() and the change made just below, which would otherwise
  // call set_checked again.
  if (filling_) return;
  Tab& t = tabs_[static_cast<size_t>(category)];
  const int index = t.list->row(row);
  if (index < 0 || static_cast<size_t>(index) >= t.items.size()) return;
  const AreaItem item = t.items[static_cast<size_t>(index)];
  const bool wanted = row->checkState() == Qt::Checked;
  // The area's ONCHECK handler may refuse: the mark shows what the area says.
  const bool now = package_.set_checked(item, wanted);
  filling_ = true;
  row->setCheckState(now ? Qt::Checked : Qt::Unchecked);
  filling_ = false;
  // Options open only for a tick the area accepted. Clearing a mark, or a tick refused by ONCHECK,
  // opens nothing.
  if (now && wanted) open_options(item);
}

void GuardWizard::open_options(const AreaItem& item) {
  // item.def indexes the definition list. at() throws if it is out of range.
  Interpreter& in = *package_.definitions().at(static_cast<size_t>(item.def)).program;
  dialogs::edit_area(in, item.area, env_, this);
}

void GuardWizard::properties(int category) {
  const int row = selected_row(category);
  // Nothing happens when the tab has no selected row.
  if (row < 0) return;
  open_options(tabs_[static_cast<size_t>(category)].items[static_cast<size_t>(row)]);
  // The options may have changed the targets' descriptions, never the list.
  save_all();
}

// The new area comes back checked but is not saved here. It is written by a later Properties or
// Remove, or by done() when the window closes.
void GuardWizard::add_custom_area() {
  std::optional<AreaItem> item = package_.add_custom_area([this] { return dialogs::ask_area_name(this); });
  // The user cancelled the name prompt, so nothing was added.
  if (!item) return;
  fill(kCustom);
  Tab& t = tabs_[kCustom];
  // The list is refilled in sorted order, so the new area is found again by its definition and
  // area index and then selected.
  for (size_t i = 0; i < t.items.size(); ++i)
    if (t.items[i].def == item->def && t.items[i].area == item->area) t.list->setCurrentRow(static_cast<int>(i));
  open_options(*item);
}

void GuardWizard::remove_custom_area() {
  const int row = selected_row(kCustom);
  if (row < 0) return;
  // Only a Yes answer removes the area. Any other answer leaves it.
  if (ui::message_box(this, wt("GUARDWIZ_REMOVECONFIRM"), ui::MsgKind::confirmation, ui::kMsgYes | ui::kMsgNo) !=
      ui::kMsgYes)
    return;
  package_.remove_custom_area(tabs_[kCustom].items[static_cast<size_t>(row)]);
  // The list is refilled at once, so a stale row can no longer point to the removed area.
  fill(kCustom);
  save_all();
}

void GuardWizard::switch_tab(int category, bool on) {
  const size_t c = static_cast<size_t>(category);
  if (!on) {
    bool another = false;
    // Checks whether any tab other than this one is still on.
    for (size_t i = 0; i < settings_.tabs.size(); ++i) another = another || (i != c && settings_.tabs[i]);
    // One group at least stays: the box springs back on.
    if (!another) {
      // The blocker stops the box's toggled signal, so turning it back on does not call switch_tab
      // again.
      QSignalBlocker quiet(switches_[c]);
      switches_[c]->setChecked(true);
      on = true;
    }
  }
  // A tab turned off is only hidden. Its areas keep their marks, but excluded_categories leaves
  // them out of the count, the preview and the job.
  settings_.tabs[c] = on;
  tab_widget_->setTabVisible(category, on);
}

std::set<std::string> GuardWizard::excluded_categories() const {
  std::set<std::string> out;
  for (size_t c = 0; c < settings_.tabs.size(); ++c)
    if (!settings_.tabs[c]) out.insert(std::string(categories()[c].filter));
  return out;
}

int GuardWizard::page() const { return pages_->currentIndex(); }

void GuardWizard::show_page(int page) {
  pages_->setCurrentIndex(page);
  // Back is disabled only on the mode page.
  back_->setEnabled(page > kModePage);
  next_->setText(page == kFinishPage ? wt("GUARDWIZ_ERASE") : st("GENERIC_BTN_NEXT_NN"));
  // Enter goes forward through the pages but never starts the erase: on the
  // last page the button that erases is pressed on purpose.
  next_->setDefault(page != kFinishPage);
  if (page == kFinishPage) {
    // The count and the erase list are rebuilt on every visit, so changes made on the areas page
    // show here. Erase stays disabled while the count is 0.
    const int32_t count = package_.checked_count(excluded_categories());
    checked_count_->setText(wt("GUARDWIZ_CHECKEDCOUNT") + QStringLiteral(" ") + QString::number(count));
    fill_erase_list();
    next_->setEnabled(count > 0);
    erase_list_->setFocus();
  } else {
    next_->setEnabled(true);
  }
  // Focus goes to the current tab page, so the keyboard starts on its list.
  if (page == kAreasPage) tab_widget_->currentWidget()->setFocus();
}

// Moves one page forward. On the finish page it accepts the dialog instead.
void GuardWizard::next() {
  const int p = page();
  if (p == kFinishPage) {
    accept();
    return;
  }
  // Basic takes what was checked last time, but shows it before erasing.
  via_basic_ = p == kModePage && basic_->isChecked();
  show_page(via_basic_ ? kFinishPage : p + 1);
}

void GuardWizard::back() {
  // A finish page reached through Basic goes back to the mode page, because pages 1 and 2 were
  // never shown.
  if (page() == kFinishPage && via_basic_) {
    via_basic_ = false;
    show_page(kModePage);
    return;
  }
  // Otherwise Back moves one page back, and does nothing on the mode page.
  if (page() > kModePage) show_page(page() - 1);
}

void GuardWizard::save_all() {
  // Each call replaces the list of failures, so save_failures() holds the result of the last save,
  // the one done() makes.
  save_failures_ = package_.save_all();
  if (save_failures_.empty()) return;
  QString text = wt("GUARDWIZ_SAVEFAILED");
  for (const std::string& f : save_failures_) text += QStringLiteral("\n") + ui::from_bytes(f);
  ui::message_box(this, text, ui::MsgKind::error, ui::kMsgOk);
}

// Runs on both accept and reject. It reads the finish-page boxes and the current tab into the
// settings before saving. settings_.tabs is already kept up to date by switch_tab.
void GuardWizard::done(int result) {
  settings_.auto_restart = auto_restart_->isChecked();
  settings_.scramble = scramble_->isChecked();
  settings_.last_tab = tab_widget_->currentIndex();
  save_all();
  QDialog::done(result);
}

}  // namespace vp::guard
