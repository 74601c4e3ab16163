// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ui/schedule_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/purgo_texts.h"
#include "app/ui/good_texts.h"
#include "ui/look.h"
#include "ui/text_fit.h"

namespace vp::purgo {

namespace {

QString sc(std::string_view key) { return ui::from_bytes(schedule_window_text(key)); }

// The systemd words purgo writes, in the window's language.
QString when_text(const std::string& when) {
  // Any other value is shown as it stands.
  if (when == "daily") return sc("Schedules_Daily");
  if (when == "weekly") return sc("Schedules_Weekly");
  if (when == "logon") return sc("Schedules_Logon");
  return ui::from_bytes(when);
}

// The units say what they run in English ("Velmar Purgo: Privacy Guard,
// weekly"); the window says it in its own language where it knows the
// words, and shows the unit's own text otherwise.
// The volume of an Erase for Good run, read back from the ExecStart
// argument "/GFS=<mount point>" as systemd_exec_arg wrote it.
std::string good_volume(const std::string& exec) {
  // The argument is matched with its opening quote, so only the quoted form is read; an unquoted
  // one yields an empty volume.
  const std::string head = "\"/GFS=";
  const size_t at = exec.find(head);
  if (at == std::string::npos) return {};
  std::string out;
  for (size_t i = at + head.size(); i < exec.size(); ++i) {
    const char c = exec[i];
    if (c == '"') return out;
    // A backslash takes the next character as it is, and a doubled % or $ stands for one:
    // "/GFS=/mnt/a\"b 5%%" gives /mnt/a"b 5%.
    if (c == '\\' && i + 1 < exec.size()) {
      out += exec[++i];
    } else if ((c == '%' || c == '$') && i + 1 < exec.size() && exec[i + 1] == c) {
      out += exec[++i];
    } else {
      out += c;
    }
  }
  // No closing quote: no volume is shown.
  return {};
}

QString what_text(const std::string& description, const std::string& exec) {
  // Matched by prefix on the unit's English description; the first match wins, and a description
  // matching none is shown untranslated.
  static const std::pair<const char*, const char*> kinds[] = {{"Velmar Purgo: the erase list,", "Schedules_MainList"},
                                                              {"Velmar Purgo: Privacy Guard,", "Schedules_Guard"},
                                                              {"Velmar Purgo: Erase for Good,", "Schedules_Good"}};
  for (const auto& [english, key] : kinds) {
    if (!description.starts_with(english)) continue;
    // Only the Erase for Good kind carries a volume: a description with that prefix and
    // "/GFS=/mnt/x" in exec shows the translated kind followed by ": /mnt/x"; without a readable
    // volume the kind stands alone.
    const std::string volume = std::string_view(key) == "Schedules_Good" ? good_volume(exec) : std::string();
    return volume.empty() ? sc(key) : sc(key) + QStringLiteral(": ") + ui::from_bytes(volume);
  }
  return ui::from_bytes(description);
}

// The combo boxes' rows, in this order.
constexpr ScheduleKind kKinds[] = {ScheduleKind::erase_list, ScheduleKind::privacy_guard,
                                   ScheduleKind::erase_for_good};
// Indexed by the current row of the When box, so this order and that of the texts added in the
// constructor must match; kKinds above keeps the same rule with the What box.
constexpr ScheduleWhen kWhens[] = {ScheduleWhen::daily, ScheduleWhen::weekly, ScheduleWhen::logon};

}  // namespace

void ScheduleListModel::set(std::vector<ScheduleEntry> entries) {
  // A full reset: views drop their current index and selection, which is why reload() ends with
  // update_controls().
  beginResetModel();
  entries_ = std::move(entries);
  endResetModel();
}

int ScheduleListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: only the invisible root has rows, one per entry.
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int ScheduleListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant ScheduleListModel::data(const QModelIndex& index, int role) const {
  // Only the display text is given; every other role gets nothing, so the view uses its defaults.
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  const ScheduleEntry& e = entry(index.row());
  switch (index.column()) {
    case kNumber: return QString::number(e.id);
    case kWhen: return when_text(e.when);
    case kWhat: return what_text(e.description, e.exec);
    default: return {};
  }
}

QVariant ScheduleListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const keys[] = {"Schedules_ColNumber", "Schedules_ColWhen", "Schedules_ColWhat"};
  // keys is indexed by section, so its order must be the columns' order; a section outside 0 to
  // kColumns - 1 gets no text.
  return section >= 0 && section < kColumns ? sc(keys[section]) : QVariant();
}

ScheduleWindow::ScheduleWindow(ScheduleStore& store, std::string purgo_path, std::vector<std::string> volumes,
                               std::function<std::string(std::string* why)> main_list, QWidget* parent)
    : QDialog(parent), store_(store), purgo_path_(std::move(purgo_path)), main_list_(std::move(main_list)) {
  setObjectName(QStringLiteral("TFSchedules"));
  // The caption's placeholder is filled with the product title.
  setWindowTitle(ui::from_bytes(fill(schedule_window_text("Schedules_Caption"), {kProductTitle})));
  auto* layout = new QVBoxLayout(this);

  auto* list_label = new QLabel(sc("Schedules_List"), this);
  layout->addWidget(list_label);
  model_ = new ScheduleListModel(this);
  view_ = new QTreeView(this);
  view_->setObjectName(QStringLiteral("Schedules"));
  view_->setModel(model_);
  view_->setRootIsDecorated(false);
  view_->setUniformRowHeights(true);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // About six rows high, each the font height plus 6 pixels, and 64 average characters wide.
  const int line = view_->fontMetrics().height() + 6;
  view_->setMinimumSize(view_->fontMetrics().averageCharWidth() * 64, line * 6);
  list_label->setBuddy(view_);
  layout->addWidget(view_, 1);
  auto* list_buttons = new QHBoxLayout;
  remove_ = ui::make_button(sc("Schedules_Remove"), this);
  list_buttons->addStretch(1);
  list_buttons->addWidget(remove_);
  layout->addLayout(list_buttons);

  auto* group = new QGroupBox(sc("Schedules_New"), this);
  auto* grid = new QGridLayout(group);
  what_ = new QComboBox(group);
  what_->setObjectName(QStringLiteral("What"));
  for (const char* k : {"Schedules_MainList", "Schedules_Guard", "Schedules_Good"}) what_->addItem(sc(k));
  volume_ = new QComboBox(group);
  volume_->setObjectName(QStringLiteral("Volume"));
  // With no volume given the box stays empty, and update_controls then keeps Add off for Erase for
  // Good.
  for (const std::string& v : volumes) volume_->addItem(ui::from_bytes(v));
  when_ = new QComboBox(group);
  when_->setObjectName(QStringLiteral("When"));
  for (const char* k : {"Schedules_Daily", "Schedules_Weekly", "Schedules_Logon"}) when_->addItem(sc(k));
  int row = 0;
  for (auto [key, box] : {std::pair{"Schedules_What", what_}, {"Schedules_Volume", volume_}, {"Schedules_When", when_}}) {
    auto* l = new QLabel(sc(key), group);
    l->setBuddy(box);
    grid->addWidget(l, row, 0);
    grid->addWidget(box, row, 1);
    ++row;
  }
  grid->setColumnStretch(1, 1);
  add_ = ui::make_button(sc("Schedules_Add"), group);
  auto* add_row = new QHBoxLayout;
  add_row->addStretch(1);
  add_row->addWidget(add_);
  grid->addLayout(add_row, row, 0, 1, 2);
  layout->addWidget(group);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("Status"));
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(status_);
  crontab_label_ = new QLabel(sc("Schedules_Crontab"), this);
  crontab_label_->setWordWrap(true);
  crontab_ = new QLineEdit(this);
  crontab_->setObjectName(QStringLiteral("Crontab"));
  crontab_->setReadOnly(true);
  crontab_label_->setBuddy(crontab_);
  layout->addWidget(crontab_label_);
  layout->addWidget(crontab_);
  // The crontab field shows only when say() has a line for it.
  crontab_label_->hide();
  crontab_->hide();

  auto* buttons = new QHBoxLayout;
  close_ = ui::make_button(sc("Schedules_Close"), this);
  buttons->addStretch(1);
  buttons->addWidget(close_);
  layout->addLayout(buttons);
  // Nothing here erases: Enter adds nothing by accident either, it closes.
  for (QPushButton* b : {remove_, add_, close_}) b->setAutoDefault(false);
  close_->setDefault(true);

  connect(what_, &QComboBox::currentIndexChanged, this, [this] { update_controls(); });
  connect(add_, &QPushButton::clicked, this, &ScheduleWindow::add_schedule);
  connect(remove_, &QPushButton::clicked, this, &ScheduleWindow::remove_schedule);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { update_controls(); });
  // reload() runs update_controls, which reads the boxes, the buttons and the view's selection, so
  // it comes after all of them exist.
  reload();
  what_->setFocus();
}

void ScheduleWindow::reload() {
  model_->set(store_.list());
  // Column widths follow the new contents each time the list is read.
  for (int c = 0; c < ScheduleListModel::kColumns; ++c) view_->resizeColumnToContents(c);
  update_controls();
}

void ScheduleWindow::update_controls() {
  // The volume only matters for Erase for Good, and Add then needs at least one volume; Remove
  // needs a selected row.
  const bool good = kKinds[what_->currentIndex()] == ScheduleKind::erase_for_good;
  volume_->setEnabled(good);
  add_->setEnabled(!good || volume_->count() > 0);
  remove_->setEnabled(view_->selectionModel()->hasSelection());
}

void ScheduleWindow::say(const std::string& text, const std::string& crontab) {
  status_->setText(ui::from_bytes(text));
  crontab_->setText(ui::from_bytes(crontab));
  // An empty crontab hides the field and its label, so a later message never leaves an old line
  // showing.
  crontab_label_->setVisible(!crontab.empty());
  crontab_->setVisible(!crontab.empty());
}

void ScheduleWindow::add_schedule() {
  ScheduleJob job;
  job.kind = kKinds[what_->currentIndex()];
  job.when = kWhens[when_->currentIndex()];
  std::string list_file;
  // Privacy Guard sets no target here.
  if (job.kind == ScheduleKind::erase_for_good) {
    job.target = ui::to_bytes(volume_->currentText());
  } else if (job.kind == ScheduleKind::erase_list) {
    std::string why;
    // main_list_ gives the erase-list file, or an empty string with the reason in why; with no
    // callback why stays empty and say() clears the status.
    list_file = main_list_ ? main_list_(&why) : std::string();
    if (list_file.empty()) {
      say(why);
      return;
    }
    job.target = list_file;
  }
  int id = 0;
  bool no_manager = false;
  const std::string err = store_.add(job, &id, &no_manager);
  // no_manager is looked at before err, so the no-systemd text takes the place of any error
  // store_.add gave.
  if (no_manager) {
    // The crontab line goes into a field of its own, to be copied whole.
    const std::optional<std::string> line = schedule_crontab_line(purgo_path_, job);
    // When schedule_crontab_line gives no line, the Schedules_NoCronLogon note is added to the
    // text and the field stays hidden.
    say(text("SCHEDULE_NO_SYSTEMD") + (line ? "" : "\n" + schedule_window_text("Schedules_NoCronLogon")),
        line ? *line : std::string());
    return;
  }
  if (!err.empty()) {
    say(err);
    return;
  }
  // The message names the new id and its unit base name; after the reload the row with that id is
  // made current.
  say(fill(text("SCHEDULE_ADDED"), {std::to_string(id), ScheduleStore::unit_base(id)}));
  reload();
  for (int r = 0; r < model_->rowCount(); ++r)
    if (model_->entry(r).id == id) view_->setCurrentIndex(model_->index(r, 0));
}

void ScheduleWindow::remove_schedule() {
  const QModelIndex at = view_->currentIndex();
  // Nothing current: nothing is removed and no message is shown.
  if (!at.isValid()) return;
  const int id = model_->entry(at.row()).id;
  const std::string err = store_.remove(id);
  // The list is read again whether the removal worked or not, so it shows what the store holds.
  say(err.empty() ? fill(text("SCHEDULE_REMOVED"), {std::to_string(id)}) : err);
  reload();
}

}  // namespace vp::purgo
